// The motion test's pictures compared with golden images: the first frame of the strip in
// each pixel format, and the overlay with a known figure.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "DisplayHost.h"
#include "MotionTest.h"
#include "PrecisionTimer.h"
#include "TestParameters.h"
#include "TestRunner.h"
#include "support/TestDisplay.h"
#include "support/MotionState.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

namespace {

// Glyph edges depend on the installed FreeType; everything else must match exactly.
const int kTextTolerance = 48;

struct StripCase {
    int width, height, bitsPerPixel;
};

class MotionGolden : public testing::Test {
protected:
    void Open(int width, int height, int bitsPerPixel) {
        TestWidth = width;
        TestHeight = height;
        CircleColor = 0x0000FF;
        BackgroundColor = 0x00FF00;
        motioncheck::StartLikeANewProcess();
        SleepGranularityMs = 0;
        opened = std::make_unique<displaycheck::OpenedDisplay>(width, height, bitsPerPixel);
        ASSERT_EQ(opened->openResult, 0);
        DrawMotionTarget(opened->display);
        displaycheck::ForgetKeyPresses();
    }
    void TearDown() override { opened.reset(); }

    displaycheck::SavedTestParameters savedParameters;
    motioncheck::SavedMotionState savedState;
    std::unique_ptr<displaycheck::OpenedDisplay> opened;
};

TEST_F(MotionGolden, FirstFrameOfTheStrip) {
    const StripCase cases[] = {{640, 480, 32},  {640, 480, 16},  {640, 480, 8},
                               {1024, 768, 32}, {1024, 768, 16}, {1024, 768, 8}};
    for (const StripCase& c : cases) {
        const std::string name = "motion_strip_" + std::to_string(c.width) + "x" + std::to_string(c.height) + "_" +
                                 std::to_string(c.bitsPerPixel);
        SCOPED_TRACE(name);
        Open(c.width, c.height, c.bitsPerPixel);
        // The first frame of the process is drawn at -(H/2) + 1 and gathers too little time
        // for the overlay.
        MotionTestStep(opened->display);
        ASSERT_EQ(TargetX, c.height / -2 + 1);
        platform::PixelBuffer frame = testsupport::CurrentVirtualHost().LastFrame();
        ASSERT_EQ(frame.bitsPerPixel(), c.bitsPerPixel);
        testsupport::ExpectMatchesGolden(frame, name);
        opened.reset();
    }
}

TEST_F(MotionGolden, OverlayWithAKnownFigure) {
    Open(640, 480, 32);
    MotionTestStep(opened->display);
    // 250 frames in half a second: 499 frames a second, shown as ００２ ms.
    RateMeter.FrameCount = 249;
    RateMeter.AccumulatedTicks = 0;
    RateMeter.LastTicks = GlobalTimer.Elapsed() - GlobalTimer.Frequency() / 2;
    UpdateRateOverlay(&opened->display);
    ASSERT_GE(RateMeter.FramesPerSecond, 334);
    ASSERT_LE(RateMeter.FramesPerSecond, 500);
    platform::PixelBuffer frame = displaycheck::PresentedFrame(opened->display);
    const std::vector<RECT> text = {{0, 5, 640, 85}, {0, 430, 640, 470}};
    testsupport::ExpectMatchesGolden(frame, "motion_overlay_640x480_32", text, kTextTolerance);
}

TEST_F(MotionGolden, OverlayBelowOneFramePerSecondShowsTheAveragePeriod) {
    Open(640, 480, 32);
    MotionTestStep(opened->display);
    // 1000 frames in 1500.25 seconds: no whole frame a second, an average of 1500 ms,
    // a figure 1000 / frames-per-second could never give.
    RateMeter.FrameCount = 999;
    RateMeter.AccumulatedTicks = 0;
    RateMeter.LastTicks = GlobalTimer.Elapsed() - GlobalTimer.Frequency() * 1500 - GlobalTimer.Frequency() / 4;
    UpdateRateOverlay(&opened->display);
    ASSERT_EQ(RateMeter.FramesPerSecond, 0);
    platform::PixelBuffer frame = displaycheck::PresentedFrame(opened->display);
    const std::vector<RECT> text = {{0, 5, 640, 85}, {0, 430, 640, 470}};
    testsupport::ExpectMatchesGolden(frame, "motion_overlay_zero_rate_640x480_32", text, kTextTolerance);
}

}  // namespace
