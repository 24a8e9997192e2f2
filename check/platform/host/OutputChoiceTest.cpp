// The output a test runs on is the one that shows the launcher, whatever the layout.
#include <gtest/gtest.h>

#include "OutputChoice.h"

namespace {

using platform::OutputArea;
using platform::PixelRect;

TEST(OutputChoice, TheTestRunsOnTheOutputThatShowsTheLauncher) {
    // A wide primary screen on the left, a smaller one on its right, top edges aligned.
    const std::vector<OutputArea> sideBySide = {{"DP-1", {0, 0, 1920, 1080}, true},
                                                {"HDMI-1", {1920, 0, 1280, 1024}, false}};
    // The primary screen below a second one, which starts further left.
    const std::vector<OutputArea> stacked = {{"eDP-1", {0, 1080, 1366, 768}, true},
                                             {"DP-2", {-200, 0, 1920, 1080}, false}};
    // A mirrored pair listed secondary first, and a third output beside them.
    const std::vector<OutputArea> mirrored = {{"VGA-1", {0, 0, 1024, 768}, false},
                                              {"LVDS-1", {0, 0, 1024, 768}, true},
                                              {"DP-1", {1024, 0, 800, 600}, false}};
    // No primary output set (X servers without one), a gap between the two.
    const std::vector<OutputArea> gap = {{"A", {0, 0, 800, 600}, false}, {"B", {1000, 0, 800, 600}, false}};
    struct Case {
        const char* name;
        const std::vector<OutputArea>* outputs;
        std::optional<PixelRect> launcher;
        const char* expected;
    } cases[] = {
            {"launcher on the primary", &sideBySide, PixelRect{800, 400, 400, 300}, "DP-1"},
            {"launcher on the second", &sideBySide, PixelRect{2200, 300, 400, 300}, "HDMI-1"},
            {"straddling, centre on the second", &sideBySide, PixelRect{1800, 100, 400, 300}, "HDMI-1"},
            {"straddling, centre on the first", &sideBySide, PixelRect{1600, 100, 400, 300}, "DP-1"},
            {"over the corner, centre on the first", &sideBySide, PixelRect{1700, 950, 400, 200}, "DP-1"},
            {"centre under the short second: the most overlap", &sideBySide, PixelRect{1930, 1000, 400, 100}, "HDMI-1"},
            {"stacked, on the upper one at a negative x", &stacked, PixelRect{-150, 10, 300, 200}, "DP-2"},
            {"stacked, on the lower primary", &stacked, PixelRect{100, 1200, 300, 200}, "eDP-1"},
            {"mirrored: the primary of the pair", &mirrored, PixelRect{100, 100, 300, 200}, "LVDS-1"},
            {"beside the mirrored pair", &mirrored, PixelRect{1100, 100, 300, 200}, "DP-1"},
            {"in the gap: the one overlapped most", &gap, PixelRect{750, 100, 240, 100}, "A"},
            {"in the gap, nearer the right", &gap, PixelRect{850, 100, 240, 100}, "B"},
            {"off every screen, primary set", &sideBySide, PixelRect{5000, 5000, 300, 200}, "DP-1"},
            {"off every screen, no primary: the first", &gap, PixelRect{-900, -900, 300, 200}, "A"},
            {"no launcher known: the primary", &stacked, std::nullopt, "eDP-1"},
            {"an empty window counts as none", &sideBySide, PixelRect{2200, 300, 0, 0}, "DP-1"},
    };
    for (const Case& c : cases) {
        const int chosen = platform::ChooseOutput(*c.outputs, c.launcher);
        ASSERT_GE(chosen, 0) << c.name;
        EXPECT_EQ(c.expected, (*c.outputs)[chosen].name) << c.name;
    }
    EXPECT_EQ(-1, platform::ChooseOutput({}, PixelRect{0, 0, 10, 10})) << "no outputs at all";
}

}  // namespace
