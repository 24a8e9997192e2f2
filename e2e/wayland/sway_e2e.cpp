// The real binary on sway's headless backend, natively on Wayland (no DISPLAY at all):
// the launcher lists the output's sizes, a test really switches that output (and only
// that one) to the chosen size, the picture is one canvas pixel per device pixel at
// any output scale, and the output's mode comes back however the run ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <QImage>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "ProgramUnderTest.h"
#include "SwaySession.h"

namespace e2e {
namespace {

constexpr const char* kLauncherTitle = "Quorvale Ver 1.30";
constexpr const char* kProfileAfterFirstRun = "[WIZARD]\r\nRUN=1\r\n";

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool Eventually(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        Sleep(50);
    }
}

std::string Size(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

bool Yellow(QRgb p) { return qRed(p) >= 200 && qGreen(p) >= 200 && qBlue(p) <= 80; }

// The scaling test's one-dot lines: from row (H/3)*2 + 45, every third row is yellow
// over x 10..249 and the rows between are not. Shown scaled, a line would be two device
// pixels thick or missing. Empty when right, else what is wrong.
std::string CheckOneDotLines(const QImage& shot, int canvasWidth, int canvasHeight) {
    std::ostringstream problems;
    if (shot.width() != canvasWidth || shot.height() != canvasHeight)
        problems << "screenshot is " << shot.width() << "x" << shot.height() << "; ";
    const int top = (canvasHeight / 3) * 2 + 45;
    if (shot.height() <= top + 20 || shot.width() < 260) return problems.str() + "too small for the lines";
    for (int y = top - 1; y <= top + 19; ++y) {
        const bool line = y >= top && (y - top) % 3 == 0;
        int yellow = 0;
        for (int x = 10; x <= 249; ++x) yellow += Yellow(shot.pixel(x, y)) ? 1 : 0;
        if (line ? yellow != 240 : yellow != 0) problems << "row " << y << " has " << yellow << " yellow pixels; ";
    }
    if (Yellow(shot.pixel(250, top)) || Yellow(shot.pixel(9, top))) problems << "line reaches past x 10..249; ";
    return problems.str();
}

class SwayE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = SwaySession::Unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        artifacts_ = std::string(E2E_ARTIFACT_DIR) + "/wayland/" + name;
        std::filesystem::remove_all(artifacts_);
        std::filesystem::create_directories(artifacts_);
        // Every test starts on the first output's first workspace, at the size it came with.
        const auto outputs = sway_.Outputs();
        ASSERT_FALSE(outputs.empty()) << "sway lists no outputs";
        first_ = outputs.front().name;
        for (const SwayOutput& output : outputs) {
            sway_.Command("output " + output.name + " scale 1");
            if (output.width != 1280 || output.height != 720)
                sway_.Command("output " + output.name + " mode " + Size(1280, 720));
        }
        sway_.Command("focus output " + first_);
        sway_.Command("workspace 1");
        program_ = std::make_unique<ProgramUnderTest>(QUORVALE_BINARY, artifacts_);
    }

    void TearDown() override {
        if (!program_) return;
        program_->Stop();
        Sleep(300);  // the guardian's restore, if it has one to do
        program_->KillLeftovers();
        // Whatever a failed test left behind must not spoil the next one.
        for (const SwayOutput& output : sway_.Outputs()) {
            if (output.width != 1280 || output.height != 720)
                sway_.Command("output " + output.name + " mode " + Size(1280, 720));
            if (output.scale != 1) sway_.Command("output " + output.name + " scale 1");
        }
    }

    // Starts the program and waits until its launcher has the keyboard.
    std::optional<SwayWindow> StartProgram() {
        program_->WriteProfile(kProfileAfterFirstRun);
        if (!program_->Start()) return std::nullopt;
        std::optional<SwayWindow> launcher;
        Eventually(
                [&] {
                    for (const SwayWindow& window : sway_.Windows())
                        if (window.title == kLauncherTitle && window.focused) launcher = window;
                    return launcher.has_value();
                },
                30000);
        Sleep(500);  // its first frame
        focusStop_ = 0;
        return launcher;
    }

    // Starts the scaling test at entry `index` of its list: the launcher's tab stops are
    // motion button, scaling button, motion list, scaling list.
    void StartScalingTestAt(int index) {
        FocusStop(3);
        Key("-k Home");
        for (int i = 0; i < index; ++i) Key("-k Down");
        FocusStop(1);
        Key("-k Return");
    }

    void FocusStop(int stop) {
        for (; focusStop_ < stop; ++focusStop_) Key("-k Tab");
        for (; focusStop_ > stop; --focusStop_) Key("-M shift -k Tab -m shift");
    }

    void Key(const std::string& args) {
        sway_.Type(args);
        Sleep(150);
    }

    bool WaitForMode(const std::string& output, int width, int height, int timeoutMs = 10000) {
        return Eventually(
                [&] {
                    const auto now = sway_.Output(output);
                    return now && now->width == width && now->height == height;
                },
                timeoutMs);
    }

    // The exclusive window, full screen on the output.
    bool WaitForTestWindow(const std::string& output) {
        return Eventually(
                [&] {
                    for (const SwayWindow& window : sway_.Windows())
                        if (window.title == "Quorvale" && window.fullscreen && window.focused &&
                            window.output == output)
                            return true;
                    return false;
                },
                10000);
    }

    std::string Describe() {
        std::ostringstream out;
        out << "outputs:";
        for (const SwayOutput& o : sway_.Outputs())
            out << " " << o.name << "=" << Size(o.width, o.height) << "@" << o.x << "," << o.y << "x" << o.scale
                << (o.focused ? "*" : "");
        out << "\nwindows:";
        for (const SwayWindow& w : sway_.Windows())
            out << " [" << w.title << " on " << w.output << (w.focused ? " focused" : "")
                << (w.fullscreen ? " fullscreen" : "") << "]";
        out << "\nprogram log:\n" << program_->LogTail();
        return out.str();
    }

    SwaySession sway_;
    std::unique_ptr<ProgramUnderTest> program_;
    std::string artifacts_;
    std::string first_;
    int focusStop_ = 0;
};

// An output that takes any size lists the usual sizes up to its own, smallest first:
// each entry switches the output to its size, and the list ends at the output's size.
TEST_F(SwayE2ETest, EachListEntrySwitchesTheOutputToItsSize) {
    ASSERT_TRUE(sway_.Command("output " + first_ + " mode 1024x768"));
    ASSERT_TRUE(WaitForMode(first_, 1024, 768));
    ASSERT_TRUE(StartProgram()) << Describe();
    const struct {
        int index, width, height;
    } entries[] = {{0, 640, 480}, {1, 800, 600}, {2, 1024, 768}, {3, 1024, 768}};
    for (const auto& entry : entries) {
        SCOPED_TRACE("entry " + std::to_string(entry.index));
        StartScalingTestAt(entry.index);
        EXPECT_TRUE(WaitForMode(first_, entry.width, entry.height)) << Describe();
        EXPECT_TRUE(WaitForTestWindow(first_)) << Describe();
        Sleep(300);
        Key("-k Escape");
        EXPECT_TRUE(WaitForMode(first_, 1024, 768)) << Describe();
        ASSERT_TRUE(Eventually(
                [&] {
                    for (const SwayWindow& w : sway_.Windows())
                        if (w.title == kLauncherTitle && w.focused) return true;
                    return false;
                },
                10000))
                << Describe();
        Sleep(300);
    }
}

// One canvas pixel is one device pixel, whatever the output's scale: the one-dot lines
// stay one device pixel thick in a screenshot of the output.
class SwayScaleTest : public SwayE2ETest, public ::testing::WithParamInterface<double> {};

TEST_P(SwayScaleTest, PictureIsOneToOne) {
    const double scale = GetParam();
    ASSERT_TRUE(sway_.Command("output " + first_ + " scale " + std::to_string(scale)));
    ASSERT_TRUE(StartProgram()) << Describe();
    StartScalingTestAt(0);
    ASSERT_TRUE(WaitForMode(first_, 640, 480)) << Describe();
    ASSERT_TRUE(WaitForTestWindow(first_)) << Describe();
    QImage shot;
    const bool right = Eventually(
            [&] {
                shot = sway_.Screenshot(first_);
                return !shot.isNull() && CheckOneDotLines(shot, 640, 480).empty();
            },
            5000);
    shot.save(QString::fromStdString(artifacts_ + "/scaling-640x480.png"));
    EXPECT_TRUE(right) << CheckOneDotLines(shot, 640, 480) << "\n" << Describe();
    Key("-k Escape");
    EXPECT_TRUE(WaitForMode(first_, 1280, 720)) << Describe();
    const auto after = sway_.Output(first_);
    ASSERT_TRUE(after);
    EXPECT_DOUBLE_EQ(after->scale, scale) << "the output's scale did not come back";
}

INSTANTIATE_TEST_SUITE_P(Scales, SwayScaleTest, ::testing::Values(1.0, 1.25, 1.5, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return "Scale" + std::to_string(static_cast<int>(info.param * 100));
                         });

// The output's mode comes back however the run ends: Escape, another workspace (the test
// window loses the focus), the launcher closed by the compositor, signals, a crash, and
// kill -9 (the guardian gives it back).
enum class Ending { Escape, OtherWorkspace, CloseLauncher, Signal };

struct EndingCase {
    Ending ending;
    const char* name;
    int signalNumber;  // for Ending::Signal
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class SwayRestoreTest : public SwayE2ETest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(SwayRestoreTest, ModeComesBack) {
    ASSERT_TRUE(StartProgram()) << Describe();
    StartScalingTestAt(0);
    ASSERT_TRUE(WaitForMode(first_, 640, 480)) << Describe();
    ASSERT_TRUE(WaitForTestWindow(first_)) << Describe();
    Sleep(300);
    switch (GetParam().ending) {
    case Ending::Escape: Key("-k Escape"); break;
    case Ending::OtherWorkspace: sway_.Command("workspace 2"); break;
    case Ending::CloseLauncher: sway_.Command(std::string("'[title=\"") + kLauncherTitle + "\"]' kill"); break;
    case Ending::Signal: program_->Signal(GetParam().signalNumber); break;
    }
    EXPECT_TRUE(WaitForMode(first_, 1280, 720)) << Describe();
    switch (GetParam().ending) {
    case Ending::Escape:
    case Ending::OtherWorkspace:
        sway_.Command("workspace 1");
        EXPECT_TRUE(program_->Running()) << "the program ended with the test";
        break;
    case Ending::CloseLauncher:
    case Ending::Signal: EXPECT_TRUE(program_->WaitForExit(10000)) << "the program did not end"; break;
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, SwayRestoreTest,
                         ::testing::Values(EndingCase{Ending::Escape, "Escape", 0},
                                           EndingCase{Ending::OtherWorkspace, "OtherWorkspace", 0},
                                           EndingCase{Ending::CloseLauncher, "CloseLauncher", 0},
                                           EndingCase{Ending::Signal, "Sigint", SIGINT},
                                           EndingCase{Ending::Signal, "Sigterm", SIGTERM},
                                           EndingCase{Ending::Signal, "Sighup", SIGHUP},
                                           EndingCase{Ending::Signal, "Sigsegv", SIGSEGV},
                                           EndingCase{Ending::Signal, "Kill9", SIGKILL}),
                         [](const ::testing::TestParamInfo<EndingCase>& info) { return info.param.name; });

// With two outputs the test runs on the one that shows the launcher (here the second,
// which has the focus), and the other keeps its size and place throughout.
TEST_F(SwayE2ETest, TwoOutputsOnlyTheLaunchersOutputChanges) {
    if (sway_.Outputs().size() < 2) {
        ASSERT_TRUE(sway_.Command("create_output"));
    }
    ASSERT_TRUE(Eventually([&] { return sway_.Outputs().size() >= 2; }, 5000));
    const std::string second = sway_.Outputs()[1].name;
    ASSERT_TRUE(sway_.Command("output " + second + " mode 1280x720"));
    ASSERT_TRUE(WaitForMode(second, 1280, 720));
    ASSERT_TRUE(sway_.Command("focus output " + second));
    const auto firstBefore = sway_.Output(first_);
    ASSERT_TRUE(firstBefore);

    const auto launcher = StartProgram();
    ASSERT_TRUE(launcher) << Describe();
    ASSERT_EQ(launcher->output, second) << Describe();
    StartScalingTestAt(0);
    EXPECT_TRUE(WaitForMode(second, 640, 480)) << Describe();
    EXPECT_TRUE(WaitForTestWindow(second)) << Describe();
    auto unchanged = [&] {
        const auto now = sway_.Output(first_);
        return now && now->width == firstBefore->width && now->height == firstBefore->height &&
               now->x == firstBefore->x && now->y == firstBefore->y;
    };
    EXPECT_TRUE(unchanged()) << Describe();
    QImage shot;
    Eventually(
            [&] {
                shot = sway_.Screenshot(second);
                return CheckOneDotLines(shot, 640, 480).empty();
            },
            5000);
    shot.save(QString::fromStdString(artifacts_ + "/second-output.png"));
    EXPECT_EQ(CheckOneDotLines(shot, 640, 480), "");
    Key("-k Escape");
    EXPECT_TRUE(WaitForMode(second, 1280, 720)) << Describe();
    EXPECT_TRUE(unchanged()) << Describe();
}

}  // namespace
}  // namespace e2e
