// gdi32 drawing: Rectangle, Ellipse, Pie, RoundRect, LineTo, BitBlt, and user32's FillRect,
// by our own exact scan conversion into the device context's PixelBuffer.
// Left out: Arc/Chord, clockwise arc direction, raster operations other than SRCCOPY,
// BLACKNESS and WHITENESS, clipping regions (everything is clipped to the buffer only).
//
// Pixel rules (GDI's, as documented and as the program relies on):
// - A box (left, top, right, bottom) is normalised first (left/right and top/bottom swapped
//   when inverted). Its right column and bottom row are excluded: the figure covers pixels
//   left .. right-1 and top .. bottom-1.
// - With a pen of width 1 the outline lies on the inner edge of that box and the brush
//   fills what is inside the outline. A pen of width n draws a band n pixels wide centred
//   on that outline ((n-1)/2 pixels of it outside the box).
// - With a PS_NULL pen "the dimensions of the figure are 1 pixel less in height and 1 pixel
//   less in width": the brush fills the figure of the box (left, top, right-1, bottom-1),
//   so a null-pen Rectangle(l, t, r, b) fills l .. r-2 by t .. b-2.
// - Ellipses are the pixels whose centres lie inside the ellipse inscribed in the box,
//   decided in exact integer arithmetic: symmetric, and touching all four sides of the box.
// - Lines: one pixel wide by Bresenham, the end point left out. A wider pen stamps an
//   n-pixel run across the line's minor axis at every pixel of the one-pixel line (offsets
//   -(n-1)/2 .. n/2): a 3-pixel vertical line covers x-1 .. x+1, a horizontal one y-1 .. y+1.
//   Diagonal wide lines follow the same rule, which keeps them n pixels thick along the
//   minor axis.
// All arithmetic on coordinates is 64-bit, and only rows and columns inside the buffer are
// visited, so huge or far-away figures cost no more than the buffer's size.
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

// The ellipse inscribed in box, row y: [x0, x1), or false when the row is empty.
bool EllipseRow(const Box& box, int64_t y, int64_t& x0, int64_t& x1) {
    if (box.empty() || y < box.top || y >= box.bottom) return false;
    const int64_t w = box.width(), h = box.height();
    const int64_t dy = 2 * y + 1 - (box.top + box.bottom);
    const int parity = static_cast<int>((w + 1) & 1);
    const int64_t X = EllipseHalfSpan(w, h, dy, parity);
    if (X < 0) return false;
    const int64_t sum = box.left + box.right - 1;  // x = (X + sum) / 2, always exact
    x0 = (sum - X) / 2;
    x1 = (sum + X) / 2 + 1;
    return true;
}

// A rectangle with corners rounded by an ew x eh ellipse, row y.
bool RoundRectRow(const Box& box, int64_t ew, int64_t eh, int64_t y, int64_t& x0, int64_t& x1) {
    if (box.empty() || y < box.top || y >= box.bottom) return false;
    ew = std::min(ew, box.width());
    eh = std::min(eh, box.height());
    x0 = box.left;
    x1 = box.right;
    if (ew <= 0 || eh <= 0) return true;
    int64_t j = -1;
    if (y - box.top < eh / 2) j = y - box.top;
    else if (box.bottom - 1 - y < eh / 2) j = eh - (box.bottom - y);
    if (j < 0) return true;
    int64_t a, b;
    if (!EllipseRow(Box{0, 0, ew, eh}, j, a, b)) return false;
    x0 = box.left + a;
    x1 = box.right - a;
    return x0 < x1;
}

enum class Figure { Rectangle, Ellipse, RoundRect };

struct Shape {
    Figure figure;
    int64_t ew = 0, eh = 0;  // RoundRect corners

    bool row(const Box& box, int64_t grow, int64_t y, int64_t& x0, int64_t& x1) const {
        const Box b{box.left - grow, box.top - grow, box.right + grow, box.bottom + grow};
        if (b.empty() || y < b.top || y >= b.bottom) return false;
        switch (figure) {
        case Figure::Rectangle:
            x0 = b.left;
            x1 = b.right;
            return true;
        case Figure::Ellipse:
            return EllipseRow(b, y, x0, x1);
        case Figure::RoundRect:
            return RoundRectRow(b, ew + 2 * grow, eh + 2 * grow, y, x0, x1);
        }
        return false;
    }
};

// Which pixels of a row belong to a pie's sector, in doubled coordinates around the centre.
struct Sector {
    bool whole = true;
    int64_t centreX2 = 0, centreY2 = 0;  // doubled centre of the box the caller gave
    int64_t v1x = 0, v1y = 0, v2x = 0, v2y = 0;
    bool reflex = false;

    static int128 Cross(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
        return int128(ax) * by - int128(ay) * bx;
    }
    // (X, Y) with Y pointing up, as the counterclockwise direction is defined.
    bool contains(int64_t X, int64_t Y) const {
        if (whole) return true;
        const bool afterStart = Cross(v1x, v1y, X, Y) >= 0;
        const bool beforeEnd = Cross(X, Y, v2x, v2y) >= 0;
        return reflex ? (afterStart || beforeEnd) : (afterStart && beforeEnd);
    }
};

// Paints a figure: an outline band of the pen (outer minus inner) and the brush inside.
void PaintFigure(DeviceContext& dc, Box box, const Shape& shape, const Sector& sector) {
    PixelBuffer& buffer = *dc.target;
    const Pen* pen = dc.pen;
    const Brush* brush = dc.brush;
    const bool outline = pen && pen->style != PS_NULL;
    const bool fill = brush && !brush->hollow;
    if (!outline && !fill) return;

    int64_t grow = 0, inset = 0;  // outer = box grown by grow; inner = box shrunk by inset
    if (outline) {
        const int64_t n = std::max(1, pen->width);
        grow = (n - 1) / 2;
        inset = n - grow;
    } else {
        box.right -= 1;  // the null pen's figure is one pixel smaller
        box.bottom -= 1;
    }
    const uint32_t penValue = outline ? buffer.valueFor(pen->colour) : 0;
    const uint32_t brushValue = fill ? buffer.valueFor(brush->colour) : 0;
    const int64_t centreX2 = sector.centreX2, centreY2 = sector.centreY2;

    const int64_t yStart = std::max<int64_t>(0, box.top - grow);
    const int64_t yEnd = std::min<int64_t>(buffer.height(), box.bottom + grow);
    for (int64_t y = yStart; y < yEnd; ++y) {
        int64_t o0, o1, i0 = 0, i1 = 0;
        if (!shape.row(box, grow, y, o0, o1)) continue;
        const bool hasInner = outline ? shape.row(box, -inset, y, i0, i1) : shape.row(box, 0, y, i0, i1);
        if (!outline) {
            i0 = o0;
            i1 = o1;
        }
        if (!hasInner) i0 = i1 = o1;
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
                if (innerPixel && fill) kind = 1;
                else if (!innerPixel && outline) kind = 0;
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

// Fills [b0, b1) of the minor axis at major position m, clipped.
inline void StampRun(PixelBuffer& buffer, bool xMajor, int64_t m, int64_t b0, int64_t b1, uint32_t value) {
    if (xMajor) {
        ClippedColumn(buffer, m, b0, b1, value);
    } else {
        ClippedSpan(buffer, m, b0, b1, value);
    }
}

}  // namespace

void RasterLine(PixelBuffer& buffer, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t value,
                int penWidth) {
    const int64_t n = std::max(1, penWidth);
    const int64_t before = (n - 1) / 2, after = n / 2;  // the run across the line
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

    // Minor offset at step i: round(i * an / am), halves rounded towards the start.
    // Kept as quotient and remainder of (2 i an + am - 1) / (2 am) and stepped exactly.
    const int64_t twoAm = 2 * am, twoAn = 2 * an;
    const int128 numerator = int128(2) * iFirst * an + am - 1;
    int64_t offset = static_cast<int64_t>(numerator / twoAm);
    int64_t remainder = static_cast<int64_t>(numerator % twoAm);

    if (an == 0 && n == 1) {  // axis-aligned one-pixel line: one span or one column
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
        if (n == 1) {
            if (minor >= 0 && minor < minorLimit) {
                if (xMajor) buffer.setPixel(static_cast<int>(m), static_cast<int>(minor), value);
                else buffer.setPixel(static_cast<int>(minor), static_cast<int>(m), value);
            }
        } else {
            StampRun(buffer, xMajor, m, minor - before, minor + after + 1, value);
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
// (xr2, yr2). When both radials point the same way the pie is the whole ellipse.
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
    PaintFigure(*dc, box, Shape{Figure::Ellipse}, sector);

    // The two radii, with the pen, from the centre to where each radial meets the ellipse.
    const Pen* pen = dc->pen;
    if (!sector.whole && pen && pen->style != PS_NULL && !box.empty()) {
        const uint32_t value = dc->target->valueFor(pen->colour);
        const long double a = box.width() / 2.0L, b = box.height() / 2.0L;
        const long double cx = cx2 / 2.0L, cy = cy2 / 2.0L;
        for (int k = 0; k < 2; ++k) {
            const long double vx = (k == 0 ? sector.v1x : sector.v2x), vy = -(k == 0 ? sector.v1y : sector.v2y);
            const long double t = 1.0L / std::sqrt((vx * vx) / (a * a) + (vy * vy) / (b * b));
            const int64_t ex = static_cast<int64_t>(std::llround(cx + vx * t));
            const int64_t ey = static_cast<int64_t>(std::llround(cy + vy * t));
            RasterLine(*dc->target, static_cast<int64_t>(std::floor(cx)), static_cast<int64_t>(std::floor(cy)),
                       ex, ey, value, pen->width);
        }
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
