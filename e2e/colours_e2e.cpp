// The circle colour end to end: the launcher's circle-colour button opens the colour
// chooser, a basic colour and OK are clicked with the mouse, the button and the profile
// take the new colour, and the motion test draws its ring in it.
#include <X11/keysym.h>

#include <chrono>
#include <iostream>

#include "support/TestScreenFixture.h"

namespace e2e {
namespace {

constexpr const char* kChooserTitle = "色の設定";
// The colour to choose: pure blue, a basic colour (and one the 8-bit palette holds).
constexpr unsigned kChosen = 0xFF0000;  // COLORREF
constexpr unsigned kBandColour = 0x00FF00;

// The first point (scanning rows) inside a box of exactly this colour, at least
// `size` pixels square, within the area; nothing when there is none.
std::optional<QPoint> FindColourBox(const QImage& shot, const QRect& area, QRgb colour, int size) {
    for (int y = area.top(); y + size <= area.bottom(); ++y) {
        for (int x = area.left(); x + size <= area.right(); ++x) {
            bool all = true;
            for (int dy = 0; dy < size && all; ++dy)
                for (int dx = 0; dx < size && all; ++dx) all = shot.pixel(x + dx, y + dy) == colour;
            if (all) return QPoint(x + size / 2, y + size / 2);
        }
    }
    return std::nullopt;
}

// The chooser's OK button: its buttons stand in the bottom row, OK first. Scanning up
// from the window's bottom edge, the first row with a long run of one colour that is not
// the window's background is the buttons' bottom edge; a point a little above the start
// of the leftmost run lies inside OK.
std::optional<QPoint> FindOkButton(const QImage& shot, const QRect& window) {
    const QRgb background = shot.pixel(window.right() - 2, window.bottom() - 2);
    for (int y = window.bottom() - 1; y > window.top() + window.height() / 2; --y) {
        int runStart = window.left(), runLength = 0;
        QRgb runColour = 0;
        for (int x = window.left(); x <= window.right(); ++x) {
            const QRgb pixel = shot.pixel(x, y);
            if (pixel != background && pixel == runColour) {
                if (++runLength >= 40) return QPoint(runStart + 20, y - 8);
            } else {
                runStart = x;
                runLength = 1;
                runColour = pixel;
            }
        }
    }
    return std::nullopt;
}

QRect Area(const TopLevel& window) {
    return QRect(window.geometry.x, window.geometry.y, window.geometry.width, window.geometry.height);
}

class ColoursE2E : public TestScreenE2E {};

TEST_F(ColoursE2E, ChosenCircleColourShowsInTheMotionTest) {
    const std::optional<TopLevel> launcher = OpenLauncher();
    ASSERT_TRUE(launcher) << "no painted launcher; " << Diagnostics();

    // The circle button is painted in the current circle colour, red by default.
    const QRect launcherArea = Area(*launcher);
    // (A window manager may still be animating the launcher's appearance.)
    const bool redButton = WaitUntil(
            [&] { return FindColourBox(X().Screenshot(), launcherArea, FromColorref(0x0000FF), 8).has_value(); },
            10000);
    SaveScreenshot("launcher");
    ASSERT_TRUE(redButton) << "no red circle-colour button in the launcher (see launcher.png)";

    // Under a window manager the launcher is ready for clicks once it has the keyboard.
    EXPECT_TRUE(WaitForKeyboardFocus(*launcher)) << Diagnostics();
    ClickLauncher(*launcher, kCircleColourButton);
    const auto opened = std::chrono::steady_clock::now();
    const std::optional<TopLevel> chooser = WaitForWindow(kChooserTitle);
    ASSERT_TRUE(chooser) << "the circle-colour button opened no \"" << kChooserTitle << "\"; " << Diagnostics();
    const auto shown = std::chrono::steady_clock::now();
    SaveScreenshot("chooser-at-once");
    const bool painted = WaitUntilPainted(*chooser);
    const auto paintedAt = std::chrono::steady_clock::now();
    SaveScreenshot("chooser");
    ASSERT_TRUE(painted) << "the colour chooser stayed one flat colour for 30 s (see chooser-at-once.png)";
    using ms = std::chrono::milliseconds;
    std::cout << "[ info ] chooser shown " << std::chrono::duration_cast<ms>(shown - opened).count()
              << " ms after the click, painted " << std::chrono::duration_cast<ms>(paintedAt - shown).count()
              << " ms after that\n";

    // Click the blue swatch, then OK.
    // (A window manager may still be fading the chooser in.)
    QImage chooserShot;
    std::optional<QPoint> blue;
    WaitUntil(
            [&] {
                chooserShot = X().Screenshot();
                blue = FindColourBox(chooserShot, Area(*chooser), FromColorref(kChosen), 8);
                return blue.has_value();
            },
            10000);
    ASSERT_TRUE(blue) << "no blue swatch in the chooser (see chooser.png)";
    X().Click(blue->x(), blue->y());
    const std::optional<QPoint> ok = FindOkButton(chooserShot, Area(*chooser));
    ASSERT_TRUE(ok) << "no button row found at the bottom of the chooser (see chooser.png)";
    SleepMs(200);
    SaveScreenshot("chooser-blue-picked");
    X().Click(ok->x(), ok->y());
    const bool closed = WaitUntil(
            [&] {
                for (const TopLevel& top : X().TopLevels())
                    if (top.viewable && top.title == kChooserTitle) return false;
                return true;
            },
            10000);
    ASSERT_TRUE(closed) << "clicking OK at " << ok->x() << ", " << ok->y() << " did not close the chooser; "
                        << Diagnostics();

    // The launcher shows again where the chooser was, its circle button in the new
    // colour; the profile holds both colours.
    const QRect circleButton(
            launcher->geometry.x + static_cast<int>(51 * launcher->geometry.width / kLauncherWidthDu),
            launcher->geometry.y + static_cast<int>(95 * launcher->geometry.height / kLauncherHeightDu),
            static_cast<int>(15 * launcher->geometry.width / kLauncherWidthDu),
            static_cast<int>(15 * launcher->geometry.height / kLauncherHeightDu));
    QImage shot;
    bool swatchGone = false, buttonBlue = false;
    WaitUntil(
            [&] {
                shot = X().Screenshot();
                swatchGone = shot.pixel(*blue) != FromColorref(kChosen);
                buttonBlue = FindColourBox(shot, circleButton, FromColorref(kChosen), 8).has_value();
                return swatchGone && buttonBlue;
            },
            10000);
    SaveImage(shot, "launcher-blue");
    EXPECT_TRUE(swatchGone) << "10 s after the chooser closed, the screen still shows its blue swatch at " << blue->x()
                            << ", " << blue->y() << ": the launcher did not repaint the area the "
                            << "chooser covered (see launcher-blue.png)";
    EXPECT_TRUE(buttonBlue) << "the circle-colour button is not blue after OK (see launcher-blue.png)";
    const std::string profile = Program().ReadProfile();
    EXPECT_NE(profile.find("CIRCLE=" + std::to_string(kChosen)), std::string::npos) << profile;
    EXPECT_NE(profile.find("BACK=" + std::to_string(kBandColour)), std::string::npos) << profile;

    // The motion test draws its ring in the new colour on the unchanged band.
    const ModeSize size = ModeOfTest();
    ClickLauncher(*launcher, kMotionButton);
    const std::optional<CanvasPlacement> canvas = WaitForTestScreen(size);
    ASSERT_TRUE(canvas) << "the motion test did not cover the screen at " << ToString(size) << "; " << Diagnostics();
    const int bandTop = size.height / 4, row = bandTop + size.height / 16;
    int ring = 0, band = 0, other = 0;
    const bool drawn = WaitUntil([&] {
        shot = X().Screenshot();
        ring = band = other = 0;
        for (int x = 0; x < size.width; ++x) {
            const QRgb pixel = canvas->At(shot, x, row);
            if (pixel == FromColorref(kChosen))
                ++ring;
            else if (pixel == FromColorref(kBandColour))
                ++band;
            else
                ++other;
        }
        return ring > 0 && band > 0;
    });
    SaveImage(shot, "motion-blue-ring");
    EXPECT_TRUE(drawn) << "canvas row " << row << " has " << ring << " blue ring pixels, " << band
                       << " green band pixels and " << other << " others (see motion-blue-ring.png)";
    EXPECT_EQ(other, 0) << "canvas row " << row << " shows colours other than blue and green";

    EXPECT_TRUE(EndTestWithEscape(*launcher));
}

}  // namespace
}  // namespace e2e
