// A device context over a pixel buffer for the GDI tests, filled with a known colour.
#pragma once

#include <string>

#include "DeviceContext.h"
#include "PixelBuffer.h"
#include "windows.h"

namespace gdicheck {

struct Canvas {
    platform::PixelBuffer buffer;
    HDC dc;

    Canvas(int width, int height, int bitsPerPixel = 32, COLORREF background = RGB(255, 255, 255))
        : buffer(width, height, bitsPerPixel), dc(platform::CreateBufferDC(&buffer)) {
        platform::FillPixels(buffer, 0, 0, width, height, buffer.valueFor(background));
    }
    ~Canvas() { platform::DestroyBufferDC(dc); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    COLORREF at(int x, int y) const { return buffer.colourAt(x, y); }
    // The colour a COLORREF shows as in this canvas's format.
    COLORREF shown(COLORREF colour) const { return buffer.colourOf(buffer.valueFor(colour)); }

    // One character per pixel: '#' for ink, '.' for anything else; rows end in '\n'.
    std::string picture(COLORREF ink) const {
        std::string text;
        const COLORREF shownInk = shown(ink);
        for (int y = 0; y < buffer.height(); ++y) {
            for (int x = 0; x < buffer.width(); ++x) text += at(x, y) == shownInk ? '#' : '.';
            text += '\n';
        }
        return text;
    }
};

// Selects an object for the life of the scope and puts the previous one back.
struct Selected {
    HDC dc;
    HGDIOBJ previous;
    Selected(HDC d, HGDIOBJ object) : dc(d), previous(SelectObject(d, object)) {}
    ~Selected() { SelectObject(dc, previous); }
};

}  // namespace gdicheck
