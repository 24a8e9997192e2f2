// Mode sources against real compositors, which scripts/compositors.sh starts in their
// virtual or headless modes: KDE's kwin_wayland (QUORVALE_KDE_WAYLAND names its socket)
// and Mutter (QUORVALE_MUTTER_BUS is the session bus it serves DisplayConfig on). Each
// test is skipped when its compositor is not named.
//
// Both compositors' virtual outputs offer a single mode, so no size change can be made
// there; what can be is checked: the listing, the applied or refused configuration, and
// the guardian's way back (an output moved by a process that is then killed with SIGKILL
// is put back by another process from the saved one-line description).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "CompositorModes.h"
#include "support/HelperProcess.h"
#include "KdeOutputs.h"
#include "MutterLayout.h"

namespace {

// Points the process at the compositor named by variable, for the life of the object.
class CompositorEnvironment {
public:
    // If the variable is unset or empty, nothing changes and Named() stays false. Otherwise its
    // value is copied into target, for example from QUORVALE_KDE_WAYLAND into WAYLAND_DISPLAY. Any
    // earlier value of target is kept so that the destructor can put it back.
    CompositorEnvironment(const char* variable, const char* target) {
        const char* value = std::getenv(variable);
        if (!value || !*value) return;
        const char* old = std::getenv(target);
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        target_ = target;
        setenv(target, value, 1);
        named_ = true;
    }
    // Undoes only what the constructor did: it restores the earlier value, or removes target when
    // it was not set before.
    ~CompositorEnvironment() {
        if (!named_) return;
        if (hadOld_)
            setenv(target_.c_str(), old_.c_str(), 1);
        else
            unsetenv(target_.c_str());
    }
    // Tests skip when this is false. The helper tests do not check it.
    bool Named() const { return named_; }

private:
    // hadOld_ separates a target that was unset from one set to an empty string, because the
    // destructor must unset the first and setenv the second.
    bool named_ = false, hadOld_ = false;
    std::string target_, old_;
};

using testsupport::IsHelper;
using testsupport::ReportAndWaitToBeKilled;

// Runs the named test as a helper process, which the file header describes as changing the output
// and then being killed with SIGKILL, and returns what RunHelperKilledAfterwards reports.
bool ChangeInProcessKilledAfterwards(const char* helper) { return testsupport::RunHelperKilledAfterwards(helper); }

// ------------------------------------------------------------------ KDE Plasma
const platform::kde::Output* Named(const std::vector<platform::kde::Output>& outputs, const std::string& name) {
    // A linear search where the first output with that name wins. It returns nullptr when none
    // matches, and callers ASSERT against that.
    for (const auto& output : outputs)
        if (output.name == name) return &output;
    return nullptr;
}

TEST(HostKdeOutputsLive, ListsEachOutputWithItsNameAndCurrentMode) {
    CompositorEnvironment kwin("QUORVALE_KDE_WAYLAND", "WAYLAND_DISPLAY");
    if (!kwin.Named()) GTEST_SKIP() << "QUORVALE_KDE_WAYLAND names no kwin_wayland socket";
    std::vector<platform::kde::Output> outputs;
    ASSERT_TRUE(platform::kde::ReadOutputs(outputs));
    // The rest of this test indexes outputs[0] and outputs[1], so exactly two outputs are
    // required.
    ASSERT_EQ(2u, outputs.size()) << "the script starts kwin with two virtual outputs";
    for (const auto& output : outputs) {
        SCOPED_TRACE(output.name);
        EXPECT_FALSE(output.name.empty());
        EXPECT_TRUE(output.enabled);
        // currentMode is an index into modes, so it is asserted non-negative before modes is
        // indexed.
        ASSERT_GE(output.currentMode, 0);
        const auto& mode = output.modes[output.currentMode];
        EXPECT_EQ(1280, mode.width);
        EXPECT_EQ(1024, mode.height);
        EXPECT_GT(mode.refreshMilliHz, 1000);
    }
    // The launcher on the second output: that one is chosen, by name or by its corner.
    EXPECT_EQ(1, platform::kde::LauncherOutput(outputs, {outputs[1].name, -1, -1}));
    // Here the name is empty, so the choice must come from the output's x and y corner alone.
    EXPECT_EQ(1, platform::kde::LauncherOutput(outputs, {"", outputs[1].x, outputs[1].y}));
    // One mode per virtual output: nothing to change to, so the source is not offered and
    // the platform emulates.
    EXPECT_FALSE(platform::kde::SeveralSizes(outputs[0]));
    // With only one mode on the output there is nothing to switch to, so no mode source is
    // created.
    EXPECT_EQ(nullptr, platform::CreateKdeOutputModes({outputs[0].name, outputs[0].x, outputs[0].y}));
}

// The original state of the second output is saved as one line. A helper then moves it 300 pixels
// down at scale 2 and is killed, and the test confirms that kwin kept the change. Finally the line
// is parsed and restored, and every output must match its earlier position, scale and mode.
TEST(HostKdeOutputsLive, AnotherProcessPutsTheOutputBackAfterKill9) {
    CompositorEnvironment kwin("QUORVALE_KDE_WAYLAND", "WAYLAND_DISPLAY");
    if (!kwin.Named()) GTEST_SKIP() << "QUORVALE_KDE_WAYLAND names no kwin_wayland socket";
    std::vector<platform::kde::Output> before;
    ASSERT_TRUE(platform::kde::ReadOutputs(before));
    ASSERT_EQ(2u, before.size());
    const platform::kde::Output& ours = before[1];
    // Serialised before the helper runs, so the line describes the original placement. This line
    // is all that the restoring side is given.
    const std::string line = platform::SerialiseSavedOutputMode(platform::kde::Describe(ours));
    ASSERT_FALSE(line.empty());

    // The killed program left its output somewhere else, and larger.
    ASSERT_TRUE(ChangeInProcessKilledAfterwards("HostKdeOutputsLive.HelperMovesTheSecondOutput"));
    // The expected new position is the original description plus 300, matching what the helper
    // applies.
    platform::SavedOutputMode moved = platform::kde::Describe(ours);
    moved.y += 300;
    std::vector<platform::kde::Output> changed;
    ASSERT_TRUE(platform::kde::ReadOutputs(changed));
    const auto* left = Named(changed, ours.name);
    ASSERT_NE(nullptr, left);
    EXPECT_EQ(moved.y, left->y) << "the compositor keeps the change of a client that died";
    EXPECT_DOUBLE_EQ(2.0, left->scale);

    // The guardian's part: the saved line alone brings it back; the other output stays.
    platform::SavedOutputMode saved;
    // The restore goes through the generic parse and restore functions rather than the KDE ones,
    // so the saved line alone must pick the right backend and output.
    ASSERT_TRUE(platform::ParseSavedOutputMode(line, saved));
    ASSERT_TRUE(platform::RestoreSavedOutputMode(saved));
    std::vector<platform::kde::Output> after;
    ASSERT_TRUE(platform::kde::ReadOutputs(after));
    for (const auto& old : before) {
        const auto* now = Named(after, old.name);
        ASSERT_NE(nullptr, now) << old.name;
        EXPECT_EQ(old.x, now->x) << old.name;
        EXPECT_EQ(old.y, now->y) << old.name;
        EXPECT_DOUBLE_EQ(old.scale, now->scale) << old.name;
        EXPECT_EQ(old.currentMode, now->currentMode) << old.name;
    }
}

// Acts only inside the helper process. It reports false when the layout is not two outputs;
// otherwise it reports the result of applying the moved and scaled description, then waits to be
// killed.
TEST(HostKdeOutputsLive, HelperMovesTheSecondOutput) {
    if (!IsHelper()) GTEST_SKIP() << "run by AnotherProcessPutsTheOutputBackAfterKill9 only";
    CompositorEnvironment kwin("QUORVALE_KDE_WAYLAND", "WAYLAND_DISPLAY");
    std::vector<platform::kde::Output> outputs;
    if (!platform::kde::ReadOutputs(outputs) || outputs.size() != 2) ReportAndWaitToBeKilled(false);
    platform::SavedOutputMode moved = platform::kde::Describe(outputs[1]);
    moved.y += 300;
    // Scale 2 is what the parent checks after the kill, alongside y.
    moved.scale = 2;
    ReportAndWaitToBeKilled(platform::RestoreKdeOutputMode(moved));
}

// Each bad description also moves the output 10 pixels down, so a restore that applied partly
// would show up as a changed y.
TEST(HostKdeOutputsLive, RestoringAnUnknownOutputOrSizeFailsAndChangesNothing) {
    CompositorEnvironment kwin("QUORVALE_KDE_WAYLAND", "WAYLAND_DISPLAY");
    if (!kwin.Named()) GTEST_SKIP() << "QUORVALE_KDE_WAYLAND names no kwin_wayland socket";
    std::vector<platform::kde::Output> before;
    ASSERT_TRUE(platform::kde::ReadOutputs(before));
    ASSERT_FALSE(before.empty());
    platform::SavedOutputMode unknownOutput = platform::kde::Describe(before[0]);
    unknownOutput.output = "NO-SUCH-OUTPUT";
    unknownOutput.y += 10;
    // No output has this name, so the restore must fail.
    EXPECT_FALSE(platform::RestoreSavedOutputMode(unknownOutput));
    platform::SavedOutputMode unknownSize = platform::kde::Describe(before[0]);
    unknownSize.width = 333;
    unknownSize.y += 10;
    // A width of 333 is not among the output's modes, so the restore must fail.
    EXPECT_FALSE(platform::RestoreSavedOutputMode(unknownSize));
    std::vector<platform::kde::Output> after;
    ASSERT_TRUE(platform::kde::ReadOutputs(after));
    ASSERT_EQ(before.size(), after.size());
    // Compares outputs by index, which relies on ReadOutputs listing them in the same order both
    // times.
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i].y, after[i].y) << before[i].name;
}

// ------------------------------------------------------------------ GNOME Mutter
TEST(HostMutterLive, ReadsTheMonitorsAndTheLayout) {
    // Mutter is reached over D-Bus, so the named bus is put into DBUS_SESSION_BUS_ADDRESS.
    CompositorEnvironment mutter("QUORVALE_MUTTER_BUS", "DBUS_SESSION_BUS_ADDRESS");
    if (!mutter.Named()) GTEST_SKIP() << "QUORVALE_MUTTER_BUS names no session bus with Mutter on it";
    platform::mutter::State state;
    ASSERT_TRUE(platform::mutter::FetchCurrentState(state));
    ASSERT_EQ(2u, state.monitors.size()) << "the script starts Mutter with two virtual monitors";
    ASSERT_EQ(2u, state.logicalMonitors.size());
    for (const auto& monitor : state.monitors) {
        SCOPED_TRACE(monitor.connector);
        const platform::mutter::Mode* mode = platform::mutter::CurrentMode(monitor);
        // CurrentMode can return nullptr, so it is asserted before it is dereferenced.
        ASSERT_NE(nullptr, mode);
        EXPECT_FALSE(mode->id.empty());
        EXPECT_GT(mode->refreshHz, 1.0);
        EXPECT_FALSE(mode->supportedScales.empty());
        ASSERT_NE(nullptr, platform::mutter::LogicalMonitorOf(state, monitor.connector));
    }
    // at(0) throws if the logical monitor has no connector, rather than reading past the end.
    const std::string second = state.logicalMonitors[1].connectors.at(0);
    EXPECT_EQ(second, platform::mutter::LauncherConnector(state, {second, -1, -1}));
    EXPECT_EQ(second,
              platform::mutter::LauncherConnector(state, {"", state.logicalMonitors[1].x, state.logicalMonitors[1].y}));
    // One mode per virtual monitor: the source is not offered and the platform emulates.
    EXPECT_EQ(nullptr, platform::CreateMutterModes({second, 0, 0}));
}

// First, the current layout is applied with the current serial and must be accepted. The state is
// then fetched again so that the bad attempts start from the state after that apply. Neither bad
// attempt may change any monitor's mode.
TEST(HostMutterLive, AppliesALayoutAndRefusesBadOnes) {
    CompositorEnvironment mutter("QUORVALE_MUTTER_BUS", "DBUS_SESSION_BUS_ADDRESS");
    if (!mutter.Named()) GTEST_SKIP() << "QUORVALE_MUTTER_BUS names no session bus with Mutter on it";
    platform::mutter::State state;
    ASSERT_TRUE(platform::mutter::FetchCurrentState(state));
    const platform::mutter::Config current = platform::mutter::CurrentConfig(state);
    // The layout as it is, in our marshalling, is accepted.
    EXPECT_TRUE(platform::mutter::ApplyTemporary(state.serial, current));

    ASSERT_TRUE(platform::mutter::FetchCurrentState(state));
    platform::mutter::Config unknownMode = platform::mutter::CurrentConfig(state);
    // A mode id that none of the virtual monitors offers.
    unknownMode.logicalMonitors.at(0).monitors.at(0).modeId = "7x7@1.000";
    EXPECT_FALSE(platform::mutter::ApplyTemporary(state.serial, unknownMode));
    // The serial is shifted so that it cannot equal the one Mutter currently holds.
    EXPECT_FALSE(platform::mutter::ApplyTemporary(state.serial + 1000, platform::mutter::CurrentConfig(state)))
            << "a layout read from a stale state is refused";
    platform::mutter::State after;
    ASSERT_TRUE(platform::mutter::FetchCurrentState(after));
    // Every monitor is looked up again by connector in the fresh state, and its current mode id
    // must be the same as before.
    for (const auto& monitor : state.monitors)
        EXPECT_EQ(platform::mutter::CurrentMode(monitor)->id,
                  platform::mutter::CurrentMode(*platform::mutter::FindMonitor(after, monitor.connector))->id);
}

// Works like the KDE kill test, except the helper stacks the second monitor under the first
// instead of moving and scaling it. It also checks that no monitors.xml appears under
// QUORVALE_MUTTER_CONFIG_HOME when that variable is set.
TEST(HostMutterLive, AnotherProcessPutsTheMonitorBackAfterKill9AndNothingIsSaved) {
    CompositorEnvironment mutter("QUORVALE_MUTTER_BUS", "DBUS_SESSION_BUS_ADDRESS");
    if (!mutter.Named()) GTEST_SKIP() << "QUORVALE_MUTTER_BUS names no session bus with Mutter on it";
    platform::mutter::State before;
    ASSERT_TRUE(platform::mutter::FetchCurrentState(before));
    ASSERT_EQ(2u, before.logicalMonitors.size());
    const platform::mutter::LogicalMonitor& first = before.logicalMonitors[0];
    const platform::mutter::LogicalMonitor& second = before.logicalMonitors[1];
    // With the first monitor at the origin, "directly below" means a y equal to the first
    // monitor's mode height. The check after the kill depends on this.
    ASSERT_EQ(0, first.x);
    ASSERT_EQ(0, first.y);
    const std::string connector = second.connectors.at(0);
    const std::string line = platform::SerialiseSavedOutputMode(platform::mutter::Describe(before, connector));
    ASSERT_FALSE(line.empty());

    // The killed program left the second monitor below the first instead of beside it.
    const auto* firstMode =
            platform::mutter::CurrentMode(*platform::mutter::FindMonitor(before, first.connectors.at(0)));
    // firstMode points into `before`, which outlives this call, so its height is still the value
    // read before the change.
    ASSERT_TRUE(ChangeInProcessKilledAfterwards("HostMutterLive.HelperPutsTheSecondMonitorBelowTheFirst"));
    platform::mutter::State changed;
    ASSERT_TRUE(platform::mutter::FetchCurrentState(changed));
    ASSERT_NE(nullptr, platform::mutter::LogicalMonitorOf(changed, connector));
    // The helper placed the second monitor at y equal to the first monitor's mode height, so
    // finding that value shows Mutter kept the dead client's layout.
    EXPECT_EQ(firstMode->height, platform::mutter::LogicalMonitorOf(changed, connector)->y)
            << "Mutter keeps the layout of a client that died";

    platform::SavedOutputMode saved;
    ASSERT_TRUE(platform::ParseSavedOutputMode(line, saved));
    // Only the line serialised before the change is used to restore.
    ASSERT_TRUE(platform::RestoreSavedOutputMode(saved));
    platform::mutter::State after;
    ASSERT_TRUE(platform::mutter::FetchCurrentState(after));
    for (const auto& old : before.logicalMonitors) {
        const auto* now = platform::mutter::LogicalMonitorOf(after, old.connectors.at(0));
        ASSERT_NE(nullptr, now) << old.connectors.at(0);
        EXPECT_EQ(old.x, now->x) << old.connectors.at(0);
        EXPECT_EQ(old.y, now->y) << old.connectors.at(0);
    }
    // The temporary method leaves the user's saved monitor configuration alone.
    if (const char* config = std::getenv("QUORVALE_MUTTER_CONFIG_HOME"))
        EXPECT_NE(0, access((std::string(config) + "/monitors.xml").c_str(), F_OK))
                << "monitors.xml was written under " << config;
}

TEST(HostMutterLive, HelperPutsTheSecondMonitorBelowTheFirst) {
    if (!IsHelper()) GTEST_SKIP() << "run by AnotherProcessPutsTheMonitorBackAfterKill9AndNothingIsSaved only";
    CompositorEnvironment mutter("QUORVALE_MUTTER_BUS", "DBUS_SESSION_BUS_ADDRESS");
    platform::mutter::State state;
    if (!platform::mutter::FetchCurrentState(state) || state.logicalMonitors.size() != 2)
        ReportAndWaitToBeKilled(false);
    const auto* firstMode = platform::mutter::CurrentMode(
            *platform::mutter::FindMonitor(state, state.logicalMonitors[0].connectors.at(0)));
    platform::mutter::Config config = platform::mutter::CurrentConfig(state);
    // x = 0 and y = the height of the first monitor's current mode put the second monitor directly
    // under the first. The height is the mode's pixel height, not a scaled one.
    config.logicalMonitors.at(1).x = 0;
    config.logicalMonitors.at(1).y = firstMode->height;
    // Reports whether Mutter accepted the temporary layout, then waits for the parent to kill this
    // process.
    ReportAndWaitToBeKilled(platform::mutter::ApplyTemporary(state.serial, config));
}

}  // namespace
