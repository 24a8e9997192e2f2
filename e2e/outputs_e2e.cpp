// Two outputs: a test runs on the output that shows the launcher. Only that output's mode
// changes, its full-screen window covers that output alone, and the other output keeps its
// mode and place throughout; both are as before after Escape and after kill -9 (the
// guardian gives back the launcher's output).
// The Xorg dummy server has one connected output; the test switches a second one on
// beside it for its own run and off again afterwards.
#include <X11/keysym.h>
#include <signal.h>

#include <cstdio>
#include <regex>
#include <sstream>

#include "support/E2ETest.h"
#include "support/ModeRunSupport.h"

namespace e2e {
namespace {

struct OutputState {
    std::string name;
    bool connected = false;
    bool on = false;  // shows something (has a mode and place)
    Rect area;
    bool operator==(const OutputState& o) const {
        return name == o.name && on == o.on && area.x == o.area.x && area.y == o.area.y && area.width == o.area.width &&
               area.height == o.area.height;
    }
};

std::string Describe(const OutputState& o) {
    std::ostringstream text;
    text << o.name << (o.on ? " " : " off");
    if (o.on) text << o.area.width << "x" << o.area.height << "+" << o.area.x << "+" << o.area.y;
    return text.str();
}

std::string RunCapture(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

// Every output as `xrandr -q` reports it, the tool a person would check with.
std::vector<OutputState> Outputs() {
    std::vector<OutputState> outputs;
    static const std::regex line(R"(^(\S+) (connected|disconnected)( primary)?( (\d+)x(\d+)\+(-?\d+)\+(-?\d+))?)");
    std::istringstream text(RunCapture("xrandr -q 2>/dev/null"));
    for (std::string row; std::getline(text, row);) {
        std::smatch m;
        if (!std::regex_search(row, m, line)) continue;
        OutputState o;
        o.name = m[1];
        o.connected = m[2] == "connected";
        o.on = m[4].matched;
        if (o.on) o.area = {std::stoi(m[7]), std::stoi(m[8]), std::stoi(m[5]), std::stoi(m[6])};
        outputs.push_back(o);
    }
    return outputs;
}

std::optional<OutputState> Find(const std::vector<OutputState>& outputs, const std::string& name) {
    for (const OutputState& o : outputs)
        if (o.name == name) return o;
    return std::nullopt;
}

std::string Describe(const std::vector<OutputState>& outputs) {
    std::string text;
    for (const OutputState& o : outputs)
        if (o.on) text += (text.empty() ? "" : ", ") + Describe(o);
    return text;
}

const char* const kSecondSizes[] = {"640x480", "800x600", "1024x768"};

class TwoOutputsE2E : public E2ETest {
protected:
    void SetUp() override {
        E2ETest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!ServerChangesModes()) GTEST_SKIP() << "the X server has one fixed mode (Xvfb)";
        const std::vector<OutputState> outputs = Outputs();
        for (const OutputState& o : outputs) {
            if (o.on && first_.empty()) first_ = o.name;
            if (!o.on && second_.empty()) second_ = o.name;
        }
        if (first_.empty() || second_.empty()) GTEST_SKIP() << "the server has no second output to switch on";
        for (const char* size : kSecondSizes) RunCapture("xrandr --addmode " + second_ + " " + size + " 2>/dev/null");
        switchedOn_ =
                std::system(("xrandr --output " + second_ + " --mode 1024x768 --right-of " + first_).c_str()) == 0;
        if (!switchedOn_) GTEST_SKIP() << "the server would not switch " << second_ << " on";
        ASSERT_TRUE(WaitUntil(
                [&] {
                    const std::optional<OutputState> o = Find(Outputs(), second_);
                    return o && o->on;
                },
                10000));
        before_ = Outputs();
    }

    void TearDown() override {
        if (switchedOn_) {
            Program().Stop();
            // The guardian gives the output back when the program ends; then it goes.
            WaitUntil([&] { return Outputs() == before_; }, 10000);
            if (std::system(("xrandr --output " + second_ + " --off").c_str()) != 0)
                ADD_FAILURE() << "could not switch " << second_ << " off";
        }
        E2ETest::TearDown();
    }

    // Starts the program and puts its launcher in the middle of the second output, where
    // it has the keyboard.
    std::optional<TopLevel> LauncherOnSecondOutput() {
        StartProgram();
        std::optional<TopLevel> launcher = WaitForWindow(kLauncherTitle);
        if (!launcher) return std::nullopt;
        const OutputState second = *Find(before_, second_);
        const int x = second.area.x + (second.area.width - launcher->geometry.width) / 2;
        const int y = second.area.y + (second.area.height - launcher->geometry.height) / 2;
        RunCapture("xdotool windowmove " + std::to_string(launcher->window) + " " + std::to_string(x) + " " +
                   std::to_string(y));
        if (!WaitUntil(
                    [&] {
                        launcher = WaitForWindow(kLauncherTitle, 1000);
                        return launcher && launcher->geometry.x == x && launcher->geometry.y == y;
                    },
                    10000))
            return std::nullopt;
        if (!WaitUntil([&] { return X().FocusWindow() == launcher->window; }, 10000)) return std::nullopt;
        WaitUntilPainted(*launcher);
        SleepMs(300);  // the program hears of the move
        return launcher;
    }

    // The program's viewable window covering exactly this area.
    bool WindowCovers(const Rect& area) {
        for (const TopLevel& top : X().TopLevels()) {
            if (top.viewable && top.pid == Program().Pid() && top.geometry.x == area.x && top.geometry.y == area.y &&
                top.geometry.width == area.width && top.geometry.height == area.height)
                return true;
        }
        return false;
    }

    // The outputs while the test runs at mode on the second output: the second at that
    // size in its place, everything else as before.
    std::vector<OutputState> ExpectedDuring(const ModeSize& mode) {
        std::vector<OutputState> expected = before_;
        for (OutputState& o : expected) {
            if (o.name != second_) continue;
            o.area.width = mode.width;
            o.area.height = mode.height;
        }
        return expected;
    }

    std::string first_, second_;
    bool switchedOn_ = false;
    std::vector<OutputState> before_;
};

TEST_F(TwoOutputsE2E, OnlyTheLaunchersOutputChangesAndComesBack) {
    const ModeSize mode{640, 480};  // the first entry of each list
    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "ended by kill -9" : "ended by Escape");
        const std::optional<TopLevel> launcher = LauncherOnSecondOutput();
        ASSERT_TRUE(launcher) << "the launcher did not move to " << second_ << "; " << Diagnostics();
        SaveScreenshot(std::string("launcher-on-second-output") + (kill ? "-kill" : ""));

        LauncherKeys keys(X());
        keys.StartAt(MonitorTest::Brightness, 0);
        const std::vector<OutputState> expected = ExpectedDuring(mode);
        const bool changed = WaitUntil([&] { return Outputs() == expected; }, 15000);
        const std::vector<OutputState> during = Outputs();
        ASSERT_TRUE(changed) << "expected " << Describe(expected) << ", the outputs are " << Describe(during);
        Rect area = Find(during, second_)->area;
        ASSERT_TRUE(WaitUntil([&] { return WindowCovers(area); }, 15000))
                << "no window of the program covers " << second_ << "; " << Diagnostics();
        QImage shot;
        std::string problems;
        WaitUntil(
                [&] {
                    shot = X().Screenshot();
                    problems = CheckTestPicture(MonitorTest::Brightness,
                                                shot.copy(area.x, area.y, area.width, area.height));
                    return problems.empty();
                },
                15000);
        shot.save(QString::fromStdString(ArtifactDirectory() + "/running" + (kill ? "-kill" : "") + ".png"), "PNG");
        EXPECT_EQ(problems, "") << "the test's picture is not on " << second_;
        // The other output still shows the desktop, not the test.
        const OutputState first = *Find(during, first_);
        EXPECT_FALSE(WindowCovers(first.area)) << "a window covers " << first_;

        if (kill) {
            killpg(Program().Pid(), SIGKILL);
            ASSERT_TRUE(Program().WaitForExit(30000));
        } else {
            X().TapKey(XK_Escape);
        }
        EXPECT_TRUE(WaitUntil([&] { return Outputs() == before_; }, 15000))
                << "expected " << Describe(before_) << " back, the outputs are " << Describe(Outputs());
        if (!kill) {
            EXPECT_TRUE(WaitUntil([&] { return !WindowCovers(area); }, 10000)) << Diagnostics();
            X().RequestClose(launcher->window);
            ASSERT_TRUE(Program().WaitForExit(30000)) << Diagnostics();
        }
    }
}

}  // namespace
}  // namespace e2e
