// Emulated display modes, for hosts where a real change is impossible (Wayland, a server
// with one fixed mode) or not wanted (QUORVALE_DISPLAY=virtual): every listed size is
// accepted at once and the exclusive window scales the canvas onto the unchanged screen by
// a whole number. Only sizes that fit on the screen are listed: a larger one could only be
// shown cut or shrunk, which is not the picture the test draws.
// Left out: refresh rates (every emulated size reports 60 Hz).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "IntegerScale.h"
#include "ModeSource.h"

namespace platform {
namespace {

std::vector<HostMode> UsualSizes() {
    std::vector<HostMode> sizes;
    if (const char* listed = std::getenv("QUORVALE_MODES")) {
        const char* p = listed;
        while (*p) {
            int width = 0, height = 0, used = 0;
            if (std::sscanf(p, "%dx%d%n", &width, &height, &used) == 2 && width > 0 && height > 0)
                sizes.push_back({width, height, 60});
            const char* comma = std::strchr(p, ',');
            if (!comma) break;
            p = comma + 1;
        }
        if (!sizes.empty()) return sizes;
    }
    return {{640, 480, 60},   {800, 600, 60},  {1024, 768, 60}, {1280, 720, 60},
            {1280, 1024, 60}, {1366, 768, 60}, {1600, 900, 60}, {1920, 1080, 60}};
}

class EmulatedModes final : public ModeSource {
public:
    EmulatedModes(std::vector<HostMode> modes, HostMode screen)
        : modes_(std::move(modes)), screen_(screen), current_(screen) {}

    std::vector<HostMode> Modes() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return modes_;
    }
    HostMode Current() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return current_;
    }
    bool Set(int width, int height) override {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const HostMode& m : modes_) {
            if (m.width == width && m.height == height) {
                current_ = m;
                return true;
            }
        }
        return false;
    }
    void Restore() override {
        std::lock_guard<std::mutex> lock(mutex_);
        current_ = screen_;
    }
    bool Emulated() const override { return true; }

private:
    std::mutex mutex_;
    std::vector<HostMode> modes_;
    HostMode screen_;
    HostMode current_;
};

}  // namespace

std::unique_ptr<ModeSource> CreateEmulatedModes(int screenWidth, int screenHeight) {
    std::vector<HostMode> modes = SizesThatFit(UsualSizes(), screenWidth, screenHeight);
    const HostMode screen{screenWidth, screenHeight, 60};
    bool listed = false;
    for (const HostMode& m : modes) listed = listed || (m.width == screenWidth && m.height == screenHeight);
    if (!listed && screenWidth > 0 && screenHeight > 0) modes.push_back(screen);
    return CreateEmulatedModes(std::move(modes), screen);
}

std::unique_ptr<ModeSource> CreateEmulatedModes(std::vector<HostMode> modes, HostMode screen) {
    return std::make_unique<EmulatedModes>(std::move(modes), screen);
}

}  // namespace platform
