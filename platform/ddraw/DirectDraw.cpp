// DirectDraw, first interface version: DirectDrawCreate, IDirectDraw (AddRef, Release,
// SetCooperativeLevel, SetDisplayMode, RestoreDisplayMode, CreateSurface) and
// IDirectDrawSurface (AddRef, Release, Blt, BltFast, GetDC, ReleaseDC, IsLost,
// GetSurfaceDesc), on PixelBuffers in the mode's format (8, 16 or 32 bits per pixel).
//
// Left out: flipping (the primary's back buffer is counted but never allocated, there is
// no GetAttachedSurface or Flip), palettes, clippers, colour keys, raster operations,
// Lock/Unlock, Restore, explicit pixel formats in CreateSurface (DDERR_UNSUPPORTED) and
// blits between surfaces of different formats (DDERR_UNSUPPORTED). A Blt whose source and
// destination rectangles differ in size stretches by nearest neighbour.
//
// A blit (or a ReleaseDC) onto the primary surface presents it: the host shows the frame
// at once. Releasing the DirectDraw object gives the mode and exclusive mode back even
// while surfaces are still referenced; those surfaces then answer DDERR_INVALIDOBJECT.
#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "DeviceContext.h"
#include "DirectDrawState.h"
#include "DisplayHost.h"
#include "PixelBuffer.h"
#include "Platform.h"
#include "WindowObjects.h"
#include "ddraw.h"

namespace platform {
namespace {

// State shared by a DirectDraw object, its surfaces and the host's deactivation callback,
// so none of them dangles when another goes away first.
struct DeviceState {
    std::atomic<bool> released{false};   // the DirectDraw object is gone
    std::atomic<bool> lost{false};       // the exclusive window lost activation
    std::atomic<int> modeGeneration{0};  // surfaces from an earlier mode are lost
    std::atomic<int> primaries{0};       // live primary surfaces
};

class DirectDrawObject;

// Exclusive mode and the host's mode are process-wide; everything that changes them
// holds this lock.
std::mutex exclusiveMutex;
DirectDrawObject* exclusiveOwner = nullptr;
std::condition_variable exclusiveGivenBack;  // exclusiveOwner became null
std::atomic<int> currentBitsPerPixel{32};

bool IsSupportedDepth(DWORD bitsPerPixel) {
    PixelFormat format;
    return bitsPerPixel <= 32 && FormatForDepth(static_cast<int>(bitsPerPixel), &format);
}

bool RectInside(const RECT& r, const PixelBuffer& buffer) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= buffer.width() &&
           r.bottom <= buffer.height();
}

// Nearest-neighbour stretch of source rectangle s onto destination rectangle d.
void StretchBlock(PixelBuffer& destination, const RECT& d, const PixelBuffer& source, const RECT& s) {
    const int dw = d.right - d.left, dh = d.bottom - d.top;
    const int sw = s.right - s.left, sh = s.bottom - s.top;
    for (int y = 0; y < dh; ++y) {
        const int sy = s.top + static_cast<int>(static_cast<int64_t>(y) * sh / dh);
        for (int x = 0; x < dw; ++x) {
            const int sx = s.left + static_cast<int>(static_cast<int64_t>(x) * sw / dw);
            destination.setPixel(d.left + x, d.top + y, source.pixel(sx, sy));
        }
    }
}

class Surface final : public IDirectDrawSurface {
public:
    Surface(std::shared_ptr<DeviceState> device, DWORD caps, DWORD backBuffers, int width, int height, int bitsPerPixel)
        : device_(std::move(device)),
          generation_(device_->modeGeneration.load()),
          caps_(caps),
          backBuffers_(backBuffers),
          pixels_(width, height, bitsPerPixel) {
        if (IsPrimary()) device_->primaries.fetch_add(1);
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return references_.fetch_add(1) + 1; }

    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG before = references_.fetch_sub(1);
        assert(before > 0 && "IDirectDrawSurface::Release() on a released surface");
        if (before == 1) {
            if (dc_) DestroyBufferDC(dc_);
            if (IsPrimary()) device_->primaries.fetch_sub(1);
            delete this;
        }
        return before - 1;
    }

    HRESULT STDMETHODCALLTYPE Blt(LPRECT destination, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD flags,
                                  LPDDBLTFX effects) override {
        ParkIfExiting();  // the host is going away with the process
        const DWORD known = DDBLT_COLORFILL | DDBLT_WAIT;
        if (flags & ~known) return DDERR_UNSUPPORTED;
        if (effects && effects->dwSize != sizeof(DDBLTFX)) return DDERR_INVALIDPARAMS;
        if (HRESULT state = Usable(); state != DD_OK) return state;
        RECT d = {0, 0, pixels_.width(), pixels_.height()};
        if (destination) {
            d = *destination;
            if (!RectInside(d, pixels_)) return DDERR_INVALIDRECT;
        }

        if (flags & DDBLT_COLORFILL) {
            if (!effects) return DDERR_INVALIDPARAMS;
            // The fill colour is a pixel value of this surface's format.
            const DWORD value = effects->dwFillColor & LayoutOf(pixels_.format()).valueMask;
            for (int y = d.top; y < d.bottom; ++y) pixels_.fillSpan(y, d.left, d.right, value);
            return Presented();
        }

        if (!source) return DDERR_INVALIDPARAMS;
        auto* from = static_cast<Surface*>(source);
        if (HRESULT state = from->Usable(); state != DD_OK) return state;
        RECT s = {0, 0, from->pixels_.width(), from->pixels_.height()};
        if (sourceRect) {
            s = *sourceRect;
            if (!RectInside(s, from->pixels_)) return DDERR_INVALIDRECT;
        }
        if (from->pixels_.format() != pixels_.format()) return DDERR_UNSUPPORTED;

        if (s.right - s.left == d.right - d.left && s.bottom - s.top == d.bottom - d.top) {
            CopyPixels(pixels_, d.left, d.top, from->pixels_, s.left, s.top, d.right - d.left, d.bottom - d.top);
        } else if (from == this) {
            // Stretching within one surface reads from a copy, so it never reads what it wrote.
            const PixelBuffer copy = pixels_;
            StretchBlock(pixels_, d, copy, s);
        } else {
            StretchBlock(pixels_, d, from->pixels_, s);
        }
        return Presented();
    }

    HRESULT STDMETHODCALLTYPE BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE source, LPRECT sourceRect,
                                      DWORD flags) override {
        ParkIfExiting();
        if (flags & ~static_cast<DWORD>(DDBLTFAST_WAIT)) return DDERR_UNSUPPORTED;  // colour keys
        if (!source) return DDERR_INVALIDPARAMS;
        if (HRESULT state = Usable(); state != DD_OK) return state;
        auto* from = static_cast<Surface*>(source);
        if (HRESULT state = from->Usable(); state != DD_OK) return state;
        RECT s = {0, 0, from->pixels_.width(), from->pixels_.height()};
        if (sourceRect) {
            s = *sourceRect;
            if (!RectInside(s, from->pixels_)) return DDERR_INVALIDRECT;
        }
        // Without a clipper the destination must hold the whole block.
        const int64_t width = s.right - s.left, height = s.bottom - s.top;
        if (static_cast<int64_t>(x) + width > pixels_.width() || static_cast<int64_t>(y) + height > pixels_.height())
            return DDERR_INVALIDRECT;
        if (from->pixels_.format() != pixels_.format()) return DDERR_UNSUPPORTED;
        CopyPixels(pixels_, static_cast<int>(x), static_cast<int>(y), from->pixels_, s.left, s.top,
                   static_cast<int>(width), static_cast<int>(height));
        return Presented();
    }

    HRESULT STDMETHODCALLTYPE GetDC(HDC* dc) override {
        ParkIfExiting();
        if (!dc) return DDERR_INVALIDPARAMS;
        if (device_->released.load()) return DDERR_INVALIDOBJECT;
        if (Lost()) return DDERR_SURFACELOST;
        if (dc_) return DDERR_DCALREADYCREATED;
        HDC created = CreateBufferDC(&pixels_);
        if (!created) return DDERR_CANTCREATEDC;
        dc_ = created;
        *dc = created;
        return DD_OK;
    }

    HRESULT STDMETHODCALLTYPE ReleaseDC(HDC dc) override {
        if (!dc_ || dc != dc_) return DDERR_INVALIDPARAMS;
        DestroyBufferDC(dc_);
        dc_ = nullptr;
        // What was drawn on the primary is on the screen.
        if (IsPrimary() && !device_->released.load() && !Lost()) Host().Present(pixels_);
        return DD_OK;
    }

    HRESULT STDMETHODCALLTYPE IsLost() override {
        if (device_->released.load()) return DDERR_INVALIDOBJECT;
        return Lost() ? DDERR_SURFACELOST : DD_OK;
    }

    HRESULT STDMETHODCALLTYPE GetSurfaceDesc(LPDDSURFACEDESC description) override {
        if (!description || description->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
        std::memset(description, 0, sizeof(DDSURFACEDESC));
        description->dwSize = sizeof(DDSURFACEDESC);
        description->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
        description->dwWidth = pixels_.width();
        description->dwHeight = pixels_.height();
        description->lPitch = pixels_.stride();
        if (backBuffers_) {
            description->dwFlags |= DDSD_BACKBUFFERCOUNT;
            description->dwBackBufferCount = backBuffers_;
        }
        description->ddsCaps.dwCaps = caps_;
        DDPIXELFORMAT& format = description->ddpfPixelFormat;
        format.dwSize = sizeof(DDPIXELFORMAT);
        const PixelFormatLayout layout = LayoutOf(pixels_.format());
        format.dwRGBBitCount = layout.bitsPerPixel;
        format.dwFlags = DDPF_RGB | (layout.indexed ? DDPF_PALETTEINDEXED8 : 0);
        format.dwRBitMask = layout.redMask;
        format.dwGBitMask = layout.greenMask;
        format.dwBBitMask = layout.blueMask;
        return DD_OK;
    }

private:
    ~Surface() = default;

    bool IsPrimary() const { return (caps_ & DDSCAPS_PRIMARYSURFACE) != 0; }
    bool Lost() const { return device_->lost.load() || generation_ != device_->modeGeneration.load(); }
    // Whether the surface can take part in a blit now.
    HRESULT Usable() const {
        if (device_->released.load()) return DDERR_INVALIDOBJECT;
        if (Lost()) return DDERR_SURFACELOST;
        if (dc_) return DDERR_SURFACEBUSY;  // locked while its device context is out
        return DD_OK;
    }
    // After a blit that changed this surface: the primary goes to the screen.
    HRESULT Presented() {
        if (IsPrimary()) Host().Present(pixels_);
        return DD_OK;
    }

    std::atomic<ULONG> references_{1};
    std::shared_ptr<DeviceState> device_;
    const int generation_;
    const DWORD caps_;
    const DWORD backBuffers_;
    PixelBuffer pixels_;
    HDC dc_ = nullptr;
};

class DirectDrawObject final : public IDirectDraw {
public:
    DirectDrawObject() : device_(std::make_shared<DeviceState>()) {
        const HostMode mode = Host().CurrentMode();
        width_ = mode.width;
        height_ = mode.height;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return references_.fetch_add(1) + 1; }

    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG before = references_.fetch_sub(1);
        assert(before > 0 && "IDirectDraw::Release() on a released object");
        if (before == 1) {
            {
                std::lock_guard<std::mutex> lock(exclusiveMutex);
                GiveBackExclusiveLocked();
            }
            device_->released.store(true);
            delete this;
        }
        return before - 1;
    }

    HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC description, LPDIRECTDRAWSURFACE* surface,
                                            IUnknown* outer) override {
        if (!surface) return DDERR_INVALIDPARAMS;
        *surface = nullptr;
        if (!description || description->dwSize != sizeof(DDSURFACEDESC) || outer) return DDERR_INVALIDPARAMS;
        if (level_ == 0) return DDERR_NOCOOPERATIVELEVELSET;
        const DWORD flags = description->dwFlags;
        if (flags & DDSD_PIXELFORMAT) return DDERR_UNSUPPORTED;
        const DWORD caps = (flags & DDSD_CAPS) ? description->ddsCaps.dwCaps : 0;
        const DWORD knownCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_OFFSCREENPLAIN |
                                DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY;
        if (caps & ~knownCaps) return DDERR_INVALIDCAPS;
        if ((caps & DDSCAPS_SYSTEMMEMORY) && (caps & DDSCAPS_VIDEOMEMORY)) return DDERR_INVALIDCAPS;

        int width = 0, height = 0;
        DWORD backBuffers = 0;
        DWORD reportedCaps = caps;
        if (caps & DDSCAPS_PRIMARYSURFACE) {
            // The primary is the screen: its size is the mode's, never the caller's.
            if (flags & (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
            if (caps & DDSCAPS_OFFSCREENPLAIN) return DDERR_INVALIDCAPS;
            const bool flip = (caps & DDSCAPS_FLIP) != 0;
            if (flip != ((caps & DDSCAPS_COMPLEX) != 0)) return DDERR_INVALIDCAPS;
            if (flip) {
                if (!(flags & DDSD_BACKBUFFERCOUNT) || description->dwBackBufferCount == 0) return DDERR_INVALIDPARAMS;
                if (!exclusive_) return DDERR_NOEXCLUSIVEMODE;
                backBuffers = description->dwBackBufferCount;
                reportedCaps |= DDSCAPS_FRONTBUFFER;
            }
            if (device_->primaries.load() > 0) return DDERR_PRIMARYSURFACEALREADYEXISTS;
            width = width_;
            height = height_;
        } else {
            if (caps & (DDSCAPS_FLIP | DDSCAPS_COMPLEX)) return DDERR_INVALIDCAPS;
            if ((flags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
            if (description->dwWidth == 0 || description->dwHeight == 0) return DDERR_INVALIDPARAMS;
            // Far beyond any screen; keeps the size arithmetic in range.
            if (description->dwWidth > 32768 || description->dwHeight > 32768) return DDERR_INVALIDPARAMS;
            width = static_cast<int>(description->dwWidth);
            height = static_cast<int>(description->dwHeight);
        }
        Surface* created = nullptr;
        try {
            created = new Surface(device_, reportedCaps, backBuffers, width, height, bitsPerPixel_);
        } catch (const std::bad_alloc&) {
            return DDERR_OUTOFMEMORY;
        }
        *surface = created;
        return DD_OK;
    }

    HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD flags) override {
        const DWORD known =
                DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_NORMAL | DDSCL_ALLOWREBOOT | DDSCL_NOWINDOWCHANGES;
        if (flags & ~known) return DDERR_INVALIDPARAMS;
        const bool fullScreen = flags & DDSCL_FULLSCREEN, exclusive = flags & DDSCL_EXCLUSIVE,
                   normal = flags & DDSCL_NORMAL;
        if (fullScreen != exclusive || normal == exclusive) return DDERR_INVALIDPARAMS;

        std::unique_lock<std::mutex> lock(exclusiveMutex);
        if (normal) {
            GiveBackExclusiveLocked();
            level_ = flags;
            window_ = window;
            return DD_OK;
        }
        Window* target = ToWindow(window);
        if (!target) return DDERR_INVALIDPARAMS;
        if (exclusiveOwner && exclusiveOwner != this) {
            // A run whose window lost activation (the user clicked the window this request
            // comes from) is ending: it gives the screen back, and this run follows it.
            // One that still holds the screen keeps it.
            if (!exclusiveOwner->device_->lost.load()) return DDERR_EXCLUSIVEMODEALREADYSET;
            const bool given = exclusiveGivenBack.wait_for(lock, std::chrono::seconds(5), [] {
                return exclusiveOwner == nullptr || !exclusiveOwner->device_->lost.load();
            });
            if (!given || exclusiveOwner != nullptr) return DDERR_EXCLUSIVEMODEALREADYSET;
        }
        if (exclusive_ && window_ != window) return DDERR_HWNDALREADYSET;
        exclusiveOwner = this;
        exclusive_ = true;
        level_ = flags;
        window_ = window;
        windowQueue_ = target->queue;
        CoverScreenLocked();
        return DD_OK;
    }

    HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) override {
        std::lock_guard<std::mutex> lock(exclusiveMutex);
        if (!exclusive_) return DDERR_NOEXCLUSIVEMODE;
        if (!IsSupportedDepth(bitsPerPixel)) return DDERR_INVALIDMODE;
        bool listed = false;
        for (const HostMode& mode : Host().Modes())
            listed = listed || (static_cast<DWORD>(mode.width) == width && static_cast<DWORD>(mode.height) == height);
        if (!listed) return DDERR_INVALIDMODE;
        if (!Host().SetMode(static_cast<int>(width), static_cast<int>(height))) return DDERR_UNSUPPORTED;
        modeChanged_ = true;
        width_ = static_cast<int>(width);
        height_ = static_cast<int>(height);
        bitsPerPixel_ = static_cast<int>(bitsPerPixel);
        currentBitsPerPixel.store(bitsPerPixel_);
        // Surfaces made for the previous mode no longer match the screen.
        device_->modeGeneration.fetch_add(1);
        CoverScreenLocked();
        return DD_OK;
    }

    HRESULT STDMETHODCALLTYPE RestoreDisplayMode() override {
        std::lock_guard<std::mutex> lock(exclusiveMutex);
        RestoreModeLocked();
        if (exclusive_) CoverScreenLocked();
        return DD_OK;
    }

private:
    ~DirectDrawObject() = default;

    // Shows the exclusive window at the current mode and gives it the keyboard.
    void CoverScreenLocked() {
        std::weak_ptr<DeviceState> device = device_;
        std::weak_ptr<MessageQueue> queue = windowQueue_;
        HWND window = window_;
        SetExclusiveLossHandler([device, queue, window] {
            if (auto state = device.lock()) state->lost.store(true);
            // Wake the owning thread, so a loop waiting in GetMessageA notices the loss.
            if (auto q = queue.lock()) {
                MSG message = {};
                message.hwnd = window;
                message.message = WM_ACTIVATEAPP;
                message.wParam = FALSE;
                PostToQueue(*q, message);
            }
        });
        Host().ShowExclusive(width_, height_);
        SetFocusWindow(window_);
        // Like a window brought to the front, it is told to paint.
        InvalidateWindow(window_);
    }

    void RestoreModeLocked() {
        if (!modeChanged_) return;
        Host().RestoreMode();
        modeChanged_ = false;
        const HostMode mode = Host().CurrentMode();
        width_ = mode.width;
        height_ = mode.height;
        bitsPerPixel_ = 32;
        currentBitsPerPixel.store(32);
        device_->modeGeneration.fetch_add(1);
    }

    void GiveBackExclusiveLocked() {
        RestoreModeLocked();
        if (!exclusive_) return;
        Host().HideExclusive();
        SetExclusiveLossHandler(nullptr);
        if (FocusWindow() == window_) SetFocusWindow(nullptr);
        exclusive_ = false;
        if (exclusiveOwner == this) {
            exclusiveOwner = nullptr;
            exclusiveGivenBack.notify_all();
        }
    }

    std::atomic<ULONG> references_{1};
    std::shared_ptr<DeviceState> device_;
    DWORD level_ = 0;
    bool exclusive_ = false;
    bool modeChanged_ = false;
    HWND window_ = nullptr;
    std::shared_ptr<MessageQueue> windowQueue_;
    int width_ = 640;
    int height_ = 480;
    int bitsPerPixel_ = 32;  // surfaces before any mode change take the desktop's format
};

}  // namespace

int CurrentDisplayBitsPerPixel() { return currentBitsPerPixel.load(); }

}  // namespace platform

HRESULT WINAPI DirectDrawCreate(GUID* driver, LPDIRECTDRAW* directDraw, IUnknown* outer) {
    if (!directDraw) return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    if (outer) return DDERR_INVALIDPARAMS;
    // The active display driver and the software-emulation driver are the same here.
    if (driver != nullptr && driver != reinterpret_cast<GUID*>(DDCREATE_EMULATIONONLY)) return DDERR_INVALIDPARAMS;
    try {
        *directDraw = new platform::DirectDrawObject();
    } catch (const std::bad_alloc&) {
        return DDERR_OUTOFMEMORY;
    }
    return DD_OK;
}
