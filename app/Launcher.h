// The launcher dialog ("IDD_MAINDIALOG"): the three tests with their mode lists, the
// motion test's colour depth and colours, and the way back to the questionnaire.
#pragma once

#include <windows.h>

INT_PTR CALLBACK LauncherDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
