// PixelFormat: the fixed 8-bit palette, GDI's colour matching into each format and the
// conversion of stored values to 32-bit RGB.
// Not here: palettes that change at run time (our 8-bit palette is fixed) and dithering
// (a COLORREF always maps to exactly one stored value).
#include "PixelFormat.h"

#include <array>
#include <cassert>
#include <cstring>

namespace platform {

namespace {

std::array<COLORREF, 256> BuildSystemPalette() {
    std::array<COLORREF, 256> palette{};
    // The 20 static colours, where the system palette keeps them.
    const COLORREF low[10] = {RGB(0, 0, 0),          RGB(0x80, 0, 0),      RGB(0, 0x80, 0),    RGB(0x80, 0x80, 0),
                              RGB(0, 0, 0x80),       RGB(0x80, 0, 0x80),   RGB(0, 0x80, 0x80), RGB(0xC0, 0xC0, 0xC0),
                              RGB(0xC0, 0xDC, 0xC0), RGB(0xA6, 0xCA, 0xF0)};
    const COLORREF high[10] = {RGB(0xFF, 0xFB, 0xF0), RGB(0xA0, 0xA0, 0xA4), RGB(0x80, 0x80, 0x80), RGB(0xFF, 0, 0),
                               RGB(0, 0xFF, 0),       RGB(0xFF, 0xFF, 0),    RGB(0, 0, 0xFF),       RGB(0xFF, 0, 0xFF),
                               RGB(0, 0xFF, 0xFF),    RGB(0xFF, 0xFF, 0xFF)};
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

bool FormatForDepth(int bitsPerPixel, PixelFormat* format) {
    switch (bitsPerPixel) {
    case 8: *format = PixelFormat::Indexed8; return true;
    case 16: *format = PixelFormat::Rgb565; return true;
    case 32: *format = PixelFormat::Xrgb8888; return true;
    default: return false;
    }
}

uint32_t ValueForColour(PixelFormat format, COLORREF colour) {
    colour &= 0x00FFFFFFu;
    const uint32_t r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    switch (format) {
    case PixelFormat::Xrgb8888: return (r << 16) | (g << 8) | b;
    case PixelFormat::Rgb565: return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);  // GDI truncates
    case PixelFormat::Indexed8: return CachedPaletteIndex(colour);
    }
    return 0;
}

COLORREF ColourForValue(PixelFormat format, uint32_t value) {
    uint32_t xrgb = 0;
    switch (format) {
    case PixelFormat::Xrgb8888: xrgb = value; break;
    case PixelFormat::Rgb565: xrgb = Expand565(value); break;
    case PixelFormat::Indexed8: return Palette()[value & 0xFF];
    }
    return RGB((xrgb >> 16) & 0xFF, (xrgb >> 8) & 0xFF, xrgb & 0xFF);
}

void ConvertRowToXrgb(PixelFormat format, const uint8_t* in, uint32_t* out, int width) {
    switch (format) {
    case PixelFormat::Indexed8: {
        static const std::array<uint32_t, 256> lookup = [] {
            std::array<uint32_t, 256> table{};
            for (int i = 0; i < 256; ++i) table[i] = 0xFF000000u | ValueForColour(PixelFormat::Xrgb8888, Palette()[i]);
            return table;
        }();
        for (int x = 0; x < width; ++x) out[x] = lookup[in[x]];
        break;
    }
    case PixelFormat::Rgb565:
        for (int x = 0; x < width; ++x) {
            uint16_t v;
            std::memcpy(&v, in + x * 2, 2);
            out[x] = 0xFF000000u | Expand565(v);
        }
        break;
    case PixelFormat::Xrgb8888:
        for (int x = 0; x < width; ++x) {
            uint32_t v;
            std::memcpy(&v, in + x * 4, 4);
            out[x] = v | 0xFF000000u;  // the X byte is not alpha
        }
        break;
    }
}

}  // namespace platform
