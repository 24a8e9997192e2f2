// The KDE mode source's decisions on outputs written down here in the shape KDE's
// output-management protocol reports them: which output shows the launcher, which mode a
// size means, and what the guardian is told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CompositorModes.h"
#include "KdeOutputs.h"

namespace {

using platform::SavedOutputMode;

namespace kde = platform::kde;

// Builds an output with the uuid "uuid-" plus its name, as the fake compositor sends; fields not
// set here keep their defaults.
kde::Output KdeOutput(const char* name, int x, int y, std::vector<kde::Mode> modes, int current) {
    kde::Output output;
    output.name = name;
    output.uuid = std::string("uuid-") + name;
    output.x = x;
    output.y = y;
    output.modes = std::move(modes);
    output.currentMode = current;
    return output;
}

// Each mode gives width, height and refresh in mHz and two flags; the first flag is set on the
// first mode of each output, the second only on 1280x720, which the tests treat as withdrawn.
std::vector<kde::Output> KdeDesk() {
    return {
            KdeOutput("DP-1", 0, 0,
                      {{2560, 1440, 143912, true, false},
                       {2560, 1440, 59951, false, false},
                       {1920, 1080, 60000, false, false},
                       {1920, 1080, 50000, false, false},
                       {1280, 720, 60000, false, true},
                       {800, 600, 60317, false, false}},
                      0),
            KdeOutput("HDMI-A-1", 2560, 0, {{1920, 1080, 60000, true, false}}, 0),
            KdeOutput("DP-2", 4480, 0, {{1024, 768, 60004, true, false}}, 0),
    };
}

TEST(HostKdeOutputs, FindsTheLauncherOutput) {
    std::vector<kde::Output> desk = KdeDesk();
    desk[2].enabled = false;
    // Copied after DP-2 is disabled, then every output in the copy is disabled too.
    std::vector<kde::Output> allOff = desk;
    for (auto& output : allOff) output.enabled = false;
    const struct {
        const char* what;
        const std::vector<kde::Output>& outputs;
        platform::ScreenHint hint;
        int expected;
    } cases[] = {
            {"by name", desk, {"HDMI-A-1", 0, 0}, 1},     {"a disabled one is passed over", desk, {"DP-2", 4480, 0}, 0},
            {"by corner", desk, {"", 2560, 0}, 1},        {"neither: the first enabled", desk, {"VGA-1", 7, 7}, 0},
            {"none enabled", allOff, {"DP-1", 0, 0}, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, kde::LauncherOutput(c.outputs, c.hint)) << c.what;
}

TEST(HostKdeOutputs, ListsAndChoosesModesAsTheUserSeesThem) {
    kde::Output dp1 = KdeDesk()[0];
    const std::vector<platform::HostMode> listed = kde::HostModes(dp1);
    ASSERT_EQ(5u, listed.size()) << "the withdrawn 1280x720 is not listed";
    EXPECT_EQ(144, listed[0].refreshHz);
    EXPECT_EQ(800, listed[4].width);
    EXPECT_EQ(60, listed[4].refreshHz);

    // An exact rate picks its mode: 59951 gives index 1 and 143912 gives index 0.
    EXPECT_EQ(1, kde::ChooseMode(dp1, 2560, 1440, 59951));
    EXPECT_EQ(0, kde::ChooseMode(dp1, 2560, 1440, 143912));
    // At 1920x1080, 60000 is 49 away from 59951 and 50000 is 9951 away, so index 2 wins.
    EXPECT_EQ(2, kde::ChooseMode(dp1, 1920, 1080, 59951));
    EXPECT_EQ(-1, kde::ChooseMode(dp1, 1280, 720, 60000)) << "withdrawn";
    EXPECT_EQ(-1, kde::ChooseMode(dp1, 600, 800, 60000));
    dp1.transform = 3;  // rotated by 270
    // With the transform set to 3, 800x600 is seen as 600x800, so index 5 now matches and is
    // listed with width 600.
    EXPECT_EQ(5, kde::ChooseMode(dp1, 600, 800, 60000));
    EXPECT_EQ(600, kde::HostModes(dp1)[4].width);
    EXPECT_TRUE(kde::SeveralSizes(dp1));
    EXPECT_FALSE(kde::SeveralSizes(KdeDesk()[1]));
}

TEST(HostKdeOutputs, DescribesTheOutputForTheGuardian) {
    kde::Output dp1 = KdeDesk()[0];
    dp1.scale = 1.5;
    dp1.currentMode = 3;
    // currentMode 3 is 1920x1080 at 50000 mHz, which the saved mode carries along with the scale
    // of 1.5.
    SavedOutputMode saved = kde::Describe(dp1);
    EXPECT_EQ("kde", saved.source);
    EXPECT_EQ("DP-1", saved.output);
    EXPECT_EQ(1920, saved.width);
    EXPECT_EQ(1080, saved.height);
    EXPECT_EQ(50000, saved.refreshMilliHz);
    EXPECT_DOUBLE_EQ(1.5, saved.scale);
    dp1.name.clear();  // before version 2 of the protocol, outputs have no name
    // With the name empty, the uuid is used as the output's identity.
    EXPECT_EQ("uuid-DP-1", kde::Describe(dp1).output);
}

}  // namespace
