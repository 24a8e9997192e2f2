// KDE Plasma's output devices as its output-management protocol reports them: plain data
// and the decisions on it (which output shows the launcher, which mode a size means), kept
// apart from the Wayland connection so they can be tested alone.
#pragma once

#include <string>
#include <vector>

#include "CompositorModes.h"

namespace platform::kde {

struct Mode {
    int width = 0, height = 0;
    int refreshMilliHz = 0;
    bool preferred = false;
    bool removed = false;  // the compositor withdrew it; it can no longer be chosen
};

struct Output {
    std::string name;  // connector, e.g. "DP-1"; empty before protocol version 2
    std::string uuid;
    int x = 0, y = 0;
    double scale = 1;
    int transform = 0;  // 0 normal, 1..3 rotated by 90..270, 4..7 flipped
    bool enabled = true;
    std::vector<Mode> modes;
    int currentMode = -1;  // index into modes
};

// The launcher's output: the enabled one named by the hint, else the enabled one whose
// top-left corner is the hint's, else the first enabled one; -1 when none is enabled.
int LauncherOutput(const std::vector<Output>& outputs, const ScreenHint& hint);

// The sizes as the user sees them (width and height swapped on a rotated output).
std::vector<HostMode> HostModes(const Output& output);

// Of the modes of width x height (as the user sees them), the one whose rate is closest to
// preferredMilliHz; -1 when there is none.
int ChooseMode(const Output& output, int width, int height, int preferredMilliHz);

// The description the guardian keeps for the output's present mode.
SavedOutputMode Describe(const Output& output);

// True when the output offers more than one size.
bool SeveralSizes(const Output& output);

// What the compositor reports now, through a connection of our own to $WAYLAND_DISPLAY
// (KdeOutputModes.cpp). False when it cannot be reached or does not offer output management.
bool ReadOutputs(std::vector<Output>& outputs);

}  // namespace platform::kde
