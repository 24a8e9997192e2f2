// The brightness frame compared with golden images at two sizes, two pixel formats and
// both ends of the levels, with the generator at a known state.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "BrightnessTest.h"
#include "DisplayHost.h"
#include "RandomNumbers.h"
#include "TestParameters.h"
#include "support/TestDisplay.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

namespace {

// Glyph edges depend on the installed FreeType; everything else must match exactly.
const int kTextTolerance = 48;

TEST(BrightnessGolden, FrameAtEachSizeFormatAndLevel) {
    displaycheck::SavedTestParameters saved;
    const DWORD savedSeed = RandomSeed;
    struct Case {
        int width, height, bitsPerPixel, level;
    } cases[] = {{640, 480, 32, 1},   {640, 480, 32, 255},   {640, 480, 16, 1},   {640, 480, 16, 255},
                 {1280, 1024, 32, 1}, {1280, 1024, 32, 255}, {1280, 1024, 16, 1}, {1280, 1024, 16, 255}};
    for (const Case& c : cases) {
        const std::string name = "brightness_" + std::to_string(c.width) + "x" + std::to_string(c.height) + "_" +
                                 std::to_string(c.bitsPerPixel) + "_level" + std::to_string(c.level);
        SCOPED_TRACE(name);
        TestWidth = c.width;
        TestHeight = c.height;
        displaycheck::OpenedDisplay opened(c.width, c.height, c.bitsPerPixel);
        ASSERT_EQ(opened.openResult, 0);
        // The first frame of a fresh program: offsets 0 and 6.
        RandomSeed = 1;
        DrawBrightnessFrame(opened.display, c.level);
        opened.display.BlitWorkSurface(1, 0, 0, 0, 0, c.width, c.height);
        platform::PixelBuffer frame = displaycheck::PresentedFrame(opened.display);
        ASSERT_EQ(frame.bitsPerPixel(), c.bitsPerPixel);
        const LONG hw = c.width / 2, hh = c.height / 2;
        const std::vector<RECT> text = {{hw - 195, hh - 40, hw + 200, hh + 36}};
        testsupport::ExpectMatchesGolden(frame, name, text, kTextTolerance);
    }
    RandomSeed = savedSeed;
}

}  // namespace
