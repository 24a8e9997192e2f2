// The settings profile: a private-profile file that keeps whether the questionnaire has
// run and the motion test's two colours between starts.
#pragma once

#include <windows.h>

// The bare file name given to the private-profile calls; the system decides where it lives.
extern const char SettingsProfile[];

// Writes a signed value as decimal text. Always 0: a failed write changes nothing for the caller.
int WriteSettingInt(LPCSTR section, LPCSTR key, LONG value, LPCSTR fileName);
