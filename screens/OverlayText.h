// Text shared by the test screens: full-width Shift-JIS numbers and the overlay font.
#pragma once

#include <windows.h>

// The value as at least three full-width digits, zero-filled on the left. The text lives
// in one process-wide 32-byte buffer that every call overwrites.
LPSTR FormatFullWidthNumber(int value);

// The font of all text on the test screens, made for the device context it is drawn on.
// The caller selects it, draws, selects the previous font back and deletes it.
HFONT OverlayFont(HDC dc);
