/*
 * Defines the shared test parameters and their start values; as COLORREF values, 255 is red and
 * 65280 is green.
 */
#include "TestParameters.h"

std::atomic<LONG> TestWidth{640};
std::atomic<LONG> TestHeight{480};
std::atomic<LONG> MotionBitsPerPixel{32};
std::atomic<LONG> MotionStep{1};
std::atomic<DWORD> FrameIntervalMs{1};
std::atomic<LONG> ColorDifference{1};
std::atomic<COLORREF> CircleColor{255};
std::atomic<COLORREF> BackgroundColor{65280};
