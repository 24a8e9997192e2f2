// Display modes end to end: each test, started from the launcher at several entries of
// its resolution list, really runs at that mode (xrandr and a screenshot of its picture
// at the mode's size) and Escape brings the desktop's mode back every time. Where the
// mode cannot really change, the chosen mode is emulated: the canvas is shown at a whole-
// number scale, centred on the unchanged screen, and the run is otherwise the same.
#include <X11/keysym.h>
#include <sys/wait.h>

#include <algorithm>

#include "support/E2ETest.h"
#include "support/ModeRunSupport.h"

namespace e2e {
namespace {

std::string Name(const ::testing::TestParamInfo<MonitorTest>& info) { return Describe(info.param); }

class ModesE2E : public E2ETest, public ::testing::WithParamInterface<MonitorTest> {
protected:
    // Waits for the test's picture; the scaling test shows its first frame only after a
    // message reaches its thread, which a Shift press provides.
    std::string WaitForPicture(MonitorTest test, QImage& shot) {
        std::string problems = "never checked";
        int polls = 0;
        WaitUntil(
                [&] {
                    shot = X().Screenshot();
                    problems = CheckTestPicture(test, shot);
                    if (!problems.empty() && test == MonitorTest::Scaling && ++polls % 40 == 0) X().TapKey(XK_Shift_L);
                    return problems.empty();
                },
                15000);
        return problems;
    }

    bool WaitForDesktopBack(const ModeSize& desktop) {
        return WaitUntil([&] {
            return !FullScreenShown() && X().CurrentMode() == originalMode_ && X().ScreenSize() == desktop;
        });
    }

    void CloseLauncherAndExpectExit(const TopLevel& launcher) {
        X().RequestClose(launcher.window);
        const std::optional<int> status = Program().WaitForExit(30000);
        ASSERT_TRUE(status) << "closing the launcher did not end the program; " << Diagnostics();
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "exit status " << *status;
    }
};

// The entries to run: the smallest, the largest, and two between them that differ from
// the desktop's mode, so every run is a real change.
std::vector<int> ChosenEntries(const std::vector<ModeSize>& list, const ModeSize& desktop) {
    std::vector<int> chosen;
    auto add = [&](int index) {
        if (index < 0 || index >= static_cast<int>(list.size()) || list[index] == desktop) return;
        if (std::find(chosen.begin(), chosen.end(), index) == chosen.end()) chosen.push_back(index);
    };
    add(0);
    add(IndexOf(list, {800, 600}));
    add(IndexOf(list, {1280, 720}));
    add(static_cast<int>(list.size()) - 1);
    return chosen;
}

TEST_P(ModesE2E, RunsAtEachChosenModeAndEscapeGivesTheDesktopBack) {
    if (!ServerChangesModes()) GTEST_SKIP() << "the X server has one fixed mode (Xvfb); the emulated case covers it";
    const MonitorTest test = GetParam();
    StartProgram();
    const std::optional<TopLevel> launcher = WaitForWindow(kLauncherTitle);
    ASSERT_TRUE(launcher) << "no launcher; " << Diagnostics();
    ASSERT_TRUE(WaitUntil([&] { return X().FocusWindow() == launcher->window; }, 10000))
            << "the launcher never got the keyboard; " << Diagnostics();
    ASSERT_TRUE(WaitUntilPainted(*launcher));
    const ModeSize desktop = X().ScreenSize();
    ASSERT_EQ(X().CurrentMode(), std::optional<ModeSize>(desktop));

    const std::vector<ModeSize> list = ExpectedModeList();
    const std::vector<int> entries = ChosenEntries(list, desktop);
    ASSERT_GE(entries.size(), 2u) << "the server offers too few modes to switch between";

    LauncherKeys keys(X());
    for (int entry : entries) {
        const ModeSize mode = list[entry];
        SCOPED_TRACE("entry " + std::to_string(entry) + ", " + ToString(mode));
        keys.StartAt(test, entry);

        const std::optional<TopLevel> canvas = WaitForFullScreen(mode);
        ASSERT_TRUE(canvas) << "no full-screen window at " << ToString(mode) << "; " << Diagnostics();
        EXPECT_EQ(X().CurrentMode(), std::optional<ModeSize>(mode)) << "xrandr disagrees; " << Diagnostics();

        QImage shot;
        const std::string problems = WaitForPicture(test, shot);
        const std::string name = std::string(Describe(test)) + "-" + ToString(mode);
        shot.save(QString::fromStdString(ArtifactDirectory() + "/" + name + ".png"), "PNG");
        EXPECT_EQ(shot.size(), QSize(mode.width, mode.height));
        EXPECT_EQ(problems, "") << "the picture at " << ToString(mode) << " is wrong (see " << name << ".png)";

        X().TapKey(XK_Escape);
        ASSERT_TRUE(WaitForDesktopBack(desktop)) << "Escape did not give the desktop back; " << Diagnostics();
        ASSERT_TRUE(WaitForWindow(kLauncherTitle)) << "the launcher is gone; " << Diagnostics();
        ASSERT_TRUE(WaitUntil([&] { return X().FocusWindow() == launcher->window; }, 10000))
                << "the launcher did not get the keyboard back; " << Diagnostics();
        SleepMs(200);
    }

    // End selects the last entry: the list holds no more and no fewer modes than the server's.
    if (list.back() != desktop) {
        keys.StartAtEnd(test);
        EXPECT_TRUE(WaitForFullScreen(list.back()))
                << "End did not select " << ToString(list.back()) << "; " << Diagnostics();
        X().TapKey(XK_Escape);
        ASSERT_TRUE(WaitForDesktopBack(desktop)) << Diagnostics();
        ASSERT_TRUE(WaitUntil([&] { return X().FocusWindow() == launcher->window; }, 10000)) << Diagnostics();
    }
    SaveScreenshot("launcher-after");
    CloseLauncherAndExpectExit(*launcher);
    EXPECT_EQ(X().CurrentMode(), originalMode_);
}

// Where the mode cannot really change (Wayland, a server with one fixed mode; forced here
// with QUORVALE_DISPLAY=virtual), the lists show the given sizes that fit on the screen
// plus the screen's own, and a chosen one is shown at a whole-number scale, centred on
// black, on the unchanged screen.
TEST_P(ModesE2E, EmulatedModeIsShownAtAWholeScaleCentred) {
    const MonitorTest test = GetParam();
    ScopedEnvironment virtualDisplay("QUORVALE_DISPLAY", "virtual");
    ScopedEnvironment sizes("QUORVALE_MODES", "640x480,800x600,4000x3000");
    StartProgram();
    const std::optional<TopLevel> launcher = WaitForWindow(kLauncherTitle);
    ASSERT_TRUE(launcher) << "no launcher; " << Diagnostics();
    ASSERT_TRUE(WaitUntil([&] { return X().FocusWindow() == launcher->window; }, 10000));
    ASSERT_TRUE(WaitUntilPainted(*launcher));
    const ModeSize screen = X().ScreenSize();
    const std::optional<ModeSize> modeBefore = X().CurrentMode();
    ASSERT_TRUE(screen.width >= 800 && screen.height >= 600) << "the screen is too small for this test";

    // 4000 x 3000 does not fit: the list ends with the screen's own size.
    std::vector<ModeSize> list = {{640, 480}, {800, 600}};
    if (IndexOf(list, screen) < 0) list.push_back(screen);

    LauncherKeys keys(X());
    for (const ModeSize mode : {ModeSize{800, 600}, ModeSize{640, 480}, screen}) {
        SCOPED_TRACE(ToString(mode));
        if (mode == screen)
            keys.StartAtEnd(test);
        else
            keys.StartAt(test, IndexOf(list, mode));
        const std::optional<TopLevel> canvas = WaitForFullScreen(screen);
        ASSERT_TRUE(canvas) << "no full-screen window; " << Diagnostics();
        EXPECT_EQ(X().CurrentMode(), modeBefore) << "an emulated mode changed the real one";

        const ScaledCanvas placed = IntegerFit(mode, screen);
        QImage shot;
        std::string problems;
        int polls = 0;
        WaitUntil(
                [&] {
                    shot = X().Screenshot();
                    const QImage canvasArea = CanvasFromScaledShot(shot, mode, placed, problems);
                    if (problems.empty()) problems = CheckTestPicture(test, canvasArea);
                    if (!problems.empty() && test == MonitorTest::Scaling && ++polls % 40 == 0) X().TapKey(XK_Shift_L);
                    return problems.empty();
                },
                15000);
        const std::string name = std::string(Describe(test)) + "-emulated-" + ToString(mode);
        shot.save(QString::fromStdString(ArtifactDirectory() + "/" + name + ".png"), "PNG");
        EXPECT_EQ(problems, "") << "see " << name << ".png (scale " << placed.scale << ")";

        X().TapKey(XK_Escape);
        ASSERT_TRUE(WaitUntil([&] { return !FullScreenShown(); })) << Diagnostics();
        EXPECT_EQ(X().CurrentMode(), modeBefore);
        ASSERT_TRUE(WaitUntil([&] { return X().FocusWindow() == launcher->window; }, 10000)) << Diagnostics();
        SleepMs(200);
    }
    CloseLauncherAndExpectExit(*launcher);
}

INSTANTIATE_TEST_SUITE_P(, ModesE2E,
                         ::testing::Values(MonitorTest::Motion, MonitorTest::Scaling, MonitorTest::Brightness), Name);

}  // namespace
}  // namespace e2e
