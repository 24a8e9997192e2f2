// Real mode changes on KDE Plasma's Wayland session, through its output-management protocol:
// kde_output_device_v2 lists each output's modes, kde_output_configuration_v2 changes the
// launcher's output alone and reports whether the compositor applied the change.
//
// The connection to $WAYLAND_DISPLAY is our own (not Qt's), used only under our lock, so a
// test thread can change the mode while the GUI thread runs Qt. The original mode, scale
// and position are given back by Restore, when the source is destroyed, and by the
// guardian through RestoreKdeOutputMode on a connection of its own.
//
// Left out: outputs that appear or vanish while we run are not followed.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "CompositorModes.h"
#include "DisplayGuardian.h"
#include "KdeOutputs.h"

#ifdef QUORVALE_KDE_OUTPUT_MANAGEMENT
#include <poll.h>
#include <wayland-client.h>

#include "kde-output-device-v2-client-protocol.h"
#include "kde-output-management-v2-client-protocol.h"
#endif

namespace platform {

#ifdef QUORVALE_KDE_OUTPUT_MANAGEMENT

namespace {

// The protocol versions whose requests and events we use.
constexpr uint32_t DeviceVersion = 2;      // the connector name came in 2
// The highest protocol versions bound; std::min with the advertised version means an older
// compositor is bound at its own version.
constexpr uint32_t ManagementVersion = 1;  // create_configuration, mode, position, scale, apply
// One deadline for a whole wait in DispatchUntil, not per poll, so a slow compositor costs at most
// this long per request.
constexpr int ReplyTimeoutMs = 5000;

struct Connection;

// The proxies for one output device, kept in a stable heap object so its address can serve as
// listener data while Connection's vectors grow.
struct DeviceProxies {
    // Back pointer through which callbacks reach the output's kde::Output in Connection::outputs.
    Connection* connection = nullptr;
    kde_output_device_v2* device = nullptr;
    std::vector<kde_output_device_mode_v2*> modes;  // parallel to the output's modes
    // Set by the device's done event; Connect waits until every device has it.
    bool done = false;
};

// One Wayland connection with its bound globals; proxies[i] and outputs[i] describe the same
// output because RegistryGlobal appends to both together.
struct Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    kde_output_management_v2* management = nullptr;
    std::vector<std::unique_ptr<DeviceProxies>> proxies;  // parallel to outputs
    std::vector<kde::Output> outputs;

    // Mode proxies go before their device, and all proxies before the disconnect. ModeTag user
    // data is not freed here; ConnectionDeleter does that first.
    ~Connection() {
        for (auto& device : proxies) {
            for (kde_output_device_mode_v2* mode : device->modes) kde_output_device_mode_v2_destroy(mode);
            kde_output_device_v2_destroy(device->device);
        }
        if (management) kde_output_management_v2_destroy(management);
        if (registry) wl_registry_destroy(registry);
        if (display) wl_display_disconnect(display);
    }

    // Linear search, so callbacks find their output's slot after the vectors reallocate; falls
    // back to 0 when the device is not in the list.
    size_t IndexOf(const DeviceProxies* device) const {
        for (size_t i = 0; i < proxies.size(); ++i)
            if (proxies[i].get() == device) return i;
        return 0;
    }
};

// ------------------------------------------------------------------ events
struct ModeTag {
    // The device the mode belongs to and the mode's position in that device's list.
    DeviceProxies* device;
    size_t index;
};

// Resolved on every event instead of storing a kde::Mode pointer, since outputs and each output's
// modes can reallocate as more events arrive.
kde::Mode* ModeOf(void* data) {
    auto* tag = static_cast<ModeTag*>(data);
    Connection* connection = tag->device->connection;
    return &connection->outputs[connection->IndexOf(tag->device)].modes[tag->index];
}

// Each handler fills one field of the mode the tag names; ModeOf finds it anew each time.
void ModeSize(void* data, kde_output_device_mode_v2*, int32_t width, int32_t height) {
    kde::Mode* mode = ModeOf(data);
    mode->width = width;
    mode->height = height;
}
void ModeRefresh(void* data, kde_output_device_mode_v2*, int32_t refresh) { ModeOf(data)->refreshMilliHz = refresh; }
void ModePreferred(void* data, kde_output_device_mode_v2*) { ModeOf(data)->preferred = true; }
void ModeRemoved(void* data, kde_output_device_mode_v2*) { ModeOf(data)->removed = true; }

// Fills every listener slot, leaving none null for the four mode events.
kde_output_device_mode_v2_listener MakeModeListener() {
    kde_output_device_mode_v2_listener listener{};
    listener.size = ModeSize;
    listener.refresh = ModeRefresh;
    listener.preferred = ModePreferred;
    listener.removed = ModeRemoved;
    return listener;
}
const kde_output_device_mode_v2_listener modeListener = MakeModeListener();

// Same lookup as ModeOf, at device level: the listener data is the DeviceProxies itself.
kde::Output& OutputOf(void* data) {
    auto* device = static_cast<DeviceProxies*>(data);
    return device->connection->outputs[device->connection->IndexOf(device)];
}

// Of the geometry event only position and transform are kept; the physical size, subpixel, make
// and model are dropped.
void DeviceGeometry(void* data, kde_output_device_v2*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
                    const char*, int32_t transform) {
    kde::Output& output = OutputOf(data);
    output.x = x;
    output.y = y;
    output.transform = transform;
}
// Records the index of the mode proxy the compositor calls current; a proxy not yet announced
// through DeviceMode matches nothing and leaves currentMode as it was.
void DeviceCurrentMode(void* data, kde_output_device_v2*, kde_output_device_mode_v2* mode) {
    auto* device = static_cast<DeviceProxies*>(data);
    for (size_t i = 0; i < device->modes.size(); ++i)
        if (device->modes[i] == mode) OutputOf(data).currentMode = static_cast<int>(i);
}
// Appends a blank kde::Mode and the proxy at the same index, so the tag's index, taken before
// push_back, names both; the third mode announced gets index 2.
void DeviceMode(void* data, kde_output_device_v2*, kde_output_device_mode_v2* mode) {
    auto* device = static_cast<DeviceProxies*>(data);
    OutputOf(data).modes.emplace_back();
    // Freed with the proxy's user data when the connection ends.
    auto* tag = new ModeTag{device, device->modes.size()};
    device->modes.push_back(mode);
    kde_output_device_mode_v2_add_listener(mode, &modeListener, tag);
}
void DeviceDone(void* data, kde_output_device_v2*) { static_cast<DeviceProxies*>(data)->done = true; }
void DeviceScale(void* data, kde_output_device_v2*, wl_fixed_t factor) {
    OutputOf(data).scale = wl_fixed_to_double(factor);
}
// Events whose payload is not used still need handlers, so these take and drop it.
void DeviceText(void*, kde_output_device_v2*, const char*) {}
void DeviceEnabled(void* data, kde_output_device_v2*, int32_t enabled) { OutputOf(data).enabled = enabled != 0; }
void DeviceUuid(void* data, kde_output_device_v2*, const char* uuid) { OutputOf(data).uuid = uuid ? uuid : ""; }
void DeviceNumber(void*, kde_output_device_v2*, uint32_t) {}
void DeviceName(void* data, kde_output_device_v2*, const char* name) { OutputOf(data).name = name ? name : ""; }

// Every device event gets a handler; the unused ones go to DeviceText or DeviceNumber by argument
// type.
kde_output_device_v2_listener MakeDeviceListener() {
    kde_output_device_v2_listener listener{};
    listener.geometry = DeviceGeometry;
    listener.current_mode = DeviceCurrentMode;
    listener.mode = DeviceMode;
    listener.done = DeviceDone;
    listener.scale = DeviceScale;
    listener.edid = DeviceText;
    listener.enabled = DeviceEnabled;
    listener.uuid = DeviceUuid;
    listener.serial_number = DeviceText;
    listener.eisa_id = DeviceText;
    listener.capabilities = DeviceNumber;
    listener.overscan = DeviceNumber;
    listener.vrr_policy = DeviceNumber;
    listener.rgb_range = DeviceNumber;
    listener.name = DeviceName;
    return listener;
}
const kde_output_device_v2_listener deviceListener = MakeDeviceListener();

// Runs during Connect's roundtrip. Only the first output-management global is bound; each
// output-device global gets its own proxies and an empty Output, filled later by the device
// events.
void RegistryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto* connection = static_cast<Connection*>(data);
    if (std::strcmp(interface, kde_output_management_v2_interface.name) == 0 && !connection->management) {
        connection->management = static_cast<kde_output_management_v2*>(wl_registry_bind(
                registry, name, &kde_output_management_v2_interface, std::min(version, ManagementVersion)));
    } else if (std::strcmp(interface, kde_output_device_v2_interface.name) == 0) {
        auto device = std::make_unique<DeviceProxies>();
        device->connection = connection;
        device->device = static_cast<kde_output_device_v2*>(
                wl_registry_bind(registry, name, &kde_output_device_v2_interface, std::min(version, DeviceVersion)));
        kde_output_device_v2_add_listener(device->device, &deviceListener, device.get());
        connection->outputs.emplace_back();
        connection->proxies.push_back(std::move(device));
    }
}
// Removed globals are ignored: the lists stay as they were when read.
void RegistryGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener = {RegistryGlobal, RegistryGlobalRemove};

// ------------------------------------------------------------------ waiting
// Dispatches events until done() holds, the connection breaks or the time is up.
template <typename Done>
bool DispatchUntil(wl_display* display, Done done) {
    // Computed once, so repeated wakeups without the awaited event still end after ReplyTimeoutMs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ReplyTimeoutMs);
    for (;;) {
        // Already queued events are handled first; done() may already hold without reading the
        // socket.
        if (wl_display_dispatch_pending(display) < 0) return false;
        if (done()) return true;
        // prepare_read fails while the queue is non-empty, so the queue is drained until this
        // thread may read.
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0) return false;
        // Sends queued requests before sleeping so the compositor can answer them; EAGAIN only
        // means the buffer is full and the read can still go ahead.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            // Every path that does not call read_events cancels the prepared read, keeping prepare
            // and read or cancel paired.
            wl_display_cancel_read(display);
            return false;
        }
        const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            wl_display_cancel_read(display);
            return false;
        }
        pollfd fd{wl_display_get_fd(display), POLLIN, 0};
        // Waits only for the time left; a timeout returns 0, cancels the read and the next pass
        // ends on the expired deadline.
        const int ready = poll(&fd, 1, static_cast<int>(left.count()));
        if (ready > 0) {
            if (wl_display_read_events(display) < 0) return false;
        } else {
            wl_display_cancel_read(display);
            // An interrupted poll just loops again; other poll errors end the wait.
            if (ready < 0 && errno != EINTR) return false;
        }
    }
}

// Reads each ModeTag back from its proxy's user data, so the proxies must still exist when this
// runs.
void ModeTagsFree(Connection& connection) {
    for (auto& device : connection.proxies)
        for (kde_output_device_mode_v2* mode : device->modes)
            delete static_cast<ModeTag*>(kde_output_device_mode_v2_get_user_data(mode));
}

struct ConnectionDeleter {
    void operator()(Connection* connection) const {
        // Tags are freed before delete, whose destructor destroys the mode proxies they are read
        // from.
        ModeTagsFree(*connection);
        delete connection;
    }
};
using ConnectionPtr = std::unique_ptr<Connection, ConnectionDeleter>;

// A connection with every output device's state read, or null.
ConnectionPtr Connect() {
    // Owned by ConnectionPtr from the start, so each early return closes whatever was opened so
    // far.
    ConnectionPtr connection(new Connection());
    connection->display = wl_display_connect(nullptr);
    if (!connection->display) return nullptr;
    connection->registry = wl_display_get_registry(connection->display);
    wl_registry_add_listener(connection->registry, &registryListener, connection.get());
    // The roundtrip delivers the registry globals and binds the devices; without output management
    // nothing can be changed, so no connection is returned.
    if (wl_display_roundtrip(connection->display) < 0 || !connection->management) return nullptr;
    Connection* raw = connection.get();
    // With no output devices the check holds at once and the connection comes back with an empty
    // list.
    const bool allDone = DispatchUntil(connection->display, [raw] {
        for (auto& device : raw->proxies)
            if (!device->done) return false;
        return true;
    });
    if (!allDone) return nullptr;
    return connection;
}

// ------------------------------------------------------------------ changes
struct ApplyResult {
    // answered tells a reply apart from a timeout; applied is meaningful only when answered is
    // set.
    bool answered = false;
    bool applied = false;
};
// The two outcomes the compositor can report; each overwrites both fields of the ApplyResult that
// ApplyMode registered.
void ConfigurationApplied(void* data, kde_output_configuration_v2*) { *static_cast<ApplyResult*>(data) = {true, true}; }
void ConfigurationFailed(void* data, kde_output_configuration_v2*) { *static_cast<ApplyResult*>(data) = {true, false}; }
kde_output_configuration_v2_listener MakeConfigurationListener() {
    kde_output_configuration_v2_listener listener{};
    listener.applied = ConfigurationApplied;
    listener.failed = ConfigurationFailed;
    return listener;
}
const kde_output_configuration_v2_listener configurationListener = MakeConfigurationListener();

// Asks for output's mode (and, when place is set, its position and scale) and waits for
// the compositor's answer. Nothing else of any output is named, so nothing else changes.
bool ApplyMode(Connection& connection, size_t output, size_t mode, bool place, int x, int y, double scale) {
    // output and mode index into proxies and that device's modes; callers pass indices taken from
    // this same connection.
    DeviceProxies& device = *connection.proxies[output];
    kde_output_configuration_v2* configuration = kde_output_management_v2_create_configuration(connection.management);
    // Lives on this stack frame; the configuration is destroyed before return, so a reply after a
    // timeout is not delivered to it.
    ApplyResult result;
    kde_output_configuration_v2_add_listener(configuration, &configurationListener, &result);
    // Only this output is named in the configuration, with position and scale added when place is
    // set.
    kde_output_configuration_v2_mode(configuration, device.device, device.modes[mode]);
    if (place) {
        kde_output_configuration_v2_position(configuration, device.device, x, y);
        kde_output_configuration_v2_scale(configuration, device.device, wl_fixed_from_double(scale));
    }
    kde_output_configuration_v2_apply(configuration);
    const bool answered = DispatchUntil(connection.display, [&result] { return result.answered; });
    kde_output_configuration_v2_destroy(configuration);
    // Sends the destroy request now, since nothing else may flush this connection soon.
    wl_display_flush(connection.display);
    return answered && result.applied;
}

// Puts the saved output back on an open connection; true when it already is.
bool RestoreOn(Connection& connection, const SavedOutputMode& saved) {
    // The saved output is matched by connector name or by UUID.
    for (size_t i = 0; i < connection.outputs.size(); ++i) {
        const kde::Output& output = connection.outputs[i];
        if (output.name != saved.output && output.uuid != saved.output) continue;
        int chosen = -1;
        // Among modes of the saved size that are not removed, picks the refresh closest to the
        // saved one: saved 60000 mHz with 59940 and 60000 on offer gives 60000.
        for (int m = 0; m < static_cast<int>(output.modes.size()); ++m) {
            const kde::Mode& mode = output.modes[m];
            if (mode.removed || mode.width != saved.width || mode.height != saved.height) continue;
            if (chosen < 0 || std::abs(mode.refreshMilliHz - saved.refreshMilliHz) <
                                      std::abs(output.modes[chosen].refreshMilliHz - saved.refreshMilliHz))
                chosen = m;
        }
        // No mode of the saved size is left, so it cannot be put back.
        if (chosen < 0) return false;
        // Nothing is sent when mode, position and scale already match; scales within 1e-3 count as
        // equal.
        if (chosen == output.currentMode && output.x == saved.x && output.y == saved.y &&
            std::fabs(output.scale - saved.scale) < 1e-3)
            return true;
        return ApplyMode(connection, i, static_cast<size_t>(chosen), true, saved.x, saved.y, saved.scale);
    }
    return false;
}

class KdeOutputModes final : public ModeSource {
public:
    // The output must have a valid currentMode. originalMode_ is the current mode converted on a
    // copy of the output that lists that mode alone.
    KdeOutputModes(ConnectionPtr connection, size_t output) : connection_(std::move(connection)), output_(output) {
        const kde::Output& shown = connection_->outputs[output_];
        modes_ = kde::HostModes(shown);
        original_ = kde::Describe(shown);
        kde::Output only = shown;
        only.modes = {shown.modes[shown.currentMode]};
        originalMode_ = kde::HostModes(only).front();
        current_ = originalMode_;
    }

    // Gives back the original mode if Set changed it.
    ~KdeOutputModes() override { Restore(); }

    std::vector<HostMode> Modes() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return modes_;
    }

    HostMode Current() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return current_;
    }

    // Holds mutex_ for the whole change, so Restore and other callers wait until the compositor
    // answers.
    bool Set(int width, int height) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // Events that came in since (a mode withdrawn, the output moved) are read first.
        wl_display_roundtrip(connection_->display);
        // A copy: events read while waiting may add outputs and move the list.
        const kde::Output output = connection_->outputs[output_];
        // Picks a mode of the asked size, with the original refresh passed to ChooseMode; below 0
        // when there is none.
        const int mode = kde::ChooseMode(output, width, height, original_.refreshMilliHz);
        if (mode < 0) return false;
        // The listener hears of the saved mode before the first change, so it is on record even if
        // the process dies in between.
        if (!changed_) TellSavedModeListener(original_, true);  // before the output changes
        if (!ApplyMode(*connection_, output_, static_cast<size_t>(mode), false, 0, 0, 1)) {
            // The compositor applies a configuration whole or not at all.
            if (!changed_) TellSavedModeListener(original_, false);
            return false;
        }
        changed_ = true;
        // Refresh in whole hertz, rounded from milli-hertz: 59940 gives 60; std::max keeps it at
        // least 1.
        current_ = {width, height,
                    std::max(1, static_cast<int>(std::lround(output.modes[mode].refreshMilliHz / 1000.0)))};
        return true;
    }

    // Clears changed_, resets current_ and tells the listener even when neither connection manages
    // to restore.
    void Restore() override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!changed_) return;
        // Reads events since the last request, so RestoreOn compares against the output as it is
        // now.
        wl_display_roundtrip(connection_->display);
        if (!RestoreOn(*connection_, original_)) {
            // Our connection may have broken; the guardian's way, on a fresh one.
            if (ConnectionPtr fresh = Connect()) RestoreOn(*fresh, original_);
        }
        changed_ = false;
        current_ = originalMode_;
        TellSavedModeListener(original_, false);
    }

    // Changes made here are real mode changes on the output.
    bool Emulated() const override { return false; }

private:
    // Serialises every use of connection_, which is not otherwise shared with Qt's connection.
    std::mutex mutex_;
    ConnectionPtr connection_;
    // Index into connection_'s outputs and proxies, fixed at construction.
    const size_t output_;
    std::vector<HostMode> modes_;
    SavedOutputMode original_;
    HostMode originalMode_;
    HostMode current_;
    // True from the first applied change until Restore; both decide whether the listener is told.
    bool changed_ = false;
};

}  // namespace

namespace kde {

// Reads the outputs on a short-lived connection and copies them out; the connection closes on
// return.
bool ReadOutputs(std::vector<Output>& outputs) {
    ConnectionPtr connection = Connect();
    if (!connection) return false;
    outputs = connection->outputs;
    return true;
}

}  // namespace kde

// Saved records from another source are left to their own restorers.
bool RestoreKdeOutputMode(const SavedOutputMode& saved) {
    if (saved.source != "kde") return false;
    ConnectionPtr connection = Connect();
    return connection && RestoreOn(*connection, saved);
}

// Null when there is no KDE output management, the launcher's output cannot be found or it offers
// a single size, so the caller can choose another source.
std::unique_ptr<ModeSource> CreateKdeOutputModes(const ScreenHint& launcher) {
    ConnectionPtr connection = Connect();
    if (!connection) return nullptr;
    const int output = kde::LauncherOutput(connection->outputs, launcher);
    if (output < 0 || !kde::SeveralSizes(connection->outputs[output])) return nullptr;
    // Asked for before the mode source exists and before any mode change it could make.
    WantDisplayGuardian();
    return std::make_unique<KdeOutputModes>(std::move(connection), static_cast<size_t>(output));
}

#else  // built without KDE's protocol descriptions

namespace kde {
// Without the protocol files the KDE path reports no outputs, restores nothing and creates no
// source.
bool ReadOutputs(std::vector<Output>&) { return false; }
}  // namespace kde

bool RestoreKdeOutputMode(const SavedOutputMode&) { return false; }

std::unique_ptr<ModeSource> CreateKdeOutputModes(const ScreenHint&) { return nullptr; }

#endif

}  // namespace platform
