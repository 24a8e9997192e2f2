// The frame every test thread runs in: a one-pixel test window that owns the thread's
// message queue and the full-screen mode, a raised timer period, the display, the
// test's preparation step once and its frame step in a loop until WM_QUIT.
#pragma once

#include <windows.h>

#include <atomic>

// Thread entries; the argument is the module instance handle. They always return 0.
DWORD WINAPI RunMotionTest(LPVOID instance);
DWORD WINAPI RunScalingTest(LPVOID instance);
DWORD WINAPI RunBrightnessTest(LPVOID instance);

HWND CreateTestWindow(HINSTANCE instance);
LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// How long one Sleep(1) took at the start of the latest motion run, in milliseconds.
extern std::atomic<DWORD> SleepGranularityMs;
