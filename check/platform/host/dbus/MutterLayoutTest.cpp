// The Mutter mode source's decisions on layouts written down here in the shape
// GetCurrentState reports them: which monitor shows the launcher, which mode a size means,
// and where the other monitors go so that Mutter takes the new layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CompositorModes.h"
#include "MutterLayout.h"

namespace {

using platform::SavedOutputMode;

namespace mutter = platform::mutter;

mutter::Mode MutterMode(int width, int height, double hz, bool current = false, std::vector<double> scales = {1.0}) {
    mutter::Mode mode;
    char id[64];
    std::snprintf(id, sizeof(id), "%dx%d@%.3f", width, height, hz);
    mode.id = id;
    mode.width = width;
    mode.height = height;
    mode.refreshHz = hz;
    mode.supportedScales = std::move(scales);
    mode.current = current;
    return mode;
}

// A desk: DP-1 (1920x1080, primary) at the left, HDMI-1 (1280x1024) to its right, and
// eDP-1 (1600x900) below DP-1; DP-2 connected but switched off.
mutter::State Desk() {
    mutter::State state;
    state.serial = 7;
    state.layoutMode = 2;
    mutter::Monitor dp1{"DP-1", {}, false};
    dp1.modes = {MutterMode(1920, 1080, 60.0, true, {1.0, 2.0}),
                 MutterMode(1920, 1080, 59.94),
                 MutterMode(1280, 1024, 75.025),
                 MutterMode(1280, 1024, 60.02),
                 MutterMode(1024, 768, 60.004),
                 MutterMode(800, 600, 60.317),
                 MutterMode(640, 480, 59.94)};
    mutter::Mode interlaced = MutterMode(800, 600, 60.0);
    interlaced.id = "800x600i@60.000";
    interlaced.interlaced = true;
    dp1.modes.insert(dp1.modes.begin() + 5, interlaced);
    mutter::Monitor hdmi{"HDMI-1", {MutterMode(1280, 1024, 60.02, true), MutterMode(1024, 768, 60.0)}, true};
    mutter::Monitor edp{"eDP-1", {MutterMode(1600, 900, 60.0, true), MutterMode(1280, 720, 60.0)}, false};
    mutter::Monitor off{"DP-2", {MutterMode(1024, 768, 60.0)}, false};
    state.monitors = {dp1, hdmi, edp, off};
    state.logicalMonitors = {
            {0, 0, 1.0, 0, true, {"DP-1"}}, {1920, 0, 1.0, 0, false, {"HDMI-1"}}, {0, 1080, 1.0, 0, false, {"eDP-1"}}};
    return state;
}

TEST(HostMutterLayout, FindsTheLauncherMonitor) {
    const mutter::State desk = Desk();
    mutter::State nothingShown = desk;
    nothingShown.logicalMonitors.clear();
    const struct {
        const char* what;
        const mutter::State& state;
        platform::ScreenHint hint;
        std::string expected;
    } cases[] = {
            {"by name", desk, {"HDMI-1", 0, 0}, "HDMI-1"},
            {"a name not shown, by corner", desk, {"DP-2", 0, 1080}, "eDP-1"},
            {"unknown name and corner: the primary", desk, {"VGA-1", 5, 5}, "DP-1"},
            {"no name, by corner", desk, {"", 1920, 0}, "HDMI-1"},
            {"nothing shown", nothingShown, {"DP-1", 0, 0}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, mutter::LauncherConnector(c.state, c.hint)) << c.what;
}

TEST(HostMutterLayout, ChoosesTheModeOfASize) {
    const mutter::State desk = Desk();
    const mutter::Monitor& dp1 = *mutter::FindMonitor(desk, "DP-1");
    const struct {
        int width, height;
        double preferredHz;
        uint32_t transform;
        const char* expected;  // null: none
    } cases[] = {
            {1280, 1024, 60.0, 0, "1280x1024@60.020"},  // the rate closest to the original's
            {1280, 1024, 75.0, 0, "1280x1024@75.025"},
            {800, 600, 60.0, 0, "800x600@60.317"},      // progressive before interlaced, even if further off
            {1080, 1920, 60.0, 1, "1920x1080@60.000"},  // rotated: sizes as the user sees them
            {1920, 1080, 60.0, 1, nullptr},
            {1366, 768, 60.0, 0, nullptr},
    };
    for (const auto& c : cases) {
        const mutter::Mode* mode = mutter::ChooseMode(dp1, c.transform, c.width, c.height, c.preferredHz);
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " transform " << c.transform);
        if (!c.expected) {
            EXPECT_EQ(nullptr, mode);
            continue;
        }
        ASSERT_NE(nullptr, mode);
        EXPECT_EQ(c.expected, mode->id);
    }
    const std::vector<platform::HostMode> rotated = mutter::HostModes(*mutter::FindMonitor(desk, "HDMI-1"), 3);
    ASSERT_EQ(2u, rotated.size());
    EXPECT_EQ(1024, rotated[0].width);
    EXPECT_EQ(1280, rotated[0].height);
    EXPECT_EQ(60, rotated[0].refreshHz);
}

TEST(HostMutterLayout, TheCurrentLayoutNamesEachShownMonitorOnce) {
    const mutter::State desk = Desk();
    const mutter::Config config = mutter::CurrentConfig(desk);
    EXPECT_FALSE(config.passLayoutMode);
    ASSERT_EQ(3u, config.logicalMonitors.size());
    EXPECT_TRUE(config.logicalMonitors[0].primary);
    ASSERT_EQ(1u, config.logicalMonitors[1].monitors.size());
    EXPECT_EQ("HDMI-1", config.logicalMonitors[1].monitors[0].connector);
    EXPECT_EQ("1280x1024@60.020", config.logicalMonitors[1].monitors[0].modeId);
    EXPECT_TRUE(config.logicalMonitors[1].monitors[0].underscanning);
    EXPECT_EQ(1080, config.logicalMonitors[2].y);
}

TEST(HostMutterLayout, ChangingOneMonitorMovesTheOthersToKeepTouching) {
    const mutter::State desk = Desk();
    const mutter::Monitor& dp1 = *mutter::FindMonitor(desk, "DP-1");
    mutter::Config config = mutter::CurrentConfig(desk);
    ASSERT_TRUE(mutter::SetMonitorMode(desk, config, "DP-1", *mutter::ChooseMode(dp1, 0, 800, 600, 60), 1.0, 0, 0));
    EXPECT_EQ("800x600@60.317", config.logicalMonitors[0].monitors[0].modeId);
    // HDMI-1 was right of DP-1's old edge (1920): it follows the new one (800).
    EXPECT_EQ(800, config.logicalMonitors[1].x);
    EXPECT_EQ(0, config.logicalMonitors[1].y);
    // eDP-1 was under DP-1's old bottom (1080): coming up to 600 it would overlap HDMI-1
    // (1024 high), so it goes below that instead, still at x 0.
    EXPECT_EQ(0, config.logicalMonitors[2].x);
    EXPECT_EQ(1024, config.logicalMonitors[2].y);
    EXPECT_TRUE(mutter::LayoutIsValid(desk, config));
    // Other monitors keep their modes.
    EXPECT_EQ("1280x1024@60.020", config.logicalMonitors[1].monitors[0].modeId);

    // Changing the monitor on the right moves nothing else.
    mutter::Config right = mutter::CurrentConfig(desk);
    const mutter::Monitor& hdmi = *mutter::FindMonitor(desk, "HDMI-1");
    ASSERT_TRUE(
            mutter::SetMonitorMode(desk, right, "HDMI-1", *mutter::ChooseMode(hdmi, 0, 1024, 768, 60), 1.0, 1920, 0));
    EXPECT_EQ(0, right.logicalMonitors[0].x);
    EXPECT_EQ(1080, right.logicalMonitors[2].y);
}

TEST(HostMutterLayout, ScaleAndLogicalSizes) {
    mutter::State desk = Desk();
    desk.layoutMode = 1;  // logical sizes: DP-1 at scale 2 is 960 wide
    desk.canChangeLayoutMode = true;
    desk.logicalMonitors[0].scale = 2.0;
    desk.logicalMonitors[1].x = 960;
    desk.logicalMonitors[2].y = 540;
    mutter::Config config = mutter::CurrentConfig(desk);
    EXPECT_TRUE(config.passLayoutMode);
    EXPECT_EQ(1u, config.layoutMode);
    const mutter::Monitor& dp1 = *mutter::FindMonitor(desk, "DP-1");
    // 1024x768 supports only scale 1: the scale falls back to it, and the neighbours move
    // from the old logical edge (960) to the new one (1024).
    ASSERT_TRUE(mutter::SetMonitorMode(desk, config, "DP-1", *mutter::ChooseMode(dp1, 0, 1024, 768, 60), 2.0, 0, 0));
    EXPECT_DOUBLE_EQ(1.0, config.logicalMonitors[0].scale);
    EXPECT_EQ(1024, config.logicalMonitors[1].x);
    EXPECT_EQ(1024, config.logicalMonitors[2].y) << "below HDMI-1, not into it";
}

TEST(HostMutterLayout, KnowsTheLayoutsMutterTakes) {
    const mutter::State desk = Desk();
    const mutter::Config valid = mutter::CurrentConfig(desk);
    EXPECT_TRUE(mutter::LayoutIsValid(desk, valid));
    mutter::Config overlap = valid;
    overlap.logicalMonitors[1].x = 1900;
    EXPECT_FALSE(mutter::LayoutIsValid(desk, overlap));
    mutter::Config gap = valid;
    gap.logicalMonitors[1].x = 1930;
    EXPECT_FALSE(mutter::LayoutIsValid(desk, gap));
    mutter::Config corner = valid;  // touching at a corner only is not touching
    corner.logicalMonitors[2].x = 3200;
    corner.logicalMonitors[2].y = 1024;
    EXPECT_FALSE(mutter::LayoutIsValid(desk, corner));
    mutter::Config unknownMode = valid;
    unknownMode.logicalMonitors[0].monitors[0].modeId = "7x7@1.000";
    EXPECT_FALSE(mutter::LayoutIsValid(desk, unknownMode));
}

TEST(HostMutterLayout, GoingBackRestoresTheOriginalLayout) {
    // From the layout left by DP-1 at 800x600, DP-1 back at 1920x1080 brings every monitor
    // back where it was.
    mutter::State changed = Desk();
    for (mutter::Mode& mode : changed.monitors[0].modes) mode.current = mode.id == "800x600@60.317";
    changed.logicalMonitors[1].x = 800;
    changed.logicalMonitors[2].y = 1024;
    mutter::Config config = mutter::CurrentConfig(changed);
    ASSERT_TRUE(mutter::LayoutIsValid(changed, config));
    const mutter::Monitor& dp1 = *mutter::FindMonitor(changed, "DP-1");
    ASSERT_TRUE(mutter::SetMonitorMode(changed, config, "DP-1", *mutter::ChooseMode(dp1, 0, 1920, 1080, 60), 1, 0, 0));
    const mutter::Config original = mutter::CurrentConfig(Desk());
    for (size_t i = 0; i < original.logicalMonitors.size(); ++i) {
        EXPECT_EQ(original.logicalMonitors[i].x, config.logicalMonitors[i].x) << i;
        EXPECT_EQ(original.logicalMonitors[i].y, config.logicalMonitors[i].y) << i;
    }
}

TEST(HostMutterLayout, MirroredOrHiddenMonitorsAreNotChanged) {
    mutter::State mirrored = Desk();
    mirrored.logicalMonitors[0].connectors.push_back("DP-2");
    mirrored.monitors[3].modes[0].current = true;
    const mutter::Monitor& dp1 = *mutter::FindMonitor(mirrored, "DP-1");
    mutter::Config config = mutter::CurrentConfig(mirrored);
    const mutter::Config unchanged = config;
    EXPECT_FALSE(mutter::SetMonitorMode(mirrored, config, "DP-1", *mutter::ChooseMode(dp1, 0, 800, 600, 60), 1, 0, 0));
    EXPECT_EQ(unchanged.logicalMonitors[0].monitors[0].modeId, config.logicalMonitors[0].monitors[0].modeId);

    const mutter::State desk = Desk();
    mutter::Config hidden = mutter::CurrentConfig(desk);
    const mutter::Monitor& off = *mutter::FindMonitor(desk, "DP-2");
    EXPECT_FALSE(mutter::SetMonitorMode(desk, hidden, "DP-2", off.modes[0], 1, 0, 0));
    EXPECT_EQ(3u, hidden.logicalMonitors.size());
}

TEST(HostMutterLayout, DescribesTheMonitorForTheGuardian) {
    const SavedOutputMode saved = mutter::Describe(Desk(), "HDMI-1");
    EXPECT_EQ("mutter", saved.source);
    EXPECT_EQ("HDMI-1", saved.output);
    EXPECT_EQ("1280x1024@60.020", saved.modeId);
    EXPECT_EQ(1280, saved.width);
    EXPECT_EQ(1024, saved.height);
    EXPECT_EQ(60020, saved.refreshMilliHz);
    EXPECT_EQ(1920, saved.x);
    EXPECT_EQ(0, saved.y);
    EXPECT_FALSE(platform::SerialiseSavedOutputMode(saved).empty());
}

}  // namespace
