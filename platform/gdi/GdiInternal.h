// What the GDI files share: the live-handle registry and the rasteriser's primitives.
#pragma once

#include <cstdint>

#include "DeviceContext.h"

namespace platform {

// True while object is a live GDI object handed out by us (stock objects included).
bool IsLiveGdiObject(const void* object);

// Scan conversion, clipped to the buffer. Boxes are [left, right) x [top, bottom) in 64-bit
// coordinates, already normalised (left <= right, top <= bottom).
struct Box {
    int64_t left, top, right, bottom;
    int64_t width() const { return right - left; }
    int64_t height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
};

// A one-pixel-wide line from (x0, y0) towards (x1, y1), end point left out. A pen of
// width n > 1 stamps an n-pixel run across the line's minor axis at every pixel.
void RasterLine(PixelBuffer& buffer, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t value, int penWidth);

// Fills [x0, x1) of row y, clipped to the buffer.
inline void ClippedSpan(PixelBuffer& buffer, int64_t y, int64_t x0, int64_t x1, uint32_t value) {
    if (y < 0 || y >= buffer.height()) return;
    if (x0 < 0) x0 = 0;
    if (x1 > buffer.width()) x1 = buffer.width();
    if (x0 < x1) buffer.fillSpan(static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1), value);
}

// Fills rows [y0, y1) of column x, clipped to the buffer (vertical lines, stroke runs).
inline void ClippedColumn(PixelBuffer& buffer, int64_t x, int64_t y0, int64_t y1, uint32_t value) {
    if (x < 0 || x >= buffer.width()) return;
    if (y0 < 0) y0 = 0;
    if (y1 > buffer.height()) y1 = buffer.height();
    if (y0 >= y1) return;
    const int stride = buffer.stride();
    uint8_t* p = buffer.row(static_cast<int>(y0)) + x * buffer.bytesPerPixel();
    switch (buffer.bitsPerPixel()) {
    case 32:
        for (int64_t y = y0; y < y1; ++y, p += stride) *reinterpret_cast<uint32_t*>(p) = value;
        break;
    case 16:
        for (int64_t y = y0; y < y1; ++y, p += stride) *reinterpret_cast<uint16_t*>(p) = static_cast<uint16_t>(value);
        break;
    default:
        for (int64_t y = y0; y < y1; ++y, p += stride) *p = static_cast<uint8_t>(value);
        break;
    }
}

}  // namespace platform
