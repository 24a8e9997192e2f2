// The seam between the platform layer and the machine it runs on: the screen's modes,
// changing and giving back a mode, the exclusive full-screen window and presentation.
// The Qt/XRandR host is the real one; the virtual host serves tests and hosts where a
// real mode change is impossible.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "PixelBuffer.h"

namespace platform {

struct HostMode {
    int width = 0;
    int height = 0;
    int refreshHz = 60;
};

class DisplayHost {
public:
    virtual ~DisplayHost() = default;

    // The sizes the screen offers, in the order the host reports them (duplicates allowed).
    virtual std::vector<HostMode> Modes() = 0;
    // The size the screen has now.
    virtual HostMode CurrentMode() = 0;
    // Puts the screen into width x height for an exclusive session. False when refused.
    // A host that cannot change modes accepts any listed size and emulates it.
    virtual bool SetMode(int width, int height) = 0;
    // Gives back the mode the screen had before the first SetMode; harmless when nothing changed.
    virtual void RestoreMode() = 0;
    // True when the screen never really changes mode and a chosen size is shown scaled on
    // it instead; the launcher then says so.
    virtual bool ModesEmulated() { return false; }

    // Covers the screen with the exclusive window. onDeactivated is called once, on any
    // thread, when that window loses activation after having had it.
    virtual void ShowExclusive(int width, int height, std::function<void()> onDeactivated) = 0;
    virtual void HideExclusive() = 0;
    // Shows the frame at once; called on the presenting thread.
    virtual void Present(const PixelBuffer& frame) = 0;
};

// The host in use. The platform's main installs the real host; tests install a virtual one.
DisplayHost& Host();
void SetHost(std::unique_ptr<DisplayHost> host);

}  // namespace platform

namespace platform {

// A display with a configurable list of modes and no real screen: mode changes are
// recorded, frames are kept for inspection. Serves tests and hosts without mode changes.
class VirtualHost : public DisplayHost {
public:
    explicit VirtualHost(std::vector<HostMode> modes);

    std::vector<HostMode> Modes() override;
    HostMode CurrentMode() override;
    bool SetMode(int width, int height) override;
    void RestoreMode() override;
    void ShowExclusive(int width, int height, std::function<void()> onDeactivated) override;
    void HideExclusive() override;
    void Present(const PixelBuffer& frame) override;
    bool ModesEmulated() override;

    // For tests.
    void SetModes(std::vector<HostMode> modes);
    void SetModesEmulated(bool emulated);
    void RefuseModeChanges(bool refuse);
    bool ExclusiveShown();
    int ModeChanges();
    PixelBuffer LastFrame();  // a copy of the last presented frame (its own format)
    int FramesPresented();
    void Deactivate();  // as if the user switched away from the exclusive window

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace platform
