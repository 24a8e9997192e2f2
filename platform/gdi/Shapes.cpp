// gdi32 drawing: Rectangle, Ellipse, Pie, RoundRect, LineTo, BitBlt, and user32's FillRect,
// by our own exact scan conversion into the device context's PixelBuffer.
// Left out: Arc/Chord, clockwise arc direction, raster operations other than SRCCOPY,
// BLACKNESS and WHITENESS, clipping regions (everything is clipped to the buffer only).
// Not yet Windows' exact pixels (the program draws neither): figures outlined with a pen
// wider than one pixel, and pies that sweep less than the whole turn.
//
// Pixel rules (Windows' own, as recorded by tools/gdiprobe; check/golden/windows_gdi_pixels.txt
// holds the record our figures are compared with):
// - A box (left, top, right, bottom) is normalised first (left/right and top/bottom swapped
//   when inverted). Its right column and bottom row are excluded: the figure covers pixels
//   left .. right-1 and top .. bottom-1.
// - With a pen of width 1 the outline lies on the inner edge of that box and the brush
//   fills what is inside the outline. A pen of width n draws a band n pixels wide centred
//   on that outline ((n-1)/2 pixels of it outside the box).
// - With a PS_NULL pen a rectangle is "1 pixel less in height and 1 pixel less in width":
//   a null-pen Rectangle(l, t, r, b) fills l .. r-2 by t .. b-2. An ellipse or rounded
//   rectangle fills its whole figure instead, outline pixels included, unless its box is
//   less than 3 pixels wide or high (then it too is a rectangle one pixel smaller).
// - An ellipse's outline is walked pixel by pixel with an incremental error term, from the
//   middle rows outwards; each row's figure runs from the left outline pixel to the right one.
// - A pie's brush fills a polygon (the centre and the outline pixels in its sweep) by the
//   polygon rule; see Pie.
// - Lines: one pixel wide by Bresenham, the end point left out, a tie broken towards the
//   smaller coordinate. A wider pen draws a band between two round caps, both end points
//   included; see WideLine.
// All arithmetic on coordinates is 64-bit, and only rows and columns inside the buffer are
// visited; figures are walked along their outline, which is bounded by their size.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "DeviceContext.h"
#include "GdiInternal.h"

namespace platform {

namespace {

using int128 = __int128;

// Largest X >= 0 with X^2 * h^2 + dy^2 * w^2 <= w^2 * h^2 and X of the given parity, or -1.
int64_t EllipseHalfSpan(int64_t w, int64_t h, int64_t dy, int parity) {
    const bool exact = w < (int64_t(1) << 30) && h < (int64_t(1) << 30);
    auto inside = [&](int64_t X) {
        if (exact) {
            const int128 ww = int128(w) * w, hh = int128(h) * h;
            return int128(X) * X * hh + int128(dy) * dy * ww <= ww * hh;
        }
        const long double fx = static_cast<long double>(X) / w, fy = static_cast<long double>(dy) / h;
        return fx * fx + fy * fy <= 1.0L;
    };
    if (std::llabs(dy) > h) return -1;
    const long double rest = 1.0L - (static_cast<long double>(dy) / h) * (static_cast<long double>(dy) / h);
    int64_t X = static_cast<int64_t>(std::floor(static_cast<long double>(w) * std::sqrt(std::max(rest, 0.0L))));
    while (inside(X + 1)) ++X;
    while (X >= 0 && !inside(X)) --X;
    if (X >= 0 && (X & 1) != parity) --X;
    return X;
}

// The outline of the ellipse inscribed in a box, pixel by pixel as GDI walks it: an
// incremental error walk (the rectangle form of the midpoint ellipse) from the middle row
// out to the top and bottom, on the box's inner edge (columns left .. right-1, rows
// top .. bottom-1). Each row's outline is a run of pixels on either side, mirrored about
// the box's centre; the figure spans from the left run's outer end to the right one's.
// Boxes less than 3 pixels wide or high are rectangles. Boxes too large to walk (beyond
// any real screen) take the pixels whose centres lie inside the ellipse.
class EllipseOutline {
public:
    explicit EllipseOutline(const Box& box) : box_(box) {
        const int64_t w = box.width(), h = box.height();
        if (box.empty()) return;
        // Too large to walk, even as a thin rectangle (a pie lists its outline's pixels).
        analytic_ = w > kWalkLimit || h > kWalkLimit;
        if (analytic_ || w <= 2 || h <= 2) return;
        inner_.assign(static_cast<size_t>(h), -1);
        outer_.assign(static_cast<size_t>(h), -1);
        const int128 a = w - 1, b = h - 1, bOdd = b & 1;
        int128 dx = 4 * (1 - a) * b * b, dy = 4 * (bOdd + 1) * a * a;
        int128 err = dx + dy + bOdd * a * a;
        int64_t below = static_cast<int64_t>((b + 1) / 2), above = below - static_cast<int64_t>(bOdd);  // rows from top
        int64_t right = w - 1, left = 0;  // columns from box.left
        while (left <= right) {
            mark(below, right);
            mark(above, right);
            const int128 e2 = 2 * err;
            if (e2 <= dy) {
                ++below;
                --above;
                dy += 8 * a * a;
                err += dy;
            }
            if (e2 >= dx) {
                --right;
                ++left;
                dx += 8 * b * b;
                err += dx;
            }
        }
    }

    // The right-hand run of outline pixels on row y, [lo, hi]; false when the row is empty.
    bool row(int64_t y, int64_t& lo, int64_t& hi) const {
        if (box_.empty() || y < box_.top || y >= box_.bottom) return false;
        const int64_t w = box_.width(), h = box_.height();
        if (w <= 2 || h <= 2) {
            lo = box_.left;
            hi = box_.right - 1;
            return true;
        }
        if (analytic_) {
            const int64_t dy = 2 * y + 1 - (box_.top + box_.bottom);
            const int64_t X = EllipseHalfSpan(w, h, dy, static_cast<int>((w + 1) & 1));
            if (X < 0) return false;
            lo = hi = (box_.left + box_.right - 1 + X) / 2;
            return true;
        }
        const size_t j = static_cast<size_t>(y - box_.top);
        if (outer_[j] < 0) return false;
        lo = box_.left + inner_[j];
        hi = box_.left + outer_[j];
        return true;
    }
    int64_t mirror(int64_t x) const { return box_.left + box_.right - 1 - x; }
    const Box& box() const { return box_; }
    // Whether the outline was walked pixel by pixel (not too large, not empty).
    bool walked() const { return !box_.empty() && !analytic_; }
    // Every pixel of the outline, each once.
    std::vector<std::pair<int64_t, int64_t>> pixels() const {
        std::vector<std::pair<int64_t, int64_t>> all;
        for (int64_t y = box_.top; y < box_.bottom; ++y) {
            int64_t lo, hi;
            if (!row(y, lo, hi)) continue;
            const int64_t leftEnd = mirror(lo);
            for (int64_t x = mirror(hi); x <= leftEnd; ++x) all.push_back({x, y});
            for (int64_t x = std::max(lo, leftEnd + 1); x <= hi; ++x) all.push_back({x, y});
        }
        return all;
    }

private:
    static constexpr int64_t kWalkLimit = int64_t(1) << 16;
    void mark(int64_t j, int64_t x) {
        if (j < 0 || j >= static_cast<int64_t>(outer_.size())) return;
        const size_t k = static_cast<size_t>(j);
        if (outer_[k] < 0) outer_[k] = x;
        outer_[k] = std::max(outer_[k], x);
        inner_[k] = inner_[k] < 0 ? x : std::min(inner_[k], x);
    }
    Box box_;
    bool analytic_ = false;
    std::vector<int64_t> inner_, outer_;
};

// Fills a polygon by the nonzero winding rule, as GDI fills polygon regions: an edge
// counts on the rows from its upper end to just above its lower end, and on each row the
// pixels from the left crossing, rounded up, to just before the right one, rounded up.
// So vertices on the right and bottom stay outside. Only the buffer's rows are visited.
void FillPolygon(PixelBuffer& buffer, const std::vector<std::pair<int64_t, int64_t>>& points, uint32_t value) {
    struct Edge {
        int64_t x0, y0, x1, y1;
        int direction;
    };
    std::vector<Edge> edges;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto& a = points[i];
        const auto& b = points[(i + 1) % points.size()];
        if (a.second == b.second) continue;
        if (a.second < b.second)
            edges.push_back({a.first, a.second, b.first, b.second, 1});
        else
            edges.push_back({b.first, b.second, a.first, a.second, -1});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    std::vector<const Edge*> active;
    std::vector<std::pair<int64_t, int>> crossings;
    size_t next = 0;
    const int64_t yFirst = edges.empty() ? 0 : std::max<int64_t>(0, edges.front().y0);
    for (int64_t y = yFirst; y < buffer.height(); ++y) {
        while (next < edges.size() && edges[next].y0 <= y) active.push_back(&edges[next++]);
        active.erase(std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->y1 <= y; }),
                     active.end());
        if (active.empty()) {
            if (next == edges.size()) break;
            continue;
        }
        crossings.clear();
        for (const Edge* e : active) {
            // ceil(x0 + (y - y0) (x1 - x0) / (y1 - y0)), exactly.
            const int128 num = int128(y - e->y0) * (e->x1 - e->x0), den = e->y1 - e->y0;
            int128 q = num / den;
            if (q * den != num && num > 0) ++q;
            crossings.push_back({e->x0 + static_cast<int64_t>(q), e->direction});
        }
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += crossings[i].second;
            if (winding != 0) ClippedSpan(buffer, y, crossings[i].first, crossings[i + 1].first, value);
        }
    }
}

enum class Figure { Rectangle, Ellipse, RoundRect };

// One row of a figure's outline: the pen's runs [l0, l1] on the left and [r0, r1] on the
// right (they may meet or overlap); the figure spans l0 .. r1 and the brush fills between.
struct OutlineRow {
    int64_t l0, l1, r0, r1;
};

// The rows of one figure in one box, walked once.
class FigureRows {
public:
    FigureRows(Figure figure, const Box& box, int64_t ew, int64_t eh)
        : figure_(figure),
          box_(box),
          corner_(figure == Figure::Ellipse     ? box
                  : figure == Figure::RoundRect ? Box{0, 0, std::min(ew, box.width()), std::min(eh, box.height())}
                                                : Box{0, 0, 0, 0}) {}

    bool row(int64_t y, OutlineRow& out) const {
        if (box_.empty() || y < box_.top || y >= box_.bottom) return false;
        int64_t lo, hi;
        switch (figure_) {
        case Figure::Rectangle:
            if (y == box_.top || y == box_.bottom - 1)
                out = {box_.left, box_.right - 1, box_.left, box_.right - 1};
            else
                out = {box_.left, box_.left, box_.right - 1, box_.right - 1};
            return true;
        case Figure::Ellipse:
            if (!corner_.row(y, lo, hi)) return false;
            out = {corner_.mirror(hi), corner_.mirror(lo), lo, hi};
            return true;
        case Figure::RoundRect: {
            const Box& c = cornerBox();
            out = {box_.left, box_.left, box_.right - 1, box_.right - 1};
            if (c.empty()) {
                if (y == box_.top || y == box_.bottom - 1) out.l1 = out.r0 = box_.right - 1;
                return true;
            }
            // The corner ellipse's upper half rounds the top rows, its lower half the bottom ones.
            int64_t j = -1;
            if (y - box_.top < c.height() / 2)
                j = y - box_.top;
            else if (box_.bottom - 1 - y < c.height() / 2)
                j = c.height() - (box_.bottom - y);
            if (j < 0) return true;
            if (!corner_.row(j, lo, hi)) return false;
            const int64_t shift = box_.right - c.width();  // the right corner's offset
            out.l0 = box_.left + corner_.mirror(hi);
            out.r1 = shift + hi;
            if (corner_.mirror(lo) + 1 >= lo) {  // the corner's top or bottom run: the edge is straight
                out.l1 = out.r1;
                out.r0 = out.l0;
            } else {
                out.l1 = box_.left + corner_.mirror(lo);
                out.r0 = shift + lo;
            }
            return true;
        }
        }
        return false;
    }

private:
    const Box& cornerBox() const { return corner_.box(); }
    Figure figure_;
    Box box_;
    EllipseOutline corner_;
};

struct Shape {
    Figure figure;
    int64_t ew = 0, eh = 0;  // RoundRect corners

    // The rows of the figure for box grown by grow on every side (negative: shrunk).
    FigureRows rows(const Box& box, int64_t grow) const {
        const Box b{box.left - grow, box.top - grow, box.right + grow, box.bottom + grow};
        return FigureRows(figure, b, ew + 2 * grow, eh + 2 * grow);
    }
};

// Which pixels of a row belong to a pie's sector, in doubled coordinates around the centre.
struct Sector {
    bool whole = true;
    int64_t centreX2 = 0, centreY2 = 0;  // doubled centre of the box the caller gave
    int64_t v1x = 0, v1y = 0, v2x = 0, v2y = 0;
    bool reflex = false;

    static int128 Cross(int64_t ax, int64_t ay, int64_t bx, int64_t by) { return int128(ax) * by - int128(ay) * bx; }
    // (X, Y) with Y pointing up, as the counterclockwise direction is defined.
    bool contains(int64_t X, int64_t Y) const {
        if (whole) return true;
        const bool afterStart = Cross(v1x, v1y, X, Y) >= 0;
        const bool beforeEnd = Cross(X, Y, v2x, v2y) >= 0;
        return reflex ? (afterStart || beforeEnd) : (afterStart && beforeEnd);
    }
};

// Paints a figure: the pen's outline and the brush inside it.
// - A one-pixel pen draws the outline on the box's inner edge, the brush fills inside it.
// - A wider pen of n pixels draws the band between the figure of the box grown by (n-1)/2
//   and that of the box shrunk by n - (n-1)/2; the brush fills the latter.
// - Without a pen the brush fills the whole figure of the box, outline included; only a
//   rectangle, and a figure less than 3 pixels wide or high, is one pixel smaller each way.
void PaintFigure(DeviceContext& dc, Box box, const Shape& shape, const Sector& sector) {
    PixelBuffer& buffer = *dc.target;
    const Pen* pen = dc.pen;
    const Brush* brush = dc.brush;
    const bool outline = pen && pen->style != PS_NULL;
    const bool fill = brush && !brush->hollow;
    if (!outline && !fill) return;

    int64_t grow = 0, inset = 0;  // outer = box grown by grow; inner = box shrunk by inset
    const bool wide = outline && pen->width > 1;
    if (wide) {
        const int64_t n = pen->width;
        grow = (n - 1) / 2;
        inset = n - grow;
    } else if (!outline && (shape.figure == Figure::Rectangle || box.width() <= 2 || box.height() <= 2)) {
        box.right -= 1;  // the null pen's figure is one pixel smaller
        box.bottom -= 1;
    }
    const FigureRows outer = shape.rows(box, grow);
    // Only a wide pen needs the inner figure; walk it only then.
    const FigureRows inner = shape.rows(wide ? box : Box{0, 0, 0, 0}, wide ? -inset : 0);
    const uint32_t penValue = outline ? buffer.valueFor(pen->colour) : 0;
    const uint32_t brushValue = fill ? buffer.valueFor(brush->colour) : 0;
    const int64_t centreX2 = sector.centreX2, centreY2 = sector.centreY2;

    const int64_t yStart = std::max<int64_t>(0, box.top - grow);
    const int64_t yEnd = std::min<int64_t>(buffer.height(), box.bottom + grow);
    for (int64_t y = yStart; y < yEnd; ++y) {
        OutlineRow o;
        if (!outer.row(y, o)) continue;
        const int64_t o0 = o.l0, o1 = o.r1 + 1;
        int64_t i0, i1;  // the brush's pixels [i0, i1)
        if (!outline) {
            i0 = o0;
            i1 = o1;
        } else if (!wide) {
            i0 = o.l1 + 1;
            i1 = std::max(i0, o.r0);
        } else {
            OutlineRow in;
            if (inner.row(y, in)) {
                i0 = in.l0;
                i1 = in.r1 + 1;
            } else {
                i0 = i1 = o1;
            }
        }
        if (sector.whole) {
            if (outline) {
                ClippedSpan(buffer, y, o0, i0, penValue);
                ClippedSpan(buffer, y, i1, o1, penValue);
            }
            if (fill) ClippedSpan(buffer, y, i0, i1, brushValue);
            continue;
        }
        // A pie: pixel by pixel through the visible part of the row, in runs.
        const int64_t from = std::max<int64_t>(o0, 0), to = std::min<int64_t>(o1, buffer.width());
        const int64_t Y = centreY2 - (2 * y + 1);
        int64_t runStart = from;
        int runKind = -1;  // -1 nothing, 0 pen, 1 brush
        for (int64_t x = from; x <= to; ++x) {
            int kind = -1;
            if (x < to && sector.contains(2 * x + 1 - centreX2, Y)) {
                const bool innerPixel = x >= i0 && x < i1;
                if (innerPixel && fill)
                    kind = 1;
                else if (!innerPixel && outline)
                    kind = 0;
            }
            if (kind != runKind) {
                if (runKind >= 0) ClippedSpan(buffer, y, runStart, x, runKind == 0 ? penValue : brushValue);
                runKind = kind;
                runStart = x;
            }
        }
    }
}

Box Normalised(int left, int top, int right, int bottom) {
    Box box{left, top, right, bottom};
    if (box.left > box.right) std::swap(box.left, box.right);
    if (box.top > box.bottom) std::swap(box.top, box.bottom);
    return box;
}

// A line drawn with a pen wider than one pixel, as Windows draws it with the round caps
// of such a pen: a round cap (the figure of a pen-wide ellipse) on each end point, both
// ends included, and the band between them. An axis-aligned band covers the rows (or
// columns) from -n/2 across the line for n pixels. A slanted one is the polygon of the
// two end points offset by half the pen's width at right angles, each offset rounded
// outward on the right (so that column is covered too) and to nearest on the left, and
// vertically as the line slants (see below), filled by the polygon rule.
void WideLine(PixelBuffer& buffer, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t value, int64_t n) {
    const int64_t dx = x1 - x0, dy = y1 - y0;
    if (dx == 0 && dy == 0) return;
    for (const auto& [x, y] : {std::pair{x0, y0}, std::pair{x1, y1}}) {
        const Box capBox{x - n / 2, y - n / 2, x - n / 2 + n, y - n / 2 + n};
        const FigureRows cap(Figure::Ellipse, capBox, 0, 0);
        const int64_t yEnd = std::min<int64_t>(capBox.bottom, buffer.height());
        for (int64_t row = std::max<int64_t>(capBox.top, 0); row < yEnd; ++row) {
            OutlineRow o;
            if (cap.row(row, o)) ClippedSpan(buffer, row, o.l0, o.r1 + 1, value);
        }
    }
    if (dy == 0) {
        const int64_t top = y0 - n / 2;
        for (int64_t row = std::max<int64_t>(top, 0); row < std::min<int64_t>(top + n, buffer.height()); ++row)
            ClippedSpan(buffer, row, std::min(x0, x1), std::max(x0, x1), value);
        return;
    }
    if (dx == 0) {
        const int64_t first = std::min(y0, y1), last = std::max(y0, y1);
        const int64_t rowEnd = std::min<int64_t>(last, buffer.height());
        for (int64_t row = std::max<int64_t>(first, 0); row < rowEnd; ++row)
            ClippedSpan(buffer, row, x0 - n / 2, x0 - n / 2 + n, value);
        return;
    }
    const double length = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    const double ox = static_cast<double>(dy) / length * static_cast<double>(n) / 2;
    const double oy = static_cast<double>(-dx) / length * static_cast<double>(n) / 2;
    // Vertical offsets round down above and to nearest below the line when it falls to the
    // right, to nearest above and up below when it rises.
    const bool falling = (dx > 0) == (dy > 0);
    auto roundX = [](double v) { return v > 0 ? std::ceil(v) : std::floor(v + 0.5); };
    auto roundY = [falling](double v) {
        if (falling) return v > 0 ? std::floor(v + 0.5) : std::floor(v);
        return v > 0 ? std::ceil(v) : std::floor(v + 0.5);
    };
    auto corner = [&](int64_t x, int64_t y, double sx, double sy) {
        return std::pair<int64_t, int64_t>{x + static_cast<int64_t>(roundX(sx)), y + static_cast<int64_t>(roundY(sy))};
    };
    FillPolygon(buffer,
                {corner(x0, y0, ox, oy), corner(x1, y1, ox, oy), corner(x1, y1, -ox, -oy), corner(x0, y0, -ox, -oy)},
                value);
}

}  // namespace

void RasterLine(PixelBuffer& buffer, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t value, int penWidth) {
    if (penWidth > 1) {
        WideLine(buffer, x0, y0, x1, y1, value, penWidth);
        return;
    }
    const int64_t adx = std::llabs(x1 - x0), ady = std::llabs(y1 - y0);
    if (adx == 0 && ady == 0) return;  // only the end point, which is left out
    const bool xMajor = adx >= ady;
    // Work in (major, minor) coordinates.
    const int64_t m0 = xMajor ? x0 : y0, n0 = xMajor ? y0 : x0;
    const int64_t am = xMajor ? adx : ady, an = xMajor ? ady : adx;
    const int64_t sm = (xMajor ? x1 - x0 : y1 - y0) > 0 ? 1 : -1;
    const int64_t sn = (xMajor ? y1 - y0 : x1 - x0) >= 0 ? 1 : -1;
    const int64_t majorLimit = xMajor ? buffer.width() : buffer.height();
    const int64_t minorLimit = xMajor ? buffer.height() : buffer.width();

    // Steps i = 0 .. am-1; clip them to the buffer along the major axis.
    int64_t iFirst, iLast;
    if (sm > 0) {
        iFirst = std::max<int64_t>(0, -m0);
        iLast = std::min<int64_t>(am - 1, majorLimit - 1 - m0);
    } else {
        iFirst = std::max<int64_t>(0, m0 - (majorLimit - 1));
        iLast = std::min<int64_t>(am - 1, m0);
    }
    if (iFirst > iLast) return;

    // Minor offset at step i: round(i * an / am), a half rounded towards the smaller
    // coordinate whichever way the line runs, so a line and its reverse share their pixels.
    // Kept as quotient and remainder of (2 i an + am - 1) / (2 am) (am without the - 1
    // when the minor coordinate falls) and stepped exactly.
    const int64_t twoAm = 2 * am, twoAn = 2 * an;
    const int128 numerator = int128(2) * iFirst * an + am - (sn > 0 ? 1 : 0);
    int64_t offset = static_cast<int64_t>(numerator / twoAm);
    int64_t remainder = static_cast<int64_t>(numerator % twoAm);

    if (an == 0) {  // axis-aligned one-pixel line: one span or one column
        const int64_t a = m0 + sm * iFirst, b = m0 + sm * iLast;
        const int64_t lo = std::min(a, b), hi = std::max(a, b) + 1;
        if (xMajor) {
            ClippedSpan(buffer, n0, lo, hi, value);
        } else {
            ClippedColumn(buffer, n0, lo, hi, value);
        }
        return;
    }
    for (int64_t i = iFirst; i <= iLast; ++i) {
        const int64_t m = m0 + sm * i;
        const int64_t minor = n0 + sn * offset;
        if (minor >= 0 && minor < minorLimit) {
            if (xMajor)
                buffer.setPixel(static_cast<int>(m), static_cast<int>(minor), value);
            else
                buffer.setPixel(static_cast<int>(minor), static_cast<int>(m), value);
        }
        remainder += twoAn;
        if (remainder >= twoAm) {
            remainder -= twoAm;
            ++offset;
        }
    }
}

}  // namespace platform

using namespace platform;

BOOL WINAPI Rectangle(HDC handle, int left, int top, int right, int bottom) {
    DeviceContext* dc = ToDeviceContext(handle);
    if (!dc) return FALSE;
    if (dc->target) PaintFigure(*dc, Normalised(left, top, right, bottom), Shape{Figure::Rectangle}, Sector{});
    return TRUE;
}

BOOL WINAPI Ellipse(HDC handle, int left, int top, int right, int bottom) {
    DeviceContext* dc = ToDeviceContext(handle);
    if (!dc) return FALSE;
    if (dc->target) PaintFigure(*dc, Normalised(left, top, right, bottom), Shape{Figure::Ellipse}, Sector{});
    return TRUE;
}

BOOL WINAPI RoundRect(HDC handle, int left, int top, int right, int bottom, int width, int height) {
    DeviceContext* dc = ToDeviceContext(handle);
    if (!dc) return FALSE;
    Shape shape{Figure::RoundRect, std::llabs(static_cast<int64_t>(width)), std::llabs(static_cast<int64_t>(height))};
    if (dc->target) PaintFigure(*dc, Normalised(left, top, right, bottom), shape, Sector{});
    return TRUE;
}

// The pie runs counterclockwise from the radial through (xr1, yr1) to the one through
// (xr2, yr2). When both radials point the same way the sweep is the whole turn.
// Its brush fills a polygon: the centre, then the ellipse's outline pixels that lie in the
// sweep, in counterclockwise order, filled by the polygon rule (so the figure is a pixel
// smaller on the right and bottom than the ellipse's, and a whole turn leaves the seam
// along the radial open, as Windows does). The pen draws those outline pixels and the two
// radii. Boxes too large to walk take the ellipse's pixels inside the sector instead.
BOOL WINAPI Pie(HDC handle, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2) {
    DeviceContext* dc = ToDeviceContext(handle);
    if (!dc) return FALSE;
    if (!dc->target) return TRUE;
    const Box box = Normalised(left, top, right, bottom);
    const int64_t cx2 = box.left + box.right, cy2 = box.top + box.bottom;
    Sector sector;
    sector.centreX2 = cx2;
    sector.centreY2 = cy2;
    sector.v1x = 2 * int64_t(xr1) - cx2;
    sector.v1y = cy2 - 2 * int64_t(yr1);
    sector.v2x = 2 * int64_t(xr2) - cx2;
    sector.v2y = cy2 - 2 * int64_t(yr2);
    // A radial point at the centre gives no direction; take the positive x axis.
    if (sector.v1x == 0 && sector.v1y == 0) sector.v1x = 1;
    if (sector.v2x == 0 && sector.v2y == 0) sector.v2x = 1;
    const int128 cross = Sector::Cross(sector.v1x, sector.v1y, sector.v2x, sector.v2y);
    const int128 dot = int128(sector.v1x) * sector.v2x + int128(sector.v1y) * sector.v2y;
    sector.whole = cross == 0 && dot > 0;
    sector.reflex = cross < 0;

    const EllipseOutline outline(box);
    if (!outline.walked()) {
        PaintFigure(*dc, box, Shape{Figure::Ellipse}, sector);
        return TRUE;
    }
    // Angles counterclockwise from the first radial, compared exactly: the half turn a
    // vector lies in, then the cross product within it.
    auto half = [&](int64_t X, int64_t Y) {
        const int128 c = Sector::Cross(sector.v1x, sector.v1y, X, Y);
        const int128 d = int128(sector.v1x) * X + int128(sector.v1y) * Y;
        return (c > 0 || (c == 0 && d > 0)) ? 0 : 1;
    };
    auto before = [&](int64_t aX, int64_t aY, int64_t bX, int64_t bY) {
        const int ha = half(aX, aY), hb = half(bX, bY);
        if (ha != hb) return ha < hb;
        return Sector::Cross(aX, aY, bX, bY) > 0;
    };
    struct ArcPixel {
        int64_t x, y, X, Y;  // pixel, and its doubled offset from the centre with Y up
    };
    std::vector<ArcPixel> arc;
    for (const auto& [x, y] : outline.pixels()) {
        const int64_t X = 2 * x - cx2, Y = cy2 - 2 * y;
        if (X == 0 && Y == 0) continue;
        if (sector.whole || !before(sector.v2x, sector.v2y, X, Y)) arc.push_back({x, y, X, Y});
    }
    std::sort(arc.begin(), arc.end(), [&](const ArcPixel& a, const ArcPixel& b) {
        if (before(a.X, a.Y, b.X, b.Y)) return true;
        if (before(b.X, b.Y, a.X, a.Y)) return false;
        return std::make_pair(a.x, a.y) < std::make_pair(b.x, b.y);
    });
    const int64_t cx = box.left + (box.right - box.left) / 2, cy = box.top + (box.bottom - box.top) / 2;
    const Brush* brush = dc->brush;
    if (brush && !brush->hollow && !arc.empty()) {
        std::vector<std::pair<int64_t, int64_t>> polygon{{cx, cy}};
        for (const ArcPixel& p : arc) polygon.push_back({p.x, p.y});
        FillPolygon(*dc->target, polygon, dc->target->valueFor(brush->colour));
    }
    const Pen* pen = dc->pen;
    if (pen && pen->style != PS_NULL && !arc.empty()) {
        PixelBuffer& buffer = *dc->target;
        const uint32_t value = buffer.valueFor(pen->colour);
        RasterLine(buffer, cx, cy, arc.front().x, arc.front().y, value, pen->width);
        for (const ArcPixel& p : arc)
            if (buffer.contains(static_cast<int>(std::clamp<int64_t>(p.x, -1, buffer.width())),
                                static_cast<int>(std::clamp<int64_t>(p.y, -1, buffer.height()))))
                buffer.setPixel(static_cast<int>(p.x), static_cast<int>(p.y), value);
        RasterLine(buffer, arc.back().x, arc.back().y, cx, cy, value, pen->width);
    }
    return TRUE;
}

BOOL WINAPI LineTo(HDC handle, int x, int y) {
    DeviceContext* dc = ToDeviceContext(handle);
    if (!dc) return FALSE;
    const POINT from = dc->current;
    dc->current = {x, y};
    if (dc->target && dc->pen && dc->pen->style != PS_NULL)
        RasterLine(*dc->target, from.x, from.y, x, y, dc->target->valueFor(dc->pen->colour), dc->pen->width);
    return TRUE;
}

// Fills the rectangle, right column and bottom row excluded. An inverted rectangle is
// normalised, as the pattern blit behind FillRect does.
int WINAPI FillRect(HDC handle, const RECT* rect, HBRUSH brushHandle) {
    DeviceContext* dc = ToDeviceContext(handle);
    if (!dc || !rect || !IsLiveGdiObject(brushHandle)) return 0;
    auto* object = reinterpret_cast<GdiObject*>(brushHandle);
    if (object->kind != GdiKind::Brush) return 0;
    auto* brush = static_cast<Brush*>(object);
    if (!dc->target || brush->hollow) return 1;
    const Box box = Normalised(rect->left, rect->top, rect->right, rect->bottom);
    PixelBuffer& buffer = *dc->target;
    const uint32_t value = buffer.valueFor(brush->colour);
    const int64_t y0 = std::max<int64_t>(box.top, 0), y1 = std::min<int64_t>(box.bottom, buffer.height());
    for (int64_t y = y0; y < y1; ++y) ClippedSpan(buffer, y, box.left, box.right, value);
    return 1;
}

BOOL WINAPI BitBlt(HDC handle, int x, int y, int width, int height, HDC sourceHandle, int x1, int y1, DWORD rop) {
    DeviceContext* dc = ToDeviceContext(handle);
    if (!dc) return FALSE;
    if (rop != SRCCOPY && rop != BLACKNESS && rop != WHITENESS) return FALSE;
    DeviceContext* source = nullptr;
    if (rop == SRCCOPY) {
        source = ToDeviceContext(sourceHandle);
        if (!source) return FALSE;
    }
    if (!dc->target || width <= 0 || height <= 0) return TRUE;
    PixelBuffer& buffer = *dc->target;
    if (rop == SRCCOPY) {
        if (source->target) CopyPixels(buffer, x, y, *source->target, x1, y1, width, height);
        return TRUE;
    }
    const uint32_t value = buffer.valueFor(rop == BLACKNESS ? RGB(0, 0, 0) : RGB(255, 255, 255));
    const int64_t right = int64_t(x) + width, bottom = int64_t(y) + height;
    const int64_t y0 = std::max<int64_t>(y, 0), yEnd = std::min<int64_t>(bottom, buffer.height());
    for (int64_t row = y0; row < yEnd; ++row) ClippedSpan(buffer, row, x, right, value);
    return TRUE;
}
