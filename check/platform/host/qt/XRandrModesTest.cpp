// Real XRandR mode changes, on an X server named by QUORVALE_XRANDR_DISPLAY (for example
// the Xorg dummy server of the end-to-end tests). Skipped when it is not set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ModeSource.h"

#include <X11/Xlib.h>  // after the others: Xlib defines short macro names

namespace {

struct RootSize {
    int width = 0, height = 0;
};

RootSize QueryRootSize(const char* displayName) {
    RootSize size;
    Display* display = XOpenDisplay(displayName);
    if (!display) return size;
    ::Window root;
    int x, y;
    unsigned w, h, border, depth;
    XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &w, &h, &border, &depth);
    size.width = static_cast<int>(w);
    size.height = static_cast<int>(h);
    XCloseDisplay(display);
    return size;
}

TEST(HostXRandrModes, ChangesTheScreenAndGivesTheOriginalModeBack) {
    const char* name = std::getenv("QUORVALE_XRANDR_DISPLAY");
    if (!name || !*name) GTEST_SKIP() << "QUORVALE_XRANDR_DISPLAY names no X server that changes modes";
    const std::string previous = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    setenv("DISPLAY", name, 1);
    auto modes = platform::CreateXRandrModes();
    if (previous.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", previous.c_str(), 1);
    ASSERT_NE(nullptr, modes) << "the server offers no RandR 1.3 output with several modes";
    EXPECT_FALSE(modes->Emulated());

    const platform::HostMode original = modes->Current();
    const RootSize before = QueryRootSize(name);
    EXPECT_EQ(original.width, before.width);
    // Some listed size other than the current one.
    platform::HostMode other{};
    for (const platform::HostMode& m : modes->Modes())
        if (m.width != original.width || m.height != original.height) other = m;
    ASSERT_GT(other.width, 0);

    EXPECT_FALSE(modes->Set(original.width + 1, original.height)) << "an unlisted size is refused";
    ASSERT_TRUE(modes->Set(other.width, other.height));
    EXPECT_EQ(other.width, modes->Current().width);
    const RootSize changed = QueryRootSize(name);
    EXPECT_EQ(other.width, changed.width);
    EXPECT_EQ(other.height, changed.height);

    modes->Restore();
    modes->Restore();  // harmless a second time
    const RootSize restored = QueryRootSize(name);
    EXPECT_EQ(before.width, restored.width);
    EXPECT_EQ(before.height, restored.height);
    EXPECT_EQ(original.width, modes->Current().width);
}

}  // namespace
