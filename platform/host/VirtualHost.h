// The virtual display: a host with no real screen, for tests and benchmarks.
#pragma once

#include <memory>
#include <vector>

#include "DisplayHost.h"
#include "ModeSource.h"

namespace platform {

// Emulated modes from a given list (the first one is the screen's own), plus a switch to
// refuse every change, switches for what it says of its modes (enumerated in the order
// given rather than sorted; emulated or real), and a recorder of what is presented.
class VirtualHost : public DisplayHost {
public:
    explicit VirtualHost(std::vector<HostMode> modes);

    std::vector<HostMode> Modes() override;
    bool ModesUnsorted() override;
    HostMode CurrentMode() override;
    bool SetMode(int width, int height) override;
    void RestoreMode() override;
    void ShowExclusive(int width, int height) override;
    void HideExclusive() override;
    void Present(const PixelBuffer& frame) override;
    bool ModesEmulated() override;

    // For tests.
    void SetModes(std::vector<HostMode> modes);  // a new screen, at the list's first mode
    void SetModesEmulated(bool emulated);        // what ModesEmulated answers
    void RefuseModeChanges(bool refuse);
    void ReportModesUnsorted(bool unsorted);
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
