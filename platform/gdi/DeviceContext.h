// The device contexts and GDI objects behind HDC, HPEN, HBRUSH and HFONT.
// A device context draws into a PixelBuffer it does not own.
#pragma once

#include "PixelBuffer.h"
#include "windows.h"

namespace platform {

enum class GdiKind { Pen, Brush, Font };

struct GdiObject {
    GdiKind kind;
    bool stock = false;  // stock objects ignore DeleteObject
    explicit GdiObject(GdiKind k) : kind(k) {}
    virtual ~GdiObject() = default;
};

struct Pen : GdiObject {
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
    Pen() : GdiObject(GdiKind::Pen) {}
};

struct Brush : GdiObject {
    bool hollow = false;  // NULL_BRUSH
    COLORREF colour = 0;
    Brush() : GdiObject(GdiKind::Brush) {}
};

struct Font : GdiObject {
    int height = 0;
    int width = 0;
    int weight = 0;
    bool italic = false;
    DWORD charSet = 0;
    DWORD quality = 0;
    DWORD pitchAndFamily = 0;
    char faceName[32] = {};
    Font() : GdiObject(GdiKind::Font) {}
};

struct DeviceContext {
    PixelBuffer* target = nullptr;
    Pen* pen = nullptr;      // starts as the stock black pen
    Brush* brush = nullptr;  // starts as the stock white brush
    Font* font = nullptr;    // starts as the stock system font
    COLORREF textColour = 0x000000;
    COLORREF backgroundColour = 0xFFFFFF;
    int backgroundMode = OPAQUE;
    POINT current = {0, 0};
    int logPixelsY = 96;
};

// A device context on a pixel buffer, with GDI's default state. The caller owns both
// and must destroy the context before the buffer.
HDC CreateBufferDC(PixelBuffer* target);
void DestroyBufferDC(HDC dc);
DeviceContext* ToDeviceContext(HDC dc);  // null for an unknown handle

}  // namespace platform
