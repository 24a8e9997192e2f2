// Mode sources against real compositors, started by e2e/compositor-modes.sh in their
// headless or virtual modes: KDE's kwin_wayland (QUORVALE_KDE_WAYLAND names its socket)
// and Mutter (QUORVALE_MUTTER_BUS is its session bus). Each is skipped when not named.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "CompositorModes.h"
#include "KdeOutputs.h"
#include "MutterLayout.h"

namespace {

// Points the process at the compositor named by variable, for the life of the object.
class CompositorEnvironment {
public:
    CompositorEnvironment(const char* variable, const char* target) {
        const char* value = std::getenv(variable);
        if (!value || !*value) return;
        const char* old = std::getenv(target);
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        target_ = target;
        setenv(target, value, 1);
        named_ = true;
    }
    ~CompositorEnvironment() {
        if (!named_) return;
        if (hadOld_) setenv(target_.c_str(), old_.c_str(), 1);
        else unsetenv(target_.c_str());
    }
    bool Named() const { return named_; }

private:
    bool named_ = false, hadOld_ = false;
    std::string target_, old_;
};

TEST(HostKdeOutputsLive, ListsTheOutputsAndTheirModes) {
    CompositorEnvironment kwin("QUORVALE_KDE_WAYLAND", "WAYLAND_DISPLAY");
    if (!kwin.Named()) GTEST_SKIP() << "QUORVALE_KDE_WAYLAND names no kwin_wayland socket";
    std::vector<platform::kde::Output> outputs;
    ASSERT_TRUE(platform::kde::ReadOutputs(outputs));
    ASSERT_FALSE(outputs.empty());
    for (const auto& output : outputs) {
        std::printf("output %s uuid %s at %d,%d scale %.2f transform %d enabled %d current %d\n", output.name.c_str(),
                    output.uuid.c_str(), output.x, output.y, output.scale, output.transform, output.enabled,
                    output.currentMode);
        for (const auto& mode : output.modes)
            std::printf("  %dx%d@%d%s%s\n", mode.width, mode.height, mode.refreshMilliHz,
                        mode.preferred ? " preferred" : "", mode.removed ? " removed" : "");
    }
}

TEST(HostMutterLive, ListsTheMonitorsAndTheirModes) {
    CompositorEnvironment mutter("QUORVALE_MUTTER_BUS", "DBUS_SESSION_BUS_ADDRESS");
    if (!mutter.Named()) GTEST_SKIP() << "QUORVALE_MUTTER_BUS names no session bus with Mutter on it";
    platform::mutter::State state;
    ASSERT_TRUE(platform::mutter::FetchCurrentState(state));
    ASSERT_FALSE(state.monitors.empty());
}

}  // namespace
