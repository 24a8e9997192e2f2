// Functions shared between the platform's own files (not part of the Win32 surface).
#pragma once

#include <cstdint>
#include <string>

#include "windows.h"

namespace platform {

int64_t MonotonicNanoseconds();
DWORD MonotonicMilliseconds();

// Timer-period requests still open (begun and not yet ended).
int ActiveTimerPeriodRequests();

// The file a private-profile name stands for: a bare name lies in $XDG_CONFIG_HOME
// (default ~/.config); a name with a slash is used as it is.
std::string ResolveProfilePath(const char* fileName);

}  // namespace platform
