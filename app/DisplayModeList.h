// The display sizes the launcher offers: every size of at least 640 x 480 that the
// display reports, once each, in the order of its first report. Filled at start-up.
#pragma once

#include <windows.h>

#include <atomic>

const DWORD ModeCapacity = 50;

extern DWORD ModeWidths[ModeCapacity];
extern DWORD ModeHeights[ModeCapacity];
extern DWORD ModeCount;  // entries in use, 0 ... ModeCapacity

// Asks the display for its modes and keeps each usable size once.
void EnumerateModes();
// Refills a drop-down list of the dialog from the mode list and selects its first entry.
void FillModeCombo(HWND dialog, int id);
// Stores the size selected in the list into width and height. Returns -1, storing
// nothing, when the list has no selection that stands for an entry of the mode list.
int ReadModeSelection(HWND dialog, int id, std::atomic<LONG>& width, std::atomic<LONG>& height);
