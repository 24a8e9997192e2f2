// Pixels of a DirectDraw surface or of a control's drawing area, in one of the three
// formats a display mode can have (PixelFormat.h). GDI draws into these and presentation
// converts them.
#pragma once

#include <cstdint>
#include <vector>

#include "PixelFormat.h"
#include "windows.h"

namespace platform {

class PixelBuffer {
public:
    PixelBuffer() = default;
    // bitsPerPixel is 8, 16 or 32; every pixel starts at value 0 (black in every format).
    PixelBuffer(int width, int height, int bitsPerPixel);
    PixelBuffer(int width, int height, PixelFormat format);

    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat format() const { return format_; }
    int bitsPerPixel() const { return BitsPerPixel(format_); }
    int bytesPerPixel() const { return BytesPerPixel(format_); }
    int stride() const { return stride_; }
    uint8_t* row(int y) { return bytes_.data() + static_cast<size_t>(y) * stride_; }
    const uint8_t* row(int y) const { return bytes_.data() + static_cast<size_t>(y) * stride_; }
    uint8_t* data() { return bytes_.data(); }
    const uint8_t* data() const { return bytes_.data(); }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // The stored value of a pixel (palette index, 565 word or XRGB word).
    uint32_t pixel(int x, int y) const;
    void setPixel(int x, int y, uint32_t value);
    // Fills [x0, x1) on row y with a stored value; the span must lie inside the buffer.
    void fillSpan(int y, int x0, int x1, uint32_t value);

    // The value this format stores for a COLORREF (GDI's colour matching).
    uint32_t valueFor(COLORREF colour) const { return platform::ValueForColour(format_, colour); }
    // The COLORREF a stored value shows as.
    COLORREF colourOf(uint32_t value) const { return platform::ColourForValue(format_, value); }
    COLORREF colourAt(int x, int y) const { return colourOf(pixel(x, y)); }

    // The same, by colour depth (8, 16 or 32).
    static uint32_t ValueForColour(int bitsPerPixel, COLORREF colour);
    static COLORREF ColourForValue(int bitsPerPixel, uint32_t value);

private:
    int width_ = 0;
    int height_ = 0;
    PixelFormat format_ = PixelFormat::Xrgb8888;
    int stride_ = 0;
    std::vector<uint8_t> bytes_;
};

// Copies a width x height block from source (sx, sy) to destination (dx, dy), clipped to
// both buffers. Same format: a plain row copy (overlap inside one buffer is handled);
// different formats: each pixel goes through its COLORREF. Used by BitBlt and surface blits.
void CopyPixels(PixelBuffer& destination, int dx, int dy, const PixelBuffer& source, int sx, int sy, int width,
                int height);
// Fills [left, right) x [top, bottom) with a stored value, clipped to the buffer.
void FillPixels(PixelBuffer& buffer, int left, int top, int right, int bottom, uint32_t value);
// Converts the whole buffer to 32-bit 0xFFRRGGBB words (the layout of QImage::Format_RGB32),
// rows destinationStride bytes apart; for the screen, golden images and owner-drawn buttons.
void ConvertToXrgb(const PixelBuffer& source, uint32_t* destination, int destinationStride);

}  // namespace platform
