// The motion test's circle and background colours in the launcher: two owner-drawn
// buttons painted in the colours, the colour chooser behind them, and the restore button.
#pragma once

#include <windows.h>

// WM_DRAWITEM for buttons 1010 (circle) and 1011 (background).
BOOL DrawColourButton(HWND dialog, WPARAM id, LPARAM item);
// Commands 1010 and 1011: let the user choose that button's colour, then save both colours.
BOOL ChooseButtonColour(HWND dialog, int id);
// Command 1012: back to red and green, saved at once.
BOOL RestoreDefaultColours(HWND dialog);
