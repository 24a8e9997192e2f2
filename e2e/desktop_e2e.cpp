// The program among other windows, as under a window manager (`./quorvale test` runs
// these under each desktop it knows, and once without any): a running test covers the
// screen above every window, ours included, and has the keyboard; Escape gives the
// keyboard back to the launcher, which stays where it was however the modes changed;
// switching to another window ends the test and leaves that window on top with the
// keyboard; the questionnaire opened from the launcher comes to the front with the
// keyboard.
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "support/E2ETest.h"
#include "support/ModeRunSupport.h"

namespace e2e {
namespace {

constexpr const char* kQuestionnaireTitle = "テスト項目チェックウィザード";
// The launcher template's size and the centre of its "目的別テスト項目の再確認" button.
constexpr double kLauncherWidthDu = 260;
constexpr double kLauncherHeightDu = 208;
constexpr double kReviewButtonXDu = 8 + 242 / 2.0;
constexpr double kReviewButtonYDu = 192 + 12 / 2.0;

std::string Describe(const Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

bool SameRect(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Whether a window shows over part of the screen: window managers keep hidden helpers
// off the screen and one-pixel strips along its edges.
bool Covers(const Rect& r, const ModeSize& screen) {
    const int left = std::max(r.x, 0), top = std::max(r.y, 0);
    const int right = std::min(r.x + r.width, screen.width), bottom = std::min(r.y + r.height, screen.height);
    return right - left > 1 && bottom - top > 1;
}

// The name of the desktop under test, for messages and screenshots.
std::string DesktopName() {
    const char* wm = std::getenv("QUORVALE_WM");
    return wm != nullptr && wm[0] != '\0' ? wm : "no window manager";
}

class DesktopE2E : public E2ETest {
protected:
    void SetUp() override {
        E2ETest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!ServerChangesModes()) GTEST_SKIP() << "the X server has one fixed mode (Xvfb)";
        std::cout << "[ info ] desktop: " << DesktopName() << "\n";
    }

    // Starts the program and waits until its painted launcher has the keyboard.
    std::optional<TopLevel> LauncherWithKeyboard() {
        StartProgram();
        std::optional<TopLevel> launcher = WaitForWindow(kLauncherTitle);
        if (!launcher || !WaitUntilPainted(*launcher)) return std::nullopt;
        if (!WaitUntil([&] { return X().FocusWindow() == launcher->window; }, 10000)) {
            ADD_FAILURE() << "the launcher came up without the keyboard (focus 0x" << std::hex << X().FocusWindow()
                          << std::dec << "); " << Diagnostics();
            return std::nullopt;
        }
        // The window manager may still be placing it; take its place once it is settled.
        SleepMs(300);
        return Find(launcher->window);
    }

    std::optional<TopLevel> Find(WindowId window) {
        for (const TopLevel& top : X().TopLevels())
            if (top.window == window) return top;
        return std::nullopt;
    }

    // Position of a window in the stacking order (higher is nearer the viewer), or -1.
    int StackingIndex(WindowId window) {
        const std::vector<TopLevel> tops = X().TopLevels();
        for (size_t i = 0; i < tops.size(); ++i)
            if (tops[i].window == window) return static_cast<int>(i);
        return -1;
    }

    // What is wrong with the running test's window: it must be the topmost window that
    // is shown, cover the screen at the mode, have the keyboard, and show the picture.
    std::string CheckRunningTest(MonitorTest test, const ModeSize& mode, const std::string& shotName) {
        std::string problems;
        std::optional<TopLevel> canvas;
        std::string pictureProblems = "never checked";
        const bool right = WaitUntil(
                [&] {
                    canvas = std::nullopt;
                    const std::vector<TopLevel> tops = X().TopLevels();
                    for (const TopLevel& top : tops) {
                        if (top.viewable && top.pid == Program().Pid() && top.title == "Quorvale") canvas = top;
                    }
                    if (!canvas || X().CurrentMode() != mode || X().ScreenSize() != mode) return false;
                    // Nothing but the window manager's hidden helpers may lie above it.
                    bool above = false;
                    for (const TopLevel& top : tops) {
                        if (top.window == canvas->window) {
                            above = true;
                            continue;
                        }
                        if (above && top.viewable && Covers(top.outer, mode)) return false;
                    }
                    if (X().FocusWindow() != canvas->window) return false;
                    pictureProblems = CheckTestPicture(test, X().Screenshot());
                    return pictureProblems.empty();
                },
                15000);
        SaveScreenshot(shotName);
        if (right) return "";
        problems = "the test does not cover the screen on top with the keyboard at " + ToString(mode) + " under " +
                   DesktopName() + " (see " + shotName + ".png): ";
        if (!canvas) return problems + "no full-screen window; " + Diagnostics();
        std::ostringstream text;
        text << problems << "window " << Describe(canvas->geometry) << ", stacking " << StackingIndex(canvas->window)
             << " of " << X().TopLevels().size() << ", focus 0x" << std::hex << X().FocusWindow() << " (ours 0x"
             << canvas->window << std::dec << "), picture: " << (pictureProblems.empty() ? "right" : pictureProblems)
             << "; " << Diagnostics();
        return text.str();
    }

    bool WaitForDesktopMode() {
        return WaitUntil(
                [&] {
                    return !FullScreenShown() && X().CurrentMode() == originalMode_ &&
                           X().ScreenSize() == *originalMode_;
                },
                15000);
    }
};

// Two runs at two modes, each ended with Escape: after each the launcher has the keyboard
// again and stands where it stood before the first (also a moment later, when a window
// manager that re-places windows after a mode change has had its say).
TEST_F(DesktopE2E, TestIsOnTopAndEscapeGivesTheLauncherBackInItsPlace) {
    const std::optional<TopLevel> launcher = LauncherWithKeyboard();
    ASSERT_TRUE(launcher) << Diagnostics();
    const Rect place = launcher->outer;
    const std::vector<ModeSize> list = ExpectedModeList();
    std::vector<int> entries;
    for (int i = 0; i < static_cast<int>(list.size()); ++i)
        if (list[i] != *originalMode_ && (entries.empty() || i + 1 == static_cast<int>(list.size())))
            entries.push_back(i);
    ASSERT_GE(entries.size(), 2u) << "the server lists fewer than two modes besides the desktop's";

    LauncherKeys keys(X());
    for (const int entry : entries) {
        const ModeSize mode = list[entry];
        SCOPED_TRACE("run at " + ToString(mode));
        keys.StartAt(MonitorTest::Motion, entry);
        const std::string running = CheckRunningTest(MonitorTest::Motion, mode, "running-" + ToString(mode));
        EXPECT_EQ(running, "");

        X().TapKey(XK_Escape);
        ASSERT_TRUE(WaitForDesktopMode()) << "Escape did not give the desktop back; " << Diagnostics();
        EXPECT_TRUE(WaitUntil([&] { return X().FocusWindow() == launcher->window; }, 10000))
                << "the launcher did not get the keyboard back after Escape (focus 0x" << std::hex << X().FocusWindow()
                << std::dec << "); " << Diagnostics();
        std::optional<TopLevel> now;
        const bool inPlace = WaitUntil(
                [&] {
                    now = Find(launcher->window);
                    return now && SameRect(now->outer, place);
                },
                5000);
        // A window manager that moves it back and forth would show it here.
        SleepMs(1200);
        now = Find(launcher->window);
        EXPECT_TRUE(inPlace && now && SameRect(now->outer, place))
                << "the launcher stood at " << Describe(place) << " and is now at "
                << (now ? Describe(now->outer) : "nowhere") << "; " << Diagnostics();
        SaveScreenshot("launcher-after-" + ToString(mode));
        // Keys reach it: the next run starts from the keyboard.
    }
}

// Switching to another window during a test ends it, gives the mode back, and leaves
// the keyboard and the top of the screen to that window, not to the launcher.
TEST_F(DesktopE2E, SwitchingAwayLeavesTheOtherWindowOnTopWithTheKeyboard) {
    const std::optional<TopLevel> launcher = LauncherWithKeyboard();
    ASSERT_TRUE(launcher) << Diagnostics();
    const std::vector<ModeSize> list = ExpectedModeList();
    const int entry = list.front() == *originalMode_ ? 1 : 0;
    LauncherKeys keys(X());
    keys.StartAt(MonitorTest::Brightness, entry);
    EXPECT_EQ(CheckRunningTest(MonitorTest::Brightness, list[entry], "running"), "");

    ForeignWindow other(X());
    SleepMs(200);
    other.TakeFocus();
    ASSERT_TRUE(WaitForDesktopMode()) << "switching away did not end the test; " << Diagnostics();
    SaveScreenshot("switched-away");

    // For a while after the end: the other window keeps the keyboard and stays above the
    // launcher (the end of the test once took both back a moment later).
    std::string lost;
    WaitUntil(
            [&] {
                const WindowId focus = X().FocusWindow();
                if (lost.empty() && focus != other.Id()) {
                    std::ostringstream text;
                    text << "the keyboard went to 0x" << std::hex << focus << std::dec << "; ";
                    lost = text.str() + Diagnostics();
                }
                if (lost.empty() && StackingIndex(other.Id()) < StackingIndex(launcher->window))
                    lost = "the launcher was raised above the other window; " + Diagnostics();
                return false;
            },
            1500);
    EXPECT_EQ(lost, "") << "under " << DesktopName();
    SaveScreenshot("other-window-on-top");

    // Back to the launcher, as the user would: the program is still usable.
    GiveFocus(X(), launcher->window);
    ASSERT_TRUE(WaitUntil([&] { return X().FocusWindow() == launcher->window; }, 10000)) << Diagnostics();
    SleepMs(300);
    keys.Start(MonitorTest::Brightness);
    EXPECT_EQ(CheckRunningTest(MonitorTest::Brightness, list[entry], "running-again"), "");
    X().TapKey(XK_Escape);
    EXPECT_TRUE(WaitForDesktopMode()) << Diagnostics();
}

// The questionnaire has no owner: it comes up in front of the launcher with the keyboard,
// and once it is closed the launcher has the keyboard again.
TEST_F(DesktopE2E, QuestionnaireFromTheLauncherComesToTheFrontWithTheKeyboard) {
    const std::optional<TopLevel> launcher = LauncherWithKeyboard();
    ASSERT_TRUE(launcher) << Diagnostics();
    ClickDialogPoint(*launcher, kLauncherWidthDu, kLauncherHeightDu, kReviewButtonXDu, kReviewButtonYDu);
    const std::optional<TopLevel> questionnaire = WaitForWindow(kQuestionnaireTitle);
    ASSERT_TRUE(questionnaire) << "the review button opened no questionnaire; " << Diagnostics();
    const bool inFront = WaitUntil(
            [&] {
                return X().FocusWindow() == questionnaire->window &&
                       StackingIndex(questionnaire->window) > StackingIndex(launcher->window);
            },
            10000);
    SaveScreenshot("questionnaire");
    EXPECT_TRUE(inFront) << "the questionnaire is not in front with the keyboard under " << DesktopName()
                         << " (focus 0x" << std::hex << X().FocusWindow() << std::dec << "); " << Diagnostics();

    // Its close box ends it.
    X().RequestClose(questionnaire->window);
    EXPECT_TRUE(
            WaitUntil([&] { return !Find(questionnaire->window) || !Find(questionnaire->window)->viewable; }, 10000))
            << "the close box did not close the questionnaire; " << Diagnostics();
    EXPECT_TRUE(WaitUntil([&] { return X().FocusWindow() == launcher->window; }, 10000))
            << "the launcher did not get the keyboard back (focus 0x" << std::hex << X().FocusWindow() << std::dec
            << "); " << Diagnostics();
}

}  // namespace
}  // namespace e2e
