// VirtualHost: the display used by tests and by hosts where the mode cannot be changed.
#include <mutex>

#include "DisplayHost.h"

namespace platform {

struct VirtualHost::State {
    std::mutex mutex;
    std::vector<HostMode> modes;
    HostMode original;
    HostMode current;
    bool refuse = false;
    bool exclusive = false;
    int modeChanges = 0;
    int frames = 0;
    PixelBuffer lastFrame;
    bool deactivationDue = false;  // shown and not yet reported lost
};

VirtualHost::VirtualHost(std::vector<HostMode> modes) : state_(std::make_shared<State>()) {
    SetModes(std::move(modes));
}

void VirtualHost::SetModes(std::vector<HostMode> modes) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->modes = std::move(modes);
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
    if (state_->refuse) return false;
    for (const HostMode& mode : state_->modes) {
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

void VirtualHost::ShowExclusive(int, int) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->exclusive = true;
    state_->deactivationDue = true;
}

void VirtualHost::HideExclusive() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->exclusive = false;
    state_->deactivationDue = false;
}

void VirtualHost::Present(const PixelBuffer& frame) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->lastFrame = frame;
    ++state_->frames;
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
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (!state_->deactivationDue) return;
        state_->deactivationDue = false;
    }
    Events().ExclusiveDeactivated();
}

}  // namespace platform
