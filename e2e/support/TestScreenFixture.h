// A fixture for the end-to-end tests of the full-screen tests: start one from the
// launcher, find where its canvas lies on the screen (a real mode or an emulated one,
// scaled by a whole number to fit), read its colours, and end it with Escape.
#pragma once

#include <X11/keysym.h>

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>

#include "E2ETest.h"
#include "ModeRunSupport.h"

namespace e2e {

// The launcher template's size and the dialog-unit centres of its test buttons.
inline constexpr double kLauncherWidthDu = 260;
inline constexpr double kLauncherHeightDu = 208;
struct DialogPoint {
    double x, y;
};
inline constexpr DialogPoint kMotionButton{8 + 75 / 2.0, 8 + 42 / 2.0};
inline constexpr DialogPoint kScalingButton{91 + 75 / 2.0, 8 + 42 / 2.0};
inline constexpr DialogPoint kBrightnessButton{174 + 76 / 2.0, 8 + 42 / 2.0};
inline constexpr DialogPoint kCircleColourButton{51 + 15 / 2.0, 95 + 15 / 2.0};

// A GDI COLORREF (0x00BBGGRR) as the screen shows it.
inline QRgb FromColorref(unsigned colorref) {
    return qRgb(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

inline std::string Hex(QRgb pixel) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", qRed(pixel), qGreen(pixel), qBlue(pixel));
    return text;
}

inline bool Near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Where the test's canvas lies on the screen: at a real mode it is the whole screen,
// pixel for pixel; at an emulated mode it is scaled by a whole number to fit, centred.
struct CanvasPlacement {
    int canvasWidth = 0, canvasHeight = 0;
    double scale = 1;
    double left = 0, top = 0;
    bool exact = false;  // one canvas pixel is one screen pixel

    // The screen point that shows the middle of canvas pixel (x, y).
    QPoint ScreenPoint(int x, int y) const {
        return {static_cast<int>(left + (x + 0.5) * scale), static_cast<int>(top + (y + 0.5) * scale)};
    }
    QRgb At(const QImage& shot, int x, int y) const {
        const QPoint p = ScreenPoint(x, y);
        return shot.valid(p) ? shot.pixel(p) : qRgb(1, 2, 3);
    }
    // The canvas as a canvas-sized image (nearest screen pixel for each canvas pixel).
    QImage Canvas(const QImage& shot) const {
        if (exact) return shot.copy(0, 0, canvasWidth, canvasHeight);
        QImage out(canvasWidth, canvasHeight, QImage::Format_RGB32);
        for (int y = 0; y < canvasHeight; ++y)
            for (int x = 0; x < canvasWidth; ++x) out.setPixel(x, y, At(shot, x, y));
        return out;
    }
};

class TestScreenE2E : public E2ETest {
protected:
    // Starts the program and waits for its painted launcher.
    std::optional<TopLevel> OpenLauncher(const std::string& profile = kProfileAfterFirstRun) {
        StartProgram(profile);
        std::optional<TopLevel> launcher = WaitForWindow(kLauncherTitle);
        if (launcher && !WaitUntilPainted(*launcher)) return std::nullopt;
        if (launcher) desktop_ = X().ScreenSize();
        return launcher;
    }

    bool WaitForKeyboardFocus(const TopLevel& window) {
        return WaitUntil([&] { return X().FocusWindow() == window.window; }, 10000);
    }

    void ClickLauncher(const TopLevel& launcher, DialogPoint point) {
        ClickDialogPoint(launcher, kLauncherWidthDu, kLauncherHeightDu, point.x, point.y);
    }

    // The size a test started from an untouched list runs at: the first listed mode. On a
    // server that changes modes that is its smallest mode of at least 640 x 480; on a
    // server with one fixed mode (Xvfb) the program emulates the usual sizes, smallest
    // first, 640 x 480 (or the first of QUORVALE_MODES, which the program reads too).
    ModeSize ModeOfTest() {
        if (ServerChangesModes()) {
            const std::vector<ModeSize> modes = ExpectedModeList();
            return modes.empty() ? X().ScreenSize() : modes.front();
        }
        std::vector<ModeSize> listed;
        if (const char* modes = std::getenv("QUORVALE_MODES")) {
            for (const char* p = modes; p != nullptr && *p != 0;) {
                int width = 0, height = 0;
                if (std::sscanf(p, "%dx%d", &width, &height) == 2 && width >= 640 && height >= 480)
                    listed.push_back({width, height});
                p = std::strchr(p, ',');
                if (p != nullptr) ++p;
            }
        }
        if (listed.empty()) listed.push_back({640, 480});
        const ModeSize screen = X().ScreenSize();
        if (screen.width >= 640 && screen.height >= 480) listed.push_back(screen);
        return *std::min_element(listed.begin(), listed.end(), [](const ModeSize& a, const ModeSize& b) {
            return a.width != b.width ? a.width < b.width : a.height < b.height;
        });
    }

    // Waits for the test's window to cover the screen and returns where its canvas lies.
    std::optional<CanvasPlacement> WaitForTestScreen(const ModeSize& testSize) {
        const bool realModes = ServerChangesModes();
        const ModeSize screen = realModes ? testSize : X().ScreenSize();
        if (!WaitForFullScreen(screen)) return std::nullopt;
        CanvasPlacement placement;
        placement.canvasWidth = testSize.width;
        placement.canvasHeight = testSize.height;
        placement.exact = screen == testSize;
        if (!placement.exact) {
            const ScaledCanvas placed = IntegerFit(testSize, screen);
            placement.scale = placed.scale;
            placement.left = placed.area.x;
            placement.top = placed.area.y;
        }
        return placement;
    }

    // Presses Escape and waits until the display is given back and the launcher shows.
    ::testing::AssertionResult EndTestWithEscape(const TopLevel& launcher) {
        X().TapKey(XK_Escape);
        const bool givenBack = WaitUntil([&] {
            return !FullScreenShown() && X().CurrentMode() == originalMode_ && X().ScreenSize() == desktop_;
        });
        if (!givenBack) {
            return ::testing::AssertionFailure()
                   << "Escape did not end the test and give the display back; " << Diagnostics();
        }
        const std::optional<TopLevel> again = WaitForWindow(kLauncherTitle);
        if (!again || again->window != launcher.window) {
            return ::testing::AssertionFailure() << "the launcher is not there after the test; " << Diagnostics();
        }
        if (!WaitUntilPainted(*again)) {
            return ::testing::AssertionFailure() << "the launcher did not paint again after the test";
        }
        SaveScreenshot("launcher-after-test");
        return ::testing::AssertionSuccess();
    }

    // Saves an image into this test's artifact directory.
    void SaveImage(const QImage& image, const std::string& name) {
        image.save(QString::fromStdString(ArtifactDirectory() + "/" + name + ".png"), "PNG");
    }

    ModeSize desktop_;
};

}  // namespace e2e
