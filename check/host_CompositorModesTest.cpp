// The decisions of the KDE and Mutter mode sources, on layouts written down here in the
// shape each compositor reports them, and the one-line description the guardian keeps.
// The sources against the real compositors: host_CompositorModesLive.cpp.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "CompositorModes.h"
#include "KdeOutputs.h"
#include "MutterLayout.h"

namespace {

using platform::SavedOutputMode;

// ------------------------------------------------------------------ saved description
TEST(HostSavedOutputMode, ComesBackWhole) {
    // The cases cover a KDE mode with no mode id, a Mutter mode with an id, a negative x and a
    // fractional scale, and a KDE output named by its UUID with a rate of 0. EXPECT_DOUBLE_EQ
    // compares the scale, so formatting it as text must not lose its value.
    const SavedOutputMode cases[] = {
        {"kde", "DP-1", "", 1920, 1080, 59940, 0, 0, 1.0},
        {"mutter", "HDMI-1", "1280x1024@60.020", 1280, 1024, 60020, -1280, 200, 1.25},
        {"kde", "58a75119-5a56-5856-84e4-a47e55134164", "", 800, 600, 0, 3840, 0, 2.0},
    };
    for (const SavedOutputMode& original : cases) {
        // Each description is written and read back. SCOPED_TRACE prints the written line with any
        // field that fails to match.
        const std::string line = platform::SerialiseSavedOutputMode(original);
        SCOPED_TRACE(line);
        SavedOutputMode parsed;
        ASSERT_TRUE(platform::ParseSavedOutputMode(line, parsed));
        EXPECT_EQ(original.source, parsed.source);
        EXPECT_EQ(original.output, parsed.output);
        EXPECT_EQ(original.modeId, parsed.modeId);
        EXPECT_EQ(original.width, parsed.width);
        EXPECT_EQ(original.height, parsed.height);
        EXPECT_EQ(original.refreshMilliHz, parsed.refreshMilliHz);
        EXPECT_EQ(original.x, parsed.x);
        EXPECT_EQ(original.y, parsed.y);
        EXPECT_DOUBLE_EQ(original.scale, parsed.scale);
    }
}

// Each case breaks one rule: a space or a newline in the output name, a space in the mode id, an
// empty source, an empty output, or a scale of 0. For each, serialising gives an empty string
// rather than a line.
TEST(HostSavedOutputMode, NamesThatCannotBeWrittenGiveNoLine) {
    const SavedOutputMode cases[] = {
        {"kde", "DP 1", "", 800, 600, 60000, 0, 0, 1},
        {"kde", "DP-1\n", "", 800, 600, 60000, 0, 0, 1},
        {"mutter", "DP-1", "a b", 800, 600, 60000, 0, 0, 1},
        {"", "DP-1", "", 800, 600, 60000, 0, 0, 1},
        {"kde", "", "", 800, 600, 60000, 0, 0, 1},
        {"kde", "DP-1", "", 800, 600, 60000, 0, 0, 0},
    };
    for (const SavedOutputMode& saved : cases) EXPECT_EQ("", platform::SerialiseSavedOutputMode(saved)) << saved.output;
}

// The lines have nine space-separated fields: source, output, mode id ("-" in each case here),
// width, height, refresh in mHz, x, y and scale. Each case breaks that shape once.
TEST(HostSavedOutputMode, RefusesAnythingButOneWholeLine) {
    const char* cases[] = {
        "",
        "kde DP-1 - 800 600 60000 0 0",             // a field short
        "kde DP-1 - 800 600 60000 0 0 1 extra",     // a field over
        "kde DP-1 - 800x 600 60000 0 0 1",          // not a number
        "kde DP-1 - 0 600 60000 0 0 1",             // no width
        "kde DP-1 - 800 -600 60000 0 0 1",          // negative height
        "kde DP-1 - 800 600 -1 0 0 1",              // negative rate
        "kde DP-1 - 800 600 60000 0 0 0",           // no scale
        "kde DP-1 - 800 600 60000 0 0 nan",         // not a scale
        "kde DP-1 - 800 600 60000 0 0 1.5x",        // trailing rubbish
        "kde DP-1 - 99999999999 600 60000 0 0 1",   // out of range
        "kde DP-1 - 800 600 60000 0 0 1\nkde",      // two lines
    };
    for (const char* line : cases) {
        SavedOutputMode saved;
        // The output is given a known value so the test can show that a refused line writes
        // nothing into the description, checked through this one field.
        saved.output = "untouched";
        EXPECT_FALSE(platform::ParseSavedOutputMode(line, saved)) << line;
        EXPECT_EQ("untouched", saved.output) << line;
    }
}

// "xrandr" is not one of the two sources ("kde", "mutter"), so restoring fails whatever the rest
// of the description says.
TEST(HostSavedOutputMode, RestoringAnUnknownSourceFails) {
    EXPECT_FALSE(platform::RestoreSavedOutputMode({"xrandr", "DP-1", "", 800, 600, 60000, 0, 0, 1}));
}

// The listener hears both calls for DP-1, in order and with their flags. After it is cleared with
// nullptr, the call for DP-2 reaches no one, so the list holds exactly two entries.
TEST(HostSavedOutputMode, TheListenerHearsEachChangeAndItsEnd) {
    std::vector<std::pair<std::string, bool>> heard;
    platform::SetSavedModeListener([&](const SavedOutputMode& saved, bool changed) {
        heard.emplace_back(saved.output, changed);
    });
    platform::TellSavedModeListener({"kde", "DP-1", "", 800, 600, 60000, 0, 0, 1}, true);
    platform::TellSavedModeListener({"kde", "DP-1", "", 800, 600, 60000, 0, 0, 1}, false);
    platform::SetSavedModeListener(nullptr);
    platform::TellSavedModeListener({"kde", "DP-2", "", 800, 600, 60000, 0, 0, 1}, true);
    const std::vector<std::pair<std::string, bool>> expected = {{"DP-1", true}, {"DP-1", false}};
    EXPECT_EQ(expected, heard);
}

// Sets (or, with null, removes) an environment variable for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        // The old value is kept before it is overwritten, so the destructor can tell an empty
        // variable from one that did not exist.
        if (const char* old = std::getenv(name)) old_ = old, hadOld_ = true;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedVariable() {
        if (hadOld_) setenv(name_.c_str(), old_.c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool hadOld_ = false;
};

// An empty runtime directory, no session bus address and a Wayland name with no socket behind it
// leave neither compositor reachable. Both factories return nullptr, and both kinds of restore
// fail.
TEST(HostCompositorModes, WithoutTheCompositorNoSourceIsOfferedAndNothingIsRestored) {
    QTemporaryDir runtime;  // no bus socket and no Wayland socket in it
    ASSERT_TRUE(runtime.isValid());
    const std::string dir = runtime.path().toStdString();
    ScopedVariable runtimeDir("XDG_RUNTIME_DIR", dir.c_str());
    ScopedVariable bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    ScopedVariable wayland("WAYLAND_DISPLAY", "quorvale-no-such-compositor");
    EXPECT_EQ(nullptr, platform::CreateMutterModes({"DP-1", 0, 0}));
    EXPECT_EQ(nullptr, platform::CreateKdeOutputModes({"DP-1", 0, 0}));
    EXPECT_FALSE(platform::RestoreSavedOutputMode({"mutter", "DP-1", "800x600@60.000", 800, 600, 60000, 0, 0, 1}));
    EXPECT_FALSE(platform::RestoreSavedOutputMode({"kde", "DP-1", "", 800, 600, 60000, 0, 0, 1}));
}

// ------------------------------------------------------------------ Mutter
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
    // Only DP-1's current 1920x1080 mode supports scale 2. ScaleAndLogicalSizes relies on 1024x768
    // offering scale 1 alone.
    dp1.modes = {MutterMode(1920, 1080, 60.0, true, {1.0, 2.0}), MutterMode(1920, 1080, 59.94),
                 MutterMode(1280, 1024, 75.025), MutterMode(1280, 1024, 60.02), MutterMode(1024, 768, 60.004),
                 MutterMode(800, 600, 60.317), MutterMode(640, 480, 59.94)};
    // The interlaced 800x600 runs at exactly 60.0 Hz and is inserted at index 5, before the
    // progressive 60.317 Hz mode. ChooseMode must therefore skip a mode that is both earlier in
    // the list and closer in rate.
    mutter::Mode interlaced = MutterMode(800, 600, 60.0);
    interlaced.id = "800x600i@60.000";
    interlaced.interlaced = true;
    dp1.modes.insert(dp1.modes.begin() + 5, interlaced);
    // The third field is true only for HDMI-1. CurrentConfig reports it as underscanning for that
    // monitor.
    mutter::Monitor hdmi{"HDMI-1", {MutterMode(1280, 1024, 60.02, true), MutterMode(1024, 768, 60.0)}, true};
    mutter::Monitor edp{"eDP-1", {MutterMode(1600, 900, 60.0, true), MutterMode(1280, 720, 60.0)}, false};
    // DP-2 has no current mode and no logical monitor, so it counts as connected but not shown.
    mutter::Monitor off{"DP-2", {MutterMode(1024, 768, 60.0)}, false};
    state.monitors = {dp1, hdmi, edp, off};
    // Each logical monitor holds x, y, scale, transform, whether it is primary, and its
    // connectors. DP-1 is at 0,0 and is primary, HDMI-1 is at 1920,0, and eDP-1 is at 0,1080.
    state.logicalMonitors = {{0, 0, 1.0, 0, true, {"DP-1"}}, {1920, 0, 1.0, 0, false, {"HDMI-1"}},
                             {0, 1080, 1.0, 0, false, {"eDP-1"}}};
    return state;
}

// The lookup order is by name among the shown monitors, then by the hint's corner, then the
// primary. With no logical monitors at all, the result is an empty string. DP-2 is known but not
// shown, so its hint falls through to the corner 0,1080, which is eDP-1.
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
    // A rotated case (transform 1) takes the size as the user sees it. So 1080x1920 matches the
    // 1920x1080 mode, and 1920x1080 under the same rotation matches nothing.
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
    // Under transform 3, HDMI-1's 1280x1024 mode is listed as 1024 wide and 1280 high. Its 60.02
    // Hz rate is listed in whole hertz as 60.
    const std::vector<platform::HostMode> rotated = mutter::HostModes(*mutter::FindMonitor(desk, "HDMI-1"), 3);
    ASSERT_EQ(2u, rotated.size());
    EXPECT_EQ(1024, rotated[0].width);
    EXPECT_EQ(1280, rotated[0].height);
    EXPECT_EQ(60, rotated[0].refreshHz);
}

// CurrentConfig builds one logical monitor per shown monitor: three, without DP-2. It carries each
// monitor's current mode id and its underscanning flag.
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
    // HDMI-1 drops to 1024x768 in place at 1920,0. No monitor lies right of or below its edges, so
    // DP-1 and eDP-1 keep their places.
    ASSERT_TRUE(mutter::SetMonitorMode(desk, right, "HDMI-1", *mutter::ChooseMode(hdmi, 0, 1024, 768, 60), 1.0, 1920, 0));
    EXPECT_EQ(0, right.logicalMonitors[0].x);
    EXPECT_EQ(1080, right.logicalMonitors[2].y);
}

TEST(HostMutterLayout, ScaleAndLogicalSizes) {
    mutter::State desk = Desk();
    desk.layoutMode = 1;  // logical sizes: DP-1 at scale 2 is 960 wide
    desk.canChangeLayoutMode = true;
    // The layout is made consistent in logical units. At scale 2, DP-1 covers 960x540, so HDMI-1
    // sits at x 960 and eDP-1 at y 540.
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
    // At y 768 (the new bottom of DP-1), eDP-1 (x 0 to 1600) would overlap HDMI-1 (x 1024 to 2304,
    // y 0 to 1024). It is placed at 1024 instead.
    EXPECT_EQ(1024, config.logicalMonitors[2].y) << "below HDMI-1, not into it";
}

TEST(HostMutterLayout, KnowsTheLayoutsMutterTakes) {
    const mutter::State desk = Desk();
    const mutter::Config valid = mutter::CurrentConfig(desk);
    EXPECT_TRUE(mutter::LayoutIsValid(desk, valid));
    mutter::Config overlap = valid;
    // HDMI-1 at 1900 overlaps the last 20 pixels of DP-1, which ends at 1920. At 1930 it leaves a
    // 10-pixel gap. Both are refused.
    overlap.logicalMonitors[1].x = 1900;
    EXPECT_FALSE(mutter::LayoutIsValid(desk, overlap));
    mutter::Config gap = valid;
    gap.logicalMonitors[1].x = 1930;
    EXPECT_FALSE(mutter::LayoutIsValid(desk, gap));
    mutter::Config corner = valid;  // touching at a corner only is not touching
    // HDMI-1 spans x 1920 to 3200 and y 0 to 1024. eDP-1 at 3200,1024 meets it only at that corner
    // and touches nothing else.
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
    // Adding DP-2 to DP-1's logical monitor, and giving it a current mode, makes the two a
    // mirrored pair. SetMonitorMode then refuses and leaves the config's mode id as it was.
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
    // DP-2 has no logical monitor. Setting its mode fails and adds none, so the count stays at
    // three.
    EXPECT_FALSE(mutter::SetMonitorMode(desk, hidden, "DP-2", off.modes[0], 1, 0, 0));
    EXPECT_EQ(3u, hidden.logicalMonitors.size());
}

TEST(HostMutterLayout, DescribesTheMonitorForTheGuardian) {
    // Describe takes HDMI-1's current mode and its logical position. The rate 60.02 Hz becomes
    // 60020 mHz.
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

// ------------------------------------------------------------------ KDE Plasma
namespace kde = platform::kde;

// The UUID is "uuid-" plus the name, so DescribesTheOutputForTheGuardian can tell the fallback
// apart from the name.
kde::Output KdeOutput(const char* name, int x, int y, std::vector<kde::Mode> modes, int current) {
    kde::Output output;
    output.name = name;
    output.uuid = std::string("uuid-") + name;
    output.x = x;
    output.y = y;
    output.modes = std::move(modes);
    output.currentMode = current;
    return output;
}

// In each mode, the fourth field marks it preferred and the fifth marks it removed. The outputs
// are laid side by side: DP-1 is 2560 wide, so HDMI-A-1 starts at 2560 and DP-2 at 2560 + 1920 =
// 4480.
std::vector<kde::Output> KdeDesk() {
    return {
        KdeOutput("DP-1", 0, 0,
                  {{2560, 1440, 143912, true, false}, {2560, 1440, 59951, false, false}, {1920, 1080, 60000, false, false},
                   {1920, 1080, 50000, false, false}, {1280, 720, 60000, false, true}, {800, 600, 60317, false, false}},
                  0),
        KdeOutput("HDMI-A-1", 2560, 0, {{1920, 1080, 60000, true, false}}, 0),
        KdeOutput("DP-2", 4480, 0, {{1024, 768, 60004, true, false}}, 0),
    };
}

// LauncherOutput returns an index into the list. It never returns a disabled output, whether found
// by name or by corner, and it returns -1 when none is enabled.
TEST(HostKdeOutputs, FindsTheLauncherOutput) {
    std::vector<kde::Output> desk = KdeDesk();
    desk[2].enabled = false;
    std::vector<kde::Output> allOff = desk;
    for (auto& output : allOff) output.enabled = false;
    const struct {
        const char* what;
        const std::vector<kde::Output>& outputs;
        platform::ScreenHint hint;
        int expected;
    } cases[] = {
        {"by name", desk, {"HDMI-A-1", 0, 0}, 1},
        {"a disabled one is passed over", desk, {"DP-2", 4480, 0}, 0},
        {"by corner", desk, {"", 2560, 0}, 1},
        {"neither: the first enabled", desk, {"VGA-1", 7, 7}, 0},
        {"none enabled", allOff, {"DP-1", 0, 0}, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, kde::LauncherOutput(c.outputs, c.hint)) << c.what;
}

TEST(HostKdeOutputs, ListsAndChoosesModesAsTheUserSeesThem) {
    kde::Output dp1 = KdeDesk()[0];
    const std::vector<platform::HostMode> listed = kde::HostModes(dp1);
    // HostModes leaves out the removed 1280x720 mode. It rounds rates to whole hertz: 143912 mHz
    // gives 144 and 60317 mHz gives 60.
    ASSERT_EQ(5u, listed.size()) << "the withdrawn 1280x720 is not listed";
    EXPECT_EQ(144, listed[0].refreshHz);
    EXPECT_EQ(800, listed[4].width);
    EXPECT_EQ(60, listed[4].refreshHz);

    // ChooseMode returns an index into the output's own modes, not into the listed ones: 800x600
    // is 5 here but 4 in the list. Among modes of a size, the closest rate wins. For 1920x1080 at
    // 59951, 60000 is off by 49 and 50000 by 9951, so index 2 is chosen.
    EXPECT_EQ(1, kde::ChooseMode(dp1, 2560, 1440, 59951));
    EXPECT_EQ(0, kde::ChooseMode(dp1, 2560, 1440, 143912));
    EXPECT_EQ(2, kde::ChooseMode(dp1, 1920, 1080, 59951));
    EXPECT_EQ(-1, kde::ChooseMode(dp1, 1280, 720, 60000)) << "withdrawn";
    EXPECT_EQ(-1, kde::ChooseMode(dp1, 600, 800, 60000));
    // Under transform 3, width and height swap. 600x800 now matches the 800x600 mode at index 5,
    // and the listing shows it 600 wide.
    dp1.transform = 3;  // rotated by 270
    EXPECT_EQ(5, kde::ChooseMode(dp1, 600, 800, 60000));
    EXPECT_EQ(600, kde::HostModes(dp1)[4].width);
    // DP-1 offers several sizes. HDMI-A-1 has a single mode, so it does not.
    EXPECT_TRUE(kde::SeveralSizes(dp1));
    EXPECT_FALSE(kde::SeveralSizes(KdeDesk()[1]));
}

TEST(HostKdeOutputs, DescribesTheOutputForTheGuardian) {
    kde::Output dp1 = KdeDesk()[0];
    dp1.scale = 1.5;
    // Mode 3 is 1920x1080 at 50000 mHz. Describe takes size and rate from the current mode and
    // copies the scale.
    dp1.currentMode = 3;
    SavedOutputMode saved = kde::Describe(dp1);
    EXPECT_EQ("kde", saved.source);
    EXPECT_EQ("DP-1", saved.output);
    EXPECT_EQ(1920, saved.width);
    EXPECT_EQ(1080, saved.height);
    EXPECT_EQ(50000, saved.refreshMilliHz);
    EXPECT_DOUBLE_EQ(1.5, saved.scale);
    dp1.name.clear();  // before version 2 of the protocol, outputs have no name
    EXPECT_EQ("uuid-DP-1", kde::Describe(dp1).output);
}

}  // namespace
