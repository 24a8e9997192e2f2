// The scaling and contrast pattern drawn on the virtual display: the named pixels of
// its ramps and figures, and its step.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

#include "DisplayHost.h"
#include "ScalingTest.h"
#include "TestParameters.h"
#include "support/TestDisplay.h"
#include "support/TestSupport.h"

namespace {

using displaycheck::PressKey;
using displaycheck::TakeQuitMessage;

// COLORREF stores 0x00BBGGRR, so 0x00FFFF has full red and green (yellow), and 0xFF0000 further
// down is blue.
const COLORREF kYellow = 0x00FFFF;
const COLORREF kRed = 0x0000FF;

// savedParameters is declared before opened, so the display is destroyed first and the parameters
// after it.
class ScalingPattern : public testing::Test {
protected:
    void Open(int width, int height) {
        TestWidth = width;
        TestHeight = height;
        opened = std::make_unique<displaycheck::OpenedDisplay>(width, height, 32);
        ASSERT_EQ(opened->openResult, 0);
    }
    void SetUp() override { displaycheck::ForgetKeyPresses(); }
    // The display is released before key presses are forgotten, so no key left over from one test
    // reaches the next.
    void TearDown() override {
        opened.reset();
        displaycheck::ForgetKeyPresses();
    }
    FullScreenDisplay& display() { return opened->display; }
    // The step presents the drawn work surface, so the host's last frame is the pattern.
    platform::PixelBuffer DrawnPattern() {
        DrawScalingPattern(display());
        ScalingTestStep(display());
        return testsupport::CurrentVirtualHost().LastFrame();
    }

    displaycheck::SavedTestParameters savedParameters;
    std::unique_ptr<displaycheck::OpenedDisplay> opened;
};

// Blue byte falling from 255 at x 0 towards 0, e.g. x 320 of 640 gives 127, i.e. 0x7F0000.
COLORREF BlueRamp(int x, int width) { return static_cast<COLORREF>((255 * (width - x)) / width) << 16; }

TEST_F(ScalingPattern, FiguresLieWhereTheyShouldAt640x480) {
    Open(640, 480);
    platform::PixelBuffer frame = DrawnPattern();
    ASSERT_EQ(frame.width(), 640);

    // One-dot lines at y = 365, 368, ..., 383 from x 10 to 249, two blank rows between.
    for (int y = 362; y <= 386; y++) {
        // Every third row from 365 is a line, e.g. 368 and 371 are lines, while 366 and 367 show
        // the ramp.
        const bool line = y >= 365 && y <= 383 && (y - 365) % 3 == 0;
        for (int x : {10, 100, 249}) {
            SCOPED_TRACE(testing::Message() << "one-dot lines (" << x << ", " << y << ")");
            EXPECT_EQ(frame.colourAt(x, y), line ? kYellow : BlueRamp(x, 640));
        }
        EXPECT_EQ(frame.colourAt(250, y), BlueRamp(250, 640)) << y;
        EXPECT_EQ(frame.colourAt(9, y), BlueRamp(9, 640)) << y;
    }

    // The grid: rows 390 ... 408 every third row; columns 10, 13, ..., 247 over 390 ... 409.
    for (int y = 388; y <= 411; y++) {
        const bool row = y >= 390 && y <= 408 && (y - 390) % 3 == 0;
        for (int x = 8; x <= 252; x++) {
            // Columns stop at x 247 but run down to row 409, one row past the last grid row at
            // 408.
            const bool column = x >= 10 && x <= 247 && (x - 10) % 3 == 0 && y >= 390 && y <= 409;
            // Grid rows reach x 249, two dots past the last column.
            const bool onRow = row && x >= 10 && x <= 249;
            const COLORREF expected = onRow || column ? kYellow : BlueRamp(x, 640);
            ASSERT_EQ(frame.colourAt(x, y), expected) << "grid (" << x << ", " << y << ")";
        }
    }

    // The square: yellow outline over x 210 ... 249, y 430 ... 469, red inside.
    for (int y = 428; y <= 471; y++) {
        for (int x = 208; x <= 251; x++) {
            COLORREF expected = BlueRamp(x, 640);
            // Only the square's four edges are yellow; every pixel strictly inside is red.
            if (x >= 210 && x <= 249 && y >= 430 && y <= 469)
                expected = (x == 210 || x == 249 || y == 430 || y == 469) ? kYellow : kRed;
            ASSERT_EQ(frame.colourAt(x, y), expected) << "square (" << x << ", " << y << ")";
        }
    }
}

struct RampCase {
    int width, height;
};

TEST_F(ScalingPattern, RampsRunAcrossTheWholeWidthInEachThird) {
    const RampCase cases[] = {{640, 480}, {800, 600}, {1280, 1024}};
    for (const RampCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Open(c.width, c.height);
        platform::PixelBuffer frame = DrawnPattern();
        // T2 is twice the truncated third, e.g. 480 gives T 160 and T2 320.
        const int W = c.width, T = c.height / 3, T2 = (c.height / 3) * 2;
        // Row 2 lies above the first caption; the last row below every figure.
        for (int x = 0; x < W; x += 1) {
            // Red falls across the top third, green rises across the middle third, and blue falls
            // across the bottom third.
            ASSERT_EQ(frame.colourAt(x, 2), static_cast<COLORREF>((255 * (W - x)) / W)) << x;
            ASSERT_EQ(frame.colourAt(x, T + 2), static_cast<COLORREF>((255 * x) / W) << 8) << x;
            ASSERT_EQ(frame.colourAt(x, c.height - 1), static_cast<COLORREF>((255 * (W - x)) / W) << 16) << x;
        }
        EXPECT_EQ(frame.colourAt(0, 2), 0x0000FFu);
        EXPECT_EQ(frame.colourAt(W - 1, 2), 0u);
        EXPECT_EQ(frame.colourAt(0, T + 2), 0u);
        // At 640 wide: 255 * 639 / 640 truncates to 254, so 0x00FE00.
        EXPECT_EQ(frame.colourAt(W - 1, T + 2), static_cast<COLORREF>((255 * (W - 1)) / W) << 8);
        EXPECT_EQ(frame.colourAt(0, T2), 0xFF0000u);
        EXPECT_EQ(frame.colourAt(0, T2 - 1), 0u);
        EXPECT_EQ(frame.colourAt(0, T - 1), 0x0000FFu);
        // Each size opens its own display, so the previous one is released first.
        opened.reset();
    }
}

// 800 / 3 truncates to 266, so T2 is 532 and rows 532 to 799 give 268 blue rows.
TEST_F(ScalingPattern, ThirdsUseTwiceTheTruncatedThird) {
    // 1280 x 800: T 266, T2 532, so the blue ramp is 268 rows high.
    platform::VirtualHost& host = testsupport::CurrentVirtualHost();
    std::vector<platform::HostMode> modes = testsupport::StandardModes();
    // The host's mode list gains 1280 x 800 so Open can set it; the standard list is put back at
    // the end.
    modes.push_back({1280, 800, 60});
    host.SetModes(modes);
    Open(1280, 800);
    platform::PixelBuffer frame = DrawnPattern();
    int blueRows = 0;
    for (int y = 0; y < 800; y++)
        if (frame.colourAt(0, y) == 0xFF0000) blueRows++;
    EXPECT_EQ(blueRows, 268);
    EXPECT_EQ(frame.colourAt(0, 531), 0u);
    EXPECT_EQ(frame.colourAt(0, 532), 0xFF0000u);
    EXPECT_EQ(frame.colourAt(0, 265), 0x0000FFu);
    EXPECT_EQ(frame.colourAt(0, 266), 0u);
    opened.reset();
    host.SetModes(testsupport::StandardModes());
}

// A step with no key pending posts no quit. Escape makes it post one, and so does a present that
// fails after the host is deactivated.
TEST_F(ScalingPattern, StepEndsOnEscapeOrAFailedPresent) {
    Open(640, 480);
    DrawScalingPattern(display());
    ScalingTestStep(display());
    EXPECT_FALSE(TakeQuitMessage());

    PressKey(VK_ESCAPE);
    ScalingTestStep(display());
    EXPECT_TRUE(TakeQuitMessage());

    testsupport::CurrentVirtualHost().Deactivate();
    ScalingTestStep(display());
    EXPECT_TRUE(TakeQuitMessage());
}

// With no pattern drawn, every sampled pixel (each fourth in both directions) is zero.
TEST_F(ScalingPattern, WithoutAWorkSurfaceTheStepPresentsTheCanvasUnchanged) {
    Open(640, 480);
    ScalingTestStep(display());
    platform::PixelBuffer frame = testsupport::CurrentVirtualHost().LastFrame();
    for (int y = 0; y < 480; y += 4)
        for (int x = 0; x < 640; x += 4) ASSERT_EQ(frame.pixel(x, y), 0u);
    EXPECT_FALSE(TakeQuitMessage());
}

}  // namespace
