// One canvas pixel is one device pixel whatever the desktop's scale factor: with Qt's
// scale factor at 1, 1.25 and 2, and with Xft.dpi at 120 and 192, the scaling test's
// one-dot lines are exactly one pixel high with two blank rows between, at each mode.
#include <X11/keysym.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/E2ETest.h"
#include "support/ModeRunSupport.h"

namespace e2e {
namespace {

// One parameter set: the name becomes the test's suffix, and each entry in kScales sets exactly
// one of the two scale settings, never both.
struct ScaleCase {
    const char* name;
    const char* qtScaleFactor;  // QT_SCALE_FACTOR, or null
    int xftDpi;                 // Xft.dpi in the server's resources, or 0
};

// Lets googletest print a parameter by its name in failure messages instead of dumping the
// struct's bytes.
void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

// Returns whatever the shell command wrote to standard output. If popen fails the result is empty,
// and the exit status from pclose is dropped, so an empty string can mean failure or simply no
// output.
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

// Sets Xft.dpi in the resource database of the server for the life of the object, and
// puts the database back as it was afterwards.
class ScopedXftDpi {
public:
    // Saves the whole current resource database to the scratch file before merging, so the
    // destructor can load it back. ok_ records only whether the echo-into-xrdb pipeline exited
    // with 0.
    ScopedXftDpi(const std::string& scratch, int dpi) : file_(scratch + "/xresources-before") {
        std::ofstream(file_) << RunCapture("xrdb -query 2>/dev/null");
        const std::string set = "echo 'Xft.dpi: " + std::to_string(dpi) + "' | xrdb -merge";
        ok_ = std::system(set.c_str()) == 0;
    }
    // xrdb -load replaces the entire database with the saved text, which also removes an Xft.dpi
    // that was not set before. A destructor cannot use ASSERT, so a failed restore is reported
    // with ADD_FAILURE.
    ~ScopedXftDpi() {
        const std::string restore = "xrdb -load " + file_ + " 2>/dev/null";
        if (std::system(restore.c_str()) != 0) ADD_FAILURE() << "could not restore the X resources";
    }
    bool Ok() const { return ok_; }

private:
    std::string file_;
    bool ok_ = false;
};

class ScaleE2E : public E2ETest, public ::testing::WithParamInterface<ScaleCase> {};

// Skips on a server with a single mode, since every check here depends on the program switching
// the display to 640x480 and 800x600.
TEST_P(ScaleE2E, OneDotLinesStayOneDevicePixel) {
    if (!ServerChangesModes()) GTEST_SKIP() << "the X server has one fixed mode (Xvfb)";
    const ScaleCase c = GetParam();
    // Both settings are held in optionals declared before StartProgram. They therefore stay in
    // force until the program has exited at the end of the body, and unwind in reverse order.
    std::optional<ScopedEnvironment> factor;
    if (c.qtScaleFactor != nullptr) factor.emplace("QT_SCALE_FACTOR", c.qtScaleFactor);
    std::optional<ScopedXftDpi> dpi;
    if (c.xftDpi != 0) {
        dpi.emplace(ArtifactDirectory(), c.xftDpi);
        ASSERT_TRUE(dpi->Ok()) << "xrdb could not set Xft.dpi";
        // xrdb -query prints a name, a colon, a tab and then the value, so for the XftDpi120 case
        // this looks for "Xft.dpi:\t120" to confirm the server now reports the requested value.
        EXPECT_NE(RunCapture("xrdb -query").find("Xft.dpi:\t" + std::to_string(c.xftDpi)), std::string::npos);
    }

    StartProgram();
    const std::optional<TopLevel> launcher = WaitForWindow(kLauncherTitle);
    ASSERT_TRUE(launcher) << "no launcher; " << Diagnostics();
    // Keystrokes go to the focused window, so the launcher must hold focus before LauncherKeys
    // starts typing.
    ASSERT_TRUE(WaitUntil([&] { return X().FocusWindow() == launcher->window; }, 10000)) << Diagnostics();
    ASSERT_TRUE(WaitUntilPainted(*launcher));
    SaveScreenshot("launcher");
    // Recorded so that after each mode the test can require the screen to return to exactly this
    // size.
    const ModeSize desktop = X().ScreenSize();

    const std::vector<ModeSize> list = ExpectedModeList();
    LauncherKeys keys(X());
    for (const ModeSize mode : {ModeSize{640, 480}, ModeSize{800, 600}}) {
        SCOPED_TRACE(ToString(mode));
        // The index counts positions in ExpectedModeList, which is filtered to 640x480 and larger
        // and sorted by width, then height; a negative index means the server lacks the mode.
        const int entry = IndexOf(list, mode);
        ASSERT_GE(entry, 0) << "the server does not offer " << ToString(mode);
        keys.StartAt(MonitorTest::Scaling, entry);
        ASSERT_TRUE(WaitForFullScreen(mode)) << Diagnostics();
        EXPECT_EQ(X().CurrentMode(), std::optional<ModeSize>(mode));

        QImage shot;
        std::string problems;
        int polls = 0;
        // Polls for up to 15 s and taps Shift on every 40th failed poll. The return value is
        // ignored: the outcome is judged from problems below, so the screenshot is saved whether
        // or not the picture came right.
        WaitUntil(
                [&] {
                    shot = X().Screenshot();
                    problems = CheckTestPicture(MonitorTest::Scaling, shot);
                    // The scaling test shows its first frame once a message reaches its thread.
                    if (!problems.empty() && ++polls % 40 == 0) X().TapKey(XK_Shift_L);
                    return problems.empty();
                },
                15000);
        const std::string name = "scaling-" + ToString(mode);
        shot.save(QString::fromStdString(ArtifactDirectory() + "/" + name + ".png"), "PNG");
        // The screenshot covers the whole screen, so its size equals the mode only if the display
        // really switched.
        EXPECT_EQ(shot.size(), QSize(mode.width, mode.height));
        EXPECT_EQ(problems, "") << "see " << name << ".png";

        X().TapKey(XK_Escape);
        // After Escape, the program's exclusive window must be gone, the mode must be back to
        // originalMode_ and the screen back to the desktop size before the next mode starts.
        ASSERT_TRUE(WaitUntil([&] {
            return !ExclusiveWindowShown(X(), Program().Pid()) && X().CurrentMode() == originalMode_ &&
                   X().ScreenSize() == desktop;
        })) << Diagnostics();
        ASSERT_TRUE(WaitUntil([&] { return X().FocusWindow() == launcher->window; }, 10000)) << Diagnostics();
        SleepMs(200);
    }

    // Closing the launcher should end the program within 30 s with exit status 0; a signal or a
    // nonzero code fails the test.
    X().RequestClose(launcher->window);
    const std::optional<int> status = Program().WaitForExit(30000);
    ASSERT_TRUE(status) << Diagnostics();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
}

const ScaleCase kScales[] = {
        {"QtScale1", "1", 0},        {"QtScale1_25", "1.25", 0},  {"QtScale2", "2", 0},
        {"XftDpi120", nullptr, 120}, {"XftDpi192", nullptr, 192},
};

// The prefix is empty, so the names read like ScaleE2E.OneDotLinesStayOneDevicePixel/QtScale1_25.
// Parameter names may hold only letters, digits and underscores, which is why the name uses 1_25
// rather than 1.25.
INSTANTIATE_TEST_SUITE_P(, ScaleE2E, ::testing::ValuesIn(kScales),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
