// Emulated modes on a screen that keeps its size: the canvas at the largest whole-number
// scale that fits, centred, and only the sizes that fit on the screen.
#include <gtest/gtest.h>

#include "IntegerScale.h"

namespace {

using platform::HostMode;
using platform::IntegerScaledRect;
using platform::PixelRect;

// One row: the canvas size, the screen size, and the rectangle expected on the screen.
struct ScaleCase {
    const char* name;
    int canvasWidth, canvasHeight, screenWidth, screenHeight;
    PixelRect expected;
};

TEST(IntegerScale, TheCanvasGetsTheLargestWholeScaleThatFitsCentred) {
    // Worked example for the second row: 1920/640 = 3 and 1080/480 = 2, so the scale is 2 and the
    // picture is 1280x960, at x = (1920-1280)/2 = 320 and y = (1080-960)/2 = 60. When the canvas
    // is bigger, the scale stays 1 and the offset goes negative: (1024-1280)/2 = -128.
    const ScaleCase cases[] = {
            {"exact fit", 1920, 1080, 1920, 1080, {0, 0, 1920, 1080}},
            {"x2 with bars on all sides", 640, 480, 1920, 1080, {320, 60, 1280, 960}},
            {"x3 filling the height", 640, 480, 2560, 1440, {320, 0, 1920, 1440}},
            {"x3 filling the screen", 640, 360, 1920, 1080, {0, 0, 1920, 1080}},
            {"ratio 2.4 x 1.8 stays x1", 800, 600, 1920, 1080, {560, 240, 800, 600}},
            {"ratio 1.5 stays x1", 1280, 720, 1920, 1080, {320, 180, 1280, 720}},
            {"one side limits", 1024, 768, 1366, 768, {171, 0, 1024, 768}},
            {"odd leftover goes right and down", 641, 481, 1920, 1080, {319, 59, 1282, 962}},
            {"portrait screen", 640, 480, 1080, 1920, {220, 720, 640, 480}},
            {"larger than the screen: 1:1, cut evenly", 1280, 1024, 1024, 768, {-128, -128, 1280, 1024}},
            {"wider only: cut at the sides", 1280, 600, 1024, 768, {-128, 84, 1280, 600}},
            {"no canvas: the whole screen", 0, 0, 800, 600, {0, 0, 800, 600}},
            {"no screen: nothing", 640, 480, 0, 0, {0, 0, 0, 0}},
    };
    // Each field is compared on its own and tagged with the case name, so a failure names both the
    // row and the coordinate.
    for (const ScaleCase& c : cases) {
        const PixelRect r = IntegerScaledRect(c.canvasWidth, c.canvasHeight, c.screenWidth, c.screenHeight);
        EXPECT_EQ(c.expected.x, r.x) << c.name;
        EXPECT_EQ(c.expected.y, r.y) << c.name;
        EXPECT_EQ(c.expected.width, r.width) << c.name;
        EXPECT_EQ(c.expected.height, r.height) << c.name;
    }
}

// For every usual size on every usual screen: one scale for both axes, a whole number,
// the largest that fits, and the picture centred to within half a pixel.
TEST(IntegerScale, EveryCanvasPixelBecomesAnEqualSquare) {
    // The list includes a portrait size, 1080x1920, so the loops also pair landscape canvases with
    // a tall screen.
    const int sizes[][2] = {{640, 480},   {720, 400},   {800, 600},  {1024, 768},  {1280, 720},
                            {1280, 1024}, {1366, 768},  {1600, 900}, {1920, 1080}, {2560, 1440},
                            {3840, 2160}, {1080, 1920}, {1440, 900}, {1280, 800}};
    for (const auto& screen : sizes) {
        for (const auto& canvas : sizes) {
            // A canvas larger than the screen is skipped, because it is cut at scale 1 and cannot
            // meet the fit checks below.
            if (canvas[0] > screen[0] || canvas[1] > screen[1]) continue;
            const PixelRect r = IntegerScaledRect(canvas[0], canvas[1], screen[0], screen[1]);
            const std::string where = std::to_string(canvas[0]) + "x" + std::to_string(canvas[1]) + " on " +
                                      std::to_string(screen[0]) + "x" + std::to_string(screen[1]);
            // Width divisible by the canvas width means each canvas pixel spans a whole number of
            // screen columns. Height must then use that same factor.
            ASSERT_EQ(0, r.width % canvas[0]) << where;
            const int scale = r.width / canvas[0];
            ASSERT_GE(scale, 1) << where;
            EXPECT_EQ(canvas[1] * scale, r.height) << where;
            EXPECT_LE(r.width, screen[0]) << where;
            EXPECT_LE(r.height, screen[1]) << where;
            // Checks that the scale is the largest: one step more must overflow at least one axis.
            EXPECT_TRUE(canvas[0] * (scale + 1) > screen[0] || canvas[1] * (scale + 1) > screen[1])
                    << where << ": x" << scale + 1 << " would fit too";
            // 2x + width lies within one pixel of the screen width exactly when the left and right
            // margins differ by at most one pixel. Example: 1024 on 1366 gives x = 171, and 2*171
            // + 1024 = 1366.
            EXPECT_LE(std::abs(2 * r.x + r.width - screen[0]), 1) << where;
            EXPECT_LE(std::abs(2 * r.y + r.height - screen[1]), 1) << where;
        }
    }
}

TEST(IntegerScale, OnlySizesThatFitOnTheScreenAreOffered) {
    // The list also holds sizes that are not positive, which are never kept. It holds 1024x769 as
    // well, which fits 1920x1080 but is one line too tall for 1024x768.
    const std::vector<HostMode> usual = {{640, 480, 60}, {1280, 720, 60}, {1024, 768, 75},
                                         {800, 600, 60}, {1366, 768, 60}, {1024, 769, 60},
                                         {0, 0, 60},     {-640, 480, 60}, {1920, 1080, 60}};
    struct Case {
        const char* name;
        int screenWidth, screenHeight;
        // The kept sizes must come back in the input's order, not sorted.
        std::vector<std::pair<int, int>> expected;  // in the list's order
    } cases[] = {
            {"1024x768 keeps its own size and smaller", 1024, 768, {{640, 480}, {1024, 768}, {800, 600}}},
            {"1920x1080 keeps all real sizes",
             1920,
             1080,
             {{640, 480}, {1280, 720}, {1024, 768}, {800, 600}, {1366, 768}, {1024, 769}, {1920, 1080}}},
            {"portrait 768x1024", 768, 1024, {{640, 480}}},
            {"smaller than every size", 320, 240, {}},
    };
    for (const Case& c : cases) {
        // For the 1024x768 screen, 1280x720 and 1366x768 are too wide and 1024x769 is too tall.
        // The 0x0 and -640 entries are dropped on every screen.
        const std::vector<HostMode> kept = platform::SizesThatFit(usual, c.screenWidth, c.screenHeight);
        std::vector<std::pair<int, int>> sizes;
        for (const HostMode& m : kept) sizes.emplace_back(m.width, m.height);
        EXPECT_EQ(c.expected, sizes) << c.name;
    }
    // Index 1 of the kept list for 1024x768 is the 1024x768 entry, whose rate of 75 must carry
    // through unchanged.
    EXPECT_EQ(75, platform::SizesThatFit(usual, 1024, 768)[1].refreshHz) << "a kept size keeps its rate";
}

}  // namespace
