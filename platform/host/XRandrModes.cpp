// Real display-mode changes through XRandR 1.3 on the primary output of $DISPLAY, and what
// the guardian process (DisplayGuardian.cpp) needs to give the original mode back when
// this process dies without doing so itself (kill -9, a crash, a fatal signal).
//
// The original mode is given back by Restore (the DirectDraw object released), at process
// exit (atexit) and by the guardian. Our own X connection is used only under our lock; X
// errors on it (a refused change, e.g. BadMatch under XWayland) become a false result.
//
// The output is the primary one at first; the host names another (the launcher's) with
// UseOutput while the screen is in its own mode. Only that output's CRTC changes; the other
// outputs stay as they are.
//
// Left out: rotated outputs are handled only by swapping width and height, and panning.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "DisplayGuardian.h"
#include "ModeSource.h"

namespace platform {

namespace {

constexpr int MaxOutputs = 16;
constexpr uint32_t ConfigMagic = 0x51564731;

// The configuration to go back to. Plain data, because it crosses a socket to the guardian.
struct SavedConfig {
    uint32_t magic = ConfigMagic;
    uint32_t changed = 0;  // 1 while the screen is in a mode of ours
    uint64_t crtc = 0;
    uint64_t mode = 0;
    int32_t x = 0, y = 0;
    uint32_t rotation = RR_Rotate_0;
    uint32_t outputCount = 0;
    uint64_t outputs[MaxOutputs] = {};
    int32_t screenWidth = 0, screenHeight = 0, screenMmWidth = 0, screenMmHeight = 0;
};

// ------------------------------------------------------------------ X errors
// The error handler is process-wide: errors on our own connections are counted, all
// others go to the handler that was there before (Qt's, or Xlib's default).
std::atomic<Display*> ownDisplay{nullptr};
std::atomic<int> ownErrors{0};
XErrorHandler previousHandler = nullptr;

int CountingErrorHandler(Display* display, XErrorEvent* event) {
    if (display == ownDisplay.load()) {
        ownErrors.fetch_add(1);
        return 0;
    }
    return previousHandler ? previousHandler(display, event) : 0;
}

void TrapErrorsOn(Display* display) {
    ownDisplay.store(display);
    static std::once_flag installed;
    std::call_once(installed, [] { previousHandler = XSetErrorHandler(CountingErrorHandler); });
}

int RefreshOf(const XRRModeInfo& mode) {
    double lines = mode.vTotal;
    if (mode.modeFlags & RR_DoubleScan) lines *= 2;
    if (mode.modeFlags & RR_Interlace) lines /= 2;
    if (mode.hTotal == 0 || lines <= 0) return 60;
    return static_cast<int>(std::lround(static_cast<double>(mode.dotClock) / (mode.hTotal * lines)));
}

const XRRModeInfo* FindMode(const XRRScreenResources* resources, RRMode id) {
    for (int i = 0; i < resources->nmode; ++i)
        if (resources->modes[i].id == id) return &resources->modes[i];
    return nullptr;
}

bool Rotated(uint32_t rotation) { return (rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0; }

void RootSize(Display* display, int& width, int& height) {
    ::Window root;
    int x, y;
    unsigned w = 0, h = 0, border, depth;
    XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &w, &h, &border, &depth);
    width = static_cast<int>(w);
    height = static_cast<int>(h);
}

// Puts config's CRTC into mode and the screen into screenWidth x screenHeight, growing
// the screen before the CRTC and shrinking it after, as the server requires.
bool ApplyCrtc(Display* display, const SavedConfig& config, RRMode mode, int screenWidth, int screenHeight) {
    const ::Window root = DefaultRootWindow(display);
    const int errorsBefore = ownErrors.load();
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (!resources) return false;
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    if (XRRGetScreenSizeRange(display, root, &minWidth, &minHeight, &maxWidth, &maxHeight)) {
        screenWidth = std::clamp(screenWidth, minWidth, std::max(minWidth, maxWidth));
        screenHeight = std::clamp(screenHeight, minHeight, std::max(minHeight, maxHeight));
    }
    auto millimetres = [&](int pixels, int originalPixels, int originalMm) {
        if (originalPixels > 0 && originalMm > 0)
            return static_cast<int>(std::lround(static_cast<double>(pixels) * originalMm / originalPixels));
        return static_cast<int>(std::lround(pixels * 25.4 / 96.0));
    };
    int currentWidth = 0, currentHeight = 0;
    RootSize(display, currentWidth, currentHeight);
    const int grownWidth = std::max(currentWidth, screenWidth), grownHeight = std::max(currentHeight, screenHeight);
    if (grownWidth != currentWidth || grownHeight != currentHeight)
        XRRSetScreenSize(display, root, grownWidth, grownHeight,
                         millimetres(grownWidth, config.screenWidth, config.screenMmWidth),
                         millimetres(grownHeight, config.screenHeight, config.screenMmHeight));
    RROutput outputs[MaxOutputs];
    const int count = static_cast<int>(std::min<uint32_t>(config.outputCount, MaxOutputs));
    for (int i = 0; i < count; ++i) outputs[i] = static_cast<RROutput>(config.outputs[i]);
    const Status status = XRRSetCrtcConfig(display, resources, static_cast<RRCrtc>(config.crtc), CurrentTime, config.x,
                                           config.y, mode, static_cast<Rotation>(config.rotation), outputs, count);
    if (status == RRSetConfigSuccess && (grownWidth != screenWidth || grownHeight != screenHeight))
        XRRSetScreenSize(display, root, screenWidth, screenHeight,
                         millimetres(screenWidth, config.screenWidth, config.screenMmWidth),
                         millimetres(screenHeight, config.screenHeight, config.screenMmHeight));
    XSync(display, False);
    XRRFreeScreenResources(resources);
    return status == RRSetConfigSuccess && ownErrors.load() == errorsBefore;
}

// ------------------------------------------------------------------ the backend
// Never destroyed: the atexit handler may run after every static object is gone.
struct XRandrState {
    std::timed_mutex mutex;
    Display* display = nullptr;
    ::Window root = 0;
    std::string outputName;
    SavedConfig original;
    HostMode originalMode;
    HostMode current;
    std::vector<HostMode> modes;
    std::vector<RRMode> modeIds;  // parallel to modes
    bool changed = false;

    void TellGuardian(uint32_t changedFlag) {
        SavedConfig record = original;
        record.changed = changedFlag;
        TellDisplayGuardian(GuardianSource::XRandr, changedFlag != 0, &record, sizeof(record));
    }

    void RestoreLocked() {
        if (!changed) return;
        ApplyCrtc(display, original, static_cast<RRMode>(original.mode), original.screenWidth, original.screenHeight);
        changed = false;
        current = originalMode;
        TellGuardian(0);
    }
};

// Reads output id's CRTC configuration and modes into s. False, leaving s as it was, when
// the output shows nothing (disconnected, off, or without modes).
bool LoadOutput(XRandrState& s, XRRScreenResources* resources, RROutput id) {
    Display* display = s.display;
    XRROutputInfo* output = XRRGetOutputInfo(display, resources, id);
    if (!output || output->connection != RR_Connected || output->crtc == 0 || output->nmode <= 0) {
        if (output) XRRFreeOutputInfo(output);
        return false;
    }
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc);
    if (!crtc || crtc->mode == 0) {
        if (crtc) XRRFreeCrtcInfo(crtc);
        XRRFreeOutputInfo(output);
        return false;
    }
    SavedConfig saved;
    saved.crtc = output->crtc;
    saved.mode = crtc->mode;
    saved.x = crtc->x;
    saved.y = crtc->y;
    saved.rotation = crtc->rotation;
    saved.outputCount = static_cast<uint32_t>(std::min(crtc->noutput, MaxOutputs));
    for (uint32_t i = 0; i < saved.outputCount; ++i) saved.outputs[i] = crtc->outputs[i];
    RootSize(display, saved.screenWidth, saved.screenHeight);
    saved.screenMmWidth = DisplayWidthMM(display, DefaultScreen(display));
    saved.screenMmHeight = DisplayHeightMM(display, DefaultScreen(display));

    std::vector<HostMode> modes;
    std::vector<RRMode> modeIds;
    HostMode originalMode;
    const bool rotated = Rotated(crtc->rotation);
    for (int i = 0; i < output->nmode; ++i) {
        const XRRModeInfo* info = FindMode(resources, output->modes[i]);
        if (!info) continue;
        HostMode mode;
        mode.width = static_cast<int>(rotated ? info->height : info->width);
        mode.height = static_cast<int>(rotated ? info->width : info->height);
        mode.refreshHz = RefreshOf(*info);
        modes.push_back(mode);
        modeIds.push_back(info->id);
        if (info->id == crtc->mode) originalMode = mode;
    }
    if (originalMode.width == 0) originalMode = {static_cast<int>(crtc->width), static_cast<int>(crtc->height), 60};

    s.outputName.assign(output->name, static_cast<size_t>(output->nameLen));
    s.original = saved;
    s.originalMode = originalMode;
    s.current = originalMode;
    s.modes = std::move(modes);
    s.modeIds = std::move(modeIds);
    XRRFreeCrtcInfo(crtc);
    XRRFreeOutputInfo(output);
    return true;
}

XRandrState* state = nullptr;

void RestoreAtExit() {
    if (!state) return;
    // A thread parked while holding the lock must not hang the exit; the guardian covers that.
    if (!state->mutex.try_lock_for(std::chrono::seconds(1))) return;
    state->RestoreLocked();
    state->mutex.unlock();
}

XRandrState* OpenState() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    auto fail = [&]() -> XRandrState* {
        XCloseDisplay(display);
        return nullptr;
    };
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) return fail();
    if (!XRRQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 3)) return fail();
    TrapErrorsOn(display);

    const ::Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (!resources) return fail();
    auto* s = new XRandrState();
    s->display = display;
    s->root = root;
    // The primary output, else the first connected output that shows something.
    bool loaded = false;
    if (RROutput primary = XRRGetOutputPrimary(display, root)) loaded = LoadOutput(*s, resources, primary);
    for (int i = 0; !loaded && i < resources->noutput; ++i) loaded = LoadOutput(*s, resources, resources->outputs[i]);
    XRRFreeScreenResources(resources);
    // XWayland lists modes but cannot really change them: emulate there.
    if (!loaded || s->outputName.compare(0, 8, "XWAYLAND") == 0) {
        ownDisplay.store(nullptr);
        delete s;
        return fail();
    }

    // A server with one fixed mode (Xvfb) is emulated instead.
    bool severalSizes = false;
    for (const HostMode& m : s->modes)
        severalSizes = severalSizes || m.width != s->modes.front().width || m.height != s->modes.front().height;
    if (!severalSizes) {
        ownDisplay.store(nullptr);
        delete s;
        return fail();
    }
    return s;
}

class XRandrModes final : public ModeSource {
public:
    std::vector<HostMode> Modes() override {
        std::lock_guard<std::timed_mutex> lock(state->mutex);
        return state->modes;
    }

    HostMode Current() override {
        std::lock_guard<std::timed_mutex> lock(state->mutex);
        return state->current;
    }

    bool Set(int width, int height) override {
        std::lock_guard<std::timed_mutex> lock(state->mutex);
        // Of the modes with this size, the one whose rate is closest to the original's.
        int chosen = -1;
        for (size_t i = 0; i < state->modes.size(); ++i) {
            const HostMode& m = state->modes[i];
            if (m.width != width || m.height != height) continue;
            if (chosen < 0 || std::abs(m.refreshHz - state->originalMode.refreshHz) <
                                      std::abs(state->modes[chosen].refreshHz - state->originalMode.refreshHz))
                chosen = static_cast<int>(i);
        }
        if (chosen < 0) return false;
        if (!state->changed) state->TellGuardian(1);  // before the screen changes

        // The screen becomes the union of the other CRTCs and ours in its new size.
        const SavedConfig& config = state->original;
        int screenWidth = config.x + width, screenHeight = config.y + height;
        if (XRRScreenResources* resources = XRRGetScreenResourcesCurrent(state->display, state->root)) {
            for (int i = 0; i < resources->ncrtc; ++i) {
                if (resources->crtcs[i] == static_cast<RRCrtc>(config.crtc)) continue;
                XRRCrtcInfo* other = XRRGetCrtcInfo(state->display, resources, resources->crtcs[i]);
                if (!other) continue;
                if (other->mode != 0) {
                    screenWidth = std::max(screenWidth, other->x + static_cast<int>(other->width));
                    screenHeight = std::max(screenHeight, other->y + static_cast<int>(other->height));
                }
                XRRFreeCrtcInfo(other);
            }
            XRRFreeScreenResources(resources);
        }
        if (!ApplyCrtc(state->display, config, state->modeIds[chosen], screenWidth, screenHeight)) {
            // Whatever part of the change went through is undone.
            ApplyCrtc(state->display, config, static_cast<RRMode>(config.mode), config.screenWidth,
                      config.screenHeight);
            if (!state->changed) state->TellGuardian(0);
            return false;
        }
        state->changed = true;
        state->current = state->modes[chosen];
        return true;
    }

    void Restore() override {
        std::lock_guard<std::timed_mutex> lock(state->mutex);
        state->RestoreLocked();
    }

    void UseOutput(const std::string& name) override {
        std::lock_guard<std::timed_mutex> lock(state->mutex);
        // The output in a mode of ours keeps it until it is given back.
        if (name.empty() || name == state->outputName || state->changed) return;
        XRRScreenResources* resources = XRRGetScreenResourcesCurrent(state->display, state->root);
        if (!resources) return;
        for (int i = 0; i < resources->noutput; ++i) {
            XRROutputInfo* info = XRRGetOutputInfo(state->display, resources, resources->outputs[i]);
            const bool named = info && name == std::string(info->name, static_cast<size_t>(info->nameLen));
            if (info) XRRFreeOutputInfo(info);
            if (named) {
                LoadOutput(*state, resources, resources->outputs[i]);
                break;
            }
        }
        XRRFreeScreenResources(resources);
    }

    bool Emulated() const override { return false; }
};

}  // namespace

std::unique_ptr<ModeSource> CreateXRandrModes() {
    static std::once_flag opened;
    std::call_once(opened, [] {
        state = OpenState();
        if (state) {
            std::atexit(RestoreAtExit);
            WantDisplayGuardian();
        }
    });
    if (!state) return nullptr;
    return std::make_unique<XRandrModes>();
}

void RestoreXRandrFromRecord(const void* data, size_t size) {
    SavedConfig last;
    if (size != sizeof(last)) return;
    std::memcpy(&last, data, sizeof(last));
    if (last.magic != ConfigMagic || !last.changed) return;
    if (Display* display = XOpenDisplay(nullptr)) {
        TrapErrorsOn(display);
        ApplyCrtc(display, last, static_cast<RRMode>(last.mode), last.screenWidth, last.screenHeight);
        XCloseDisplay(display);
    }
}

}  // namespace platform
