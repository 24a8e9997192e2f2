// Fuzzes the drawing layer: arbitrary sequences of the GDI and blit calls the program
// makes, with arbitrary coordinates and sizes, on surfaces of every pixel format.
// Nothing may crash, read or write outside a surface, or leak a handle.
#include <QGuiApplication>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "DeviceContext.h"
#include "DisplayHost.h"
#include "Platform.h"
#include "ddraw.h"
#include "windows.h"

namespace {

class Input {
public:
    // Keeps the caller's pointer and size; the bytes are only read and are never copied.
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // Turns true once every byte has been consumed, and the drawing loops stop at that point.
    bool empty() const { return position_ >= size_; }
    // Past the end it returns 0 without moving on, so reads from a short input keep giving zeros
    // instead of failing.
    uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
    // Takes one selector byte, then four value bytes read high byte first. For example, bytes 0x12
    // 0x34 0x56 0x78 give 0x12345678.
    int32_t Int() {
        // Mostly small, sometimes extreme, so both edges and overflows are reached.
        uint8_t kind = Byte();
        int32_t value = 0;
        // The shift is done on uint32_t so that moving a byte into the sign bit is never a signed
        // overflow.
        for (int i = 0; i < 4; ++i) value = static_cast<int32_t>((static_cast<uint32_t>(value) << 8) | Byte());
        // The selector's low two bits choose a range. With value 0x12345678, case 0 gives 120 (low
        // byte as int8), case 1 gives 22136 % 2000 = 136, and case 2 gives the value unchanged.
        switch (kind % 4) {
        case 0: return static_cast<int8_t>(value);
        // C++ remainder keeps the sign, so the result lies between -1999 and 1999.
        case 1: return static_cast<int16_t>(value) % 2000;
        case 2: return value;
        // The selector's top bit picks which end of the int32 range. For example, selector 0x83
        // with value 0x12345678 gives INT32_MIN + 0x78, and selector 0x03 would give INT32_MAX -
        // 0x78.
        default: return (kind & 0x80) ? INT32_MIN + (value & 0xFF) : INT32_MAX - (value & 0xFF);
        }
    }
    // Masks to 24 bits so the high byte of the COLORREF is always zero.
    COLORREF Colour() { return static_cast<COLORREF>(Int()) & 0x00FFFFFF; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// Created once in LLVMFuzzerInitialize and kept for the whole run.
QGuiApplication* application = nullptr;
// Needed by DirectDraw's SetCooperativeLevel in BlitSurfaces; created once at start-up.
HWND window = nullptr;

LRESULT CALLBACK FuzzWindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(handle, message, wParam, lParam);
}

// Runs up to 64 commands, each chosen by one byte, against a DC on buffer, with other's DC as a
// second blit source. It then frees everything it created.
void DrawOnBuffer(Input& input, platform::PixelBuffer& buffer, platform::PixelBuffer& other) {
    HDC dc = platform::CreateBufferDC(&buffer);
    HDC source = platform::CreateBufferDC(&other);
    // Holds every pen, brush and font the commands made, so any of them can be selected later and
    // all are deleted at the end.
    std::vector<HGDIOBJ> created;
    for (int step = 0; step < 64 && !input.empty(); ++step) {
        switch (input.Byte() % 16) {
        case 0:
            // The width is 0 to 4, and the style alternates between a null pen and a solid pen.
            created.push_back(CreatePen(input.Byte() % 2 ? PS_NULL : PS_SOLID, input.Byte() % 5, input.Colour()));
            break;
        case 1: created.push_back(CreateSolidBrush(input.Colour())); break;
        case 2:
            // The height ranges from -199 to 199, so zero and negative heights are reached too.
            created.push_back(CreateFontA(input.Int() % 200, 0, 0, 0, 0, 0, 0, 0, SHIFTJIS_CHARSET, 0, 1,
                                          input.Byte() % 2 ? ANTIALIASED_QUALITY : NONANTIALIASED_QUALITY, FIXED_PITCH,
                                          "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e"));
            break;
        case 3:
            // Picks any object made so far, so a pen, brush or font can be selected several times
            // or replaced by another.
            if (!created.empty()) SelectObject(dc, created[input.Byte() % created.size()]);
            break;
        case 4: Rectangle(dc, input.Int(), input.Int(), input.Int(), input.Int()); break;
        case 5: Ellipse(dc, input.Int(), input.Int(), input.Int(), input.Int()); break;
        case 6:
            Pie(dc, input.Int(), input.Int(), input.Int(), input.Int(), input.Int(), input.Int(), input.Int(),
                input.Int());
            break;
        case 7: RoundRect(dc, input.Int(), input.Int(), input.Int(), input.Int(), input.Int(), input.Int()); break;
        case 8: MoveToEx(dc, input.Int(), input.Int(), nullptr); break;
        case 9: LineTo(dc, input.Int(), input.Int()); break;
        case 10: {
            RECT rect = {input.Int(), input.Int(), input.Int(), input.Int()};
            // This brush is never selected into dc, so it can be deleted as soon as FillRect
            // returns.
            HBRUSH brush = CreateSolidBrush(input.Colour());
            FillRect(dc, &rect, brush);
            DeleteObject(brush);
            break;
        }
        case 11: {
            // Raster operations that either copy the source or ignore it and fill.
            static const DWORD operations[] = {SRCCOPY, BLACKNESS, WHITENESS};
            // The source is either the other buffer, which may have a different size and pixel
            // format, or dc itself, so copies that overlap their own surface are reached as well.
            BitBlt(dc, input.Int(), input.Int(), input.Int(), input.Int(), input.Byte() % 2 ? source : dc, input.Int(),
                   input.Int(), operations[input.Byte() % 3]);
            break;
        }
        case 12: {
            char text[40];
            // The length is 0 to 39. Only that many bytes are filled and passed, so no terminator
            // is needed.
            size_t length = input.Byte() % sizeof(text);
            for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>(input.Byte());
            TextOutA(dc, input.Int(), input.Int(), text, static_cast<int>(length));
            break;
        }
        case 13: SetTextColor(dc, input.Colour()); break;
        case 14: SetBkMode(dc, input.Byte() % 2 ? TRANSPARENT : OPAQUE); break;
        case 15: GetPixel(dc, input.Int(), input.Int()); break;
        }
    }
    // Selecting stock objects first ensures none of the created objects is still selected into dc
    // when it is deleted.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    for (HGDIOBJ object : created) DeleteObject(object);
    platform::DestroyBufferDC(source);
    platform::DestroyBufferDC(dc);
}

// Uses the same pixel depth as the main buffer for the display mode. Two surfaces of 1 to 200
// pixels per side are created, then blits and colour fills are run between them.
void BlitSurfaces(Input& input, int bitsPerPixel) {
    IDirectDraw* directDraw = nullptr;
    if (DirectDrawCreate(nullptr, &directDraw, nullptr) != DD_OK) return;
    // The return values of these calls and of CreateSurface are ignored. Only the null checks on
    // the surfaces in the loop decide whether blitting happens.
    directDraw->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE);
    directDraw->SetDisplayMode(640, 480, static_cast<DWORD>(bitsPerPixel));
    DDSURFACEDESC description = {};
    description.dwSize = sizeof(description);
    description.dwFlags = DDSD_WIDTH | DDSD_HEIGHT;
    description.dwWidth = 1 + input.Byte() % 200;
    description.dwHeight = 1 + input.Byte() % 200;
    IDirectDrawSurface* first = nullptr;
    IDirectDrawSurface* second = nullptr;
    directDraw->CreateSurface(&description, &first, nullptr);
    description.dwWidth = 1 + input.Byte() % 200;
    description.dwHeight = 1 + input.Byte() % 200;
    directDraw->CreateSurface(&description, &second, nullptr);
    // If either surface could not be created, no blit is tried.
    for (int step = 0; step < 16 && !input.empty() && first != nullptr && second != nullptr; ++step) {
        RECT rect = {input.Int(), input.Int(), input.Int(), input.Int()};
        switch (input.Byte() % 3) {
        case 0:
            // The signed coordinates are cast to DWORD, so negative inputs become very large
            // positions.
            first->BltFast(static_cast<DWORD>(input.Int()), static_cast<DWORD>(input.Int()), second, &rect,
                           DDBLTFAST_WAIT);
            break;
        case 1: {
            RECT target = {input.Int(), input.Int(), input.Int(), input.Int()};
            first->Blt(&target, second, &rect, DDBLT_WAIT, nullptr);
            break;
        }
        case 2: {
            DDBLTFX effects = {};
            effects.dwSize = sizeof(effects);
            effects.dwFillColor = static_cast<DWORD>(input.Int());
            // With a null rectangle the fill covers the whole of first.
            first->Blt(input.Byte() % 2 ? &rect : nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &effects);
            break;
        }
        }
    }
    // The surfaces are released before the DirectDraw object that created them.
    if (second != nullptr) second->Release();
    if (first != nullptr) first->Release();
    directDraw->Release();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Must be set before the QGuiApplication is constructed, so Qt runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    application = new QGuiApplication(*argc, *argv);
    // Called only after the application exists, as it requires a Qt GUI application.
    platform::InstallFontSubstitutes();
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = FuzzWindowProc;
    windowClass.lpszClassName = "GdiFuzzer";
    RegisterClassExA(&windowClass);
    // A 1×1 window of the class just registered; its procedure passes every message to
    // DefWindowProcA.
    window = CreateWindowExA(0, "GdiFuzzer", "GdiFuzzer", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input(data, size);
    static const int formats[] = {8, 16, 32};
    // The first byte picks 8, 16 or 32 bits. That depth is used for the main buffer and for the
    // DirectDraw display mode.
    int bitsPerPixel = formats[input.Byte() % 3];
    // Sizes run from 1 to 96 pixels per side, so an empty input still gives a 1×1 buffer.
    platform::PixelBuffer buffer(1 + input.Byte() % 96, 1 + input.Byte() % 96, bitsPerPixel);
    // This buffer takes its own format byte, so blits between two different pixel formats are
    // reached.
    platform::PixelBuffer other(1 + input.Byte() % 64, 1 + input.Byte() % 64, formats[input.Byte() % 3]);
    DrawOnBuffer(input, buffer, other);
    BlitSurfaces(input, bitsPerPixel);
    return 0;
}
