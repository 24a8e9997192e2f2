// The launcher end to end: it appears centred, starts the motion test from the
// keyboard or the mouse, the test covers the screen at the first listed mode, Escape
// gives the display back and the launcher is there again; closing it ends the program.
#include <X11/keysym.h>
#include <sys/wait.h>

#include <cstdlib>

#include "support/E2ETest.h"

namespace e2e {
namespace {

// Dialog units of the launcher and of its first button ("動きのなめらかさ").
constexpr double kLauncherWidthDu = 260;
constexpr double kLauncherHeightDu = 208;
constexpr double kMotionButtonCentreXDu = 8 + 75 / 2.0;
constexpr double kMotionButtonCentreYDu = 8 + 42 / 2.0;

enum class StartBy { ReturnKey, SpaceKey, MouseClick };

const char* Describe(StartBy way) {
    switch (way) {
    case StartBy::ReturnKey: return "ReturnKey";
    case StartBy::SpaceKey: return "SpaceKey";
    case StartBy::MouseClick: return "MouseClick";
    }
    return "Unknown";
}
void PrintTo(StartBy way, std::ostream* out) { *out << Describe(way); }
std::string Name(const ::testing::TestParamInfo<StartBy>& info) { return Describe(info.param); }

bool Near(QRgb pixel, QRgb colour) {
    return std::abs(qRed(pixel) - qRed(colour)) <= 8 && std::abs(qGreen(pixel) - qGreen(colour)) <= 8 &&
           std::abs(qBlue(pixel) - qBlue(colour)) <= 8;
}

// What one row of the motion test's band shows. With the default colours the band is
// green with a red ring; before the first frame the canvas is black. An emulated mode of
// another shape is shown with black bars at the sides.
enum class Band { Black, Picture, Other };

Band ClassifyBandRow(const QImage& shot, int y) {
    auto isPicture = [](QRgb pixel) { return Near(pixel, qRgb(0, 255, 0)) || Near(pixel, qRgb(255, 0, 0)); };
    int first = -1;
    int last = -1;
    for (int x = 0; x < shot.width(); ++x) {
        const QRgb pixel = shot.pixel(x, y);
        if (isPicture(pixel)) {
            if (first < 0) first = x;
            last = x;
        } else if (!Near(pixel, qRgb(0, 0, 0))) {
            return Band::Other;
        }
    }
    if (first < 0) return Band::Black;
    for (int x = first; x <= last; ++x) {
        if (!isPicture(shot.pixel(x, y))) return Band::Other;
    }
    return Band::Picture;
}

class LauncherE2E : public E2ETest, public ::testing::WithParamInterface<StartBy> {};

TEST_P(LauncherE2E, StartsTheMotionTestAndGetsTheDisplayBack) {
    StartProgram();
    const std::optional<TopLevel> launcher = WaitForWindow(kLauncherTitle);
    ASSERT_TRUE(launcher) << "no launcher window \"" << kLauncherTitle << "\"; " << Diagnostics();

    const ModeSize desktop = X().ScreenSize();
    // Centred with its frame, as the system centres a dialog's window rectangle.
    EXPECT_NEAR(launcher->outer.CentreX(), desktop.width / 2, 2) << "launcher not centred; " << Diagnostics();
    EXPECT_NEAR(launcher->outer.CentreY(), desktop.height / 2, 2) << "launcher not centred; " << Diagnostics();
    ASSERT_TRUE(WaitUntilPainted(*launcher)) << "the launcher never showed its contents";
    SaveScreenshot("launcher");

    // The motion test runs at the first entry of its list; the server lists modes in its
    // own order. A server with one mode (Xvfb) shows the test emulated on its one mode.
    const bool realModes = ServerChangesModes();
    const std::vector<ModeSize> modes = ExpectedModeList();
    ASSERT_FALSE(modes.empty()) << "the server offers no mode of at least 640 x 480";
    const ModeSize chosen = realModes ? modes.front() : desktop;

    if (GetParam() != StartBy::MouseClick) {
        // Keys go to the active window. A shown dialog is active at once, with or without
        // a window manager (there is none here to hand out the focus).
        const bool focused = WaitUntil([&] { return X().FocusWindow() == launcher->window; }, 10000);
        ASSERT_TRUE(focused) << "the launcher never got the keyboard focus (X focus is 0x" << std::hex
                             << X().FocusWindow() << std::dec << "): the dialog box was shown without being "
                             << "activated; " << Diagnostics();
    }
    switch (GetParam()) {
    case StartBy::ReturnKey: X().TapKey(XK_Return); break;
    case StartBy::SpaceKey: X().TapKey(XK_space); break;
    case StartBy::MouseClick:
        ClickDialogPoint(*launcher, kLauncherWidthDu, kLauncherHeightDu, kMotionButtonCentreXDu,
                         kMotionButtonCentreYDu);
        break;
    }

    const std::optional<TopLevel> canvas = WaitForFullScreen(chosen);
    ASSERT_TRUE(canvas) << "no full-screen window at " << ToString(chosen) << "; " << Diagnostics();
    if (realModes) {
        EXPECT_EQ(X().CurrentMode(), std::optional<ModeSize>(chosen)) << Diagnostics();
        EXPECT_NE(chosen, *originalMode_) << "the first listed mode is the desktop's own: no change was seen";
    }

    // The canvas is black until the first frame, then shows the band across the middle.
    const int bandRow = chosen.height / 4 + chosen.height / 8;
    Band band = Band::Other;
    QImage shot;
    WaitUntil(
            [&] {
                shot = X().Screenshot();
                band = shot.height() > bandRow ? ClassifyBandRow(shot, bandRow) : Band::Other;
                return band == Band::Picture;
            },
            10000);
    shot.save(QString::fromStdString(ArtifactDirectory() + "/motion.png"), "PNG");
    EXPECT_NE(band, Band::Other) << "row " << bandRow << " of the full-screen canvas is neither black nor the "
                                 << "motion test's band (see motion.png)";

    X().TapKey(XK_Escape);
    const bool givenBack = WaitUntil(
            [&] { return !FullScreenShown() && X().CurrentMode() == originalMode_ && X().ScreenSize() == desktop; });
    ASSERT_TRUE(givenBack) << "Escape did not end the test and give the display back; " << Diagnostics();

    const std::optional<TopLevel> again = WaitForWindow(kLauncherTitle);
    ASSERT_TRUE(again) << "the launcher is gone after the test; " << Diagnostics();
    EXPECT_EQ(again->window, launcher->window);
    EXPECT_TRUE(WaitUntilPainted(*again));
    SaveScreenshot("launcher-again");

    X().RequestClose(again->window);
    const std::optional<int> status = Program().WaitForExit(30000);
    ASSERT_TRUE(status) << "closing the launcher did not end the program; " << Diagnostics();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "exit status " << *status << "; log:\n"
                                                                 << Program().LogTail();
}

INSTANTIATE_TEST_SUITE_P(, LauncherE2E, ::testing::Values(StartBy::ReturnKey, StartBy::SpaceKey, StartBy::MouseClick),
                         Name);

}  // namespace
}  // namespace e2e
