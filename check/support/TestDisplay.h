// A FullScreenDisplay opened on the virtual display from the test's own thread, so that
// tests can drive single frames of the monitor tests; and small helpers around it.
#pragma once

#include <windows.h>

#include "FullScreenDisplay.h"
#include "PixelBuffer.h"

namespace displaycheck {

// A plain window for the display's exclusive mode; its procedure posts nothing.
HWND CreatePlainWindow();

// Opens a display of the given mode on a plain window and gives everything back at the
// end, leaving no message in the thread's queue.
class OpenedDisplay {
public:
    OpenedDisplay(int width, int height, int bitsPerPixel);
    ~OpenedDisplay();
    FullScreenDisplay display;
    HWND window;
    int openResult;
};

// Takes every message waiting in this thread's queue; true when WM_QUIT was among them.
bool TakeQuitMessage();
// Forgets key presses no test has asked about yet.
void ForgetKeyPresses();
// A press and release of the key, as the keyboard gives it.
void PressKey(int virtualKey);

// Presents the canvas and returns the frame the virtual display received.
platform::PixelBuffer PresentedFrame(FullScreenDisplay& display);

// Keeps the shared test values and gives them back at the end of a test.
class SavedTestParameters {
public:
    SavedTestParameters();
    ~SavedTestParameters();

private:
    LONG width, height, bitsPerPixel, step, colorDifference;
    DWORD frameInterval;
    COLORREF circle, background;
};

}  // namespace displaycheck
