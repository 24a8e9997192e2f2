// The motion test driven frame by frame on the test's thread, on a display opened on
// the virtual display: its bounce, keys, pause, measurement and overlay.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "DisplayHost.h"
#include "MotionTest.h"
#include "PrecisionTimer.h"
#include "TestParameters.h"
#include "TestRunner.h"
#include "support/TestSupport.h"
#include "support/TestDisplay.h"
#include "support/MotionState.h"

namespace {

using displaycheck::PressKey;
using displaycheck::TakeQuitMessage;

// Long enough that a step always polls the keys at least once.
const DWORD kKeyFrameMs = 100;

class MotionTestFrames : public testing::Test {
protected:
    void SetUp() override {
        TestWidth = 640;
        TestHeight = 480;
        motioncheck::StartLikeANewProcess();
        opened = std::make_unique<displaycheck::OpenedDisplay>(640, 480, 32);
        ASSERT_EQ(opened->openResult, 0);
        DrawMotionTarget(opened->display);
        displaycheck::ForgetKeyPresses();
        TakeQuitMessage();
    }
    void TearDown() override {
        opened.reset();
        displaycheck::ForgetKeyPresses();
    }
    FullScreenDisplay& display() { return opened->display; }

    displaycheck::SavedTestParameters savedParameters;
    motioncheck::SavedMotionState savedState;
    std::unique_ptr<displaycheck::OpenedDisplay> opened;
};

TEST_F(MotionTestFrames, FirstFrameStartsAtTheRightBoundAndBouncesBetweenBothEnds) {
    FrameIntervalMs = 1;
    SleepGranularityMs = 0;
    MotionTestStep(display());
    EXPECT_EQ(TargetX, -239);
    EXPECT_EQ(MotionStep, -1);

    // The disc's box starts at screen x 401: its last column would be 640, one past the edge.
    // The cross's horizontal bar ends in the pen's round cap, one pixel left of the box.
    platform::PixelBuffer frame = testsupport::CurrentVirtualHost().LastFrame();
    const COLORREF circle = CircleColor, background = BackgroundColor;
    EXPECT_EQ(frame.colourAt(401, 240), circle);      // the horizontal bar of the cross
    EXPECT_EQ(frame.colourAt(400, 240), circle);      // its round cap
    EXPECT_EQ(frame.colourAt(399, 240), background);  // plain band left of the disc
    EXPECT_EQ(frame.colourAt(639, 240), circle);
    EXPECT_EQ(frame.colourAt(520, 119), 0u);  // above the strip
    EXPECT_EQ(frame.colourAt(520, 360), 0u);  // below the strip

    // Down to -641, where the step turns, and back up to -239.
    std::vector<LONG> positions;
    for (int i = 0; i < 402 + 402; i++) {
        MotionTestStep(display());
        positions.push_back(TargetX);
    }
    EXPECT_EQ(positions[0], -240);
    EXPECT_EQ(positions[400], -640);
    EXPECT_EQ(positions[401], -641);
    EXPECT_EQ(positions[402], -640);
    EXPECT_EQ(positions.back(), -239);
    EXPECT_EQ(MotionStep, -1);
    for (size_t i = 1; i < positions.size(); i++)
        ASSERT_EQ(std::abs(positions[i] - positions[i - 1]), 1) << "frame " << i;

    // At the left turning point the disc's box starts at screen x -1; the bar runs to
    // x 239 and its round cap one pixel further.
    TargetX = -642;
    MotionStep = 1;
    MotionTestStep(display());
    ASSERT_EQ(TargetX, -641);
    frame = testsupport::CurrentVirtualHost().LastFrame();
    EXPECT_EQ(frame.colourAt(0, 240), circle);
    EXPECT_EQ(frame.colourAt(238, 240), circle);
    EXPECT_EQ(frame.colourAt(240, 240), circle);
    EXPECT_EQ(frame.colourAt(241, 240), background);
}

TEST_F(MotionTestFrames, ABoundReachedButNotPassedDoesNotTurn) {
    FrameIntervalMs = 1;
    struct Case {
        LONG start, step, drawnAt, stepAfter;
    } cases[] = {
            {-241, 1, -240, 1},    // reaches the right bound -(H/2)
            {-240, 1, -239, -1},   // passes it
            {-639, -1, -640, -1},  // reaches the left bound -W
            {-640, -1, -641, 1},   // passes it
    };
    TargetXSet = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        TargetX = c.start;
        MotionStep = c.step;
        MotionTestStep(display());
        EXPECT_EQ(TargetX, c.drawnAt);
        EXPECT_EQ(MotionStep, c.stepAfter);
    }
}

TEST_F(MotionTestFrames, UpAndDownChangeTheIntervalWithOneAsTheLeast) {
    FrameIntervalMs = kKeyFrameMs;
    PressKey(VK_UP);
    MotionTestStep(display());
    EXPECT_EQ(FrameIntervalMs, kKeyFrameMs - 1);

    PressKey(VK_DOWN);
    MotionTestStep(display());
    PressKey(VK_DOWN);
    MotionTestStep(display());
    EXPECT_EQ(FrameIntervalMs, kKeyFrameMs + 1);

    // Up at 2 gives 1; Up at 1 only ends the wait early and leaves 1.
    FrameIntervalMs = 2;
    PressKey(VK_UP);
    for (int attempt = 0; attempt < 50 && FrameIntervalMs == 2; attempt++) MotionTestStep(display());
    EXPECT_EQ(FrameIntervalMs, 1u);
    bool upSeen = false;
    for (int attempt = 0; attempt < 50 && !upSeen; attempt++) {
        PressKey(VK_UP);
        MotionTestStep(display());
        // A press the step polled is gone from the key state.
        upSeen = (GetAsyncKeyState(VK_UP) & 1) == 0;
        EXPECT_EQ(FrameIntervalMs, 1u);
    }
    EXPECT_TRUE(upSeen);
}

TEST_F(MotionTestFrames, DownHasNoUpperLimit) {
    FrameIntervalMs = 700;
    PressKey(VK_DOWN);
    MotionTestStep(display());
    EXPECT_EQ(FrameIntervalMs, 701u);
}

TEST_F(MotionTestFrames, SpacePausesAndResumesAndEachRestartsTheMeasurement) {
    // Short enough that one frame after the resume stays below a tenth of a second.
    FrameIntervalMs = 30;
    MotionTestStep(display());
    // Frames gathered before the pause must not count after it.
    RateMeter.FrameCount = 5;
    RateMeter.AccumulatedTicks = 1;
    RateMeter.LastTicks = GlobalTimer.Elapsed();

    PressKey(VK_SPACE);
    MotionTestStep(display());
    EXPECT_EQ(MotionPaused, 1);
    EXPECT_EQ(RateMeter.FrameCount, 0);
    EXPECT_EQ(RateMeter.AccumulatedTicks, 0);

    // Paused: no move, no measurement, but the frame is still presented.
    const LONG stoppedAt = TargetX;
    const int presented = testsupport::CurrentVirtualHost().FramesPresented();
    MotionTestStep(display());
    MotionTestStep(display());
    EXPECT_EQ(TargetX, stoppedAt);
    EXPECT_EQ(RateMeter.FrameCount, 0);
    EXPECT_EQ(testsupport::CurrentVirtualHost().FramesPresented(), presented + 2);

    // Resuming restarts the measurement from the moment of the resume.
    PressKey(VK_SPACE);
    const LONGLONG beforeResume = GlobalTimer.Elapsed();
    MotionTestStep(display());
    EXPECT_EQ(MotionPaused, 0);
    EXPECT_EQ(TargetX, stoppedAt);
    EXPECT_GE(RateMeter.LastTicks, beforeResume);
    EXPECT_EQ(RateMeter.FrameCount, 0);

    MotionTestStep(display());
    EXPECT_EQ(TargetX, stoppedAt + MotionStep);
    EXPECT_EQ(RateMeter.FrameCount, 1);
}

TEST_F(MotionTestFrames, EscapeEndsTheRunPausedOrNot) {
    FrameIntervalMs = kKeyFrameMs;
    for (int paused = 0; paused <= 1; paused++) {
        SCOPED_TRACE(paused);
        MotionPaused = paused;
        PressKey(VK_ESCAPE);
        MotionTestStep(display());
        EXPECT_TRUE(TakeQuitMessage());
    }
    MotionTestStep(display());
    EXPECT_FALSE(TakeQuitMessage());
}

TEST_F(MotionTestFrames, AFailedPresentEndsTheRunAfterItsWait) {
    FrameIntervalMs = kKeyFrameMs;
    testsupport::CurrentVirtualHost().Deactivate();
    const DWORD start = timeGetTime();
    MotionTestStep(display());
    EXPECT_GE(timeGetTime() - start, kKeyFrameMs);
    EXPECT_TRUE(TakeQuitMessage());
}

// The overlay's rows: the top four lines start at y 5; the strip begins at y 120.
bool OverlayDrawn(const platform::PixelBuffer& frame) {
    for (int y = 5; y < 85; y++)
        for (int x = 0; x < 640; x++)
            if (frame.pixel(x, y) != 0) return true;
    return false;
}

TEST_F(MotionTestFrames, OverlayAppearsOnceATenthOfASecondHasGathered) {
    FrameIntervalMs = 30;
    for (int i = 0; i < 6; i++) MotionTestStep(display());
    EXPECT_TRUE(OverlayDrawn(testsupport::CurrentVirtualHost().LastFrame()));
    // Frames of at least 30 ms; the first frame of the process adds almost no time.
    EXPECT_GT(RateMeter.FramesPerSecond, 0);
    EXPECT_LT(RateMeter.FramesPerSecond, 60);
}

TEST_F(MotionTestFrames, WithoutATickSourceNoOverlayIsDrawnAndTheMotionGoesOn) {
    const LONG savedSource = PrecisionTimer::TickSource;
    PrecisionTimer::TickSource = PrecisionTimer::SourceNone;
    FrameIntervalMs = 30;
    for (int i = 0; i < 6; i++) MotionTestStep(display());
    PrecisionTimer::TickSource = savedSource;
    EXPECT_FALSE(OverlayDrawn(testsupport::CurrentVirtualHost().LastFrame()));
    EXPECT_EQ(TargetX, -239 - 5);
    EXPECT_EQ(RateMeter.AccumulatedTicks, 0);
}

TEST_F(MotionTestFrames, ZeroRateShowsTheAveragePeriodInsteadOfDividingByZero) {
    // Two seconds for a single frame: under one frame a second.
    UpdateRateOverlay(nullptr);
    RateMeter.LastTicks = GlobalTimer.Elapsed() - 2 * GlobalTimer.Frequency();
    UpdateRateOverlay(&display());
    EXPECT_EQ(RateMeter.FramesPerSecond, 0);
    EXPECT_EQ(RateMeter.FrameCount, 0);
    EXPECT_EQ(RateMeter.AccumulatedTicks, 0);
    EXPECT_TRUE(OverlayDrawn(displaycheck::PresentedFrame(display())));
}

TEST_F(MotionTestFrames, RateIsWholeFramesPerSecondOfTheGatheredTime) {
    UpdateRateOverlay(nullptr);
    // 250 frames in half a second: 499 whole frames a second with the reading's delay.
    RateMeter.FrameCount = 249;
    RateMeter.LastTicks = GlobalTimer.Elapsed() - GlobalTimer.Frequency() / 2;
    UpdateRateOverlay(&display());
    EXPECT_GE(RateMeter.FramesPerSecond, 490);
    EXPECT_LE(RateMeter.FramesPerSecond, 500);
    // Below the threshold nothing is computed and the frames keep gathering. The reading
    // is taken afresh: drawing the overlay above may itself take a tenth of a second on
    // a slow (instrumented) build.
    RateMeter.FramesPerSecond = 7;
    RateMeter.LastTicks = GlobalTimer.Elapsed();
    UpdateRateOverlay(&display());
    EXPECT_EQ(RateMeter.FramesPerSecond, 7);
    EXPECT_EQ(RateMeter.FrameCount, 1);
}

TEST_F(MotionTestFrames, SecondRunContinuesFromTheFirstRunsState) {
    FrameIntervalMs = 3;
    for (int i = 0; i < 10; i++) MotionTestStep(display());
    const LONG position = TargetX;
    const LONG step = MotionStep;
    MotionPaused = 1;

    // A new run: new display, the same statics.
    opened.reset();
    opened = std::make_unique<displaycheck::OpenedDisplay>(640, 480, 32);
    ASSERT_EQ(opened->openResult, 0);
    BringTargetIntoBounds();
    DrawMotionTarget(display());
    MotionTestStep(display());
    EXPECT_EQ(TargetX, position);
    EXPECT_EQ(FrameIntervalMs, 3u);
    // It starts paused: nothing is drawn, the screen stays black.
    platform::PixelBuffer frame = testsupport::CurrentVirtualHost().LastFrame();
    for (int y = 0; y < 480; y += 3)
        for (int x = 0; x < 640; x += 3) ASSERT_EQ(frame.pixel(x, y), 0u);

    MotionPaused = 0;
    MotionTestStep(display());
    EXPECT_EQ(TargetX, position + step);
}

TEST_F(MotionTestFrames, PositionFromALargerRunIsBroughtInsideThisRunsBounds) {
    struct Case {
        const char* name;
        LONG width, height, start, step, after;  // after BringTargetIntoBounds
    } cases[] = {
            {"LeftOfASmallerWidth", 640, 480, -1000, -1, -640},
            {"RightOfATallerHeight", 800, 600, -239, 1, -300},
            {"OnTheRightTurnHeadingOut", 640, 480, -239, 1, -240},
            {"OnTheLeftTurnHeadingOut", 640, 480, -641, -1, -640},
            {"OnTheRightTurnHeadingBack", 640, 480, -239, -1, -239},
            {"Inside", 640, 480, -300, 1, -300},
    };
    TargetXSet = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWidth = c.width;
        TestHeight = c.height;
        TargetX = c.start;
        MotionStep = c.step;
        BringTargetIntoBounds();
        EXPECT_EQ(TargetX, c.after);
        EXPECT_EQ(MotionStep, c.step);
    }
    // Moving on from there, the target never shakes in place.
    TestWidth = 640;
    TestHeight = 480;
    TargetX = -2000;
    MotionStep = -1;
    FrameIntervalMs = 1;
    BringTargetIntoBounds();
    std::vector<LONG> positions;
    for (int i = 0; i < 3; i++) {
        MotionTestStep(display());
        positions.push_back(TargetX);
    }
    EXPECT_EQ(positions, (std::vector<LONG>{-641, -640, -639}));
}

TEST(MotionTestBringIntoBounds, DoesNothingBeforeTheFirstFrameOfTheProcess) {
    motioncheck::SavedMotionState saved;
    motioncheck::StartLikeANewProcess();
    TargetX = -5000;
    BringTargetIntoBounds();
    EXPECT_EQ(TargetX, -5000);
}

}  // namespace
