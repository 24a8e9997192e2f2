// The launcher's list of display sizes: each usable size once, in the order the display
// first reports it, at most fifty of them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "DisplayModeList.h"
#include "support/TestSupport.h"

namespace {

using Size = std::pair<DWORD, DWORD>;
using platform::HostMode;

std::vector<Size> ListedSizes() {
    std::vector<Size> sizes;
    for (DWORD i = 0; i < ModeCount; ++i) sizes.push_back({ModeWidths[i], ModeHeights[i]});
    return sizes;
}

class DisplayModeListTest : public testing::Test {
protected:
    void TearDown() override {
        testsupport::CurrentVirtualHost().ReportModesUnsorted(false);
        testsupport::CurrentVirtualHost().SetModes(testsupport::StandardModes());
        EnumerateModes();
    }
    std::vector<Size> Enumerate(std::vector<HostMode> modes) {
        testsupport::CurrentVirtualHost().SetModes(std::move(modes));
        EnumerateModes();
        return ListedSizes();
    }
};

struct ModeCase {
    const char* name;
    std::vector<HostMode> reported;
    std::vector<Size> listed;
};

TEST_F(DisplayModeListTest, KeepsEachUsableSizeOnceWhereItWasFirstReported) {
    // The platform reports the sizes at each depth in ascending order, whatever order
    // the display itself gives them in.
    const ModeCase cases[] = {
            // Every size comes at 8, 16 and 32 bits; refresh rates add more duplicates.
            {"one size at two rates", {{640, 480, 60}, {640, 480, 75}}, {{640, 480}}},
            {"duplicates interleaved",
             {{800, 600, 60}, {640, 480, 60}, {800, 600, 75}, {640, 480, 72}, {1024, 768, 60}},
             {{640, 480}, {800, 600}, {1024, 768}}},
            {"too small in either direction",
             {{320, 240, 60}, {640, 400, 70}, {639, 480, 60}, {640, 479, 60}, {640, 480, 60}, {512, 1024, 60}},
             {{640, 480}}},
            {"same width or same height alone is a new size",
             {{800, 600, 60}, {800, 480, 60}, {640, 600, 60}},
             {{640, 600}, {800, 480}, {800, 600}}},
            {"five-digit sizes", {{10240, 4320, 30}, {640, 480, 60}}, {{640, 480}, {10240, 4320}}},
            {"nothing large enough", {{320, 240, 60}, {640, 400, 70}}, {}},
            {"no modes at all", {}, {}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Enumerate(c.reported), c.listed);
    }
}

// The list follows the order of the platform's reports, not an order of its own: here the
// display reports its sizes unsorted.
TEST_F(DisplayModeListTest, FollowsTheOrderOfTheFirstReports) {
    testsupport::CurrentVirtualHost().ReportModesUnsorted(true);
    testsupport::CurrentVirtualHost().SetModes(
            {{1920, 1080, 60}, {800, 600, 60}, {1280, 1024, 75}, {640, 480, 60}, {1280, 1024, 60}, {1024, 768, 60}});
    std::vector<Size> firstReports;
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    for (DWORD n = 0; EnumDisplaySettingsA(nullptr, n, &mode); ++n) {
        Size size{mode.dmPelsWidth, mode.dmPelsHeight};
        bool known = false;
        for (const Size& seen : firstReports) known |= seen == size;
        if (!known) firstReports.push_back(size);
    }
    ASSERT_EQ(firstReports, (std::vector<Size>{{1920, 1080}, {800, 600}, {1280, 1024}, {640, 480}, {1024, 768}}));
    EnumerateModes();
    EXPECT_EQ(ListedSizes(), firstReports);
}

TEST_F(DisplayModeListTest, KeepsTheFirstFiftyDistinctSizesAndIgnoresTheRest) {
    std::vector<HostMode> reported;
    std::vector<Size> firstFifty;
    for (int i = 0; i < 70; ++i) {
        HostMode mode{640 + 8 * i, 480 + 2 * i, 60};
        reported.push_back(mode);
        // Sizes already listed come again after the list is full, and must not disturb it.
        if (i % 10 == 9) reported.push_back({640, 480, 75});
        if (firstFifty.size() < 50) firstFifty.push_back({DWORD(mode.width), DWORD(mode.height)});
    }
    EXPECT_EQ(Enumerate(reported), firstFifty);
    EXPECT_EQ(ModeCount, 50u);
}

TEST_F(DisplayModeListTest, EnumeratingAgainStartsFromAnEmptyList) {
    Enumerate({{800, 600, 60}, {640, 480, 60}});
    EXPECT_EQ(Enumerate({{1024, 768, 60}}), (std::vector<Size>{{1024, 768}}));
}

}  // namespace
