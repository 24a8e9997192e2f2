// EnumDisplaySettingsA on the virtual display: every size at 8, 16 and 32 bits per pixel,
// the end of the list, the current settings and other device names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DisplayHost.h"
#include "WindowObjects.h"
#include "ddraw.h"
#include "support/TestSupport.h"

namespace {

// The four values compared for one mode. operator<< lets gtest print a mismatch as width x height
// x bits @ frequency.
struct Reported {
    DWORD width, height, bitsPerPixel, frequency;
    bool operator==(const Reported& o) const {
        return width == o.width && height == o.height && bitsPerPixel == o.bitsPerPixel && frequency == o.frequency;
    }
};

std::ostream& operator<<(std::ostream& out, const Reported& r) {
    return out << r.width << "x" << r.height << "x" << r.bitsPerPixel << "@" << r.frequency;
}

// Enumerates as the launcher does: one zeroed record, until the first failure.
std::vector<Reported> Enumerate() {
    std::vector<Reported> modes;
    // One record is reused for every index, and each call must set all four dmFields bits checked
    // below.
    DEVMODEA record = {};
    // Indexes run from 0 until the first FALSE, which marks the end of the list.
    for (DWORD n = 0; EnumDisplaySettingsA(nullptr, n, &record); ++n) {
        EXPECT_EQ(static_cast<DWORD>(DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY),
                  record.dmFields & (DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY));
        modes.push_back({record.dmPelsWidth, record.dmPelsHeight, record.dmBitsPerPel, record.dmDisplayFrequency});
        // Stops after 1002 records, so a list that never reports its end cannot loop forever.
        if (n > 1000) break;
    }
    return modes;
}

class DisplaySettingsTest : public ::testing::Test {
protected:
    void SetUp() override { host = &testsupport::InstallStandardVirtualHost(); }
    platform::VirtualHost* host = nullptr;
};

// Five host modes, one of them a duplicate, give four distinct sizes. Each is listed at 8, then
// 16, then 32 bits, sorted by width, height and then frequency, so 800x600@60 comes before @75.
// That makes 12 records, indexes 0 to 11.
TEST_F(DisplaySettingsTest, ListsEverySizeAtEachDepthSmallestFirst) {
    host->SetModes({{1024, 768, 60}, {640, 480, 60}, {800, 600, 75}, {800, 600, 60}, {640, 480, 60}});
    const std::vector<Reported> expected = {
            {640, 480, 8, 60},  {800, 600, 8, 60},  {800, 600, 8, 75},  {1024, 768, 8, 60},
            {640, 480, 16, 60}, {800, 600, 16, 60}, {800, 600, 16, 75}, {1024, 768, 16, 60},
            {640, 480, 32, 60}, {800, 600, 32, 60}, {800, 600, 32, 75}, {1024, 768, 32, 60},
    };
    EXPECT_EQ(expected, Enumerate());
    DEVMODEA record = {};
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 12, &record));
    // An index near the top of the DWORD range that is neither ENUM_CURRENT_SETTINGS nor
    // ENUM_REGISTRY_SETTINGS fails instead of wrapping into the list.
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 0xFFFFFF00u, &record));
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 0, nullptr));
}

// Unsorted reporting keeps the host's first-occurrence order and drops the second 640x480@60, and
// each depth is still grouped 8, 16, 32.
TEST_F(DisplaySettingsTest, AHostThatAsksForItsOwnOrderKeepsItWithoutDuplicates) {
    host->SetModes({{1024, 768, 60}, {640, 480, 60}, {800, 600, 75}, {640, 480, 60}, {800, 600, 60}});
    host->ReportModesUnsorted(true);
    const std::vector<Reported> reported = Enumerate();
    // The flag is turned off again before the checks run.
    host->ReportModesUnsorted(false);
    const std::vector<Reported> expected = {
            {1024, 768, 8, 60},  {640, 480, 8, 60},  {800, 600, 8, 75},  {800, 600, 8, 60},
            {1024, 768, 16, 60}, {640, 480, 16, 60}, {800, 600, 16, 75}, {800, 600, 16, 60},
            {1024, 768, 32, 60}, {640, 480, 32, 60}, {800, 600, 32, 75}, {800, 600, 32, 60},
    };
    EXPECT_EQ(expected, reported);
}

TEST_F(DisplaySettingsTest, AnEmptyHostListsNothing) {
    host->SetModes({});
    EXPECT_TRUE(Enumerate().empty());
}

// Device names match without regard to case, and only DISPLAY1 is known. The record still holds
// the upper-case name after the lower-case call and the three failing calls that follow it.
TEST_F(DisplaySettingsTest, OnlyThePrimaryDeviceIsKnown) {
    DEVMODEA record = {};
    struct Case {
        const char* name;
        BOOL expected;
    } cases[] = {{"\\\\.\\DISPLAY1", TRUE},
                 {"\\\\.\\display1", TRUE},
                 {"\\\\.\\DISPLAY2", FALSE},
                 {"", FALSE},
                 {"\\\\.\\DISPLAY", FALSE}};
    for (const Case& c : cases) EXPECT_EQ(c.expected, EnumDisplaySettingsA(c.name, 0, &record)) << c.name;
    EXPECT_EQ(std::string("\\\\.\\DISPLAY1"), reinterpret_cast<const char*>(record.dmDeviceName));
}

TEST_F(DisplaySettingsTest, CurrentSettingsFollowTheModeSetThroughDirectDraw) {
    DEVMODEA record = {};
    // Before any DirectDraw mode change, the host's standard mode is 1920x1080 at 32 bits.
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &record));
    EXPECT_EQ(1920u, record.dmPelsWidth);
    EXPECT_EQ(1080u, record.dmPelsHeight);
    EXPECT_EQ(32u, record.dmBitsPerPel);

    // Exclusive full-screen cooperation needs a registered window handle.
    platform::Window* window = new platform::Window();
    HWND handle = platform::RegisterWindow(window);
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DD_OK, DirectDrawCreate(nullptr, &dd, nullptr));
    ASSERT_EQ(DD_OK, dd->SetCooperativeLevel(handle, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE));
    ASSERT_EQ(DD_OK, dd->SetDisplayMode(800, 600, 16));
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &record));
    // The current settings report the mode set, with 60 as the frequency.
    EXPECT_EQ((Reported{800, 600, 16, 60}),
              (Reported{record.dmPelsWidth, record.dmPelsHeight, record.dmBitsPerPel, record.dmDisplayFrequency}));
    // Releasing the DirectDraw object puts the desktop mode back, and the current settings follow.
    dd->Release();
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &record));
    EXPECT_EQ(1920u, record.dmPelsWidth);
    EXPECT_EQ(32u, record.dmBitsPerPel);
    // Unregisters the handle before deleting the Window it refers to.
    platform::UnregisterWindow(handle);
    delete window;
}

}  // namespace
