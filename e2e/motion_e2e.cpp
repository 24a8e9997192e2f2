// The motion test end to end: started from the launcher with the keyboard, its target
// moves between two screenshots, Space pauses it (two screenshots then match), and
// Escape gives the display back to the launcher.
#include <X11/keysym.h>

#include "support/TestScreenFixture.h"

namespace e2e {
namespace {

// The default colours: a red ring on a green band.
const QRgb kRing = FromColorref(0x0000FF);
const QRgb kBand = FromColorref(0x00FF00);

// The columns of ring colour in one canvas row of the band, as [first, last]; nothing
// when the row shows none.
std::optional<std::pair<int, int>> RingColumns(const CanvasPlacement& canvas, const QImage& shot, int row) {
    int first = -1, last = -1;
    for (int x = 0; x < canvas.canvasWidth; ++x) {
        if (Near(canvas.At(shot, x, row), kRing, 8)) {
            if (first < 0) first = x;
            last = x;
        }
    }
    if (first < 0) return std::nullopt;
    return std::make_pair(first, last);
}

// The colour depth the test runs at: the list's first entry, untouched, or its last
// entry chosen with the keyboard.
enum class Depth { EightAsListed, ThirtyTwoByKeyboard };
std::string Name(const ::testing::TestParamInfo<Depth>& info) {
    return info.param == Depth::EightAsListed ? "EightAsListed" : "ThirtyTwoByKeyboard";
}

void PrintTo(Depth depth, std::ostream* out) {
    *out << (depth == Depth::EightAsListed ? "EightAsListed" : "ThirtyTwoByKeyboard");
}

// White overlay pixels in the canvas rows [top, bottom).
int WhitePixels(const CanvasPlacement& canvas, const QImage& shot, int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < canvas.canvasWidth; x += 2) count += canvas.At(shot, x, y) == qRgb(255, 255, 255);
    return count;
}

class MotionE2E : public TestScreenE2E, public ::testing::WithParamInterface<Depth> {};

TEST_P(MotionE2E, TargetMovesPausesWithSpaceAndEscapeEnds) {
    const std::optional<TopLevel> launcher = OpenLauncher();
    ASSERT_TRUE(launcher) << "no painted launcher; " << Diagnostics();
    ASSERT_TRUE(WaitForKeyboardFocus(*launcher)) << "the launcher never got the keyboard; " << Diagnostics();

    // The first tab stop, the motion test's button, has the focus. The depth list 1007 is
    // the eighth tab stop, and four more stops lead round to the button again.
    if (GetParam() == Depth::ThirtyTwoByKeyboard) {
        for (int i = 0; i < 7; ++i) X().TapKey(XK_Tab);
        X().TapKey(XK_End);
        for (int i = 0; i < 4; ++i) X().TapKey(XK_Tab);
        SleepMs(200);
        SaveScreenshot("launcher-depth-32");
    }
    const ModeSize size = ModeOfTest();
    X().TapKey(XK_Return);
    const std::optional<CanvasPlacement> canvas = WaitForTestScreen(size);
    ASSERT_TRUE(canvas) << "the motion test did not cover the screen at " << ToString(size) << "; " << Diagnostics();

    // A row of the band a little below its top edge crosses the ring twice.
    const int W = size.width, H = size.height;
    const int bandTop = H / 4, bandRows = H / 2;
    const int row = bandTop + bandRows / 8;
    QImage first;
    std::optional<std::pair<int, int>> firstRing;
    const bool drawn = WaitUntil([&] {
        first = X().Screenshot();
        firstRing = RingColumns(*canvas, first, row);
        return firstRing.has_value() && Near(canvas->At(first, W / 2, bandTop + 1), kRing, 8) !=
                                                Near(canvas->At(first, W / 2, bandTop + 1), kBand, 8);
    });
    SaveImage(first, "moving-1");
    ASSERT_TRUE(drawn) << "no red ring on the band in canvas row " << row << " (see moving-1.png); " << Diagnostics();
    // The overlay's white text, four lines at the top and two at the bottom, comes once a
    // tenth of a second of frames has been measured.
    QImage overlay;
    const bool overlaid = WaitUntil(
            [&] {
                overlay = X().Screenshot();
                return WhitePixels(*canvas, overlay, 5, 85) > 0 && WhitePixels(*canvas, overlay, H - 50, H - 10) > 0;
            },
            10000);
    SaveImage(overlay, "overlay");
    EXPECT_TRUE(overlaid) << "no white overlay text in the top and bottom rows (see overlay.png)";
    // Above and below the band the canvas stays black, apart from the overlay's text.
    EXPECT_EQ(canvas->At(first, W / 2, bandTop - 2), qRgb(0, 0, 0)) << "above the band, see moving-1.png";
    EXPECT_EQ(canvas->At(first, W / 2, bandTop + bandRows + 1), qRgb(0, 0, 0)) << "below the band";

    // A moment later the ring stands somewhere else. (It bounces, so one later picture
    // may by chance show it at the same place again: look a few times.)
    QImage later;
    const std::pair<int, int> firstColumns = *firstRing;
    std::optional<std::pair<int, int>> laterRing;
    const bool moved = WaitUntil(
            [&] {
                SleepMs(150);
                later = X().Screenshot();
                laterRing = RingColumns(*canvas, later, row);
                return laterRing.has_value() && *laterRing != firstColumns;
            },
            10000);
    SaveImage(later, "moving-2");
    EXPECT_TRUE(moved) << "the ring stood at columns " << firstColumns.first << "…" << firstColumns.second
                       << " in every screenshot for 10 s (see moving-1.png, moving-2.png)";

    // Space pauses: the same picture is presented again and again.
    X().TapKey(XK_space);
    QImage pausedA, pausedB;
    const bool paused = WaitUntil(
            [&] {
                pausedA = X().Screenshot();
                SleepMs(300);
                pausedB = X().Screenshot();
                return pausedA == pausedB;
            },
            15000);
    SaveImage(pausedA, "paused-1");
    SaveImage(pausedB, "paused-2");
    EXPECT_TRUE(paused) << "after Space two screenshots 300 ms apart never matched (see paused-*.png)";
    EXPECT_TRUE(RingColumns(*canvas, pausedB, row)) << "the paused picture shows no ring (see paused-2.png)";

    // Space again: it moves on.
    X().TapKey(XK_space);
    const std::optional<std::pair<int, int>> pausedRing = RingColumns(*canvas, pausedB, row);
    const bool resumed = WaitUntil(
            [&] {
                const QImage shot = X().Screenshot();
                const std::optional<std::pair<int, int>> ring = RingColumns(*canvas, shot, row);
                return ring && pausedRing && *ring != *pausedRing;
            },
            10000);
    EXPECT_TRUE(resumed) << "a second Space did not set the ring moving again";

    EXPECT_TRUE(EndTestWithEscape(*launcher));
}

INSTANTIATE_TEST_SUITE_P(, MotionE2E, ::testing::Values(Depth::EightAsListed, Depth::ThirtyTwoByKeyboard), Name);

}  // namespace
}  // namespace e2e
