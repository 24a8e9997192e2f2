// Integer scaling of emulated modes; see IntegerScale.h.
#include "IntegerScale.h"

#include <algorithm>

namespace platform {

// The scale is the largest whole number that fits both axes, but never below 1, and the result is
// centred. For example, 640x480 on 1920x1080 gives min(3,2)=2, so 1280x960 at (320,60). Invalid
// sizes get the whole screen.
PixelRect IntegerScaledRect(int canvasWidth, int canvasHeight, int screenWidth, int screenHeight) {
    if (canvasWidth <= 0 || canvasHeight <= 0 || screenWidth <= 0 || screenHeight <= 0)
        return {0, 0, std::max(screenWidth, 0), std::max(screenHeight, 0)};
    const int scale = std::max(1, std::min(screenWidth / canvasWidth, screenHeight / canvasHeight));
    const int width = canvasWidth * scale, height = canvasHeight * scale;
    return {(screenWidth - width) / 2, (screenHeight - height) / 2, width, height};
}

// Keeps the input order and duplicates.
std::vector<HostMode> SizesThatFit(const std::vector<HostMode>& sizes, int screenWidth, int screenHeight) {
    std::vector<HostMode> fitting;
    for (const HostMode& size : sizes) {
        if (size.width > 0 && size.height > 0 && size.width <= screenWidth && size.height <= screenHeight)
            fitting.push_back(size);
    }
    return fitting;
}

}  // namespace platform
