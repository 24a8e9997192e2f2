#include "MotionTest.h"

#include <mmsystem.h>

#include "KeyPolling.h"
#include "OverlayText.h"
#include "PrecisionTimer.h"
#include "TestParameters.h"
#include "TestRunner.h"

std::atomic<LONG> TargetX{0};
std::atomic<LONG> TargetXSet{0};
std::atomic<LONG> MotionPaused{0};
RateMeterState RateMeter = {{0}, {0}, {0}, {0}, {0}};

namespace {

void DrawRateOverlay(FullScreenDisplay& display, int milliseconds) {
    const LONG H = TestHeight;
    HDC dc = display.GetCanvasDC();
    HFONT font = OverlayFont(dc);
    // A black box over the place of the changing figure; the other lines are drawn
    // over their earlier copies.
    BitBlt(dc, 50, 25, 200, 45, dc, 0, 0, BLACKNESS);
    HGDIOBJ previousFont = SelectObject(dc, font);
    SetTextColor(dc, 0xFFFFFF);
    SetBkMode(dc, TRANSPARENT);

    char text[1024];
    lstrcpyA(text, "操作方法：ESCで終了 スペースで一時停止 ↑と↓で速度変更");
    TextOutA(dc, 5, 5, text, lstrlenA(text));
    wsprintfA(text, "現在、応答速度 「%6sms」相当。一時停止と全く同じ色に見えるかがポイント。",
              FormatFullWidthNumber(milliseconds));
    TextOutA(dc, 5, 25, text, lstrlenA(text));
    lstrcpyA(text, "厳密に測定するには厳しく！！ 境界部分の色が濃いことがわかるはずです。");
    TextOutA(dc, 5, 45, text, lstrlenA(text));
    lstrcpyA(text, "厳密さが必要なければ、破綻がない段階を「実用応答速度」だと考えてください。");
    TextOutA(dc, 5, 65, text, lstrlenA(text));
    lstrcpyA(text, "（言うまでもないと思いますが、応答速度の値が小さいほど優秀です）");
    TextOutA(dc, 5, H - 50, text, lstrlenA(text));
    lstrcpyA(text, "美しく見たい人は安物でいいのでＣＲＴ（ブラウン管）で見てね。ケタ違いです。");
    TextOutA(dc, 5, H - 30, text, lstrlenA(text));

    SelectObject(dc, previousFont);
    DeleteObject(font);
    display.ReleaseCanvasDC(dc);
}

}  // namespace

void DrawMotionTarget(FullScreenDisplay& display) {
    const LONG W = TestWidth;
    const LONG H = TestHeight;
    const COLORREF circleColor = CircleColor;
    const COLORREF backgroundColor = BackgroundColor;

    display.CreateWorkSurface(1, W * 2, H / 2);
    HDC dc = display.GetWorkSurfaceDC(1);
    HPEN nullPen = CreatePen(PS_NULL, 0, 0);
    HPEN linePen = CreatePen(PS_SOLID, 3, circleColor);
    HBRUSH backgroundBrush = CreateSolidBrush(backgroundColor);
    HBRUSH circleBrush = CreateSolidBrush(circleColor);

    RECT band = {0, 0, W * 2, H / 2};
    FillRect(dc, &band, backgroundBrush);

    HGDIOBJ previousPen = SelectObject(dc, nullPen);
    HGDIOBJ previousBrush = SelectObject(dc, circleBrush);
    // With both radial points the same, a pie is the whole ellipse: a disc without outline.
    Pie(dc, W, 0, W + H / 2, H / 2, W, 0, W, 0);
    SelectObject(dc, backgroundBrush);
    Pie(dc, W + 3, 3, W + H / 2 - 3, H / 2 - 3, W + 3, 3, W + 3, 3);

    SelectObject(dc, linePen);
    MoveToEx(dc, W + H / 4, 0, NULL);
    LineTo(dc, W + H / 4, H / 2);
    MoveToEx(dc, W, H / 4, NULL);
    LineTo(dc, W + H / 2, H / 4);

    SelectObject(dc, previousPen);
    SelectObject(dc, previousBrush);
    DeleteObject(nullPen);
    DeleteObject(linePen);
    DeleteObject(backgroundBrush);
    DeleteObject(circleBrush);
    display.ReleaseWorkSurfaceDC(1, dc);
}

void MotionTestStep(FullScreenDisplay& display) {
    const LONG W = TestWidth;
    const LONG H = TestHeight;

    if (TargetXSet == 0) {
        TargetX = H / -2;
        TargetXSet = 1;
    }

    if (MotionPaused == 0) {
        const LONG right = H / -2;
        TargetX += MotionStep;
        // No clamp: a frame one step past a bound is drawn there and the next moves back.
        if (TargetX > right || TargetX < -W) MotionStep = -MotionStep;
        display.BlitWorkSurface(1, TargetX, H / 4, 0, 0, W * 2, H / 2);
        UpdateRateOverlay(&display);
    }

    // A paused picture is presented again every frame.
    if (display.Present() == -1) PostQuitMessage(0);

    const DWORD start = timeGetTime();
    while (timeGetTime() - start < FrameIntervalMs) {
        if (KeyCountsAsPressed(VK_ESCAPE)) PostQuitMessage(0);
        if (KeyCountsAsPressed(VK_UP)) FrameIntervalMs -= 1;
        if (KeyCountsAsPressed(VK_DOWN)) FrameIntervalMs += 1;
        if (KeyCountsAsPressed(VK_SPACE)) {
            MotionPaused = MotionPaused == 0 ? 1 : 0;
            // Paused time never enters the average.
            UpdateRateOverlay(NULL);
        }
        // When one Sleep(1) lasts as long as the whole interval, spin instead.
        if (SleepGranularityMs < FrameIntervalMs) Sleep(1);
    }
    // Up at 1 only ends the current wait early.
    if (FrameIntervalMs == 0) FrameIntervalMs = 1;
}

void UpdateRateOverlay(FullScreenDisplay* display) {
    if (RateMeter.Started == 0) {
        RateMeter.LastTicks = GlobalTimer.Elapsed();
        RateMeter.Started = 1;
    }

    if (display == NULL) {
        RateMeter.AccumulatedTicks = 0;
        RateMeter.LastTicks = GlobalTimer.Elapsed();
        RateMeter.FrameCount = 0;
        return;
    }

    RateMeter.AccumulatedTicks += GlobalTimer.Elapsed() - RateMeter.LastTicks;
    RateMeter.FrameCount += 1;
    RateMeter.LastTicks = GlobalTimer.Elapsed();

    // The overlay changes only once more than a tenth of a second of frame time has gathered.
    const LONGLONG threshold = GlobalTimer.Frequency() / 10;
    const LONGLONG accumulated = RateMeter.AccumulatedTicks;
    if (accumulated <= threshold) return;

    const LONGLONG frames = RateMeter.FrameCount;
    RateMeter.FramesPerSecond = (GlobalTimer.Frequency() * frames) / accumulated;
    // Below one frame a second the rate is 0 and cannot be divided by; the average
    // period itself is shown then.
    const LONGLONG milliseconds = RateMeter.FramesPerSecond != 0
                                          ? 1000 / RateMeter.FramesPerSecond
                                          : (accumulated * 1000) / (GlobalTimer.Frequency() * frames);
    RateMeter.AccumulatedTicks = 0;
    RateMeter.FrameCount = 0;

    DrawRateOverlay(*display, (int)milliseconds);
}

void BringTargetIntoBounds() {
    // Left outside this run's bounds, or on a turning point heading outwards, the bounce
    // would flip the step on every frame and the target would shake in place.
    if (TargetXSet == 0) return;
    const LONG left = -TestWidth;
    const LONG right = TestHeight / -2;
    const LONG x = TargetX;
    const bool headingOut = (x > right && MotionStep > 0) || (x < left && MotionStep < 0);
    if (x > right + 1 || x < left - 1 || headingOut) {
        if (x > right) TargetX = right;
        if (x < left) TargetX = left;
    }
}
