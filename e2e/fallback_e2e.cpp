// The honest fallback on an X server with one fixed mode (Xvfb, started here at
// 1280 x 1024): the lists offer only the usual sizes that fit on the screen, each shown at
// the largest whole-number scale that fits, centred on black (640 x 480 at x2, so a
// one-dot line is two device pixels everywhere), the real mode never changes, and a tool
// tip on each resolution list says the sizes are emulated.
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/E2ETest.h"
#include "support/ModeRunSupport.h"

#include <X11/Xlib.h>  // after Qt's headers: Xlib defines short macro names

namespace e2e {
namespace {

constexpr int kScreenWidth = 1280, kScreenHeight = 1024;

// An Xvfb of this test's own at kScreenWidth x kScreenHeight, on a display number no other
// server holds; $DISPLAY names it while the object lives.
class PrivateXvfb {
public:
    PrivateXvfb() {
        if (const char* display = std::getenv("DISPLAY")) previous_ = display;
        for (int number = 390; number < 490 && pid_ < 0; ++number) {
            if (access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0) continue;
            const std::string name = ":" + std::to_string(number);
            const std::string size = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
            const pid_t pid = fork();
            if (pid < 0) return;
            if (pid == 0) {
                execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", size.c_str(), "-nolisten", "tcp", "-noreset",
                       static_cast<char*>(nullptr));
                _exit(127);
            }
            const bool ready = WaitUntil(
                    [&] {
                        if (waitpid(pid, nullptr, WNOHANG) == pid) return true;  // it ended: try the next number
                        if (Display* d = XOpenDisplay(name.c_str())) {
                            XCloseDisplay(d);
                            return true;
                        }
                        return false;
                    },
                    15000);
            if (ready && kill(pid, 0) == 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
                pid_ = pid;
                setenv("DISPLAY", name.c_str(), 1);
            } else {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    }
    ~PrivateXvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            if (!WaitUntil([&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, 5000)) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
        }
        if (previous_.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", previous_.c_str(), 1);
    }
    bool Running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    std::string previous_;
};

// The launcher template's size and the dialog-unit centre of the scaling test's list.
constexpr double kLauncherWidthDu = 260, kLauncherHeightDu = 208;
constexpr double kScalingListXDu = 116 + 50 / 2.0, kScalingListYDu = 58 + 6;

class FallbackE2E : public E2ETest {
protected:
    void SetUp() override {
        if (system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
        xvfb_ = std::make_unique<PrivateXvfb>();
        ASSERT_TRUE(xvfb_->Running()) << "could not start Xvfb";
        E2ETest::SetUp();
    }
    void TearDown() override {
        E2ETest::TearDown();
        xvfb_.reset();
    }

    void Keep(const QImage& shot, const std::string& name) {
        shot.save(QString::fromStdString(ArtifactDirectory() + "/" + name + ".png"), "PNG");
    }

    std::unique_ptr<PrivateXvfb> xvfb_;
};

TEST_F(FallbackE2E, SizesThatFitAtAWholeScaleAndTheListsSaySo) {
    StartProgram();
    const std::optional<TopLevel> launcher = WaitForWindow(kLauncherTitle);
    ASSERT_TRUE(launcher) << "no launcher; " << Diagnostics();
    ASSERT_TRUE(WaitUntil([&] { return X().FocusWindow() == launcher->window; }, 10000)) << Diagnostics();
    ASSERT_TRUE(WaitUntilPainted(*launcher));
    ASSERT_EQ(X().ScreenSize(), (ModeSize{kScreenWidth, kScreenHeight}));
    const std::optional<ModeSize> mode = X().CurrentMode();

    // The pointer resting on the scaling test's list brings up its tool tip: a window of
    // the program beside the launcher.
    const double unitX = launcher->geometry.width / kLauncherWidthDu;
    const double unitY = launcher->geometry.height / kLauncherHeightDu;
    X().MovePointer(launcher->geometry.x + static_cast<int>(kScalingListXDu * unitX) - 5,
                    launcher->geometry.y + static_cast<int>(kScalingListYDu * unitY));
    SleepMs(100);
    X().MovePointer(launcher->geometry.x + static_cast<int>(kScalingListXDu * unitX),
                    launcher->geometry.y + static_cast<int>(kScalingListYDu * unitY));
    std::optional<TopLevel> tip;
    WaitUntil(
            [&] {
                for (const TopLevel& top : X().TopLevels()) {
                    if (top.viewable && top.pid == Program().Pid() && top.window != launcher->window &&
                        top.geometry.width < kScreenWidth && top.geometry.height < kScreenHeight / 4)
                        tip = top;
                }
                return tip.has_value();
            },
            10000);
    SleepMs(300);  // painted
    Keep(X().Screenshot(), "fallback-tooltip");
    ASSERT_TRUE(tip) << "no tool tip on the resolution list; " << Diagnostics();
    EXPECT_TRUE(WaitUntilPainted(*tip));
    X().MovePointer(0, 0);
    ASSERT_TRUE(WaitUntil(
            [&] {
                for (const TopLevel& top : X().TopLevels())
                    if (top.window == tip->window && top.viewable) return false;
                return true;
            },
            10000))
            << "the tool tip stays";

    // The list, smallest first: 640 x 480, 800 x 600, 1024 x 768, 1280 x 720, 1280 x 1024
    // and no more (1366 x 768 and larger do not fit), so End selects the screen's own size.
    struct Entry {
        int index;  // -1: End
        ModeSize size;
        int scale;
    } entries[] = {{0, {640, 480}, 2}, {1, {800, 600}, 1}, {3, {1280, 720}, 1}, {-1, {1280, 1024}, 1}};
    LauncherKeys keys(X());
    for (const Entry& e : entries) {
        SCOPED_TRACE(ToString(e.size));
        ASSERT_TRUE(WaitUntil([&] { return X().FocusWindow() == launcher->window; }, 10000)) << Diagnostics();
        SleepMs(200);
        if (e.index < 0)
            keys.StartAtEnd(MonitorTest::Scaling);
        else
            keys.StartAt(MonitorTest::Scaling, e.index);
        ASSERT_TRUE(WaitForFullScreen({kScreenWidth, kScreenHeight})) << Diagnostics();
        const ScaledCanvas placed = IntegerFit(e.size, {kScreenWidth, kScreenHeight});
        EXPECT_EQ(placed.scale, e.scale);
        QImage shot;
        std::string problems;
        int polls = 0;
        WaitUntil(
                [&] {
                    shot = X().Screenshot();
                    const QImage canvas = CanvasFromScaledShot(shot, e.size, placed, problems);
                    if (problems.empty()) problems = CheckTestPicture(MonitorTest::Scaling, canvas);
                    if (!problems.empty() && ++polls % 40 == 0) X().TapKey(XK_Shift_L);
                    return problems.empty();
                },
                15000);
        const std::string name = "fallback-scaling-" + ToString(e.size);
        Keep(shot, name);
        EXPECT_EQ(problems, "") << "see " << name << ".png";
        EXPECT_EQ(X().CurrentMode(), mode) << "the real mode changed";
        X().TapKey(XK_Escape);
        ASSERT_TRUE(WaitUntil([&] { return !FullScreenShown(); })) << Diagnostics();
    }

    X().RequestClose(launcher->window);
    const std::optional<int> status = Program().WaitForExit(30000);
    ASSERT_TRUE(status) << Diagnostics();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
}

}  // namespace
}  // namespace e2e
