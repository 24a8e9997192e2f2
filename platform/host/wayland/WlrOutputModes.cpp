// Real display-mode changes on wlroots compositors (sway and others) through their
// output-management interface: the modes of the output that shows the program, and a
// change of that output only. Every other output is named in each configuration as it
// is, because the compositor refuses a configuration that leaves one out.
//
// An output that lists no modes takes any size (a headless or virtual output): it lists
// the usual sizes up to its current one, and those are set as custom modes.
//
// Our own connection to the compositor, used only under our lock, so this works on any
// thread and in the guardian, independently of Qt's connection. Every wait has a time
// limit: a compositor that stops answering is a refused change, never a hang.
//
// The output's scale is set to 1 for as long as a mode of ours is in use, so one canvas
// pixel is one device pixel even where the desktop is scaled; it comes back with the mode.
//
// Left out: adaptive sync, and changes the user makes to the output during a session
// (the original mode is given back regardless).
#include "WlrOutputModes.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <vector>

#include "DisplayGuardian.h"
#include "wlr-output-management-unstable-v1-client-protocol.h"
#if QUORVALE_XDG_OUTPUT
#include "xdg-output-unstable-v1-client-protocol.h"
#endif

namespace platform {
namespace {

constexpr int AnswerTimeoutMs = 3000;
constexpr int ApplyAttempts = 3;  // a configuration made on an outdated serial is cancelled

// ------------------------------------------------------------------ the compositor's view
struct WlrMode {
    zwlr_output_mode_v1* proxy = nullptr;
    int width = 0, height = 0;
    int refresh = 0;  // millihertz, 0 when not given
    bool preferred = false;
    bool finished = false;
};

struct WlrHead {
    zwlr_output_head_v1* proxy = nullptr;
    std::string name;
    bool enabled = false;
    bool finished = false;
    bool scaleKnown = false;
    wl_fixed_t scale = wl_fixed_from_int(1);
    WlrMode* current = nullptr;
    std::vector<std::unique_ptr<WlrMode>> modes;

    int ListedSizes() const {
        int count = 0;
        for (const auto& mode : modes) count += !mode->finished && mode->width > 0 && mode->height > 0;
        return count;
    }
};

// What wl_output says of an output: some compositors (sway 1.7 for a headless output)
// report a custom-size head as disabled and without its size, while it is in use.
struct LiveOutput {
    uint32_t id = 0;  // its global's name in the registry
    wl_output* proxy = nullptr;
    void* logical = nullptr;  // its zxdg_output_v1, where the compositor offers them
    std::string name;
    int width = 0, height = 0, refresh = 0;
    int transform = WL_OUTPUT_TRANSFORM_NORMAL;
    int x = 0, y = 0, logicalWidth = 0, logicalHeight = 0;
    bool logicalKnown = false;

    // The scale, from the mode's size over the logical size; the interface's own unit
    // (1/256) is as exact as the compositor's answer gets.
    bool Scale(wl_fixed_t& scale) const {
        if (!logicalKnown || logicalWidth <= 0 || logicalHeight <= 0 || width <= 0) return false;
        const bool turned = transform & 1;  // 90 and 270 degrees, flipped or not
        const double ratio = static_cast<double>(width) / (turned ? logicalHeight : logicalWidth);
        scale = static_cast<wl_fixed_t>(std::lround(ratio * 256.0));
        return scale > 0;
    }
};

// What to give back. Plain data, because it crosses a socket to the guardian.
struct WlrSaved {
    char name[64] = {};
    int32_t width = 0, height = 0, refresh = 0;
    uint32_t listedMode = 0;  // 1: one of the output's modes; 0: a custom size
    uint32_t scaleKnown = 0;
    int32_t scale = 0;  // wl_fixed_t
};

enum class Outcome { Succeeded, Failed, Cancelled, Lost };

// One connection to the compositor with its manager, heads and modes.
class WlrClient {
public:
    ~WlrClient() { Disconnect(); }

    bool Connect() {
        display_ = wl_display_connect(nullptr);
        if (!display_) return false;
        registry_ = wl_display_get_registry(display_);
        static const wl_registry_listener registryListener = {&WlrClient::Global, &WlrClient::GlobalRemove};
        wl_registry_add_listener(registry_, &registryListener, this);
        if (!Roundtrip() || !manager_) return false;
        WatchLogicalSizes();
        // The heads and their modes follow the manager's binding, then a done.
        return Dispatch([this] { return serialKnown_; }) && Roundtrip();
    }

    void Disconnect() {
        if (!display_) return;
        for (auto& output : outputs_) {
#if QUORVALE_XDG_OUTPUT
            if (output.logical) zxdg_output_v1_destroy(static_cast<zxdg_output_v1*>(output.logical));
#endif
            if (output.proxy) wl_output_destroy(output.proxy);
        }
#if QUORVALE_XDG_OUTPUT
        if (xdgManager_) zxdg_output_manager_v1_destroy(xdgManager_);
#endif
        for (auto& head : heads_) {
            for (auto& mode : head->modes) zwlr_output_mode_v1_destroy(mode->proxy);
            zwlr_output_head_v1_destroy(head->proxy);
        }
        if (manager_) zwlr_output_manager_v1_destroy(manager_);
        if (registry_) wl_registry_destroy(registry_);
        wl_display_flush(display_);
        wl_display_disconnect(display_);
        display_ = nullptr;
    }

    WlrHead* Find(const std::string& name) {
        for (auto& head : heads_)
            if (!head->finished && head->name == name) return head.get();
        return nullptr;
    }

    // The output to work on: the named one, else the first in use.
    WlrHead* Choose(const std::string& name) {
        if (WlrHead* head = Find(name)) return head;
        for (auto& head : heads_)
            if (!head->finished && (head->enabled || Live(head->name))) return head.get();
        return nullptr;
    }

    const LiveOutput* Live(const std::string& name) const {
        for (const auto& output : outputs_)
            if (!name.empty() && output.name == name && output.width > 0) return &output;
        return nullptr;
    }

    // The size the head shows now: its current mode, else what wl_output says.
    bool CurrentSize(const WlrHead& head, int& width, int& height, int& refresh) const {
        if (head.enabled && head.current && head.current->width > 0) {
            width = head.current->width;
            height = head.current->height;
            refresh = head.current->refresh;
            return true;
        }
        if (const LiveOutput* live = Live(head.name)) {
            width = live->width;
            height = live->height;
            refresh = live->refresh;
            return true;
        }
        return false;
    }

    // Puts target into mode (or, when null, the custom size) with the given scale, and
    // every other output as it is. Waits for the compositor's answer.
    Outcome Apply(WlrHead* target, const WlrMode* mode, int width, int height, int refresh, bool setScale,
                  wl_fixed_t scale) {
        for (int attempt = 0; attempt < ApplyAttempts; ++attempt) {
            if (!Roundtrip()) return Outcome::Lost;
            if (target->finished) return Outcome::Failed;
            if (mode && mode->finished) return Outcome::Failed;
            zwlr_output_configuration_v1* configuration =
                    zwlr_output_manager_v1_create_configuration(manager_, serial_);
            static const zwlr_output_configuration_v1_listener listener = {&WlrClient::Succeeded, &WlrClient::Failed,
                                                                           &WlrClient::Cancelled};
            int answer = -1;
            zwlr_output_configuration_v1_add_listener(configuration, &listener, &answer);
            std::vector<zwlr_output_configuration_head_v1*> configured;
            for (auto& head : heads_) {
                if (head->finished) continue;
                if (head.get() == target) {
                    auto* settings = zwlr_output_configuration_v1_enable_head(configuration, head->proxy);
                    configured.push_back(settings);
                    if (mode)
                        zwlr_output_configuration_head_v1_set_mode(settings, mode->proxy);
                    else
                        zwlr_output_configuration_head_v1_set_custom_mode(settings, width, height, refresh);
                    if (setScale) zwlr_output_configuration_head_v1_set_scale(settings, scale);
                } else if (head->enabled) {
                    // Named with no property set: the compositor keeps it as it is.
                    configured.push_back(zwlr_output_configuration_v1_enable_head(configuration, head->proxy));
                } else if (const LiveOutput* live = Live(head->name)) {
                    // Reported off but in use: named as it is, as far as we can tell.
                    auto* settings = zwlr_output_configuration_v1_enable_head(configuration, head->proxy);
                    configured.push_back(settings);
                    zwlr_output_configuration_head_v1_set_custom_mode(settings, live->width, live->height,
                                                                      live->refresh);
                    wl_fixed_t liveScale = 0;
                    if (live->Scale(liveScale)) {
                        zwlr_output_configuration_head_v1_set_scale(settings, liveScale);
                        zwlr_output_configuration_head_v1_set_position(settings, live->x, live->y);
                    }
                } else {
                    zwlr_output_configuration_v1_disable_head(configuration, head->proxy);
                }
            }
            zwlr_output_configuration_v1_apply(configuration);
            const bool answered = Dispatch([&] { return answer >= 0; });
            for (auto* settings : configured) zwlr_output_configuration_head_v1_destroy(settings);
            zwlr_output_configuration_v1_destroy(configuration);
            wl_display_flush(display_);
            if (!answered) return Outcome::Lost;
            const Outcome outcome = static_cast<Outcome>(answer);
            if (outcome != Outcome::Cancelled) {
                // The new state arrives before our next look at it.
                Roundtrip();
                return outcome;
            }
        }
        return Outcome::Cancelled;
    }

    bool Roundtrip() {
        if (!display_) return false;
        wl_callback* callback = wl_display_sync(display_);
        bool done = false;
        static const wl_callback_listener listener = {
                [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
        wl_callback_add_listener(callback, &listener, &done);
        const bool ok = Dispatch([&] { return done; });
        wl_callback_destroy(callback);
        return ok;
    }

    std::vector<std::unique_ptr<WlrHead>>& Heads() { return heads_; }

private:
    // Reads and dispatches events until done() holds; false on a lost connection or
    // after the time limit.
    bool Dispatch(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(AnswerTimeoutMs);
        for (;;) {
            if (wl_display_dispatch_pending(display_) < 0) return false;
            if (done()) return true;
            if (wl_display_prepare_read(display_) != 0) continue;
            if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
                wl_display_cancel_read(display_);
                return false;
            }
            const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0) {
                wl_display_cancel_read(display_);
                return false;
            }
            pollfd readable = {wl_display_get_fd(display_), POLLIN, 0};
            const int polled = poll(&readable, 1, static_cast<int>(left));
            if (polled <= 0) {
                wl_display_cancel_read(display_);
                if (polled < 0 && errno == EINTR) continue;
                if (polled < 0) return false;
                continue;  // the deadline is checked above
            }
            if (wl_display_read_events(display_) < 0) return false;
        }
    }

    // ---------------------------------------------------------------- events
    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
        auto* self = static_cast<WlrClient*>(data);
        if (std::strcmp(interface, zwlr_output_manager_v1_interface.name) == 0 && !self->manager_) {
            // Version 3 adds nothing we need that older ones lack; its extra requests are
            // not sent to older managers.
            const uint32_t bound = std::min<uint32_t>(version, 2);
            self->manager_ = static_cast<zwlr_output_manager_v1*>(
                    wl_registry_bind(registry, name, &zwlr_output_manager_v1_interface, bound));
            static const zwlr_output_manager_v1_listener listener = {&WlrClient::Head, &WlrClient::Done,
                                                                     &WlrClient::ManagerFinished};
            zwlr_output_manager_v1_add_listener(self->manager_, &listener, self);
        }
#if QUORVALE_XDG_OUTPUT
        else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 && !self->xdgManager_) {
            self->xdgManager_ = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
                    registry, name, &zxdg_output_manager_v1_interface, std::min<uint32_t>(version, 2)));
            self->WatchLogicalSizes();
        }
#endif
        else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 4) {
            // Version 4 tells the output's name.
            LiveOutput output;
            output.id = name;
            output.proxy = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 4));
            self->outputs_.push_back(output);
            static const wl_output_listener listener = {&WlrClient::OutputGeometry, &WlrClient::OutputMode,
                                                        &WlrClient::OutputDone,     &WlrClient::OutputScale,
                                                        &WlrClient::OutputName,     &WlrClient::OutputDescription};
            wl_output_add_listener(output.proxy, &listener, self);
            self->WatchLogicalSizes();
        }
    }
    static void GlobalRemove(void* data, wl_registry*, uint32_t name) {
        auto* self = static_cast<WlrClient*>(data);
        for (auto output = self->outputs_.begin(); output != self->outputs_.end(); ++output) {
            if (output->id != name) continue;
#if QUORVALE_XDG_OUTPUT
            if (output->logical) zxdg_output_v1_destroy(static_cast<zxdg_output_v1*>(output->logical));
#endif
            wl_output_destroy(output->proxy);
            self->outputs_.erase(output);
            return;
        }
    }

    LiveOutput* OutputFor(wl_output* proxy) {
        for (auto& output : outputs_)
            if (output.proxy == proxy) return &output;
        return nullptr;
    }
    static void OutputGeometry(void* data, wl_output* proxy, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                               const char*, int32_t transform) {
        if (LiveOutput* output = static_cast<WlrClient*>(data)->OutputFor(proxy)) output->transform = transform;
    }

    // Asks for the logical place and size of every output that has no watch yet.
    void WatchLogicalSizes() {
#if QUORVALE_XDG_OUTPUT
        if (!xdgManager_) return;
        static const zxdg_output_v1_listener listener = {
                [](void* data, zxdg_output_v1*, int32_t x, int32_t y) {
                    auto* output = static_cast<LiveOutput*>(data);
                    output->x = x;
                    output->y = y;
                },
                [](void* data, zxdg_output_v1*, int32_t width, int32_t height) {
                    auto* output = static_cast<LiveOutput*>(data);
                    output->logicalWidth = width;
                    output->logicalHeight = height;
                    output->logicalKnown = true;
                },
                [](void*, zxdg_output_v1*) {}, [](void*, zxdg_output_v1*, const char*) {},
                [](void*, zxdg_output_v1*, const char*) {}};
        for (auto& output : outputs_) {
            if (output.logical) continue;
            auto* logical = zxdg_output_manager_v1_get_xdg_output(xdgManager_, output.proxy);
            output.logical = logical;
            zxdg_output_v1_add_listener(logical, &listener, &output);
        }
#endif
    }
    static void OutputMode(void* data, wl_output* proxy, uint32_t flags, int32_t width, int32_t height,
                           int32_t refresh) {
        if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
        if (LiveOutput* output = static_cast<WlrClient*>(data)->OutputFor(proxy)) {
            output->width = width;
            output->height = height;
            output->refresh = refresh;
        }
    }
    static void OutputDone(void*, wl_output*) {}
    static void OutputScale(void*, wl_output*, int32_t) {}
    static void OutputName(void* data, wl_output* proxy, const char* name) {
        if (LiveOutput* output = static_cast<WlrClient*>(data)->OutputFor(proxy)) output->name = name;
    }
    static void OutputDescription(void*, wl_output*, const char*) {}

    static void Head(void* data, zwlr_output_manager_v1*, zwlr_output_head_v1* proxy) {
        auto* self = static_cast<WlrClient*>(data);
        auto head = std::make_unique<WlrHead>();
        head->proxy = proxy;
        static const zwlr_output_head_v1_listener listener = {
                &WlrClient::HeadName,     &WlrClient::HeadDescription, &WlrClient::HeadPhysicalSize,
                &WlrClient::HeadMode,     &WlrClient::HeadEnabled,     &WlrClient::HeadCurrentMode,
                &WlrClient::HeadPosition, &WlrClient::HeadTransform,   &WlrClient::HeadScale,
                &WlrClient::HeadFinished, &WlrClient::HeadText,        &WlrClient::HeadText,
                &WlrClient::HeadText};
        zwlr_output_head_v1_add_listener(proxy, &listener, head.get());
        self->heads_.push_back(std::move(head));
    }
    static void Done(void* data, zwlr_output_manager_v1*, uint32_t serial) {
        auto* self = static_cast<WlrClient*>(data);
        self->serial_ = serial;
        self->serialKnown_ = true;
    }
    static void ManagerFinished(void*, zwlr_output_manager_v1*) {}

    static void HeadName(void* data, zwlr_output_head_v1*, const char* name) {
        static_cast<WlrHead*>(data)->name = name;
    }
    static void HeadDescription(void*, zwlr_output_head_v1*, const char*) {}
    static void HeadPhysicalSize(void*, zwlr_output_head_v1*, int32_t, int32_t) {}
    static void HeadMode(void* data, zwlr_output_head_v1*, zwlr_output_mode_v1* proxy) {
        auto* head = static_cast<WlrHead*>(data);
        auto mode = std::make_unique<WlrMode>();
        mode->proxy = proxy;
        static const zwlr_output_mode_v1_listener listener = {
                [](void* d, zwlr_output_mode_v1*, int32_t w, int32_t h) {
                    static_cast<WlrMode*>(d)->width = w;
                    static_cast<WlrMode*>(d)->height = h;
                },
                [](void* d, zwlr_output_mode_v1*, int32_t refresh) { static_cast<WlrMode*>(d)->refresh = refresh; },
                [](void* d, zwlr_output_mode_v1*) { static_cast<WlrMode*>(d)->preferred = true; },
                [](void* d, zwlr_output_mode_v1*) { static_cast<WlrMode*>(d)->finished = true; }};
        zwlr_output_mode_v1_add_listener(proxy, &listener, mode.get());
        head->modes.push_back(std::move(mode));
    }
    static void HeadEnabled(void* data, zwlr_output_head_v1*, int32_t enabled) {
        auto* head = static_cast<WlrHead*>(data);
        head->enabled = enabled != 0;
        if (!head->enabled) head->current = nullptr;
    }
    static void HeadCurrentMode(void* data, zwlr_output_head_v1*, zwlr_output_mode_v1* proxy) {
        auto* head = static_cast<WlrHead*>(data);
        for (auto& mode : head->modes)
            if (mode->proxy == proxy) head->current = mode.get();
    }
    static void HeadPosition(void*, zwlr_output_head_v1*, int32_t, int32_t) {}
    static void HeadTransform(void*, zwlr_output_head_v1*, int32_t) {}
    static void HeadScale(void* data, zwlr_output_head_v1*, wl_fixed_t scale) {
        auto* head = static_cast<WlrHead*>(data);
        head->scale = scale;
        head->scaleKnown = true;
    }
    static void HeadFinished(void* data, zwlr_output_head_v1*) { static_cast<WlrHead*>(data)->finished = true; }
    static void HeadText(void*, zwlr_output_head_v1*, const char*) {}

    static void Succeeded(void* data, zwlr_output_configuration_v1*) {
        *static_cast<int*>(data) = static_cast<int>(Outcome::Succeeded);
    }
    static void Failed(void* data, zwlr_output_configuration_v1*) {
        *static_cast<int*>(data) = static_cast<int>(Outcome::Failed);
    }
    static void Cancelled(void* data, zwlr_output_configuration_v1*) {
        *static_cast<int*>(data) = static_cast<int>(Outcome::Cancelled);
    }

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    zwlr_output_manager_v1* manager_ = nullptr;
    uint32_t serial_ = 0;
    bool serialKnown_ = false;
    std::vector<std::unique_ptr<WlrHead>> heads_;
    std::list<LiveOutput> outputs_;  // a list: listeners hold pointers to its elements
#if QUORVALE_XDG_OUTPUT
    zxdg_output_manager_v1* xdgManager_ = nullptr;
#endif
};

// Gives back saved through client; true when the compositor took it.
bool RestoreSaved(WlrClient& client, const WlrSaved& saved) {
    WlrHead* head = client.Find(std::string(saved.name, strnlen(saved.name, sizeof(saved.name))));
    if (!head) return false;
    const WlrMode* mode = nullptr;
    if (saved.listedMode) {
        for (const auto& candidate : head->modes)
            if (!candidate->finished && candidate->width == saved.width && candidate->height == saved.height &&
                candidate->refresh == saved.refresh)
                mode = candidate.get();
    }
    return client.Apply(head, mode, saved.width, saved.height, saved.refresh, saved.scaleKnown != 0, saved.scale) ==
           Outcome::Succeeded;
}

// The usual sizes a custom-size output lists, up to its own.
const HostMode UsualSizes[] = {{640, 480, 60},   {800, 600, 60},   {1024, 768, 60},  {1280, 720, 60},
                               {1280, 800, 60},  {1280, 1024, 60}, {1366, 768, 60},  {1440, 900, 60},
                               {1600, 900, 60},  {1600, 1200, 60}, {1680, 1050, 60}, {1920, 1080, 60},
                               {1920, 1200, 60}, {2560, 1440, 60}, {3840, 2160, 60}};

int Hertz(int millihertz) { return millihertz > 0 ? (millihertz + 500) / 1000 : 60; }

// ------------------------------------------------------------------ the source
class WlrOutputModes;
// The source in use, for the exit handler; cleared when the source goes.
std::atomic<WlrOutputModes*> active{nullptr};

class WlrOutputModes final : public ModeSource {
public:
    explicit WlrOutputModes(std::unique_ptr<WlrClient> client) : client_(std::move(client)) {}

    ~WlrOutputModes() override {
        active.compare_exchange_strong(self_, nullptr);
        std::lock_guard<std::timed_mutex> lock(mutex_);
        RestoreLocked();
    }

    void Activate() {
        self_ = this;
        active.store(this);
    }

    bool Target(const std::string& name) {
        WlrHead* head = client_->Choose(name);
        if (!head) return false;
        int width = 0, height = 0, refresh = 0;
        if (!client_->CurrentSize(*head, width, height, refresh)) return false;
        target_ = head->name;
        saved_ = WlrSaved();
        std::strncpy(saved_.name, head->name.c_str(), sizeof(saved_.name) - 1);
        saved_.width = width;
        saved_.height = height;
        saved_.refresh = refresh;
        // One listed mode may be a stand-in for a custom size; a fixed output refuses
        // the custom sizes, and the host shows those scaled.
        custom_ = head->ListedSizes() <= 1;
        saved_.listedMode = head->enabled && head->current && head->current->width > 0 ? 1 : 0;
        saved_.scaleKnown = head->scaleKnown && head->enabled ? 1 : 0;
        saved_.scale = head->scale;
        // Not reported: what the output shows tells it.
        wl_fixed_t derived = 0;
        const LiveOutput* live = client_->Live(head->name);
        if (!saved_.scaleKnown && live && live->Scale(derived)) {
            saved_.scaleKnown = 1;
            saved_.scale = derived;
        }
        original_ = {width, height, Hertz(refresh)};
        current_ = original_;
        modes_.clear();
        if (custom_) {
            for (const HostMode& mode : UsualSizes)
                if (mode.width <= width && mode.height <= height && (mode.width != width || mode.height != height))
                    modes_.push_back({mode.width, mode.height, Hertz(refresh)});
            modes_.push_back(original_);
        } else {
            for (const auto& mode : head->modes)
                if (!mode->finished && mode->width > 0 && mode->height > 0)
                    modes_.push_back({mode->width, mode->height, Hertz(mode->refresh)});
        }
        return true;
    }

    std::vector<HostMode> Modes() override {
        std::lock_guard<std::timed_mutex> lock(mutex_);
        return modes_;
    }

    HostMode Current() override {
        std::lock_guard<std::timed_mutex> lock(mutex_);
        return current_;
    }

    bool Set(int width, int height) override {
        std::lock_guard<std::timed_mutex> lock(mutex_);
        bool listed = false;
        for (const HostMode& mode : modes_) listed = listed || (mode.width == width && mode.height == height);
        if (!listed) return false;
        if (!client_->Roundtrip()) return false;
        WlrHead* head = client_->Find(target_);
        if (!head) return false;
        // Of the modes with this size, the one whose rate is closest to the original's.
        const WlrMode* mode = nullptr;
        if (!custom_) {
            for (const auto& candidate : head->modes) {
                if (candidate->finished || candidate->width != width || candidate->height != height) continue;
                if (!mode || std::abs(candidate->refresh - saved_.refresh) < std::abs(mode->refresh - saved_.refresh))
                    mode = candidate.get();
            }
            if (!mode) return false;
        }
        if (!changed_)
            TellDisplayGuardian(GuardianSource::WlrOutput, true, &saved_, sizeof(saved_));  // before the change
        const Outcome outcome = client_->Apply(head, mode, width, height, custom_ ? saved_.refresh : 0,
                                               saved_.scaleKnown != 0, wl_fixed_from_int(1));
        if (outcome != Outcome::Succeeded) {
            // A lost answer may still have changed the output: give back what was there.
            if (outcome == Outcome::Lost && !changed_) RestoreSaved(*client_, saved_);
            if (!changed_) TellDisplayGuardian(GuardianSource::WlrOutput, false, &saved_, sizeof(saved_));
            return false;
        }
        changed_ = true;
        current_ = {width, height, mode ? Hertz(mode->refresh) : original_.refreshHz};
        return true;
    }

    void Restore() override {
        std::lock_guard<std::timed_mutex> lock(mutex_);
        RestoreLocked();
    }

    // At exit a thread parked while holding the lock must not hang the process; the
    // guardian covers that case.
    void RestoreAtExit() {
        if (!mutex_.try_lock_for(std::chrono::seconds(1))) return;
        RestoreLocked();
        mutex_.unlock();
    }

    bool Emulated() const override { return false; }

    void UseOutput(const std::string& name) override {
        std::lock_guard<std::timed_mutex> lock(mutex_);
        if (changed_ || name.empty() || name == target_) return;
        if (client_->Roundtrip() && client_->Find(name)) Target(name);
    }

private:
    void RestoreLocked() {
        if (!changed_) return;
        RestoreSaved(*client_, saved_);
        changed_ = false;
        current_ = original_;
        TellDisplayGuardian(GuardianSource::WlrOutput, false, &saved_, sizeof(saved_));
    }

    std::timed_mutex mutex_;
    std::unique_ptr<WlrClient> client_;
    std::string target_;
    WlrSaved saved_;
    bool custom_ = false;
    bool changed_ = false;
    HostMode original_, current_;
    std::vector<HostMode> modes_;
    WlrOutputModes* self_ = nullptr;
};

void RestoreAtExit() {
    if (WlrOutputModes* modes = active.load()) modes->RestoreAtExit();
}

}  // namespace

std::unique_ptr<ModeSource> CreateWlrOutputModes(const std::string& outputName) {
    if (!std::getenv("WAYLAND_DISPLAY")) return nullptr;
    auto client = std::make_unique<WlrClient>();
    if (!client->Connect()) return nullptr;
    auto modes = std::make_unique<WlrOutputModes>(std::move(client));
    if (!modes->Target(outputName) || modes->Modes().size() < 2) return nullptr;
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(RestoreAtExit); });
    modes->Activate();
    WantDisplayGuardian();
    return modes;
}

void RestoreWlrOutputFromRecord(const void* data, size_t size) {
    WlrSaved saved;
    if (size != sizeof(saved)) return;
    std::memcpy(&saved, data, sizeof(saved));
    saved.name[sizeof(saved.name) - 1] = '\0';
    WlrClient client;
    if (client.Connect()) RestoreSaved(client, saved);
}

}  // namespace platform
