// Decisions on KDE Plasma's output devices; see KdeOutputs.h.
#include "KdeOutputs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform::kde {

namespace {

// Odd transforms are the quarter turns (90 and 270 degrees, flipped or not), where the mode's
// width and height trade places on screen.
bool Rotated(int transform) { return transform % 2 == 1; }

}  // namespace

int LauncherOutput(const std::vector<Output>& outputs, const ScreenHint& hint) {
    const int count = static_cast<int>(outputs.size());
    // An enabled output still needs a current mode; currentMode -1 means none, so it is skipped.
    auto usable = [&](int i) { return outputs[i].enabled && outputs[i].currentMode >= 0; };
    // Three passes in falling priority; an empty hint name skips the first, so outputs whose name
    // is still empty never match by name.
    if (!hint.name.empty())
        for (int i = 0; i < count; ++i)
            if (usable(i) && outputs[i].name == hint.name) return i;
    for (int i = 0; i < count; ++i)
        if (usable(i) && outputs[i].x == hint.x && outputs[i].y == hint.y) return i;
    for (int i = 0; i < count; ++i)
        if (usable(i)) return i;
    return -1;
}

std::vector<HostMode> HostModes(const Output& output) {
    std::vector<HostMode> modes;
    for (const Mode& mode : output.modes) {
        if (mode.removed || mode.width <= 0 || mode.height <= 0) continue;
        HostMode host;
        host.width = Rotated(output.transform) ? mode.height : mode.width;
        host.height = Rotated(output.transform) ? mode.width : mode.height;
        // Rounds to whole hertz: 59940 mHz gives 59.94, then 60; a rate of 0 or under 500 mHz
        // becomes 1.
        host.refreshHz = std::max(1, static_cast<int>(std::lround(mode.refreshMilliHz / 1000.0)));
        modes.push_back(host);
    }
    return modes;
}

int ChooseMode(const Output& output, int width, int height, int preferredMilliHz) {
    int chosen = -1;
    for (int i = 0; i < static_cast<int>(output.modes.size()); ++i) {
        const Mode& mode = output.modes[i];
        if (mode.removed) continue;
        const int shownWidth = Rotated(output.transform) ? mode.height : mode.width;
        const int shownHeight = Rotated(output.transform) ? mode.width : mode.height;
        // Compared as shown: on a 90-degree output a 1080x1920 mode answers a 1920x1080 request.
        if (shownWidth != width || shownHeight != height) continue;
        // Strict less-than keeps the earliest on a tie: wanting 60000 with 59940 and 60060 listed
        // picks the first listed.
        if (chosen < 0 || std::abs(mode.refreshMilliHz - preferredMilliHz) <
                                  std::abs(output.modes[chosen].refreshMilliHz - preferredMilliHz))
            chosen = i;
    }
    return chosen;
}

SavedOutputMode Describe(const Output& output) {
    SavedOutputMode saved;
    saved.source = "kde";
    saved.output = output.name.empty() ? output.uuid : output.name;
    // The saved size is the mode's own, unswapped even when rotated; an out-of-range index leaves
    // SavedOutputMode's defaults.
    if (output.currentMode >= 0 && output.currentMode < static_cast<int>(output.modes.size())) {
        const Mode& mode = output.modes[output.currentMode];
        saved.width = mode.width;
        saved.height = mode.height;
        saved.refreshMilliHz = mode.refreshMilliHz;
    }
    saved.x = output.x;
    saved.y = output.y;
    saved.scale = output.scale;
    return saved;
}

bool SeveralSizes(const Output& output) {
    // Removed and zero-size modes are already dropped; an empty list gives false.
    const std::vector<HostMode> modes = HostModes(output);
    for (const HostMode& mode : modes)
        if (mode.width != modes.front().width || mode.height != modes.front().height) return true;
    return false;
}

}  // namespace platform::kde
