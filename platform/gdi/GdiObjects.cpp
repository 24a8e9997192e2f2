// gdi32 objects and device-context state: CreatePen, CreateSolidBrush, CreateFontA,
// SelectObject, DeleteObject, GetStockObject, SetTextColor, SetBkMode, GetDeviceCaps,
// GetPixel, MoveToEx, and the buffer device contexts (CreateBufferDC and friends).
// Left out: pen styles beyond solid and null (other styles draw solid), hatched and pattern
// brushes, bitmaps and regions as selectable objects, mapping modes (one unit is one pixel).
//
// Every handle we give out is the address of its object, and a registry of live handles is
// checked on every call, so an unknown or deleted handle gives FALSE/NULL instead of a crash.
// Deleting an object that is still selected into a device context is refused (FALSE), as
// the documentation of DeleteObject says; it can be deleted once it has been deselected.
#include <cassert>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "DeviceContext.h"
#include "GdiInternal.h"

namespace platform {

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_set<DeviceContext*> contexts;
    // Each live object with the number of device contexts it is selected into.
    std::unordered_map<GdiObject*, int> objects;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // never destroyed: threads may draw at exit
    return *registry;
}

struct StockObjects {
    Brush whiteBrush, blackBrush, nullBrush;
    Pen whitePen, blackPen, nullPen;
    Font systemFont, guiFont;

    StockObjects() {
        for (GdiObject* o : std::initializer_list<GdiObject*>{&whiteBrush, &blackBrush, &nullBrush, &whitePen,
                                                              &blackPen, &nullPen, &systemFont, &guiFont})
            o->stock = true;
        whiteBrush.colour = RGB(255, 255, 255);
        blackBrush.colour = RGB(0, 0, 0);
        nullBrush.hollow = true;
        whitePen.colour = RGB(255, 255, 255);
        blackPen.colour = RGB(0, 0, 0);
        nullPen.style = PS_NULL;
        // The Japanese system's fixed-pitch system font and its dialog font, in Shift-JIS:
        // "ＭＳ ゴシック" and "ＭＳ Ｐゴシック".
        static const char gothic[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
        static const char pGothic[] = "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E";
        systemFont.height = 16;
        systemFont.weight = FW_NORMAL;
        systemFont.charSet = SHIFTJIS_CHARSET;
        systemFont.quality = NONANTIALIASED_QUALITY;
        systemFont.pitchAndFamily = FIXED_PITCH;
        std::memcpy(systemFont.faceName, gothic, sizeof gothic);
        guiFont.height = -12;
        guiFont.weight = FW_NORMAL;
        guiFont.charSet = SHIFTJIS_CHARSET;
        guiFont.quality = DEFAULT_QUALITY;
        guiFont.pitchAndFamily = VARIABLE_PITCH;
        std::memcpy(guiFont.faceName, pGothic, sizeof pGothic);
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        for (GdiObject* o : std::initializer_list<GdiObject*>{&whiteBrush, &blackBrush, &nullBrush, &whitePen,
                                                              &blackPen, &nullPen, &systemFont, &guiFont})
            registry.objects.emplace(o, 0);
    }
};

StockObjects& Stock() {
    static StockObjects* stock = new StockObjects;  // never destroyed, like the system's
    return *stock;
}

template <typename T>
T* Register(T* object) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.objects.emplace(object, 0);
    return object;
}

// Swaps the object of one kind selected into a context; the registry lock is held.
template <typename T>
GdiObject* Swap(T*& slot, GdiObject* object, Registry& registry) {
    GdiObject* previous = slot;
    slot = static_cast<T*>(object);
    ++registry.objects[object];
    auto it = registry.objects.find(previous);
    if (it != registry.objects.end() && it->second > 0) --it->second;
    return previous;
}

}  // namespace

bool IsLiveGdiObject(const void* object) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.objects.count(static_cast<GdiObject*>(const_cast<void*>(object))) != 0;
}

HDC CreateBufferDC(PixelBuffer* target) {
    StockObjects& stock = Stock();
    auto* dc = new DeviceContext;
    dc->target = target;
    dc->pen = &stock.blackPen;
    dc->brush = &stock.whiteBrush;
    dc->font = &stock.systemFont;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.contexts.insert(dc);
    ++registry.objects[dc->pen];
    ++registry.objects[dc->brush];
    ++registry.objects[dc->font];
    return reinterpret_cast<HDC>(dc);
}

void DestroyBufferDC(HDC handle) {
    auto* dc = reinterpret_cast<DeviceContext*>(handle);
    Registry& registry = TheRegistry();
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        if (registry.contexts.erase(dc) == 0) return;
        // What was selected becomes deletable again.
        for (GdiObject* o : std::initializer_list<GdiObject*>{dc->pen, dc->brush, dc->font}) {
            auto it = registry.objects.find(o);
            if (it != registry.objects.end() && it->second > 0) --it->second;
        }
    }
    delete dc;
}

DeviceContext* ToDeviceContext(HDC handle) {
    auto* dc = reinterpret_cast<DeviceContext*>(handle);
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.contexts.count(dc) ? dc : nullptr;
}

}  // namespace platform

using namespace platform;

HPEN WINAPI CreatePen(int style, int width, COLORREF colour) {
    // PS_SOLID .. PS_INSIDEFRAME (6) are accepted; anything but PS_NULL draws solid.
    if (style < 0 || style > 6) return nullptr;
    auto* pen = new Pen;
    pen->style = style == PS_NULL ? PS_NULL : PS_SOLID;
    // Width 0 (and nonsense below it) is the one-pixel cosmetic pen.
    pen->width = width < 1 ? 1 : width;
    pen->colour = colour & 0x00FFFFFFu;
    return reinterpret_cast<HPEN>(Register(pen));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF colour) {
    auto* brush = new Brush;
    brush->colour = colour & 0x00FFFFFFu;
    return reinterpret_cast<HBRUSH>(Register(brush));
}

HFONT WINAPI CreateFontA(int height, int width, int /*escapement*/, int /*orientation*/, int weight, DWORD italic,
                         DWORD /*underline*/, DWORD /*strikeOut*/, DWORD charSet, DWORD /*outPrecision*/,
                         DWORD /*clipPrecision*/, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
    if (weight < 0 || weight > 1000) return nullptr;
    auto* font = new Font;
    font->height = height;
    font->width = width;
    font->weight = weight;
    font->italic = italic != 0;
    font->charSet = charSet;
    font->quality = quality;
    font->pitchAndFamily = pitchAndFamily;
    if (faceName) {
        // LF_FACESIZE: at most 31 bytes and the terminating zero.
        size_t n = 0;
        while (n < sizeof font->faceName - 1 && faceName[n]) ++n;
        std::memcpy(font->faceName, faceName, n);
        font->faceName[n] = '\0';
    }
    return reinterpret_cast<HFONT>(Register(font));
}

HGDIOBJ WINAPI GetStockObject(int index) {
    StockObjects& stock = Stock();
    switch (index) {
    case WHITE_BRUSH: return &stock.whiteBrush;
    case BLACK_BRUSH: return &stock.blackBrush;
    case NULL_BRUSH: return &stock.nullBrush;
    case WHITE_PEN: return &stock.whitePen;
    case BLACK_PEN: return &stock.blackPen;
    case NULL_PEN: return &stock.nullPen;
    case SYSTEM_FONT: return &stock.systemFont;
    case DEFAULT_GUI_FONT: return &stock.guiFont;
    default: return nullptr;
    }
}

HGDIOBJ WINAPI SelectObject(HDC handle, HGDIOBJ objectHandle) {
    auto* dc = reinterpret_cast<DeviceContext*>(handle);
    auto* object = static_cast<GdiObject*>(objectHandle);
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (!registry.contexts.count(dc) || !registry.objects.count(object)) return nullptr;
    switch (object->kind) {
    case GdiKind::Pen: return Swap(dc->pen, object, registry);
    case GdiKind::Brush: return Swap(dc->brush, object, registry);
    case GdiKind::Font: return Swap(dc->font, object, registry);
    }
    return nullptr;
}

BOOL WINAPI DeleteObject(HGDIOBJ objectHandle) {
    auto* object = static_cast<GdiObject*>(objectHandle);
    Registry& registry = TheRegistry();
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        auto it = registry.objects.find(object);
        if (it == registry.objects.end()) return FALSE;
        if (object->stock) return TRUE;    // stock objects outlive every DeleteObject
        if (it->second > 0) return FALSE;  // still selected into a device context
        registry.objects.erase(it);
    }
    delete object;
    return TRUE;
}

COLORREF WINAPI SetTextColor(HDC handle, COLORREF colour) {
    DeviceContext* dc = ToDeviceContext(handle);
    if (!dc) return CLR_INVALID;
    const COLORREF previous = dc->textColour;
    dc->textColour = colour & 0x00FFFFFFu;
    return previous;
}

int WINAPI SetBkMode(HDC handle, int mode) {
    DeviceContext* dc = ToDeviceContext(handle);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    const int previous = dc->backgroundMode;
    dc->backgroundMode = mode;
    return previous;
}

int WINAPI GetDeviceCaps(HDC handle, int index) {
    DeviceContext* dc = ToDeviceContext(handle);
    if (!dc) return 0;
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return dc->logPixelsY;
    case BITSPIXEL: return dc->target ? dc->target->bitsPerPixel() : 32;
    case HORZRES: return dc->target ? dc->target->width() : 0;
    case VERTRES: return dc->target ? dc->target->height() : 0;
    default: return 0;
    }
}

COLORREF WINAPI GetPixel(HDC handle, int x, int y) {
    DeviceContext* dc = ToDeviceContext(handle);
    if (!dc || !dc->target || !dc->target->contains(x, y)) return CLR_INVALID;
    return dc->target->colourAt(x, y);
}

BOOL WINAPI MoveToEx(HDC handle, int x, int y, LPPOINT previous) {
    DeviceContext* dc = ToDeviceContext(handle);
    if (!dc) return FALSE;
    if (previous) *previous = dc->current;
    dc->current = {x, y};
    return TRUE;
}
