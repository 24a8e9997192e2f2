// The brightness test end to end: started from the launcher with the mouse, the four
// quadrants and their circles show the colours of level 1, each press of Up brings the
// circles one level further from their quadrants, and Escape gives the display back.
#include <X11/keysym.h>

#include "support/TestScreenFixture.h"

namespace e2e {
namespace {

// A circle's colour for a level on a quadrant with the given red and blue base, as
// COLORREF: red a + b, green (10a − 5b − 2c) / 10, blue a + c, each kept in 0…255.
unsigned CircleColour(int level, int redBase, int blueBase) {
    auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
    const int red = clamp(level + redBase);
    const int green = clamp((10 * level - 5 * redBase - 2 * blueBase) / 10);
    const int blue = clamp(level + blueBase);
    return static_cast<unsigned>(red | green << 8 | blue << 16);
}

struct Quadrant {
    const char* name;
    int redBase, blueBase;
    bool right, bottom;
};
const Quadrant kQuadrants[] = {
        {"top-left (black)", 0, 0, false, false},
        {"top-right (red)", 245, 0, true, false},
        {"bottom-left (blue)", 0, 245, false, true},
        {"bottom-right (magenta)", 245, 245, true, true},
};

// The circle of each quadrant jumps by 0…10 pixels right and down every frame. Sample a
// small patch around the centre of the circle at offset (5, 5): it lies inside the circle
// for every offset (at most 7.1 pixels from its centre, and the radius is W/16 ≥ 40).
QPoint CircleSample(const ModeSize& size, const Quadrant& q) {
    const int c = size.width / 8, hw = size.width / 2, hh = size.height / 2;
    const int ox = (hw - c) / 2, oy = (hh - c) / 2;
    return {(q.right ? hw : 0) + ox + c / 2 + 5, (q.bottom ? hh : 0) + oy + c / 2 + 5};
}
// A point of the quadrant's own colour: near its outer corner, away from circle and panel.
QPoint QuadrantSample(const ModeSize& size, const Quadrant& q) {
    return {q.right ? size.width - 8 : 8, q.bottom ? size.height - 8 : 8};
}

// What the screenshot shows of each quadrant and circle, compared with the expected
// colours of a level; empty when everything matches.
std::string CompareLevel(const CanvasPlacement& canvas, const QImage& shot, const ModeSize& size, int level) {
    std::string wrong;
    for (const Quadrant& q : kQuadrants) {
        const QRgb quadrant = FromColorref(CircleColour(0, q.redBase, q.blueBase));
        const QRgb circle = FromColorref(CircleColour(level, q.redBase, q.blueBase));
        const QPoint qp = QuadrantSample(size, q);
        const QRgb seenQuadrant = canvas.At(shot, qp.x(), qp.y());
        if (seenQuadrant != quadrant) {
            wrong += std::string("\n  ") + q.name + " quadrant at (" + std::to_string(qp.x()) + ", " +
                     std::to_string(qp.y()) + ") shows " + Hex(seenQuadrant) + ", expected " + Hex(quadrant);
        }
        const QPoint cp = CircleSample(size, q);
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const QRgb seen = canvas.At(shot, cp.x() + dx, cp.y() + dy);
                if (seen != circle) {
                    wrong += std::string("\n  ") + q.name + " circle at (" + std::to_string(cp.x() + dx) + ", " +
                             std::to_string(cp.y() + dy) + ") shows " + Hex(seen) + ", expected " + Hex(circle) +
                             " (level " + std::to_string(level) + ")";
                    dy = dx = 3;  // one report per circle
                }
            }
        }
    }
    return wrong;
}

class BrightnessE2E : public TestScreenE2E {};

TEST_F(BrightnessE2E, CirclesFollowTheLevelAndEscapeEnds) {
    const std::optional<TopLevel> launcher = OpenLauncher();
    ASSERT_TRUE(launcher) << "no painted launcher; " << Diagnostics();

    const ModeSize size = ModeOfTest();
    ClickLauncher(*launcher, kBrightnessButton);
    const std::optional<CanvasPlacement> canvas = WaitForTestScreen(size);
    ASSERT_TRUE(canvas) << "the brightness test did not cover the screen at " << ToString(size) << "; "
                        << Diagnostics();

    // A fresh program starts at level 1.
    QImage shot;
    std::string wrong;
    bool shown = WaitUntil(
            [&] {
                shot = X().Screenshot();
                wrong = CompareLevel(*canvas, shot, size, 1);
                return wrong.empty();
            },
            15000);
    SaveImage(shot, "level-1");
    ASSERT_TRUE(shown) << "level 1 is not what the screen shows (see level-1.png):" << wrong;

    // Each press of Up raises the level by one; the circles follow in a later frame.
    // Wait for each step before the next press, as two presses within one frame count once.
    for (int level = 2; level <= 4; ++level) {
        X().TapKey(XK_Up);
        shown = WaitUntil(
                [&] {
                    shot = X().Screenshot();
                    wrong = CompareLevel(*canvas, shot, size, level);
                    return wrong.empty();
                },
                15000);
        SaveImage(shot, "level-" + std::to_string(level));
        ASSERT_TRUE(shown) << "after " << (level - 1) << " presses of Up the screen does not show level " << level
                           << " (see level-" << level << ".png):" << wrong;
    }
    // And Down brings it back.
    X().TapKey(XK_Down);
    shown = WaitUntil(
            [&] {
                shot = X().Screenshot();
                wrong = CompareLevel(*canvas, shot, size, 3);
                return wrong.empty();
            },
            15000);
    SaveImage(shot, "level-3-again");
    EXPECT_TRUE(shown) << "Down did not bring level 4 back to 3 (see level-3-again.png):" << wrong;

    ASSERT_TRUE(EndTestWithEscape(*launcher));

    // The level lives as long as the program: the next start begins where this one ended.
    ClickLauncher(*launcher, kBrightnessButton);
    const std::optional<CanvasPlacement> again = WaitForTestScreen(size);
    ASSERT_TRUE(again) << "the brightness test did not start a second time; " << Diagnostics();
    shown = WaitUntil(
            [&] {
                shot = X().Screenshot();
                wrong = CompareLevel(*again, shot, size, 3);
                return wrong.empty();
            },
            15000);
    SaveImage(shot, "second-start");
    EXPECT_TRUE(shown) << "the second start does not continue at level 3 (see second-start.png):" << wrong;
    EXPECT_TRUE(EndTestWithEscape(*launcher));
}

}  // namespace
}  // namespace e2e
