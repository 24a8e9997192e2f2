// The one-line description of an output's original mode that the guardian keeps, the
// listener that hears it, and what the compositors' mode sources do where there is no
// compositor to talk to. Their decisions: dbus/MutterLayoutTest.cpp and
// wayland/KdeOutputsTest.cpp; the sources against real compositors: CompositorModesLiveTest.cpp.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "CompositorModes.h"

namespace {

using platform::SavedOutputMode;

// ------------------------------------------------------------------ saved description
TEST(HostSavedOutputMode, ComesBackWhole) {
    // The three cases between them carry an empty mode id with a whole scale, a mode id with a
    // negative x and a fractional scale, and a long hyphenated output name with a zero refresh
    // rate. A zero rate, a negative position and a non-integer scale must all survive the round
    // trip.
    const SavedOutputMode cases[] = {
            {"kde", "DP-1", "", 1920, 1080, 59940, 0, 0, 1.0},
            {"mutter", "HDMI-1", "1280x1024@60.020", 1280, 1024, 60020, -1280, 200, 1.25},
            {"kde", "58a75119-5a56-5856-84e4-a47e55134164", "", 800, 600, 0, 3840, 0, 2.0},
    };
    for (const SavedOutputMode& original : cases) {
        // Each case is written and then read back. SCOPED_TRACE attaches the written line to any
        // failure, so the text that was produced shows up beside the mismatch.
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
        // EXPECT_DOUBLE_EQ allows a few units in the last place, so a scale such as 1.25 passed
        // through text does not need to come back bit-identical.
        EXPECT_DOUBLE_EQ(original.scale, parsed.scale);
    }
}

TEST(HostSavedOutputMode, NamesThatCannotBeWrittenGiveNoLine) {
    // Each case breaks one rule the writer checks: a space or a newline in the output name, a
    // space in the mode id, an empty source, an empty output, or a zero scale. Each must give an
    // empty string instead of a line.
    const SavedOutputMode cases[] = {
            {"kde", "DP 1", "", 800, 600, 60000, 0, 0, 1},       {"kde", "DP-1\n", "", 800, 600, 60000, 0, 0, 1},
            {"mutter", "DP-1", "a b", 800, 600, 60000, 0, 0, 1}, {"", "DP-1", "", 800, 600, 60000, 0, 0, 1},
            {"kde", "", "", 800, 600, 60000, 0, 0, 1},           {"kde", "DP-1", "", 800, 600, 60000, 0, 0, 0},
    };
    for (const SavedOutputMode& saved : cases) EXPECT_EQ("", platform::SerialiseSavedOutputMode(saved)) << saved.output;
}

// Apart from the cases marked short or over, every line has nine space-separated fields in the
// order the writer puts them: source, output, mode id, width, height, rate in millihertz, x, y,
// scale.
TEST(HostSavedOutputMode, RefusesAnythingButOneWholeLine) {
    const char* cases[] = {
            "",
            "kde DP-1 - 800 600 60000 0 0",            // a field short
            "kde DP-1 - 800 600 60000 0 0 1 extra",    // a field over
            "kde DP-1 - 800x 600 60000 0 0 1",         // not a number
            "kde DP-1 - 0 600 60000 0 0 1",            // no width
            "kde DP-1 - 800 -600 60000 0 0 1",         // negative height
            "kde DP-1 - 800 600 -1 0 0 1",             // negative rate
            "kde DP-1 - 800 600 60000 0 0 0",          // no scale
            "kde DP-1 - 800 600 60000 0 0 nan",        // not a scale
            "kde DP-1 - 800 600 60000 0 0 1.5x",       // trailing rubbish
            "kde DP-1 - 99999999999 600 60000 0 0 1",  // out of range
            "kde DP-1 - 800 600 60000 0 0 1\nkde",     // two lines
    };
    for (const char* line : cases) {
        SavedOutputMode saved;
        // This marker shows that a failed parse leaves the target exactly as it was, so a caller's
        // existing values survive a bad line.
        saved.output = "untouched";
        EXPECT_FALSE(platform::ParseSavedOutputMode(line, saved)) << line;
        EXPECT_EQ("untouched", saved.output) << line;
    }
}

TEST(HostSavedOutputMode, RestoringAnUnknownSourceFails) {
    // A source name other than the ones the restore path handles makes it return false.
    EXPECT_FALSE(platform::RestoreSavedOutputMode({"xrandr", "DP-1", "", 800, 600, 60000, 0, 0, 1}));
}

TEST(HostSavedOutputMode, TheListenerHearsEachChangeAndItsEnd) {
    std::vector<std::pair<std::string, bool>> heard;
    platform::SetSavedModeListener(
            [&](const SavedOutputMode& saved, bool changed) { heard.emplace_back(saved.output, changed); });
    // Both the change and its end go to the listener with their flag. After the listener is
    // cleared with nullptr, the DP-2 message reaches nobody, so exactly two entries are expected.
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
    // Any earlier value is saved before it is overwritten, so the destructor can put it back. A
    // variable that is set but empty still counts as set.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        // The comma operator stores the old value and records that there was one, both inside the
        // single if.
        if (const char* old = std::getenv(name)) old_ = old, hadOld_ = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts the variable back to its earlier value, or removes it if it was not set before the
    // constructor ran.
    ~ScopedVariable() {
        if (hadOld_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool hadOld_ = false;
};

// An empty runtime directory, no session bus address and a Wayland display name that does not
// exist leave neither D-Bus nor Wayland reachable. Both factories must therefore return null and
// both restores must fail.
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

}  // namespace
