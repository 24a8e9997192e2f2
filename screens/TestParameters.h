// Values the launcher hands to the test threads, and the tests' running values that
// carry over from one run to the next within the process.
// They are atomics because a test thread may read them while the launcher's thread
// writes them for the next test; their meaning is that of plain 32-bit integers.
#pragma once

#include <windows.h>

#include <atomic>

extern std::atomic<LONG> TestWidth;            // 640 at start
extern std::atomic<LONG> TestHeight;           // 480 at start
extern std::atomic<LONG> MotionBitsPerPixel;   // 32 at start
extern std::atomic<LONG> MotionStep;           // +1 or -1
extern std::atomic<DWORD> FrameIntervalMs;     // at least 1 between frames
extern std::atomic<LONG> ColorDifference;      // 1 ... 255 between steps
extern std::atomic<COLORREF> CircleColor;      // from the profile, default red
extern std::atomic<COLORREF> BackgroundColor;  // from the profile, default green
