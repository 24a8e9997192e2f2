// The pixel formats a display mode can have, and everything that depends on which one:
// 8 bits (indices into a fixed 256-colour palette), 16 bits (RGB 565) and 32 bits
// (XRGB 8888). GDI's colour matching into each format, the colour each stored value
// shows as, and the one conversion to 32-bit RGB that the screen, the golden images and
// the owner-drawn buttons share.
#pragma once

#include <cstdint>

#include "windows.h"

namespace platform {

enum class PixelFormat : uint8_t { Indexed8, Rgb565, Xrgb8888 };

struct PixelFormatLayout {
    int bitsPerPixel;
    uint32_t valueMask;                     // the bits a stored value has
    bool indexed;                           // values are palette indices
    uint32_t redMask, greenMask, blueMask;  // zero when indexed
};

constexpr PixelFormatLayout LayoutOf(PixelFormat format) {
    switch (format) {
    case PixelFormat::Indexed8: return {8, 0xFFu, true, 0, 0, 0};
    case PixelFormat::Rgb565: return {16, 0xFFFFu, false, 0xF800u, 0x07E0u, 0x001Fu};
    case PixelFormat::Xrgb8888: break;
    }
    return {32, 0xFFFFFFFFu, false, 0xFF0000u, 0x00FF00u, 0x0000FFu};
}
constexpr int BitsPerPixel(PixelFormat format) { return LayoutOf(format).bitsPerPixel; }
constexpr int BytesPerPixel(PixelFormat format) { return LayoutOf(format).bitsPerPixel / 8; }

// The format of a colour depth; false for depths no mode has (24 among them).
bool FormatForDepth(int bitsPerPixel, PixelFormat* format);

// The value a format stores for a COLORREF (GDI's colour matching: 565 truncates, the
// palette takes the nearest entry).
uint32_t ValueForColour(PixelFormat format, COLORREF colour);
// The COLORREF a stored value shows as.
COLORREF ColourForValue(PixelFormat format, uint32_t value);

// A 565 word as 0x00RRGGBB, each channel widened by bit replication (0x1F becomes 0xFF).
constexpr uint32_t Expand565(uint32_t value) {
    const uint32_t r5 = (value >> 11) & 0x1F, g6 = (value >> 5) & 0x3F, b5 = value & 0x1F;
    return (((r5 << 3) | (r5 >> 2)) << 16) | (((g6 << 2) | (g6 >> 4)) << 8) | ((b5 << 3) | (b5 >> 2));
}

// Converts `width` stored values starting at `in` to 0xFFRRGGBB words (the layout of
// QImage::Format_RGB32, whose top byte is 0xFF).
void ConvertRowToXrgb(PixelFormat format, const uint8_t* in, uint32_t* out, int width);

// The fixed palette of 8-bit modes: 256 COLORREFs, holding the 20 static system colours
// at indices 0-9 and 246-255 as the system palette does.
const COLORREF* SystemPalette();

}  // namespace platform
