// Keys during the tests are read for the whole system. A key counts as pressed when it
// went down since the previous query (one of the four lowest bits), so a held key acts
// once per press and per auto-repeat, not on every poll.
#pragma once

#include <windows.h>

inline bool KeyCountsAsPressed(int virtualKey) { return (GetAsyncKeyState(virtualKey) & 0x000F) != 0; }
