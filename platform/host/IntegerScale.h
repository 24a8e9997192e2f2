// Where an emulated mode's canvas goes on a screen that keeps its own size: the largest
// whole-number scale that fits, centred, so a one-dot line is the same number of device
// pixels wide everywhere; and which sizes an emulation may offer at all.
#pragma once

#include <vector>

#include "DisplayHost.h"

namespace platform {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect& other) const {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

// The canvas scaled by the largest whole number (at least 1) that fits the screen, centred.
// A canvas larger than the screen stays at 1:1 and is cut evenly on each side (the offset
// is then negative); an empty canvas or screen gives the whole screen.
PixelRect IntegerScaledRect(int canvasWidth, int canvasHeight, int screenWidth, int screenHeight);

// The sizes, in their order, that fit on the screen whole (the screen's own size included).
std::vector<HostMode> SizesThatFit(const std::vector<HostMode>& sizes, int screenWidth, int screenHeight);

}  // namespace platform
