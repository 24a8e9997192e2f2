/*
 * Builds the display tests' scaffolding. A one-pixel window of a class registered once per process
 * carries a FullScreenDisplay. Other helpers drain the thread's message queue, clear pending key
 * state, synthesize key presses and capture a presented frame. OpenedDisplay's destructor releases
 * the display, destroys the window and then drains the queue, so messages made by teardown do not
 * reach the next test. SavedTestParameters copies the shared test globals when it is built and
 * writes them back when it is destroyed.
 */
#include "support/TestDisplay.h"

#include <cstring>

#include "DisplayHost.h"
#include "TestParameters.h"
#include "support/TestSupport.h"
#include "WindowObjects.h"

namespace displaycheck {

HWND CreatePlainWindow() {
    // A function-local static, so registration happens on the first call only.
    static bool registered = false;
    if (!registered) {
        WNDCLASSEX windowClass;
        std::memset(&windowClass, 0, sizeof(windowClass));
        windowClass.cbSize = sizeof(WNDCLASSEX);
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "QuorvaleCheckWindow";
        RegisterClassExA(&windowClass);
        registered = true;
    }
    HWND window = CreateWindowExA(0, "QuorvaleCheckWindow", "check", 0, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
    ShowWindow(window, SW_SHOW);
    return window;
}

OpenedDisplay::OpenedDisplay(int width, int height, int bitsPerPixel) : window(CreatePlainWindow()) {
    openResult = display.Open(window, width, height, bitsPerPixel);
}

OpenedDisplay::~OpenedDisplay() {
    display.ReleaseAll();
    DestroyWindow(window);
    // The WM_QUIT result is ignored here; the call is made to empty the queue.
    TakeQuitMessage();
}

bool TakeQuitMessage() {
    bool quit = false;
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
        // Dispatched as a test thread's loop would, so a window's paint request is met.
        if (message.message == WM_QUIT)
            quit = true;
        else
            DispatchMessageA(&message);
    }
    return quit;
}

void ForgetKeyPresses() {
    const int keys[] = {VK_ESCAPE, VK_SPACE, VK_UP, VK_DOWN};
    // The results are discarded. Each call takes away the "pressed since the last call" bit, so
    // later checks see only new presses.
    for (int key : keys) GetAsyncKeyState(key);
}

void PressKey(int virtualKey) {
    platform::KeyInput(virtualKey, true);
    platform::KeyInput(virtualKey, false);
}

platform::PixelBuffer PresentedFrame(FullScreenDisplay& display) {
    // When Present returns nonzero, an empty buffer comes back instead of the host's last, older
    // frame.
    if (display.Present() != 0) return platform::PixelBuffer();
    return testsupport::CurrentVirtualHost().LastFrame();
}

SavedTestParameters::SavedTestParameters()
    : width(TestWidth),
      height(TestHeight),
      bitsPerPixel(MotionBitsPerPixel),
      step(MotionStep),
      colorDifference(ColorDifference),
      frameInterval(FrameIntervalMs),
      circle(CircleColor),
      background(BackgroundColor) {}

SavedTestParameters::~SavedTestParameters() {
    TestWidth = width;
    TestHeight = height;
    MotionBitsPerPixel = bitsPerPixel;
    MotionStep = step;
    ColorDifference = colorDifference;
    FrameIntervalMs = frameInterval;
    CircleColor = circle;
    BackgroundColor = background;
}

}  // namespace displaycheck
