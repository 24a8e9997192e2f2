// The desktop's mode comes back however a run ends: Escape, switching to another window
// (the surfaces are lost and the run ends), closing the launcher during a run, SIGINT,
// SIGTERM, a crash (SIGSEGV, SIGABRT), kill -9 (the guardian process restores it), and
// Ctrl+C, a closed terminal or kill -9 -PGID, whose signal goes to the whole process group
// (the guardian has a session of its own and outlives it).
// A second test pressed while one holds the exclusive mode takes over cleanly.
#include <X11/keysym.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "support/E2ETest.h"
#include "support/ModeRunSupport.h"

namespace e2e {
namespace {

enum class Ending {
    Escape,
    SwitchToOtherApp,
    SwitchToLauncher,
    CloseLauncher,
    Signal,       // to the program alone
    GroupSignal,  // to its whole process group, as Ctrl+C or a closed terminal does
};

struct EndingCase {
    Ending ending;
    MonitorTest test;
    const char* name;
    int signalNumber;  // 0 when the process is not signalled
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

struct ProcessEntry {
    pid_t pid = 0;
    std::string name;  // comm
    char state = 0;
    long parent = 0;
    long group = 0;
    bool Alive() const { return state != 'Z' && state != 'X'; }
};

// The processes as /proc shows them now.
std::vector<ProcessEntry> Processes() {
    std::vector<ProcessEntry> all;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return all;
    while (dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid pgrp ...; comm may hold spaces, so read after the last ')'.
        const size_t open = line.find('(');
        const size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        ProcessEntry process;
        process.pid = pid;
        process.name = line.substr(open + 1, close - open - 1);
        std::istringstream rest(line.substr(close + 1));
        rest >> process.state >> process.parent >> process.group;
        all.push_back(process);
    }
    closedir(proc);
    return all;
}

// Processes still alive (not zombies) in a process group: the program's helpers.
std::vector<pid_t> LiveProcessesInGroup(pid_t group) {
    std::vector<pid_t> live;
    for (const ProcessEntry& p : Processes())
        if (p.group == group && p.Alive()) live.push_back(p.pid);
    return live;
}

// The program's display guardian: its child that renamed itself, in a session of its own.
std::optional<ProcessEntry> GuardianOf(pid_t program) {
    for (const ProcessEntry& p : Processes())
        if (p.parent == program && p.name == "quorvale-guard" && p.Alive()) return p;
    return std::nullopt;
}

bool ProcessAlive(pid_t pid) {
    for (const ProcessEntry& p : Processes())
        if (p.pid == pid) return p.Alive();
    return false;
}

// Dialog units of the launcher and the centre of its scaling button.
constexpr double kLauncherWidthDu = 260;
constexpr double kLauncherHeightDu = 208;
constexpr double kScalingButtonCentreXDu = 91 + 75 / 2.0;
constexpr double kScalingButtonCentreYDu = 8 + 42 / 2.0;

class RunEndings : public E2ETest {
protected:
    // Starts the program and the test at the first listed mode that differs from the
    // desktop's; returns that mode.
    std::optional<ModeSize> StartTestAwayFromDesktop(MonitorTest test, std::optional<TopLevel>& launcher,
                                                     LauncherKeys& keys) {
        StartProgram();
        launcher = WaitForWindow(kLauncherTitle);
        if (!launcher) return std::nullopt;
        if (!WaitUntil([&] { return X().FocusWindow() == launcher->window; }, 10000)) return std::nullopt;
        WaitUntilPainted(*launcher);
        const std::vector<ModeSize> list = ExpectedModeList();
        const int entry = list.front() == *originalMode_ ? 1 : 0;
        keys.StartAt(test, entry);
        const std::optional<TopLevel> canvas = WaitForFullScreen(list[entry]);
        if (!canvas) return std::nullopt;
        if (!WaitUntilPainted(*canvas, 5000) && test == MonitorTest::Scaling) {
            X().TapKey(XK_Shift_L);  // the scaling test's first frame waits for a message
        }
        return list[entry];
    }

    bool WaitForOriginalMode(int timeoutMs) {
        return WaitUntil([&] { return X().CurrentMode() == originalMode_ && X().ScreenSize() == *originalMode_; },
                         timeoutMs);
    }
};

class RestoreE2E : public RunEndings, public ::testing::WithParamInterface<EndingCase> {};
using ExclusiveModeE2E = RunEndings;

TEST_P(RestoreE2E, TheDesktopModeComesBack) {
    if (!ServerChangesModes()) GTEST_SKIP() << "the X server has one fixed mode (Xvfb): nothing to give back";
    const EndingCase c = GetParam();
    std::optional<TopLevel> launcher;
    LauncherKeys keys(X());
    const std::optional<ModeSize> mode = StartTestAwayFromDesktop(c.test, launcher, keys);
    ASSERT_TRUE(mode) << "the test did not come up full-screen at a mode of its own; " << Diagnostics();
    ASSERT_EQ(X().CurrentMode(), mode) << Diagnostics();
    SaveScreenshot("running");
    const pid_t group = Program().Pid();
    // The guardian is outside the program's group, so a signal to the group spares it.
    const std::optional<ProcessEntry> guardian = GuardianOf(Program().Pid());
    ASSERT_TRUE(guardian) << "no display guardian runs beside the program";
    EXPECT_NE(guardian->group, group) << "the guardian shares the program's process group";

    bool programKeepsRunning = false;
    std::optional<ForeignWindow> other;
    switch (c.ending) {
    case Ending::Escape:
        X().TapKey(XK_Escape);
        programKeepsRunning = true;
        break;
    case Ending::SwitchToOtherApp:
        other.emplace(X());
        other->TakeFocus();
        programKeepsRunning = true;
        break;
    case Ending::SwitchToLauncher:
        GiveFocus(X(), launcher->window);
        programKeepsRunning = true;
        break;
    case Ending::CloseLauncher: X().RequestClose(launcher->window); break;
    case Ending::Signal: Program().Signal(c.signalNumber); break;
    case Ending::GroupSignal: killpg(group, c.signalNumber); break;
    }

    // Generous: after kill -9 only the guardian, woken by the closed socket, restores it.
    EXPECT_TRUE(WaitForOriginalMode(10000)) << "the mode did not come back after " << c.name << "; " << Diagnostics();
    EXPECT_TRUE(WaitUntil([&] { return !FullScreenShown(); }, 10000)) << Diagnostics();

    if (programKeepsRunning) {
        ASSERT_TRUE(Program().Running()) << "the program ended; log:\n" << Program().LogTail();
        const std::optional<TopLevel> again = WaitForWindow(kLauncherTitle);
        ASSERT_TRUE(again) << "the launcher is gone after " << c.name << "; " << Diagnostics();
        EXPECT_TRUE(WaitUntilPainted(*again));
        SaveScreenshot("after");
        // The launcher is usable again: the same test starts once more and ends with Escape.
        if (c.ending != Ending::Escape) {
            GiveFocus(X(), again->window);
            ASSERT_TRUE(WaitUntil([&] { return X().FocusWindow() == again->window; }, 10000)) << Diagnostics();
        }
        SleepMs(300);
        keys.Start(c.test);
        EXPECT_TRUE(WaitForFullScreen(*mode)) << "no second run after " << c.name << "; " << Diagnostics();
        X().TapKey(XK_Escape);
        EXPECT_TRUE(WaitForOriginalMode(10000)) << Diagnostics();
        X().RequestClose(again->window);
        const std::optional<int> status = Program().WaitForExit(30000);
        ASSERT_TRUE(status) << "closing the launcher did not end the program; " << Diagnostics();
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    } else {
        const std::optional<int> status = Program().WaitForExit(30000);
        ASSERT_TRUE(status) << "the program did not end after " << c.name << "; " << Diagnostics();
        if (c.signalNumber != 0) {
            EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signalNumber)
                    << "status " << *status << " after " << c.name;
        } else {
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
        }
    }
    // Nothing the program started (the guardian) outlives it once the mode is back.
    EXPECT_TRUE(WaitUntil([&] { return LiveProcessesInGroup(group).empty(); }, 10000))
            << LiveProcessesInGroup(group).size() << " process(es) of the program still alive after " << c.name;
    EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(guardian->pid); }, 10000))
            << "the display guardian outlived the program after " << c.name;
}

const EndingCase kEndings[] = {
        {Ending::Escape, MonitorTest::Brightness, "Escape", 0},
        {Ending::SwitchToOtherApp, MonitorTest::Motion, "SwitchToOtherApp", 0},
        {Ending::SwitchToOtherApp, MonitorTest::Scaling, "SwitchToOtherAppFromScaling", 0},
        {Ending::SwitchToLauncher, MonitorTest::Brightness, "SwitchToLauncher", 0},
        {Ending::CloseLauncher, MonitorTest::Motion, "CloseLauncher", 0},
        {Ending::CloseLauncher, MonitorTest::Scaling, "CloseLauncherFromScaling", 0},
        {Ending::Signal, MonitorTest::Motion, "Sigint", SIGINT},
        {Ending::Signal, MonitorTest::Scaling, "Sigterm", SIGTERM},
        {Ending::Signal, MonitorTest::Brightness, "Sigsegv", SIGSEGV},
        {Ending::Signal, MonitorTest::Motion, "Sigabrt", SIGABRT},
        {Ending::Signal, MonitorTest::Motion, "Sigkill", SIGKILL},
        {Ending::Signal, MonitorTest::Scaling, "SigkillFromScaling", SIGKILL},
        {Ending::GroupSignal, MonitorTest::Brightness, "CtrlCToTheGroup", SIGINT},
        {Ending::GroupSignal, MonitorTest::Motion, "SighupToTheGroup", SIGHUP},
        {Ending::GroupSignal, MonitorTest::Scaling, "SigkillToTheGroup", SIGKILL},
};

INSTANTIATE_TEST_SUITE_P(, RestoreE2E, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<EndingCase>& info) { return info.param.name; });

// While the motion test holds the exclusive mode at one mode, the launcher (behind it)
// gets a click on the scaling button for another mode: the motion test ends and the
// scaling test runs at its mode, alone; the screen is only ever at a mode a visible
// full-screen run asked for, and the desktop's mode comes back at the end.
TEST_F(ExclusiveModeE2E, SecondTestWhileOneHoldsTheExclusiveMode) {
    if (!ServerChangesModes()) GTEST_SKIP() << "the X server has one fixed mode (Xvfb)";
    StartProgram();
    const std::optional<TopLevel> launcher = WaitForWindow(kLauncherTitle);
    ASSERT_TRUE(launcher) << Diagnostics();
    ASSERT_TRUE(WaitUntil([&] { return X().FocusWindow() == launcher->window; }, 10000));
    WaitUntilPainted(*launcher);
    const std::vector<ModeSize> list = ExpectedModeList();
    const int first = list.front() == *originalMode_ ? 1 : 0;
    int second = IndexOf(list, {800, 600});
    if (second < 0 || second == first || list[second] == *originalMode_) second = static_cast<int>(list.size()) - 1;
    ASSERT_NE(list[first], list[second]);

    // The scaling list at the second mode first, then the motion test at the first mode;
    // the launcher's focus is then on the motion button, one Tab before the scaling button.
    LauncherKeys keys(X());
    keys.StartAt(MonitorTest::Scaling, second);
    ASSERT_TRUE(WaitForFullScreen(list[second])) << Diagnostics();
    X().TapKey(XK_Shift_L);
    X().TapKey(XK_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !FullScreenShown() && X().CurrentMode() == originalMode_; })) << Diagnostics();
    ASSERT_TRUE(WaitUntil([&] { return X().FocusWindow() == launcher->window; }, 10000)) << Diagnostics();
    SleepMs(300);
    keys.StartAt(MonitorTest::Motion, first);
    ASSERT_TRUE(WaitForFullScreen(list[first])) << Diagnostics();
    ASSERT_TRUE(WaitUntil([&] { return CheckTestPicture(MonitorTest::Motion, X().Screenshot()).empty(); }, 10000))
            << Diagnostics();
    SaveScreenshot("first-running");

    // A click straight on the launcher's scaling button, under the full-screen window
    // (no real click gets there: the full-screen window covers the launcher). As on the
    // system, the click takes the activation from the motion test, which ends; the
    // scaling test then starts at its own mode.
    const double unitX = launcher->geometry.width / kLauncherWidthDu;
    const double unitY = launcher->geometry.height / kLauncherHeightDu;
    const int buttonX = static_cast<int>(kScalingButtonCentreXDu * unitX);
    const int buttonY = static_cast<int>(kScalingButtonCentreYDu * unitY);
    // The pointer stands where the click is, as for a real one.
    X().MovePointer(launcher->geometry.x + buttonX, launcher->geometry.y + buttonY);
    SleepMs(200);
    // Pressed and released at once: a synthetic press held a while in a window that is
    // not active is dropped by Qt's button before the release.
    SendClickTo(X(), launcher->window, buttonX, buttonY, 0);

    // Every sample on the way: the screen is at the desktop's mode or at one of the two
    // runs' modes, and at most one full-screen window is shown.
    std::string wrong;
    std::string seen;
    int polls = 0;
    const bool secondRuns = WaitUntil(
            [&] {
                const std::optional<ModeSize> now = X().CurrentMode();
                const bool shown = FullScreenShown();
                const std::string state = (now ? ToString(*now) : "?") + (shown ? " full-screen" : " desktop");
                if (seen.size() < state.size() || seen.compare(seen.size() - state.size(), state.size(), state) != 0)
                    seen += (seen.empty() ? "" : " -> ") + state;
                int pictures = 0;
                for (const TopLevel& top : X().TopLevels())
                    pictures += top.viewable && top.pid == Program().Pid() && top.title == "Quorvale" ? 1 : 0;
                const bool right = (now == originalMode_ || now == list[first] || now == list[second]) && pictures <= 1;
                if (!right && wrong.empty()) wrong = Diagnostics();
                if (!shown || now != list[second]) return false;
                if (CheckTestPicture(MonitorTest::Scaling, X().Screenshot()).empty()) return true;
                // The scaling test's first frame waits for a message; a Shift press is one.
                if (++polls % 10 == 0) X().TapKey(XK_Shift_L);
                return false;
            },
            15000);
    SaveScreenshot("after-second-press");
    std::cerr << "after the second press: " << seen << "\n";
    EXPECT_EQ(wrong, "") << "the display was in a wrong mode or showed two pictures";
    EXPECT_TRUE(secondRuns) << "the scaling test did not take over the screen at " << ToString(list[second])
                            << " (seen: " << seen << "); " << Diagnostics();
    // One picture only: the motion test's window is gone.
    int shownWindows = 0;
    for (const TopLevel& top : X().TopLevels())
        shownWindows += top.viewable && top.pid == Program().Pid() && top.title == "Quorvale" ? 1 : 0;
    EXPECT_EQ(shownWindows, 1) << Diagnostics();

    X().TapKey(XK_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !FullScreenShown() && X().CurrentMode() == originalMode_; }, 10000))
            << Diagnostics();
    ASSERT_TRUE(Program().Running()) << Program().LogTail();

    X().RequestClose(launcher->window);
    const std::optional<int> status = Program().WaitForExit(30000);
    ASSERT_TRUE(status) << Diagnostics();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
}

}  // namespace
}  // namespace e2e
