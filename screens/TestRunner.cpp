#include "TestRunner.h"

#include <mmsystem.h>

#include <cstring>

#include "BrightnessTest.h"
#include "FullScreenDisplay.h"
#include "MotionTest.h"
#include "ScalingTest.h"
#include "TestParameters.h"

std::atomic<DWORD> SleepGranularityMs{0};

namespace {

// What sets the three tests apart inside the common frame.
struct TestDescription {
    int bitsPerPixel;
    bool retryAt16;                               // open once more at 16 bits per pixel when the first Open fails
    bool measureSleep;                            // measure SleepGranularityMs before the display opens
    void (*prepare)(FullScreenDisplay& display);  // may be null
    bool waitForMessages;                         // GetMessageA and TranslateMessage instead of PeekMessageA
    DWORD pauseMs;                                // Sleep per pass before the frame step; 0 for none
    void (*step)(FullScreenDisplay& display);
};

DWORD TestRun(HINSTANCE instance, const TestDescription& test) {
    HWND window = CreateTestWindow(instance);

    // Sleep and timeGetTime work at the finest period for the whole run. When the
    // capabilities cannot be read no period is requested, and so none is ended.
    TIMECAPS caps;
    std::memset(&caps, 0, sizeof(caps));
    const bool periodRequested = timeGetDevCaps(&caps, sizeof(TIMECAPS)) == TIMERR_NOERROR;
    if (periodRequested) timeBeginPeriod(caps.wPeriodMin);

    if (test.measureSleep) {
        const DWORD start = timeGetTime();
        Sleep(1);
        SleepGranularityMs = timeGetTime() - start;
    }

    FullScreenDisplay display;
    if (display.Open(window, TestWidth, TestHeight, test.bitsPerPixel) == -1 && test.retryAt16) {
        // The run goes on whatever the retry gives: a display that did not open fails
        // its first Present, which ends the test quietly.
        display.Open(window, TestWidth, TestHeight, 16);
    }

    if (test.prepare != NULL) test.prepare(display);

    MSG message;
    std::memset(&message, 0, sizeof(message));
    for (;;) {
        if (test.waitForMessages) {
            GetMessageA(&message, NULL, 0, 0);
            if (message.message == WM_QUIT) break;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else if (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) break;
            DispatchMessageA(&message);
        }
        if (test.pauseMs != 0) Sleep(test.pauseMs);
        test.step(display);
    }

    // The display objects go before their cooperative window, the timer period last.
    display.ReleaseAll();
    DestroyWindow(window);
    if (periodRequested) timeEndPeriod(caps.wPeriodMin);
    return 0;
}

}  // namespace

HWND CreateTestWindow(HINSTANCE instance) {
    WNDCLASSEX windowClass;
    std::memset(&windowClass, 0, sizeof(windowClass));
    windowClass.cbSize = sizeof(WNDCLASSEX);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = TestWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = NULL;
    windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    windowClass.lpszMenuName = NULL;
    windowClass.lpszClassName = "Quorvale";
    windowClass.hIconSm = NULL;
    // From the second run on the class exists already and this fails; the window is
    // then made from the class registered first.
    RegisterClassExA(&windowClass);

    HWND window = CreateWindowExA(0, "Quorvale", "Quorvale", 0, 0, 0, 1, 1, NULL, NULL, instance, NULL);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    return window;
}

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        // A window closed while the loop runs ends the run like Escape.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

DWORD WINAPI RunMotionTest(LPVOID instance) {
    const int bitsPerPixel = MotionBitsPerPixel;
    TestDescription test;
    test.bitsPerPixel = bitsPerPixel;
    test.retryAt16 = bitsPerPixel != 16;
    test.measureSleep = true;
    test.prepare = DrawMotionTarget;
    test.waitForMessages = false;
    test.pauseMs = 0;
    test.step = MotionTestStep;
    BringTargetIntoBounds();
    return TestRun((HINSTANCE)instance, test);
}

DWORD WINAPI RunScalingTest(LPVOID instance) {
    TestDescription test;
    test.bitsPerPixel = 32;
    test.retryAt16 = true;
    test.measureSleep = false;
    test.prepare = DrawScalingPattern;
    test.waitForMessages = true;
    test.pauseMs = 10;
    test.step = ScalingTestStep;
    return TestRun((HINSTANCE)instance, test);
}

DWORD WINAPI RunBrightnessTest(LPVOID instance) {
    TestDescription test;
    test.bitsPerPixel = 32;
    test.retryAt16 = true;
    test.measureSleep = false;
    test.prepare = NULL;
    test.waitForMessages = false;
    test.pauseMs = 10;
    test.step = BrightnessTestStep;
    return TestRun((HINSTANCE)instance, test);
}
