// PixelBuffer: the pixels of a surface in one of the three formats (PixelFormat.h), single
// pixels, spans, block copies, fills and conversion of a whole buffer to XRGB.
#include "PixelBuffer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

namespace platform {

namespace {

PixelFormat CheckedFormat(int bitsPerPixel) {
    PixelFormat format = PixelFormat::Xrgb8888;
    const bool known = FormatForDepth(bitsPerPixel, &format);
    assert(known && "PixelBuffer formats are 8, 16 or 32 bits per pixel");
    (void)known;
    return format;
}

}  // namespace

// Checks the depth, then delegates to the format's matching. For example, 16 bits and RGB(255,
// 128, 0) keep the top 5, 6 and 5 bits of each channel: 31 << 11 | 32 << 5 | 0 = 0xFC00.
uint32_t PixelBuffer::ValueForColour(int bitsPerPixel, COLORREF colour) {
    return platform::ValueForColour(CheckedFormat(bitsPerPixel), colour);
}

// The reverse does not round-trip exactly. For example, 16 bits and 0xFC00 widen by bit
// replication to red 0xFF, green 0x82 and blue 0, so the result is RGB(255, 130, 0).
COLORREF PixelBuffer::ColourForValue(int bitsPerPixel, uint32_t value) {
    return platform::ColourForValue(CheckedFormat(bitsPerPixel), value);
}

PixelBuffer::PixelBuffer(int width, int height, int bitsPerPixel)
    : PixelBuffer(width, height, CheckedFormat(bitsPerPixel)) {}

// In builds without assertions, a negative size becomes 0, which gives an empty buffer with stride
// 0 and no bytes.
PixelBuffer::PixelBuffer(int width, int height, PixelFormat format) {
    assert(width >= 0 && height >= 0 && "PixelBuffer sizes are not negative");
    width_ = width > 0 ? width : 0;
    height_ = height > 0 ? height : 0;
    format_ = format;
    // Rows start on 4-byte boundaries, as in a device-independent bitmap.
    stride_ = (width_ * BytesPerPixel(format_) + 3) & ~3;
    bytes_.assign(static_cast<size_t>(stride_) * height_, 0);
}

uint32_t PixelBuffer::pixel(int x, int y) const {
    assert(contains(x, y) && "pixel() outside the buffer");
    const uint8_t* p = row(y);
    switch (format_) {
    case PixelFormat::Xrgb8888: {
        uint32_t v;
        // memcpy reads the word in host byte order, without treating the byte row as a wider type.
        std::memcpy(&v, p + x * 4, 4);
        return v;
    }
    case PixelFormat::Rgb565: {
        uint16_t v;
        std::memcpy(&v, p + x * 2, 2);
        return v;
    }
    // Indexed pixels leave the switch and are read as the single byte below it.
    case PixelFormat::Indexed8: break;
    }
    return p[x];
}

void PixelBuffer::setPixel(int x, int y, uint32_t value) {
    assert(contains(x, y) && "setPixel() outside the buffer");
    uint8_t* p = row(y);
    switch (format_) {
    case PixelFormat::Xrgb8888: std::memcpy(p + x * 4, &value, 4); break;
    case PixelFormat::Rgb565: {
        // Only the low 16 bits of the value are stored; indexed pixels keep only the low 8.
        const uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(p + x * 2, &v, 2);
        break;
    }
    case PixelFormat::Indexed8: p[x] = static_cast<uint8_t>(value); break;
    }
}

void PixelBuffer::fillSpan(int y, int x0, int x1, uint32_t value) {
    assert(y >= 0 && y < height_ && x0 >= 0 && x1 <= width_ && "fillSpan() outside the buffer");
    // An empty or reversed span writes nothing. The bounds are only asserted, so a release build
    // does not check them.
    if (x1 <= x0) return;
    uint8_t* p = row(y);
    switch (format_) {
    case PixelFormat::Xrgb8888: {
        uint32_t* q = reinterpret_cast<uint32_t*>(p) + x0;
        for (int n = x1 - x0; n > 0; --n) *q++ = value;
        break;
    }
    case PixelFormat::Rgb565: {
        uint16_t* q = reinterpret_cast<uint16_t*>(p) + x0;
        const uint16_t v = static_cast<uint16_t>(value);
        for (int n = x1 - x0; n > 0; --n) *q++ = v;
        break;
    }
    case PixelFormat::Indexed8:
        // memset fills with one byte, so only the low byte of the value counts.
        std::memset(p + x0, static_cast<int>(value & 0xFF), static_cast<size_t>(x1 - x0));
        break;
    }
}

void FillPixels(PixelBuffer& buffer, int left, int top, int right, int bottom, uint32_t value) {
    // The rectangle is clamped to the buffer. For example, in a buffer 10 wide, left -5 and right
    // 20 become 0 and 10. If top >= bottom, the loop never runs.
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > buffer.width()) right = buffer.width();
    if (bottom > buffer.height()) bottom = buffer.height();
    // This check also stops a left edge beyond the buffer from reaching fillSpan, whose assertions
    // require x0 and x1 within the width.
    if (left >= right) return;
    for (int y = top; y < bottom; ++y) buffer.fillSpan(y, left, right, value);
}

void CopyPixels(PixelBuffer& destination, int dx, int dy, const PixelBuffer& source, int sx, int sy, int width,
                int height) {
    // 64-bit clipping, so extreme offsets cannot overflow.
    int64_t x0 = dx, y0 = dy, x1 = static_cast<int64_t>(dx) + width, y1 = static_cast<int64_t>(dy) + height;
    // shift is the source coordinate minus the destination coordinate, so a clipped destination
    // point x has source point x + shift.
    const int64_t shiftX = static_cast<int64_t>(sx) - dx, shiftY = static_cast<int64_t>(sy) - dy;
    // Destination bounds, then source bounds expressed in destination coordinates.
    x0 = std::max<int64_t>(x0, std::max<int64_t>(0, -shiftX));
    y0 = std::max<int64_t>(y0, std::max<int64_t>(0, -shiftY));
    x1 = std::min<int64_t>(x1, std::min<int64_t>(destination.width(), source.width() - shiftX));
    y1 = std::min<int64_t>(y1, std::min<int64_t>(destination.height(), source.height() - shiftY));
    // A non-positive width or height, or a block wholly outside either buffer, copies nothing.
    if (x0 >= x1 || y0 >= y1) return;
    const int cx = static_cast<int>(x0), cy = static_cast<int>(y0);
    const int w = static_cast<int>(x1 - x0), h = static_cast<int>(y1 - y0);
    const int scx = static_cast<int>(x0 + shiftX), scy = static_cast<int>(y0 + shiftY);

    if (destination.format() == source.format()) {
        const int bpp = destination.bytesPerPixel();
        const size_t bytes = static_cast<size_t>(w) * bpp;
        // Inside one buffer, copy rows bottom-up when moving down so no row is read after
        // being overwritten; memmove covers the overlap within a row.
        const bool upward = &destination == &source && cy > scy;
        for (int i = 0; i < h; ++i) {
            const int r = upward ? h - 1 - i : i;
            std::memmove(destination.row(cy + r) + static_cast<size_t>(cx) * bpp,
                         source.row(scy + r) + static_cast<size_t>(scx) * bpp, bytes);
        }
        return;
    }
    // Converting between formats can lose colour. For example, an 8-bit destination takes the
    // nearest palette entry.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            destination.setPixel(cx + c, cy + r, destination.valueFor(source.colourAt(scx + c, scy + r)));
}

void ConvertToXrgb(const PixelBuffer& source, uint32_t* destination, int destinationStride) {
    for (int y = 0; y < source.height(); ++y) {
        // destinationStride is in bytes and may exceed width * 4. The destination must hold height
        // rows.
        uint32_t* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(destination) +
                                                    static_cast<size_t>(y) * destinationStride);
        ConvertRowToXrgb(source.format(), source.row(y), out, source.width());
    }
}

}  // namespace platform
