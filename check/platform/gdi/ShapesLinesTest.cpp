// LineTo and BitBlt: one-pixel lines at any angle, the 3-pixel pen, block transfers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>

#include "support/GdiCanvas.h"

using gdicheck::Canvas;
using gdicheck::Selected;

namespace {

// Pen pixels are drawn in yellow so they stand apart from the white background and can be compared
// exactly.
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kInk = RGB(255, 255, 0);

struct LineCase {
    int x0, y0, x1, y1;
};

class GdiOnePixelLine : public testing::TestWithParam<LineCase> {};

// Every angle: one pixel per step of the longer axis, start drawn, end left out, pixels
// 8-connected and within the line's bounding box, the current point moved to the end.
TEST_P(GdiOnePixelLine, StartInEndOutConnected) {
    const LineCase c = GetParam();
    Canvas canvas(40, 40, 32, kWhite);
    HPEN pen = CreatePen(PS_SOLID, 1, kInk);
    {
        Selected p(canvas.dc, pen);
        // This sentinel must be overwritten with the origin, the current point of a fresh context.
        POINT previous{-7, -7};
        ASSERT_TRUE(MoveToEx(canvas.dc, c.x0, c.y0, &previous));
        EXPECT_EQ(previous.x, 0);
        EXPECT_EQ(previous.y, 0);
        ASSERT_TRUE(LineTo(canvas.dc, c.x1, c.y1));
        POINT current;
        // MoveToEx is used here only to read the current point that LineTo left behind.
        MoveToEx(canvas.dc, 0, 0, &current);
        EXPECT_EQ(current.x, c.x1);
        EXPECT_EQ(current.y, c.y1);
    }
    DeleteObject(pen);
    std::set<std::pair<int, int>> ink;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (canvas.at(x, y) == kInk) ink.insert({x, y});
    // The pixel count equals the longer axis. {5, 5, 30, 5} draws 25 pixels and {2, 2, 30, 30}
    // draws 28. {20, 20, 20, 20} draws none, so the start check is skipped for it.
    const int steps = std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0));
    EXPECT_EQ(static_cast<int>(ink.size()), steps);
    if (steps > 0) EXPECT_TRUE(ink.count({c.x0, c.y0})) << "start point missing";
    EXPECT_FALSE(ink.count({c.x1, c.y1})) << "end point drawn";
    for (auto [x, y] : ink) {
        EXPECT_TRUE(x >= std::min(c.x0, c.x1) && x <= std::max(c.x0, c.x1));
        EXPECT_TRUE(y >= std::min(c.y0, c.y1) && y <= std::max(c.y0, c.y1));
        // The start pixel is exempt from the neighbour check, because a one-step line such as {20,
        // 20, 21, 20} draws only that pixel.
        if (x == c.x0 && y == c.y0) continue;
        bool neighbour = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if ((dx || dy) && ink.count({x + dx, y + dy})) neighbour = true;
        EXPECT_TRUE(neighbour) << "isolated pixel " << x << "," << y;
    }
}

// The cases cover both directions of horizontal, vertical and diagonal lines, shallow and steep
// slopes, a one-step line and a zero-length one.
INSTANTIATE_TEST_SUITE_P(Angles, GdiOnePixelLine,
                         testing::Values(LineCase{5, 5, 30, 5}, LineCase{30, 5, 5, 5}, LineCase{7, 2, 7, 38},
                                         LineCase{7, 38, 7, 2}, LineCase{2, 2, 30, 30}, LineCase{30, 30, 2, 2},
                                         LineCase{30, 2, 2, 30}, LineCase{10, 15, 35, 25}, LineCase{35, 25, 10, 15},
                                         LineCase{3, 20, 8, 39}, LineCase{5, 10, 39, 11}, LineCase{20, 20, 21, 20},
                                         LineCase{20, 20, 20, 20}));

// The exact pixels of a shallow line: the minor axis follows the rounded ideal line.
TEST(GdiLineTo, ShallowLinePixelsExactly) {
    Canvas canvas(8, 4, 32, kWhite);
    HPEN pen = CreatePen(PS_SOLID, 1, kInk);
    Selected p(canvas.dc, pen);
    MoveToEx(canvas.dc, 0, 0, nullptr);
    // Worked: dx = 5 and dy = 2, so x runs from 0 to 4 and y = round(2x / 5) gives 0, 0, 1, 1, 2,
    // matching the rows below. The end (5, 2) is left out.
    LineTo(canvas.dc, 5, 2);
    EXPECT_EQ(canvas.picture(kInk),
              "##......\n"
              "..##....\n"
              "....#...\n"
              "........\n");
}

struct WideCase {
    const char* name;
    int x0, y0, x1, y1;
    // The band is half-open, [left, right) x [top, bottom), in pixels.
    RECT band;  // the pen's band between the end points
};

class GdiThreePixelPen : public testing::TestWithParam<WideCase> {};

// The motion target's cross: a 3-pixel pen is centred on the line, and Windows gives both
// ends the pen's round cap, which at this width is a plus sign centred on the end point:
// so the end point is drawn and one pixel pokes out beyond each end.
TEST_P(GdiThreePixelPen, CentredOnTheLineWithRoundCaps) {
    const WideCase c = GetParam();
    for (int bpp : {8, 16, 32}) {
        Canvas canvas(24, 24, bpp, kWhite);
        HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
        {
            Selected p(canvas.dc, pen);
            MoveToEx(canvas.dc, c.x0, c.y0, nullptr);
            LineTo(canvas.dc, c.x1, c.y1);
        }
        DeleteObject(pen);
        // A cap is every pixel within Manhattan distance 1 of an end point. For "down" the band is
        // columns 9 to 11 over rows 2 to 11, and the caps add (10, 1) above and the plus around
        // (10, 12) below.
        auto cap = [](int cx, int cy, int x, int y) { return std::abs(x - cx) + std::abs(y - cy) <= 1; };
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const bool inside = (x >= c.band.left && x < c.band.right && y >= c.band.top && y < c.band.bottom) ||
                                    cap(c.x0, c.y0, x, y) || cap(c.x1, c.y1, x, y);
                ASSERT_EQ(canvas.at(x, y), inside ? RGB(255, 0, 0) : kWhite)
                        << c.name << " " << bpp << " bpp at " << x << "," << y;
            }
    }
}

// The top-edge case starts on row 0, so the upper pixel of its start cap falls off the surface and
// must be clipped.
INSTANTIATE_TEST_SUITE_P(AxisAligned, GdiThreePixelPen,
                         testing::Values(WideCase{"down", 10, 2, 10, 12, {9, 2, 12, 12}},
                                         WideCase{"up", 10, 12, 10, 2, {9, 2, 12, 12}},
                                         WideCase{"right", 2, 10, 12, 10, {2, 9, 12, 12}},
                                         WideCase{"left", 12, 10, 2, 10, {2, 9, 12, 12}},
                                         WideCase{"from the top edge", 5, 0, 5, 20, {4, 0, 7, 20}}));

// A slanted wide line: the band, about the pen's width across, between the two round caps,
// exactly as Windows draws it.
TEST(GdiLineTo, WideDiagonalHasTheBandAndRoundCaps) {
    Canvas canvas(20, 14, 32, kWhite);
    HPEN pen = CreatePen(PS_SOLID, 3, kInk);
    Selected p(canvas.dc, pen);
    MoveToEx(canvas.dc, 3, 3, nullptr);
    LineTo(canvas.dc, 15, 8);
    EXPECT_EQ(canvas.picture(kInk),
              "....................\n"
              "....................\n"
              "...####.............\n"
              "..#######...........\n"
              "..##########........\n"
              ".....#########......\n"
              ".......#########....\n"
              "..........######....\n"
              "............#####...\n"
              "...............#....\n"
              "....................\n"
              "....................\n"
              "....................\n"
              "....................\n");
}

TEST(GdiLineTo, NullPenMovesWithoutDrawing) {
    Canvas canvas(10, 10, 32, kWhite);
    // With NULL_PEN, LineTo still reports success and moves the current point, but no black pixel
    // appears.
    Selected p(canvas.dc, GetStockObject(NULL_PEN));
    MoveToEx(canvas.dc, 1, 1, nullptr);
    EXPECT_TRUE(LineTo(canvas.dc, 8, 8));
    EXPECT_EQ(canvas.picture(RGB(0, 0, 0)).find('#'), std::string::npos);
    POINT current;
    MoveToEx(canvas.dc, 0, 0, &current);
    EXPECT_EQ(current.x, 8);
    EXPECT_EQ(current.y, 8);
}

// The scaling pattern's ramps: vertical lines from one third to the next, end row excluded.
TEST(GdiLineTo, RampLinesCoverTheirThirdExactly) {
    Canvas canvas(16, 12, 16, kWhite);
    // Seventeen lines are drawn, i = 0 to 16, at column 16 - i. For i = 0 that is column 16,
    // outside the 16-wide canvas, so that line is clipped. Each pen is deselected before it is
    // deleted.
    for (int i = 0; i <= 16; ++i) {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB((255 * i) / 16, 0, 0));
        HGDIOBJ old = SelectObject(canvas.dc, pen);
        MoveToEx(canvas.dc, 16 - i, 0, nullptr);
        LineTo(canvas.dc, 16 - i, 4);
        SelectObject(canvas.dc, old);
        ASSERT_TRUE(DeleteObject(pen));
    }
    for (int x = 0; x < 16; ++x) {
        // Column x carries line i = 16 - x. So x = 0 expects red 255 and x = 15 expects 255 * 1 /
        // 16 = 15, each as the 16-bit format shows it.
        const COLORREF expected = canvas.shown(RGB((255 * (16 - x)) / 16, 0, 0));
        for (int y = 0; y < 4; ++y) ASSERT_EQ(canvas.at(x, y), expected) << x << "," << y;
        // Lines from row 0 to row 4 leave out their end, so row 4 stays white.
        ASSERT_EQ(canvas.at(x, 4), kWhite) << "end row drawn at column " << x;
    }
}

TEST(GdiBitBlt, BlacknessAndWhitenessAreClippedToTheTarget) {
    for (int bpp : {8, 16, 32}) {
        Canvas canvas(10, 10, bpp, RGB(0, 0, 255));
        // The destination (-5, -5) with a 10x10 extent clips to pixels 0 to 4 on each axis.
        ASSERT_TRUE(BitBlt(canvas.dc, -5, -5, 10, 10, canvas.dc, 0, 0, BLACKNESS));
        // WHITENESS reads no source, so a null source DC is accepted. The 100x100 extent clips to
        // pixels 7 to 9.
        ASSERT_TRUE(BitBlt(canvas.dc, 7, 7, 100, 100, nullptr, 0, 0, WHITENESS));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                COLORREF expected = canvas.shown(RGB(0, 0, 255));
                if (x < 5 && y < 5) expected = RGB(0, 0, 0);
                if (x >= 7 && y >= 7) expected = kWhite;
                ASSERT_EQ(canvas.at(x, y), expected) << bpp << " bpp at " << x << "," << y;
            }
    }
}

TEST(GdiBitBlt, SourceCopyIsClippedToBothAndConvertsFormats) {
    for (int sourceBpp : {8, 16, 32})
        for (int targetBpp : {8, 16, 32}) {
            Canvas source(6, 6, sourceBpp, RGB(0, 0, 0));
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 6; ++x)
                    source.buffer.setPixel(x, y, source.buffer.valueFor(x < 3 ? RGB(255, 0, 0) : RGB(0, 255, 0)));
            Canvas target(8, 8, targetBpp, kWhite);
            // Asks for 10x10 from (-2, -2) of the source into (4, 4): only source (0..3, 0..3)
            // exists and fits, landing at (6..7, 6..7).
            ASSERT_TRUE(BitBlt(target.dc, 4, 4, 10, 10, source.dc, -2, -2, SRCCOPY));
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    COLORREF expected = kWhite;
                    // Target (6, 6) corresponds to source (0, 0). The target ends at column and
                    // row 7, which is source 1, so every copied pixel comes from the red half (x <
                    // 3).
                    if (x >= 6 && y >= 6) expected = RGB(255, 0, 0);
                    ASSERT_EQ(target.at(x, y), expected) << sourceBpp << "->" << targetBpp << " at " << x << "," << y;
                }
        }
}

TEST(GdiBitBlt, OverlappingCopyWithinOneContext) {
    Canvas canvas(8, 8, 32, kWhite);
    // Column 1 holds a ramp whose red value is 30 times the row number.
    for (int y = 0; y < 8; ++y) canvas.buffer.setPixel(1, y, canvas.buffer.valueFor(RGB(y * 30, 0, 0)));
    // Rows 0 to 5 of column 1 are copied two rows down onto rows 2 to 7. The two areas overlap, so
    // a top-down copy would read rows it had already overwritten. Row y must end up with the red
    // of row y - 2.
    ASSERT_TRUE(BitBlt(canvas.dc, 1, 2, 1, 6, canvas.dc, 1, 0, SRCCOPY));
    for (int y = 2; y < 8; ++y) EXPECT_EQ(canvas.at(1, y), RGB((y - 2) * 30, 0, 0)) << y;
}

TEST(GdiBitBlt, ErrorsKeepWin32Shape) {
    Canvas canvas(4, 4);
    EXPECT_FALSE(BitBlt(nullptr, 0, 0, 4, 4, canvas.dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(canvas.dc, 0, 0, 4, 4, reinterpret_cast<HDC>(0x1234), 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(canvas.dc, 0, 0, 4, 4, canvas.dc, 0, 0, 0x00AA0029));  // an unsupported operation
    // A negative width is not an error: BitBlt returns TRUE yet paints nothing, so (0, 0) stays
    // white.
    EXPECT_TRUE(BitBlt(canvas.dc, 0, 0, -4, 4, canvas.dc, 0, 0, BLACKNESS));
    EXPECT_EQ(canvas.at(0, 0), kWhite);
}

}  // namespace
