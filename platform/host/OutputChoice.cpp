// The output of the launcher; see OutputChoice.h.
#include "OutputChoice.h"

#include <algorithm>

namespace platform {
namespace {

// Area shared by the two rectangles, or 0 when they are apart or only touch. For example,
// {0,0,100,100} and {50,50,100,100} give 50 × 50 = 2500. The product is taken in long long.
long long Overlap(const PixelRect& a, const PixelRect& b) {
    const long long width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const long long height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return width > 0 && height > 0 ? width * height : 0;
}

// The rectangle is half-open: the right and bottom edges lie outside it. With one output at x 0 of
// width 1920 and another at x 1920, the point x 1920 is in the second only.
bool Contains(const PixelRect& r, int x, int y) {
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

}  // namespace

int ChooseOutput(const std::vector<OutputArea>& outputs, const std::optional<PixelRect>& window) {
    if (outputs.empty()) return -1;
    if (window && window->width > 0 && window->height > 0) {
        // The halves are integer divisions: a window at 100,100 sized 301×201 has its centre at
        // 250,200.
        const int centreX = window->x + window->width / 2, centreY = window->y + window->height / 2;
        // Outputs that show the same place (a mirrored pair): the primary one, else the first.
        int holding = -1;
        for (size_t i = 0; i < outputs.size(); ++i) {
            if (!Contains(outputs[i].area, centreX, centreY)) continue;
            if (holding < 0 || (outputs[i].primary && !outputs[holding].primary)) holding = static_cast<int>(i);
        }
        if (holding >= 0) return holding;
        int best = -1;
        // It starts at 0, so only a positive overlap is ever chosen; on a tie the earlier output
        // stays.
        long long bestOverlap = 0;
        for (size_t i = 0; i < outputs.size(); ++i) {
            const long long overlap = Overlap(outputs[i].area, *window);
            if (overlap > bestOverlap) {
                best = static_cast<int>(i);
                bestOverlap = overlap;
            }
        }
        if (best >= 0) return best;
    }
    for (size_t i = 0; i < outputs.size(); ++i)
        if (outputs[i].primary) return static_cast<int>(i);
    return 0;
}

}  // namespace platform
