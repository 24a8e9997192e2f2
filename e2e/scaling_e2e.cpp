// The scaling pattern end to end: started from the launcher with the mouse, the screen
// at the test's mode shows the golden picture pixel for pixel (the captions within a
// tolerance for glyph edges), and Escape gives the display back.
#include <X11/keysym.h>

#include <filesystem>

#include "support/TestScreenFixture.h"

#ifndef QUORVALE_SOURCE_DIR
#error "QUORVALE_SOURCE_DIR must name the source tree (for the golden images)"
#endif

namespace e2e {
namespace {

// The same tolerance and caption regions as the in-process golden test: glyph edges
// depend on the installed FreeType; everything else must match exactly.
constexpr int kTextTolerance = 48;

struct Region {
    int left, top, right, bottom;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

std::vector<Region> CaptionRegions(int W, int H) {
    const int T = H / 3, T2 = (H / 3) * 2;
    return {{0, 20, W, 86}, {0, T + 20, W, T + 86}, {0, T2 + 20, W, T2 + 36}, {260, T2 + 45, W, T2 + 136}};
}

class ScalingE2E : public TestScreenE2E {};

TEST_F(ScalingE2E, ScreenMatchesTheGoldenPictureAndEscapeEnds) {
    const std::optional<TopLevel> launcher = OpenLauncher();
    ASSERT_TRUE(launcher) << "no painted launcher; " << Diagnostics();

    const ModeSize size = ModeOfTest();
    const std::string golden = std::string(QUORVALE_SOURCE_DIR) + "/check/golden/scaling_" +
                               std::to_string(size.width) + "x" + std::to_string(size.height) + "_32.png";
    const bool comparable = ServerChangesModes() && std::filesystem::exists(golden);

    ClickLauncher(*launcher, kScalingButton);
    const std::optional<CanvasPlacement> canvas = WaitForTestScreen(size);
    ASSERT_TRUE(canvas) << "the scaling test did not cover the screen at " << ToString(size) << "; " << Diagnostics();

    // The picture is on the canvas once the top-left corner shows the red ramp's full red.
    // The test presents only when its thread gets a message; moving the pointer over its
    // window is one, as a person's hand on the mouse would be.
    QImage shot;
    int nudge = 0;
    const bool painted = WaitUntil([&] {
        shot = X().Screenshot();
        if (canvas->At(shot, 0, size.height / 6) == qRgb(255, 0, 0)) return true;
        X().MovePointer(size.width / 2 + (++nudge % 2), size.height / 2);
        return false;
    });
    SaveImage(shot, "scaling");
    ASSERT_TRUE(painted) << "the scaling pattern never appeared (see scaling.png); " << Diagnostics();

    if (!comparable) {
        EXPECT_TRUE(EndTestWithEscape(*launcher));
        if (!ServerChangesModes()) {
            GTEST_SKIP() << "the server has one fixed mode (Xvfb?), so the test's canvas is not shown at a "
                            "mode of its own: the pixel-exact comparison needs the Xorg dummy server";
        }
        GTEST_SKIP() << "no golden picture for " << ToString(size) << " (" << golden << ")";
    }

    // Compare pixel for pixel, outside the captions exactly.
    const QImage expected = QImage(QString::fromStdString(golden)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(expected.size(), QSize(size.width, size.height)) << golden;
    const QImage actual = canvas->Canvas(shot);
    const std::vector<Region> captions = CaptionRegions(size.width, size.height);
    QImage difference(actual.size(), QImage::Format_RGB32);
    difference.fill(qRgb(0, 0, 0));
    int exactMismatches = 0, captionMismatches = 0;
    std::string firstMismatch;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
            bool inCaption = false;
            for (const Region& region : captions) inCaption = inCaption || region.Contains(x, y);
            const bool same = inCaption ? Near(a, e, kTextTolerance) : a == e;
            if (same) continue;
            (inCaption ? captionMismatches : exactMismatches)++;
            difference.setPixel(x, y, inCaption ? qRgb(255, 255, 0) : qRgb(255, 0, 255));
            if (firstMismatch.empty()) {
                firstMismatch = "(" + std::to_string(x) + ", " + std::to_string(y) + ") shows " + Hex(a) +
                                ", the golden picture " + Hex(e);
            }
        }
    }
    if (exactMismatches + captionMismatches > 0) {
        SaveImage(actual, "actual");
        SaveImage(difference, "difference");
    }
    EXPECT_EQ(exactMismatches, 0) << "pixels outside the captions differ from " << golden
                                  << "; first: " << firstMismatch << " (see actual.png, difference.png: magenta)";
    EXPECT_EQ(captionMismatches, 0) << "caption pixels differ by more than " << kTextTolerance << " from " << golden
                                    << " (see difference.png: yellow); first: " << firstMismatch;

    EXPECT_TRUE(EndTestWithEscape(*launcher));
}

}  // namespace
}  // namespace e2e
