// VirtualHost: the display used by tests and by hosts where the mode cannot be changed.
#include <atomic>
#include <mutex>

#include "DisplayHost.h"

namespace platform {

// Everything a VirtualHost knows sits behind one mutex, which every method takes before it reads
// or writes any field.
struct VirtualHost::State {
    std::mutex mutex;
    std::vector<HostMode> modes;
    HostMode original;
    HostMode current;
    bool refuse = false;
    bool emulated = false;
    bool exclusive = false;
    // Only successful SetMode calls add to this count; RestoreMode does not.
    int modeChanges = 0;
    int frames = 0;
    PixelBuffer lastFrame;
    std::function<void()> onDeactivated;
};

VirtualHost::VirtualHost(std::vector<HostMode> modes) : state_(std::make_shared<State>()) {
    SetModes(std::move(modes));
}

void VirtualHost::SetModes(std::vector<HostMode> modes) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->modes = std::move(modes);
    // An empty list still gives a screen: 1024×768 at 60 Hz becomes its own mode, and SetMode then
    // finds nothing to switch to.
    state_->original = state_->modes.empty() ? HostMode{1024, 768, 60} : state_->modes.front();
    state_->current = state_->original;
}

std::vector<HostMode> VirtualHost::Modes() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->modes;
}

HostMode VirtualHost::CurrentMode() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->current;
}

bool VirtualHost::SetMode(int width, int height) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // A refused change is neither applied nor counted.
    if (state_->refuse) return false;
    for (const HostMode& mode : state_->modes) {
        // Only the size is compared: among modes of the same size, the first in the list is taken
        // whatever its rate.
        if (mode.width == width && mode.height == height) {
            state_->current = mode;
            ++state_->modeChanges;
            return true;
        }
    }
    return false;
}

void VirtualHost::RestoreMode() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->current = state_->original;
}

// The width and height are not used here; only the flag and the callback are kept.
void VirtualHost::ShowExclusive(int, int, std::function<void()> onDeactivated) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->exclusive = true;
    state_->onDeactivated = std::move(onDeactivated);
}

void VirtualHost::HideExclusive() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->exclusive = false;
    state_->onDeactivated = nullptr;
}

void VirtualHost::Present(const PixelBuffer& frame) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->lastFrame = frame;
    ++state_->frames;
}

bool VirtualHost::ModesEmulated() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->emulated;
}

void VirtualHost::SetModesEmulated(bool emulated) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->emulated = emulated;
}

void VirtualHost::RefuseModeChanges(bool refuse) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->refuse = refuse;
}

bool VirtualHost::ExclusiveShown() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->exclusive;
}

int VirtualHost::ModeChanges() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->modeChanges;
}

PixelBuffer VirtualHost::LastFrame() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->lastFrame;
}

int VirtualHost::FramesPresented() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->frames;
}

void VirtualHost::Deactivate() {
    std::function<void()> callback;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        // The callback is taken out and run only after the lock is released, so it may call back
        // into this host (HideExclusive, say) without blocking on the non-recursive mutex. It
        // fires at most once per ShowExclusive.
        callback = std::move(state_->onDeactivated);
        // A moved-from std::function is valid but not surely empty; this assignment makes it
        // empty.
        state_->onDeactivated = nullptr;
    }
    if (callback) callback();
}

namespace {
std::mutex hostMutex;
std::atomic<DisplayHost*> currentHost{nullptr};
// Every host ever installed, never destroyed: a test thread may still be presenting on a
// host that a later SetHost replaced, and the real host must outlive static destruction.
std::vector<std::unique_ptr<DisplayHost>>& InstalledHosts() {
    static auto* hosts = new std::vector<std::unique_ptr<DisplayHost>>();
    return *hosts;
}
}  // namespace

DisplayHost& Host() {
    // Once a host is installed, this path takes no lock.
    if (DisplayHost* host = currentHost.load(std::memory_order_acquire)) return *host;
    std::lock_guard<std::mutex> lock(hostMutex);
    // Checked again under the lock, since another thread may have installed a host between the
    // first load and here.
    if (currentHost.load() == nullptr) {
        InstalledHosts().push_back(
            std::make_unique<VirtualHost>(std::vector<HostMode>{{1024, 768, 60}, {800, 600, 60}, {640, 480, 60}}));
        currentHost.store(InstalledHosts().back().get(), std::memory_order_release);
    }
    return *currentHost.load();
}

void SetHost(std::unique_ptr<DisplayHost> host) {
    std::lock_guard<std::mutex> lock(hostMutex);
    InstalledHosts().push_back(std::move(host));
    // The replaced host stays in the list, so references returned earlier by Host() remain usable.
    currentHost.store(InstalledHosts().back().get(), std::memory_order_release);
}

}  // namespace platform
