// Pixel rules of the filled figures: Rectangle, Ellipse, Pie, RoundRect and FillRect.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "support/GdiCanvas.h"

using gdicheck::Canvas;
using gdicheck::Selected;

namespace {

const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kWhite = RGB(255, 255, 255);

struct RectangleCase {
    const char* name;
    RECT box;  // as passed, possibly inverted
    bool nullPen;
    RECT outline;  // pixels [left, right) x [top, bottom) the pen may cover (ring); empty: none
    RECT fill;     // pixels the brush covers
};

class GdiRectangleRule : public testing::TestWithParam<RectangleCase> {};

TEST_P(GdiRectangleRule, CoversExactlyTheDocumentedPixels) {
    const RectangleCase& c = GetParam();
    for (int bpp : {8, 16, 32}) {
        Canvas canvas(16, 16, bpp, kWhite);
        HPEN pen = c.nullPen ? CreatePen(PS_NULL, 0, 0) : CreatePen(PS_SOLID, 1, kBlue);
        HBRUSH brush = CreateSolidBrush(kRed);
        {
            Selected p(canvas.dc, pen), b(canvas.dc, brush);
            ASSERT_TRUE(Rectangle(canvas.dc, c.box.left, c.box.top, c.box.right, c.box.bottom));
        }
        DeleteObject(pen);
        DeleteObject(brush);
        auto in = [](const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                COLORREF expected = kWhite;
                if (in(c.outline, x, y)) expected = kBlue;
                if (in(c.fill, x, y)) expected = kRed;
                ASSERT_EQ(canvas.at(x, y), canvas.shown(expected))
                        << c.name << " at " << bpp << " bpp, pixel (" << x << ", " << y << ")";
            }
    }
}

INSTANTIATE_TEST_SUITE_P(
        Boxes, GdiRectangleRule,
        testing::Values(
                // The pen's outline lies on the inner edge; right and bottom are excluded.
                RectangleCase{"pen", {2, 3, 8, 7}, false, {2, 3, 8, 7}, {3, 4, 7, 6}},
                RectangleCase{"pen, inverted box", {8, 7, 2, 3}, false, {2, 3, 8, 7}, {3, 4, 7, 6}},
                RectangleCase{"pen, two pixels wide", {4, 4, 6, 10}, false, {4, 4, 6, 10}, {0, 0, 0, 0}},
                RectangleCase{"pen, empty box", {4, 4, 4, 10}, false, {0, 0, 0, 0}, {0, 0, 0, 0}},
                // A null pen makes the figure one pixel smaller in width and height.
                RectangleCase{"null pen", {2, 3, 8, 7}, true, {0, 0, 0, 0}, {2, 3, 7, 6}},
                RectangleCase{"null pen, inverted box", {8, 7, 2, 3}, true, {0, 0, 0, 0}, {2, 3, 7, 6}},
                RectangleCase{"null pen, one pixel box", {5, 5, 6, 6}, true, {0, 0, 0, 0}, {0, 0, 0, 0}},
                RectangleCase{"null pen, past the edges", {-1, -1, 17, 17}, true, {0, 0, 0, 0}, {0, 0, 16, 16}},
                RectangleCase{"pen, past the edges", {-1, -1, 17, 17}, false, {0, 0, 0, 0}, {0, 0, 16, 16}}));

// The pixels of a colour as a set of rows, for shape comparisons.
std::vector<std::string> Rows(const Canvas& canvas, COLORREF ink) {
    std::vector<std::string> rows;
    std::string all = canvas.picture(ink);
    size_t start = 0;
    for (size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
        rows.push_back(all.substr(start, end - start));
    return rows;
}

class GdiEllipseSizes : public testing::TestWithParam<std::pair<int, int>> {};

// A null-pen ellipse fills the whole figure of its box (l, t, l+w, t+h), as Windows draws
// it: symmetric about the box's centre, inside the box and touching all four of its sides.
// Only a box less than 3 pixels wide or high is one pixel smaller each way, a rectangle.
TEST_P(GdiEllipseSizes, SymmetricAndInscribed) {
    const int w = GetParam().first, h = GetParam().second;
    const int l = 3, t = 2;
    Canvas canvas(w + 8, h + 8, 32, kWhite);
    HPEN nullPen = CreatePen(PS_NULL, 0, 0);
    HBRUSH brush = CreateSolidBrush(kRed);
    {
        Selected p(canvas.dc, nullPen), b(canvas.dc, brush);
        Ellipse(canvas.dc, l, t, l + w, t + h);
    }
    DeleteObject(nullPen);
    DeleteObject(brush);
    const bool small = w <= 2 || h <= 2;
    const int r = l + w - (small ? 1 : 0), b = t + h - (small ? 1 : 0);  // the figure's box is [l, r) x [t, b)
    bool touchesLeft = false, touchesRight = false, touchesTop = false, touchesBottom = false;
    for (int y = 0; y < canvas.buffer.height(); ++y)
        for (int x = 0; x < canvas.buffer.width(); ++x) {
            const bool ink = canvas.at(x, y) == kRed;
            if (small) ASSERT_EQ(ink, x >= l && x < r && y >= t && y < b) << "small box at " << x << "," << y;
            if (!ink) continue;
            ASSERT_TRUE(x >= l && x < r && y >= t && y < b) << "outside the box at " << x << "," << y;
            ASSERT_EQ(canvas.at(l + r - 1 - x, y), kRed) << "not mirrored left-right at " << x << "," << y;
            ASSERT_EQ(canvas.at(x, t + b - 1 - y), kRed) << "not mirrored top-bottom at " << x << "," << y;
            touchesLeft |= x == l;
            touchesRight |= x == r - 1;
            touchesTop |= y == t;
            touchesBottom |= y == b - 1;
        }
    if (r > l && b > t) {
        EXPECT_TRUE(touchesLeft && touchesRight && touchesTop && touchesBottom) << canvas.picture(kRed);
    }
}

INSTANTIATE_TEST_SUITE_P(EvenAndOdd, GdiEllipseSizes,
                         testing::Values(std::make_pair(2, 2), std::make_pair(2, 5), std::make_pair(3, 3),
                                         std::make_pair(4, 4), std::make_pair(5, 5), std::make_pair(6, 9),
                                         std::make_pair(9, 6), std::make_pair(11, 11), std::make_pair(16, 16),
                                         std::make_pair(17, 12), std::make_pair(40, 41), std::make_pair(121, 121)));

// A one-pixel pen outlines the figure on the inner edge of the box: outline and fill
// together are the null-pen figure of the same box, and the outline is the figure's border.
TEST(GdiEllipse, PenOutlinesTheInnerEdgeOfTheBox) {
    for (int size : {5, 8, 13, 20}) {
        Canvas withPen(30, 30, 32, kWhite), withoutPen(30, 30, 32, kWhite);
        HPEN pen = CreatePen(PS_SOLID, 1, kBlue), nullPen = CreatePen(PS_NULL, 0, 0);
        HBRUSH brush = CreateSolidBrush(kRed);
        {
            Selected p(withPen.dc, pen), b(withPen.dc, brush);
            Ellipse(withPen.dc, 4, 4, 4 + size, 4 + size);
            Selected p2(withoutPen.dc, nullPen), b2(withoutPen.dc, brush);
            Ellipse(withoutPen.dc, 4, 4, 4 + size, 4 + size);
        }
        DeleteObject(pen);
        DeleteObject(nullPen);
        DeleteObject(brush);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                const bool painted = withPen.at(x, y) != kWhite;
                ASSERT_EQ(painted, withoutPen.at(x, y) == kRed) << "size " << size << " at " << x << "," << y;
                if (withPen.at(x, y) == kRed) {
                    // Brush pixels have painted 4-neighbours all round.
                    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                        ASSERT_NE(withPen.at(x + dx, y + dy), kWhite)
                                << "fill touches the outside at " << x << "," << y;
                }
            }
        // The outline closes the figure on every side.
        EXPECT_EQ(withPen.at(4, 4 + size / 2), kBlue);
        EXPECT_EQ(withPen.at(4 + size - 1, 4 + size / 2), kBlue);
        EXPECT_EQ(withPen.at(4 + size / 2, 4), kBlue);
        EXPECT_EQ(withPen.at(4 + size / 2, 4 + size - 1), kBlue);
    }
}

// The motion test's target: a disc, then a disc 3 pixels inside it in the band colour.
// The ring left between them must be exactly 3 pixels wide on all four sides. (Both pies
// sweep a whole turn from their top-left corner; Windows leaves the seam along that
// radial open, so the ring is mirror-symmetric only below the centre.)
TEST(GdiPie, MotionTargetRingIsEvenlyThreePixelsWide) {
    for (int diameter : {240, 300, 384, 61}) {
        const int W = 100;
        Canvas canvas(2 * W + diameter, diameter, 32, kWhite);
        HPEN nullPen = CreatePen(PS_NULL, 0, 0);
        HBRUSH circle = CreateSolidBrush(kRed), band = CreateSolidBrush(RGB(0, 255, 0));
        RECT all{0, 0, canvas.buffer.width(), canvas.buffer.height()};
        FillRect(canvas.dc, &all, band);
        {
            Selected p(canvas.dc, nullPen), b(canvas.dc, circle);
            Pie(canvas.dc, W, 0, W + diameter, diameter, W, 0, W, 0);
            SelectObject(canvas.dc, band);
            Pie(canvas.dc, W + 3, 3, W + diameter - 3, diameter - 3, W + 3, 3, W + 3, 3);
        }
        DeleteObject(nullPen);
        DeleteObject(circle);
        DeleteObject(band);
        const int mid = (diameter - 1) / 2;  // a middle row and column of the figure
        auto runOfRed = [&](int x, int y, int dx, int dy) {
            int n = 0;
            while (canvas.buffer.contains(x, y) && canvas.at(x, y) == kRed) {
                ++n;
                x += dx;
                y += dy;
            }
            return n;
        };
        EXPECT_EQ(runOfRed(W, mid, 1, 0), 3) << "left side, diameter " << diameter;
        EXPECT_EQ(runOfRed(W + diameter - 2, mid, -1, 0), 3) << "right side, diameter " << diameter;
        EXPECT_EQ(runOfRed(W + mid, 0, 0, 1), 3) << "top, diameter " << diameter;
        EXPECT_EQ(runOfRed(W + mid, diameter - 2, 0, -1), 3) << "bottom, diameter " << diameter;
        // The ring is as symmetric as the discs.
        const int l = W, r = W + diameter - 1;
        for (int y = diameter / 2; y < diameter; ++y)
            for (int x = l; x < r; ++x) ASSERT_EQ(canvas.at(x, y), canvas.at(l + r - 1 - x, y)) << x << "," << y;
    }
}

// With both radials the same the pie sweeps the whole turn. Its brush fills the polygon of
// the centre and the outline's pixels, so it is one pixel smaller than the ellipse on the
// right and bottom, and the seam along the radial (here to the top-left corner) stays open,
// as Windows draws it. With a pen the outline is the ellipse's.
TEST(GdiPie, EqualRadialsSweepTheWholeTurn) {
    Canvas pie(16, 16, 32, kWhite);
    HPEN nullPen = CreatePen(PS_NULL, 0, 0);
    HBRUSH brush = CreateSolidBrush(kRed);
    {
        Selected p(pie.dc, nullPen), b(pie.dc, brush);
        Pie(pie.dc, 3, 3, 13, 13, 3, 3, 3, 3);
    }
    EXPECT_EQ(pie.picture(kRed),
              "................\n"
              "................\n"
              "................\n"
              "......###.......\n"
              ".....#####......\n"
              "......#####.....\n"
              "...###.#####....\n"
              "...####.####....\n"
              "...#########....\n"
              "...#########....\n"
              "....#######.....\n"
              ".....#####......\n"
              "................\n"
              "................\n"
              "................\n"
              "................\n");
    HPEN pen = CreatePen(PS_SOLID, 1, kBlue);
    Canvas outlined(40, 30, 32, kWhite), ellipse(40, 30, 32, kWhite);
    {
        Selected p(outlined.dc, pen), b(outlined.dc, brush);
        Pie(outlined.dc, 3, 2, 33, 25, 3, 2, 3, 2);
        Selected p2(ellipse.dc, pen), b2(ellipse.dc, brush);
        Ellipse(ellipse.dc, 3, 2, 33, 25);
    }
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            if (ellipse.at(x, y) == kBlue) ASSERT_EQ(outlined.at(x, y), kBlue) << x << "," << y;
    DeleteObject(pen);
    DeleteObject(nullPen);
    DeleteObject(brush);
}

// Counterclockwise from the radial through (20, 10) (east) to the one through (10, 0)
// (north): the upper-right quarter of the disc, filled as a polygon (so its pixels on the
// disc's right edge and on the centre row stay out).
TEST(GdiPie, QuarterRunsCounterclockwiseBetweenTheRadials) {
    Canvas pie(20, 20, 32, kWhite), disc(20, 20, 32, kWhite);
    HPEN nullPen = CreatePen(PS_NULL, 0, 0);
    HBRUSH brush = CreateSolidBrush(kRed);
    {
        Selected p(pie.dc, nullPen), b(pie.dc, brush);
        Pie(pie.dc, 0, 0, 20, 20, 20, 10, 10, 0);
        Selected p2(disc.dc, nullPen), b2(disc.dc, brush);
        Ellipse(disc.dc, 0, 0, 20, 20);
    }
    auto inDisc = [&](int x, int y) { return disc.buffer.contains(x, y) && disc.at(x, y) == kRed; };
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inQuarter = inDisc(x, y) && x >= 10 && y <= 9;
            if (pie.at(x, y) == kRed) ASSERT_TRUE(inQuarter) << x << "," << y << "\n" << pie.picture(kRed);
            const bool deepInside = inQuarter && x >= 11 && inDisc(x + 1, y) && inDisc(x, y - 1);
            if (deepInside) ASSERT_EQ(pie.at(x, y), kRed) << x << "," << y << "\n" << pie.picture(kRed);
        }
    // Swapping the radials gives the other three quarters.
    Canvas rest(20, 20, 32, kWhite);
    {
        Selected p(rest.dc, nullPen), b(rest.dc, brush);
        Pie(rest.dc, 0, 0, 20, 20, 10, 0, 20, 10);
    }
    EXPECT_EQ(rest.at(3, 10), kRed);
    EXPECT_EQ(rest.at(10, 16), kRed);
    EXPECT_EQ(rest.at(15, 5), kWhite);
    DeleteObject(nullPen);
    DeleteObject(brush);
}

// The colour buttons: RoundRect with the default pen fills the button edge to edge with a
// thin outline, and rounds the corners off.
TEST(GdiRoundRect, ColourButtonOutlineAndCorners) {
    Canvas canvas(23, 23, 32, kWhite);
    HBRUSH brush = CreateSolidBrush(kRed);
    HGDIOBJ previous = SelectObject(canvas.dc, brush);
    ASSERT_TRUE(RoundRect(canvas.dc, 0, 0, 23, 23, 10, 10));
    SelectObject(canvas.dc, previous);
    DeleteObject(brush);
    const COLORREF black = RGB(0, 0, 0);
    // Straight edges on the box's inner edge, the right and bottom ones included in the box.
    EXPECT_EQ(canvas.at(11, 0), black);
    EXPECT_EQ(canvas.at(0, 11), black);
    EXPECT_EQ(canvas.at(22, 11), black);
    EXPECT_EQ(canvas.at(11, 22), black);
    EXPECT_EQ(canvas.at(11, 11), kRed);
    EXPECT_EQ(canvas.at(1, 11), kRed);
    // Rounded corners leave the background showing, symmetrically.
    for (auto [x, y] : {std::pair{0, 0}, {22, 0}, {0, 22}, {22, 22}, {1, 0}, {0, 1}})
        EXPECT_EQ(canvas.at(x, y), kWhite) << x << "," << y;
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 23; ++x) {
            ASSERT_EQ(canvas.at(x, y), canvas.at(22 - x, y)) << x << "," << y;
            ASSERT_EQ(canvas.at(x, y), canvas.at(x, 22 - y)) << x << "," << y;
        }
}

TEST(GdiFillRect, FillsWithTheBrushRightAndBottomExcluded) {
    Canvas canvas(10, 10, 16, kWhite);
    HBRUSH brush = CreateSolidBrush(kBlue);
    const RECT box{2, 3, 6, 8};
    ASSERT_TRUE(FillRect(canvas.dc, &box, brush));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(canvas.at(x, y), (x >= 2 && x < 6 && y >= 3 && y < 8) ? kBlue : kWhite) << x << "," << y;
    // Errors keep Win32's shape: no brush, no DC, a deleted brush, a pen.
    DeleteObject(brush);
    EXPECT_EQ(FillRect(canvas.dc, &box, brush), 0);
    EXPECT_EQ(FillRect(nullptr, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_EQ(FillRect(canvas.dc, &box, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_PEN))), 0);
    EXPECT_EQ(FillRect(canvas.dc, nullptr, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    // The hollow brush paints nothing.
    EXPECT_NE(FillRect(canvas.dc, &box, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 0);
    EXPECT_EQ(canvas.at(3, 4), kBlue);
}

}  // namespace

// Figures far larger than any screen, even thin ones, cost no more than the buffer: a pie
// or ellipse two pixels wide and four billion high is drawn (clipped), never listed pixel
// by pixel, and stays inside its columns.
TEST(GdiFigures, HugeThinBoxesStayCheapAndInsideTheirColumns) {
    Canvas canvas(16, 16, 32, kWhite);
    HPEN pen = CreatePen(PS_SOLID, 1, kBlue);
    HBRUSH brush = CreateSolidBrush(kRed);
    for (bool withPen : {false, true}) {
        Selected p(canvas.dc, withPen ? static_cast<HGDIOBJ>(pen) : GetStockObject(NULL_PEN));
        Selected b(canvas.dc, brush);
        EXPECT_TRUE(Pie(canvas.dc, 5, INT_MIN, 7, INT_MAX, 6, 0, 6, 0));
        EXPECT_TRUE(Pie(canvas.dc, 5, INT_MIN, 7, INT_MAX, 20, 8, 6, -20));
        EXPECT_TRUE(Ellipse(canvas.dc, 5, INT_MIN, 7, INT_MAX));
        EXPECT_TRUE(RoundRect(canvas.dc, 5, INT_MIN, 7, INT_MAX, 2, INT_MAX));
    }
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (x < 5 || x > 6) ASSERT_EQ(canvas.at(x, y), kWhite) << x << "," << y;
    EXPECT_NE(canvas.at(5, 8), kWhite);
    DeleteObject(pen);
    DeleteObject(brush);
}
