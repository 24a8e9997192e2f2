// Which output a full-screen test runs on: the one that shows the launcher. Kept apart
// from Qt and Xlib so the choice can be tried on any layout of outputs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "IntegerScale.h"

namespace platform {

struct OutputArea {
    std::string name;
    PixelRect area;  // in the desktop's coordinates
    bool primary = false;
};

// The index of the output that holds the centre of the window (of mirrored outputs that
// all hold it, the primary one, else the first); when no output does (the
// centre in a gap between outputs, or off every screen), the one the window overlaps most;
// when it overlaps none, or there is no window, the primary output, else the first.
// -1 when there are no outputs.
int ChooseOutput(const std::vector<OutputArea>& outputs, const std::optional<PixelRect>& window);

}  // namespace platform
