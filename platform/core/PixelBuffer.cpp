// PixelBuffer: the pixels of a surface in 8 (fixed palette), 16 (RGB 565) or 32 (XRGB 8888)
// bits, GDI's colour matching for each format, block copies, fills and conversion to XRGB.
// Not here: palettes that change at run time (our 8-bit palette is fixed) and dithering
// (a COLORREF always maps to exactly one stored value).
#include "PixelBuffer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

namespace platform {

namespace {

std::array<COLORREF, 256> BuildSystemPalette() {
    std::array<COLORREF, 256> palette{};
    // The 20 static colours, where the system palette keeps them.
    const COLORREF low[10] = {RGB(0, 0, 0),       RGB(0x80, 0, 0),    RGB(0, 0x80, 0),
                              RGB(0x80, 0x80, 0), RGB(0, 0, 0x80),    RGB(0x80, 0, 0x80),
                              RGB(0, 0x80, 0x80), RGB(0xC0, 0xC0, 0xC0), RGB(0xC0, 0xDC, 0xC0),
                              RGB(0xA6, 0xCA, 0xF0)};
    const COLORREF high[10] = {RGB(0xFF, 0xFB, 0xF0), RGB(0xA0, 0xA0, 0xA4), RGB(0x80, 0x80, 0x80),
                               RGB(0xFF, 0, 0),       RGB(0, 0xFF, 0),       RGB(0xFF, 0xFF, 0),
                               RGB(0, 0, 0xFF),       RGB(0xFF, 0, 0xFF),    RGB(0, 0xFF, 0xFF),
                               RGB(0xFF, 0xFF, 0xFF)};
    for (int i = 0; i < 10; ++i) {
        palette[i] = low[i];
        palette[246 + i] = high[i];
    }
    // Indices 10-225: a 6x6x6 colour cube, so every colour has a reasonably near entry.
    int index = 10;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) palette[index++] = RGB(r * 51, g * 51, b * 51);
    // Indices 226-245: twenty greys between the cube's grey levels, for smoother grey ramps.
    for (int k = 0; k < 20; ++k) {
        const int level = (255 * (k + 1) + 10) / 21;
        palette[index++] = RGB(level, level, level);
    }
    assert(index == 246 && "the palette's middle must end where the high static colours start");
    return palette;
}

const std::array<COLORREF, 256>& Palette() {
    static const std::array<COLORREF, 256> palette = BuildSystemPalette();
    return palette;
}

// Least squared distance in RGB. The 20 static colours are searched first and the lowest
// index wins a tie, so a colour the cube repeats (pure red, white, ...) maps to the static entry.
uint32_t NearestPaletteIndex(COLORREF colour) {
    static const std::array<uint8_t, 256> searchOrder = [] {
        std::array<uint8_t, 256> order{};
        int n = 0;
        for (int i = 0; i < 10; ++i) order[n++] = static_cast<uint8_t>(i);
        for (int i = 246; i < 256; ++i) order[n++] = static_cast<uint8_t>(i);
        for (int i = 10; i < 246; ++i) order[n++] = static_cast<uint8_t>(i);
        return order;
    }();
    const auto& palette = Palette();
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    int best = 0;
    int bestDistance = 1 << 30;
    for (const uint8_t i : searchOrder) {
        const int dr = r - GetRValue(palette[i]);
        const int dg = g - GetGValue(palette[i]);
        const int db = b - GetBValue(palette[i]);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            if (distance == 0) break;
        }
    }
    return static_cast<uint32_t>(best);
}

// Text blending asks for the same few colours again and again; a small per-thread memo
// keeps the palette search off that path.
uint32_t CachedPaletteIndex(COLORREF colour) {
    struct Entry {
        COLORREF colour = 0xFFFFFFFFu;
        uint32_t index = 0;
    };
    thread_local std::array<Entry, 1024> memo;
    Entry& entry = memo[(colour * 2654435761u) >> 22];
    if (entry.colour != colour) {
        entry.colour = colour;
        entry.index = NearestPaletteIndex(colour);
    }
    return entry.index;
}

}  // namespace

const COLORREF* SystemPalette() { return Palette().data(); }

uint32_t PixelBuffer::ValueForColour(int bitsPerPixel, COLORREF colour) {
    colour &= 0x00FFFFFFu;
    const uint32_t r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    switch (bitsPerPixel) {
    case 32:
        return (r << 16) | (g << 8) | b;
    case 16:
        // GDI truncates to 5-6-5.
        return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case 8:
        return CachedPaletteIndex(colour);
    default:
        assert(false && "PixelBuffer formats are 8, 16 or 32 bits per pixel");
        return 0;
    }
}

COLORREF PixelBuffer::ColourForValue(int bitsPerPixel, uint32_t value) {
    switch (bitsPerPixel) {
    case 32:
        return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    case 16: {
        // Bit replication, so 0x1F becomes 0xFF and white stays white.
        const uint32_t r5 = (value >> 11) & 0x1F, g6 = (value >> 5) & 0x3F, b5 = value & 0x1F;
        return RGB((r5 << 3) | (r5 >> 2), (g6 << 2) | (g6 >> 4), (b5 << 3) | (b5 >> 2));
    }
    case 8:
        return Palette()[value & 0xFF];
    default:
        assert(false && "PixelBuffer formats are 8, 16 or 32 bits per pixel");
        return 0;
    }
}

PixelBuffer::PixelBuffer(int width, int height, int bitsPerPixel) {
    assert((bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 32) &&
           "PixelBuffer formats are 8, 16 or 32 bits per pixel");
    assert(width >= 0 && height >= 0 && "PixelBuffer sizes are not negative");
    width_ = width > 0 ? width : 0;
    height_ = height > 0 ? height : 0;
    bitsPerPixel_ = bitsPerPixel;
    // Rows start on 4-byte boundaries, as in a device-independent bitmap.
    stride_ = (width_ * (bitsPerPixel_ / 8) + 3) & ~3;
    bytes_.assign(static_cast<size_t>(stride_) * height_, 0);
}

uint32_t PixelBuffer::pixel(int x, int y) const {
    assert(contains(x, y) && "pixel() outside the buffer");
    const uint8_t* p = row(y);
    switch (bitsPerPixel_) {
    case 32: {
        uint32_t v;
        std::memcpy(&v, p + x * 4, 4);
        return v;
    }
    case 16: {
        uint16_t v;
        std::memcpy(&v, p + x * 2, 2);
        return v;
    }
    default:
        return p[x];
    }
}

void PixelBuffer::setPixel(int x, int y, uint32_t value) {
    assert(contains(x, y) && "setPixel() outside the buffer");
    uint8_t* p = row(y);
    switch (bitsPerPixel_) {
    case 32:
        std::memcpy(p + x * 4, &value, 4);
        break;
    case 16: {
        const uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(p + x * 2, &v, 2);
        break;
    }
    default:
        p[x] = static_cast<uint8_t>(value);
        break;
    }
}

void PixelBuffer::fillSpan(int y, int x0, int x1, uint32_t value) {
    assert(y >= 0 && y < height_ && x0 >= 0 && x1 <= width_ && "fillSpan() outside the buffer");
    if (x1 <= x0) return;
    uint8_t* p = row(y);
    switch (bitsPerPixel_) {
    case 32: {
        uint32_t* q = reinterpret_cast<uint32_t*>(p) + x0;
        for (int n = x1 - x0; n > 0; --n) *q++ = value;
        break;
    }
    case 16: {
        uint16_t* q = reinterpret_cast<uint16_t*>(p) + x0;
        const uint16_t v = static_cast<uint16_t>(value);
        for (int n = x1 - x0; n > 0; --n) *q++ = v;
        break;
    }
    default:
        std::memset(p + x0, static_cast<int>(value & 0xFF), static_cast<size_t>(x1 - x0));
        break;
    }
}

void FillPixels(PixelBuffer& buffer, int left, int top, int right, int bottom, uint32_t value) {
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > buffer.width()) right = buffer.width();
    if (bottom > buffer.height()) bottom = buffer.height();
    if (left >= right) return;
    for (int y = top; y < bottom; ++y) buffer.fillSpan(y, left, right, value);
}

void CopyPixels(PixelBuffer& destination, int dx, int dy, const PixelBuffer& source, int sx,
                int sy, int width, int height) {
    // 64-bit clipping, so extreme offsets cannot overflow.
    int64_t x0 = dx, y0 = dy, x1 = static_cast<int64_t>(dx) + width,
            y1 = static_cast<int64_t>(dy) + height;
    const int64_t shiftX = static_cast<int64_t>(sx) - dx, shiftY = static_cast<int64_t>(sy) - dy;
    // Destination bounds, then source bounds expressed in destination coordinates.
    x0 = std::max<int64_t>(x0, std::max<int64_t>(0, -shiftX));
    y0 = std::max<int64_t>(y0, std::max<int64_t>(0, -shiftY));
    x1 = std::min<int64_t>(x1, std::min<int64_t>(destination.width(), source.width() - shiftX));
    y1 = std::min<int64_t>(y1, std::min<int64_t>(destination.height(), source.height() - shiftY));
    if (x0 >= x1 || y0 >= y1) return;
    const int cx = static_cast<int>(x0), cy = static_cast<int>(y0);
    const int w = static_cast<int>(x1 - x0), h = static_cast<int>(y1 - y0);
    const int scx = static_cast<int>(x0 + shiftX), scy = static_cast<int>(y0 + shiftY);

    if (destination.bitsPerPixel() == source.bitsPerPixel()) {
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
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            destination.setPixel(cx + c, cy + r,
                                 destination.valueFor(source.colourAt(scx + c, scy + r)));
}

void ConvertToXrgb(const PixelBuffer& source, uint32_t* destination, int destinationStride) {
    const int w = source.width();
    uint32_t lookup[256];
    if (source.bitsPerPixel() == 8)
        for (int i = 0; i < 256; ++i)
            lookup[i] = PixelBuffer::ValueForColour(32, SystemPalette()[i]);
    for (int y = 0; y < source.height(); ++y) {
        uint32_t* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(destination) +
                                                    static_cast<size_t>(y) * destinationStride);
        const uint8_t* in = source.row(y);
        switch (source.bitsPerPixel()) {
        case 32:
            std::memcpy(out, in, static_cast<size_t>(w) * 4);
            break;
        case 16:
            for (int x = 0; x < w; ++x) {
                uint16_t v;
                std::memcpy(&v, in + x * 2, 2);
                const uint32_t r5 = (v >> 11) & 0x1F, g6 = (v >> 5) & 0x3F, b5 = v & 0x1F;
                out[x] = (((r5 << 3) | (r5 >> 2)) << 16) | (((g6 << 2) | (g6 >> 4)) << 8) |
                         ((b5 << 3) | (b5 >> 2));
            }
            break;
        default:
            for (int x = 0; x < w; ++x) out[x] = lookup[in[x]];
            break;
        }
    }
}

}  // namespace platform
