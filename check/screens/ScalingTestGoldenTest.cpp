// The scaling pattern compared with golden images at three sizes in two pixel formats.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "DisplayHost.h"
#include "ScalingTest.h"
#include "TestParameters.h"
#include "support/TestDisplay.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

namespace {

// Glyph edges depend on the installed FreeType; everything else must match exactly.
const int kTextTolerance = 48;

TEST(ScalingGolden, PatternAtEachSizeAndFormat) {
    displaycheck::SavedTestParameters saved;
    struct Case {
        int width, height, bitsPerPixel;
    } cases[] = {{640, 480, 32}, {640, 480, 16}, {800, 600, 32}, {800, 600, 16}, {1280, 1024, 32}, {1280, 1024, 16}};
    for (const Case& c : cases) {
        const std::string name = "scaling_" + std::to_string(c.width) + "x" + std::to_string(c.height) + "_" +
                                 std::to_string(c.bitsPerPixel);
        SCOPED_TRACE(name);
        TestWidth = c.width;
        TestHeight = c.height;
        displaycheck::OpenedDisplay opened(c.width, c.height, c.bitsPerPixel);
        ASSERT_EQ(opened.openResult, 0);
        DrawScalingPattern(opened.display);
        opened.display.BlitWorkSurface(1, 0, 0, 0, 0, c.width, c.height);
        platform::PixelBuffer frame = displaycheck::PresentedFrame(opened.display);
        ASSERT_EQ(frame.bitsPerPixel(), c.bitsPerPixel);
        // The captions: three over each of the top two thirds, one at the top of the
        // bottom third, and those right of the figures.
        const LONG W = c.width, T = c.height / 3, T2 = (c.height / 3) * 2;
        const std::vector<RECT> text = {
                {0, 20, W, 86}, {0, T + 20, W, T + 86}, {0, T2 + 20, W, T2 + 36}, {260, T2 + 45, W, T2 + 136}};
        testsupport::ExpectMatchesGolden(frame, name, text, kTextTolerance);
    }
}

}  // namespace
