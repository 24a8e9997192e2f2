// Stand-in for the test runner's declarations until display/TestRunner.h exists.
#pragma once

#include <windows.h>

DWORD WINAPI RunMotionTest(LPVOID instance);
DWORD WINAPI RunScalingTest(LPVOID instance);
DWORD WINAPI RunBrightnessTest(LPVOID instance);
