// A storm of Up and Down key events (tens of thousands in the motion test: tapped,
// held with repeats, and held for the server's own auto-repeat) while each test runs:
// the program survives, stays at the test's mode, keeps showing its picture, still
// obeys Escape, and the desktop's mode comes back.
//
// Every key event becomes a message in the test thread's queue, and a quit is seen only
// once that queue is empty, as on the system. The motion test takes a message per frame
// (a millisecond); the scaling and brightness tests take one per 10 ms pass, so their
// storms are smaller: the backlog they leave takes that long to drain after Escape.
// QUORVALE_E2E_STORM_SCALE multiplies every storm (e.g. 4 for a long soak).
#include <X11/keysym.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <cstdlib>

#include "support/E2ETest.h"
#include "support/ModeRunSupport.h"

namespace e2e {
namespace {

struct StormCase {
    MonitorTest test;
    int events;              // key events in the storm
    double drainMsPerEvent;  // how long the test's loop may take per queued key message
};

void PrintTo(const StormCase& c, std::ostream* out) { *out << Describe(c.test); }

int StormScale() {
    const char* text = std::getenv("QUORVALE_E2E_STORM_SCALE");
    const int scale = text != nullptr ? std::atoi(text) : 1;
    return std::max(1, scale);
}

// Sends `events` XTest key events in four phases: Down held with repeats (presses
// without releases), Up held the same way, Up and Down tapped in turn, and Up held
// again, so the motion test's frame interval ends where it started. Returns the number
// of events sent.
int SendStorm(XSession& x, int events) {
    int sent = 0;
    auto send = [&](unsigned long keysym, bool down) {
        KeyEvent(x, keysym, down);
        if (++sent % 250 == 0) {
            Flush(x);
            SleepMs(2);
        }
    };
    const int held = events / 10;
    for (const unsigned long key : {XK_Down, XK_Up}) {
        for (int i = 0; i < held; ++i) send(key, true);
        send(key, false);
    }
    const int taps = std::max(0, (events - sent - held - 1) / 2);
    for (int i = 0; i < taps; ++i) {
        const unsigned long key = i % 2 == 0 ? XK_Up : XK_Down;
        send(key, true);
        send(key, false);
    }
    while (sent < events - 1) send(XK_Up, true);
    send(XK_Up, false);
    Flush(x);
    return sent;
}

class KeyStormE2E : public E2ETest, public ::testing::WithParamInterface<StormCase> {};

TEST_P(KeyStormE2E, SurvivesAndStillObeysEscape) {
    if (!ServerChangesModes()) GTEST_SKIP() << "the X server has one fixed mode (Xvfb)";
    const StormCase c = GetParam();
    const int events = c.events * StormScale();
    StartProgram();
    const std::optional<TopLevel> launcher = WaitForWindow(kLauncherTitle);
    ASSERT_TRUE(launcher) << Diagnostics();
    ASSERT_TRUE(WaitUntil([&] { return X().FocusWindow() == launcher->window; }, 10000)) << Diagnostics();
    WaitUntilPainted(*launcher);
    const ModeSize desktop = X().ScreenSize();
    const std::vector<ModeSize> list = ExpectedModeList();
    const int entry = list.front() == desktop ? 1 : 0;
    const ModeSize mode = list[entry];

    LauncherKeys keys(X());
    keys.StartAt(c.test, entry);
    ASSERT_TRUE(WaitForFullScreen(mode)) << Diagnostics();
    if (c.test == MonitorTest::Scaling) X().TapKey(XK_Shift_L);  // its first frame waits for a message
    ASSERT_TRUE(WaitUntil([&] { return CheckTestPicture(c.test, X().Screenshot()).empty(); }, 15000))
            << "the test never showed its picture; " << Diagnostics();

    const int sent = SendStorm(X(), events);
    // A held key as the server repeats it, for a second and a half.
    KeyEvent(X(), XK_Up, true);
    Flush(X());
    SleepMs(1500);
    KeyEvent(X(), XK_Up, false);
    Flush(X());

    // Still running, at its mode, showing its picture.
    SleepMs(1000);
    ASSERT_TRUE(Program().Running()) << "the program died in the storm of " << sent << " key events; log:\n"
                                     << Program().LogTail();
    EXPECT_TRUE(ExclusiveWindowShown(X(), Program().Pid())) << Diagnostics();
    EXPECT_EQ(X().CurrentMode(), std::optional<ModeSize>(mode)) << Diagnostics();
    QImage shot;
    std::string problems;
    WaitUntil(
            [&] {
                shot = X().Screenshot();
                problems = CheckTestPicture(c.test, shot);
                return problems.empty();
            },
            10000);
    shot.save(QString::fromStdString(ArtifactDirectory() + "/after-storm.png"), "PNG");
    EXPECT_EQ(problems, "") << "the picture after the storm is wrong (see after-storm.png)";

    // A few slow Up presses bring the motion test's frame interval back down, in case the
    // storm's held Down outweighed its held Up; the other tests take them like the rest.
    for (int i = 0; i < 20; ++i) X().TapKey(XK_Up);

    // Escape ends the run once the queued key messages are through.
    X().TapKey(XK_Escape);
    const int drainMs = static_cast<int>(sent * c.drainMsPerEvent) + 30000;
    const auto escaped = std::chrono::steady_clock::now();
    const bool back = WaitUntil(
            [&] {
                return !ExclusiveWindowShown(X(), Program().Pid()) && X().CurrentMode() == originalMode_ &&
                       X().ScreenSize() == desktop;
            },
            drainMs);
    ASSERT_TRUE(back) << "Escape after the storm did not end the run within " << drainMs / 1000 << " s; "
                      << Diagnostics();
    ASSERT_TRUE(Program().Running()) << Program().LogTail();
    std::cerr << sent << " key events; the run ended "
              << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - escaped).count()
              << " s after Escape\n";

    X().RequestClose(launcher->window);
    const std::optional<int> status = Program().WaitForExit(30000);
    ASSERT_TRUE(status) << Diagnostics();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
}

const StormCase kStorms[] = {
        {MonitorTest::Motion, 30000, 3.0},
        {MonitorTest::Scaling, 10000, 15.0},
        {MonitorTest::Brightness, 10000, 20.0},
};

INSTANTIATE_TEST_SUITE_P(, KeyStormE2E, ::testing::ValuesIn(kStorms),
                         [](const ::testing::TestParamInfo<StormCase>& info) { return Describe(info.param.test); });

}  // namespace
}  // namespace e2e
