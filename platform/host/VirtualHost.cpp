// VirtualHost: the display used by tests and benchmarks. Its modes are an emulated mode
// source; what it adds is recording.
#include "VirtualHost.h"

#include <mutex>

namespace platform {

struct VirtualHost::State {
    std::mutex mutex;
    std::unique_ptr<ModeSource> modes;
    bool refuse = false;
    bool unsorted = false;
    bool emulated = false;
    bool exclusive = false;
    bool deactivationDue = false;  // shown and not yet reported lost
    int modeChanges = 0;
    int frames = 0;
    PixelBuffer lastFrame;
};

VirtualHost::VirtualHost(std::vector<HostMode> modes) : state_(std::make_shared<State>()) {
    SetModes(std::move(modes));
}

void VirtualHost::SetModes(std::vector<HostMode> modes) {
    const HostMode screen = modes.empty() ? HostMode{1024, 768, 60} : modes.front();
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->modes = CreateEmulatedModes(std::move(modes), screen);
}

std::vector<HostMode> VirtualHost::Modes() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->modes->Modes();
}

bool VirtualHost::ModesUnsorted() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->unsorted;
}

HostMode VirtualHost::CurrentMode() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->modes->Current();
}

bool VirtualHost::SetMode(int width, int height) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->refuse || !state_->modes->Set(width, height)) return false;
    ++state_->modeChanges;
    return true;
}

void VirtualHost::RestoreMode() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->modes->Restore();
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

void VirtualHost::ReportModesUnsorted(bool unsorted) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->unsorted = unsorted;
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
