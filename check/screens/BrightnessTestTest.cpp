// The brightness test: its colour formula, the generator and jitter that move the
// circles, its keys, and the frame it draws on the virtual display.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>

#include "BrightnessTest.h"
#include "DisplayHost.h"
#include "RandomNumbers.h"
#include "TestParameters.h"
#include "support/TestDisplay.h"
#include "support/TestSupport.h"

namespace {

using displaycheck::PressKey;
using displaycheck::TakeQuitMessage;

struct ColorCase {
    int a, b, c;
    COLORREF expected;
};

TEST(BrightnessColor, GivesTheEightBrushesAtBothEndsOfTheLevels) {
    const ColorCase cases[] = {
            // Level 1.
            {0, 0, 0, 0x000000},
            {1, 0, 0, 0x010101},
            {0, 245, 0, 0x0000F5},
            {1, 245, 0, 0x0100F6},
            {0, 0, 245, 0xF50000},
            {1, 0, 245, 0xF60001},
            {0, 245, 245, 0xF500F5},
            {1, 245, 245, 0xF600F6},
            // Level 255.
            {255, 0, 0, 0xFFFFFF},
            {255, 245, 0, 0xFF84FF},
            {255, 0, 245, 0xFFCEFF},
            {255, 245, 245, 0xFF53FF},
            // Sums out of range are held at 0 and 255 in each channel.
            {300, 0, 0, 0xFFFFFF},
            {-10, 0, 0, 0x000000},
            {0, 300, 0, 0x0000FF},
            {0, 0, 300, 0xFF0000},
            {-5, 4, 4, 0x000000},
            {100, -50, 0, 0x647D32},
            // Green truncates toward zero: 5 / 10 and -2 / 10 are both 0.
            {1, 1, 0, 0x010002},
            {1, 0, 6, 0x070001},
    };
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b << ", " << c.c);
        EXPECT_EQ(BrightnessColor(c.a, c.b, c.c), c.expected);
    }
}

TEST(RandomNumbers, FirstValuesFromSeedOne) {
    const DWORD saved = RandomSeed;
    RandomSeed = 1;
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int value : expected) EXPECT_EQ(NextRandom(), value);
    RandomSeed = saved;
}

TEST(RandomNumbers, StepsTheSeedModulo2To32) {
    const DWORD saved = RandomSeed;
    RandomSeed = 0xFFFFFFFFu;
    const DWORD next = 0xFFFFFFFFu * 214013u + 2531011u;
    EXPECT_EQ(NextRandom(), static_cast<int>((next >> 16) & 0x7FFF));
    EXPECT_EQ(RandomSeed, next);
    RandomSeed = saved;
}

TEST(JitterScale, IsTheSinglePrecisionNumberNearestTo11Over32767) {
    uint32_t bits = 0;
    std::memcpy(&bits, &JitterScale, sizeof(bits));
    EXPECT_EQ(bits, 0x39B00160u);
    // In double precision the largest generator value stays below 11; in single it would not.
    EXPECT_EQ(static_cast<int>(32767.0 * static_cast<double>(JitterScale)), 10);
    EXPECT_EQ(static_cast<int>(0.0 * static_cast<double>(JitterScale)), 0);
    EXPECT_EQ(static_cast<int>(32767.0f * JitterScale), 11);
}

// A seed from which the generator's next two values are r1 and r2, found by search:
// the seed after the first step carries r1 in bits 16-30 and leaves 17 bits free for r2.
bool SeedGiving(int r1, int r2, DWORD* seed) {
    DWORD inverse = 214013u;  // odd, so invertible modulo 2^32; Newton's iteration finds it
    for (int i = 0; i < 5; i++) inverse *= 2u - 214013u * inverse;
    for (DWORD free = 0; free < 0x20000u; free++) {
        const DWORD first = (static_cast<DWORD>(r1) << 16) | (free & 0xFFFFu) | ((free >> 16) << 31);
        const DWORD second = first * 214013u + 2531011u;
        if (static_cast<int>((second >> 16) & 0x7FFF) == r2) {
            *seed = (first - 2531011u) * inverse;
            return true;
        }
    }
    return false;
}

class BrightnessFrames : public testing::Test {
protected:
    void Open(int width, int height, int bitsPerPixel) {
        TestWidth = width;
        TestHeight = height;
        opened = std::make_unique<displaycheck::OpenedDisplay>(width, height, bitsPerPixel);
        ASSERT_EQ(opened->openResult, 0);
    }
    void SetUp() override {
        savedSeed = RandomSeed;
        displaycheck::ForgetKeyPresses();
    }
    void TearDown() override {
        opened.reset();
        RandomSeed = savedSeed;
        displaycheck::ForgetKeyPresses();
    }
    FullScreenDisplay& display() { return opened->display; }
    platform::PixelBuffer DrawnFrame(int level) {
        DrawBrightnessFrame(display(), level);
        display().BlitWorkSurface(1, 0, 0, 0, 0, TestWidth, TestHeight);
        return displaycheck::PresentedFrame(display());
    }

    displaycheck::SavedTestParameters savedParameters;
    DWORD savedSeed = 1;
    std::unique_ptr<displaycheck::OpenedDisplay> opened;
};

TEST_F(BrightnessFrames, CirclesMoveByTheNextTwoGeneratorValuesScaledToZeroToTen) {
    Open(640, 480, 32);
    struct Case {
        int r1, r2, jx, jy;
    } cases[] = {
            {0, 0, 0, 0}, {32767, 32767, 10, 10}, {32767, 0, 10, 0}, {2978, 2979, 0, 1}, {16384, 8192, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r1 << ", " << c.r2);
        DWORD seed = 0;
        ASSERT_TRUE(SeedGiving(c.r1, c.r2, &seed));
        RandomSeed = seed;
        // At level 255 the top-left circle is white on black; its box starts at
        // (120 + jx, 80 + jy), and the panel below it starts at row 195.
        platform::PixelBuffer frame = DrawnFrame(255);
        int left = 1000, top = 1000, right = -1, bottom = -1;
        for (int y = 0; y < 195; y++) {
            for (int x = 0; x < 319; x++) {
                if (frame.colourAt(x, y) != 0xFFFFFF) continue;
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
        EXPECT_EQ(left, 120 + c.jx);
        EXPECT_EQ(top, 80 + c.jy);
        // Without an outline an ellipse still fills its box to the last column and row.
        EXPECT_EQ(right, 200 + c.jx - 1);
        EXPECT_EQ(bottom, 160 + c.jy - 1);
    }
}

TEST_F(BrightnessFrames, FirstFrameOfAFreshProgramShowsLevelOneCircles) {
    Open(640, 480, 32);
    RandomSeed = 1;  // r1 41, r2 18467: jx 0, jy 6
    platform::PixelBuffer frame = DrawnFrame(1);
    struct Sample {
        int x, y;
        COLORREF colour;
    } samples[] = {
            // Circle centres (box left + 40, box top + 40) and their quadrants nearby.
            {160, 126, 0x010101},
            {100, 126, 0x000000},
            {480, 126, 0x0100F6},
            {420, 126, 0x0000F5},
            {160, 366, 0xF60001},
            {100, 366, 0xF50000},
            {480, 366, 0xF600F6},
            {420, 366, 0xF500F5},
            // Quadrant edges away from the panel: the later rectangle covers the overlap.
            {318, 100, 0x000000},
            {319, 100, 0x0000F5},
            {318, 400, 0xF50000},
            {319, 400, 0xF500F5},
            {50, 238, 0x000000},
            {50, 239, 0xF50000},
            {600, 238, 0x0000F5},
            {600, 239, 0xF500F5},
            {0, 0, 0x000000},
            {639, 0, 0x0000F5},
            {0, 479, 0xF50000},
            {639, 479, 0xF500F5},
            // The black panel (120, 195)-(520, 285) drawn without outline.
            {119, 240, 0xF50000},
            {120, 240, 0x000000},
            {518, 240, 0x000000},
            {519, 240, 0xF500F5},
            {400, 194, 0x0000F5},
            {400, 195, 0x000000},
            {400, 283, 0x000000},
            {400, 284, 0xF500F5},
    };
    for (const Sample& s : samples) EXPECT_EQ(frame.colourAt(s.x, s.y), s.colour) << "(" << s.x << ", " << s.y << ")";

    // Four white lines of text starting at x 125, at rows 200, 220, 240 and 260.
    const int textRows[] = {200, 220, 240, 260};
    for (int row : textRows) {
        int white = 0, leftmost = 1000;
        for (int y = row; y < row + 16; y++)
            for (int x = 120; x < 520; x++)
                if (frame.colourAt(x, y) == 0xFFFFFF) {
                    white++;
                    leftmost = std::min(leftmost, x);
                }
        EXPECT_GT(white, 100) << "text row " << row;
        EXPECT_GE(leftmost, 125) << "text row " << row;
        EXPECT_LE(leftmost, 130) << "text row " << row;
    }
}

TEST_F(BrightnessFrames, KeysChangeTheLevelWithinOneTo255) {
    Open(640, 480, 32);
    struct Case {
        const char* name;
        LONG before;
        bool up, down, escape;
        LONG after;
        bool quits;
    } cases[] = {
            {"UpRaises", 10, true, false, false, 11, false},
            {"DownLowers", 10, false, true, false, 9, false},
            {"DownAtOneStaysAtOne", 1, false, true, false, 1, false},
            {"UpAt255StaysAt255", 255, true, false, false, 255, false},
            {"UpAndDownInOneStepCancel", 100, true, true, false, 100, false},
            {"EscapeWithUpStillRaises", 100, true, false, true, 101, true},
            {"EscapeAlone", 7, false, false, true, 7, true},
            {"OutOfRangeIsBroughtBack", 300, false, false, false, 255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColorDifference = c.before;
        if (c.up) PressKey(VK_UP);
        if (c.down) PressKey(VK_DOWN);
        if (c.escape) PressKey(VK_ESCAPE);
        BrightnessTestStep(display());
        EXPECT_EQ(ColorDifference, c.after);
        EXPECT_EQ(TakeQuitMessage(), c.quits);
    }
}

TEST_F(BrightnessFrames, AFailedPresentEndsTheTestAndTheKeysStillCount) {
    Open(640, 480, 32);
    ColorDifference = 20;
    testsupport::CurrentVirtualHost().Deactivate();
    PressKey(VK_DOWN);
    BrightnessTestStep(display());
    EXPECT_TRUE(TakeQuitMessage());
    EXPECT_EQ(ColorDifference, 19);
}

}  // namespace
