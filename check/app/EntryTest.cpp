// The program entry, run in-process: the questionnaire on the first run only, the key
// that records it, the colours loaded from the profile, then the launcher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform.h"
#include "Questionnaire.h"
#include "TestParameters.h"
#include "support/AppHarness.h"

namespace {

using apptest::Click;
using apptest::DialogWatcher;
using apptest::PressCloseBox;
using apptest::ProfileSandbox;
using apptest::VisibleDialog;

// These are the window titles by which DialogWatcher recognises each dialog as it appears.
const char Questionnaire[] = "テスト項目チェックウィザード";
const char Report[] = "テスト項目チェック結果";
const char Launcher[] = "Quorvale Ver 1.30";

// Runs the whole program entry on this thread with an empty command line. Every test expects it to
// return 0.
int RunEntry() { return WinMain(platform::ModuleInstance(), nullptr, const_cast<char*>(""), SW_SHOWNORMAL); }

// RUN as the program reads it, or -1 when the key is missing.
int StoredRun() { return int(GetPrivateProfileIntA("WIZARD", "RUN", -1, "Quorvale")); }

class EntryTest : public testing::Test {
protected:
    void SetUp() override {
        // Neither value occurs in any profile case, so a colour that was never loaded stays
        // visible.
        CircleColor = 0x111111;
        BackgroundColor = 0x222222;
    }
    void TearDown() override {
        apptest::AnswerColourChooser(nullptr);
        CircleColor = 255;
        BackgroundColor = 65280;
    }
};

enum class Leave { ThroughReport, NoThanks, CloseBox };

TEST_F(EntryTest, FirstRunShowsTheQuestionnaireBeforeTheLauncherHoweverItIsLeft) {
    struct Case {
        const char* name;
        const char* profile;  // null: no profile file at all
        bool firstRun;
        int runAtQuestionnaire;  // -1: missing
        int runAtLauncher;
    };
    // RUN missing, 0, or not a number (read as 0) counts as a first run and is written as 1 only
    // after the questionnaire closes. RUN 1 or 2 skips the questionnaire and is left as it was.
    const Case cases[] = {
            {"no profile", nullptr, true, -1, 1},        {"RUN missing", "[COLOR]\nCIRCLE=255\n", true, -1, 1},
            {"RUN 0", "[WIZARD]\nRUN=0\n", true, 0, 1},  {"RUN not a number", "[WIZARD]\nRUN=yes\n", true, 0, 1},
            {"RUN 1", "[WIZARD]\nRUN=1\n", false, 0, 1}, {"RUN 2", "[WIZARD]\nRUN=2\n", false, 0, 2},
    };
    for (const Case& c : cases) {
        for (Leave leave : {Leave::ThroughReport, Leave::NoThanks, Leave::CloseBox}) {
            SCOPED_TRACE(std::string(c.name) + ", leaving " + std::to_string(int(leave)));
            ProfileSandbox profile;
            if (c.profile != nullptr) profile.Write(c.profile);
            // -2 means the handler never ran, which is distinct from -1 for a missing key.
            int runAtQuestionnaire = -2;
            int runAtLauncher = -2;
            bool launcherDuringQuestionnaire = false;
            bool questionnaireDuringLauncher = false;

            DialogWatcher watcher;
            watcher.On(Questionnaire, [&](QWidget* dialog) {
                runAtQuestionnaire = StoredRun();
                launcherDuringQuestionnaire = VisibleDialog(Launcher) != nullptr;
                if (leave == Leave::ThroughReport) EXPECT_TRUE(Click(dialog, "チェック結果表示"));
                if (leave == Leave::NoThanks) EXPECT_TRUE(Click(dialog, "よけいなお世話"));
                if (leave == Leave::CloseBox) PressCloseBox(dialog);
            });
            watcher.On(Report, [&](QWidget* dialog) {
                // The check accumulates across the questionnaire and its report, so the launcher
                // must stay hidden through both.
                launcherDuringQuestionnaire |= VisibleDialog(Launcher) != nullptr;
                EXPECT_TRUE(Click(dialog, "チェック終了"));
            });
            watcher.On(Launcher, [&](QWidget* dialog) {
                runAtLauncher = StoredRun();
                questionnaireDuringLauncher =
                        VisibleDialog(Questionnaire) != nullptr || VisibleDialog(Report) != nullptr;
                PressCloseBox(dialog);
            });

            EXPECT_EQ(RunEntry(), 0);
            // The order checks below mean nothing if the watcher stopped waiting for a dialog.
            ASSERT_FALSE(watcher.GaveUp());

            std::vector<std::string> expected;
            if (c.firstRun) {
                expected.push_back(Questionnaire);
                if (leave == Leave::ThroughReport) expected.push_back(Report);
                // The key is written only once the questionnaire has closed.
                EXPECT_EQ(runAtQuestionnaire, c.runAtQuestionnaire);
            }
            expected.push_back(Launcher);
            EXPECT_EQ(watcher.Seen(), expected);
            EXPECT_FALSE(launcherDuringQuestionnaire);
            EXPECT_FALSE(questionnaireDuringLauncher);
            EXPECT_EQ(runAtLauncher, c.runAtLauncher);
            EXPECT_EQ(StoredRun(), c.runAtLauncher);
            // With RUN of 1 or 2, the inner loop makes only one pass.
            if (!c.firstRun) break;  // how a questionnaire is left matters only when it is shown
        }
    }
}

TEST_F(EntryTest, TheColoursComeFromTheProfileOrDefaultToRedAndGreen) {
    struct Case {
        const char* profile;
        COLORREF circle, background;
    };
    // The third case shows that section and key names match regardless of case. A missing CIRCLE
    // falls back to red while BACK is still read.
    const Case cases[] = {
            {"[WIZARD]\nRUN=1\n", 255, 65280},
            {"[WIZARD]\nRUN=1\n[COLOR]\nCIRCLE=16711680\nBACK=0\n", 0xFF0000, 0},
            {"[WIZARD]\nRUN=1\n[color]\nback=8421504\n", 255, 0x808080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        ProfileSandbox profile;
        profile.Write(c.profile);
        CircleColor = 0x111111;
        BackgroundColor = 0x222222;
        // 1 is a value that no case expects, so a launcher that never appeared shows up as a
        // mismatch.
        COLORREF circle = 1, background = 1;
        DialogWatcher watcher;
        watcher.On(Launcher, [&](QWidget* dialog) {
            circle = CircleColor;
            background = BackgroundColor;
            PressCloseBox(dialog);
        });
        EXPECT_EQ(RunEntry(), 0);
        EXPECT_EQ(circle, c.circle);
        EXPECT_EQ(background, c.background);
    }
}

TEST_F(EntryTest, ColoursChosenInOneRunAreLoadedByTheNext) {
    ProfileSandbox profile;
    profile.Write("[WIZARD]\nRUN=1\n");
    apptest::AnswerColourChooser([](CHOOSECOLORA& chooser) -> BOOL {
        chooser.rgbResult = 0xFF0000;
        return TRUE;
    });
    {
        DialogWatcher watcher;
        watcher.On(Launcher, [&](QWidget* dialog) {
            // The chooser hook always returns 0xFF0000, so pressing the circle button sets and
            // stores that colour.
            EXPECT_TRUE(Click(dialog, "円"));
            PressCloseBox(dialog);
        });
        EXPECT_EQ(RunEntry(), 0);
    }
    // Resetting the colour here means the value seen in the second run can only have come from the
    // profile.
    CircleColor = 0x111111;
    COLORREF loaded = 0;
    DialogWatcher watcher;
    watcher.On(Launcher, [&](QWidget* dialog) {
        loaded = CircleColor;
        PressCloseBox(dialog);
    });
    EXPECT_EQ(RunEntry(), 0);
    EXPECT_EQ(loaded, 0xFF0000u);
}

}  // namespace
