// The settings profile: a private-profile file that keeps whether the questionnaire has
// run and the motion test's two colours between starts.
#pragma once

#include <windows.h>

// The file given to the private-profile calls: the bare name "Quorvale", and the system
// decides where it lives; the 64-bit Windows program gives a path in the user's
// application-data folder instead (see SettingsProfile.cpp).
extern const char* const SettingsProfile;

// Writes a signed value as decimal text. Always 0: a failed write changes nothing for the caller.
int WriteSettingInt(LPCSTR section, LPCSTR key, LONG value, LPCSTR fileName);
