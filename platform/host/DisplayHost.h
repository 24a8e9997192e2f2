// The seam between the platform layer and the machine it runs on, in both directions.
// Down (DisplayHost): the screen's modes, changing and giving back a mode, the exclusive
// full-screen window and presentation. Up (HostEvents): keys pressed on the exclusive
// window and its loss of activation. The Qt/XRandR host is the real one; the virtual host
// serves tests and hosts where a real mode change is impossible. Hosts include nothing of
// user/, gdi/ or ddraw/: what they need of the platform is declared here (beside the
// start-up and GUI-thread helpers at the platform's root).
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
    // True when the modes are to be enumerated in the host's own order instead of sorted by
    // size. The system promises no order; the virtual host uses this to show that the
    // program does not rely on one.
    virtual bool ModesUnsorted() { return false; }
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

    // Covers the screen with the exclusive window. When that window loses activation after
    // having had it, the host reports HostEvents::ExclusiveDeactivated, once per showing.
    virtual void ShowExclusive(int width, int height) = 0;
    virtual void HideExclusive() = 0;
    // Shows the frame at once; called on the presenting thread.
    virtual void Present(const PixelBuffer& frame) = 0;
};

// What a host reports up to the platform, on any thread.
class HostEvents {
public:
    virtual ~HostEvents() = default;
    // A key went down on the exclusive window; auto-repeat sends further downs, no ups.
    virtual void KeyDown(int virtualKey) = 0;
    virtual void KeyUp(int virtualKey) = 0;
    // The exclusive window lost activation after having had it: the session is over.
    virtual void ExclusiveDeactivated() = 0;
};

// The host in use. The platform's main installs the real host; tests install a virtual one.
DisplayHost& Host();
void SetHost(std::unique_ptr<DisplayHost> host);

// Where hosts send their reports: the platform's own receiver unless a test put another in
// its place. SetHostEvents(nullptr) puts the platform's back; it returns the previous one.
HostEvents& Events();
HostEvents* SetHostEvents(HostEvents* events);
// The platform's receiver (keys to the key state and the focused window's queue, the loss
// to the DirectDraw session); implemented in user/HostEvents.cpp.
HostEvents& PlatformHostEvents();

}  // namespace platform
