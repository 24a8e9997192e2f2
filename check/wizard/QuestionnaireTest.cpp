// The questionnaire and its report as dialogs: which box feeds which answer, how each
// way out ends the questionnaire, what survives between questionnaires, and which edit
// of the report shows which text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Launcher.h"
#include "Questionnaire.h"
#include "Report.h"
#include "support/AppHarness.h"

namespace {

using apptest::Click;
using apptest::DialogWatcher;
using apptest::PressCloseBox;
using apptest::RunDialog;
using apptest::ShiftJis;
using apptest::VisibleDialog;

// The watcher matches dialogs by these captions, and Seen() returns them, so they must match each
// dialog's caption exactly.
const char QuestionnaireCaption[] = "テスト項目チェックウィザード";
const char ReportCaption[] = "テスト項目チェック結果";
const char LauncherCaption[] = "Quorvale Ver 1.30";

struct Box {
    int id;
    LONG* answer;
};
// Answers() returns values in this order, so ticking 1005 and 1011 gives {1, 0, 0, 0, 0, 0, 0, 1}.
const Box Boxes[] = {{1005, &ActionGames}, {1013, &ScrollingGames}, {1006, &OtherGames}, {1004, &VideoViewing},
                     {1009, &GraphicArt},  {1014, &Presentations},  {1012, &OfficeWork}, {1011, &InternetUse}};

void ClearAnswers() {
    for (const Box& box : Boxes) *box.answer = 0;
}
std::vector<LONG> Answers() {
    std::vector<LONG> answers;
    for (const Box& box : Boxes) answers.push_back(*box.answer);
    return answers;
}

class WizardDialogsTest : public testing::Test {
protected:
    // The answers are globals shared by every test, so they are zeroed on both sides of each test
    // to keep one test's answers out of the next.
    void SetUp() override { ClearAnswers(); }
    void TearDown() override { ClearAnswers(); }

    // Opens the questionnaire, ticks the boxes and leaves it the given way; the report,
    // if it opens, is ended with its button. Returns the questionnaire's result.
    INT_PTR Questionnaire(std::vector<int> ticks, int leaveWith, bool* boxesStartedUnchecked = nullptr) {
        // The watcher is active for the whole RunDialog call, so a report opened from the
        // questionnaire is ended with its button before the questionnaire can return.
        DialogWatcher watcher;
        watcher.On(ReportCaption, [](QWidget* report) { EXPECT_TRUE(Click(report, "チェック終了")); });
        // The boxes are checked for their starting state before anything is ticked, so the result
        // shows the dialog's own initial state.
        INT_PTR result = RunDialog("IDD_W1", QuestionnaireDialogProc, [&](HWND dialog) {
            bool unchecked = true;
            for (const Box& box : Boxes) unchecked &= IsDlgButtonChecked(dialog, box.id) == BST_UNCHECKED;
            if (boxesStartedUnchecked != nullptr) *boxesStartedUnchecked = unchecked;
            for (int id : ticks) SendDlgItemMessageA(dialog, id, BM_SETCHECK, BST_CHECKED, 0);
            // WM_CLOSE is sent as its own message; any other value is sent as a WM_COMMAND with
            // that id in WPARAM.
            if (leaveWith == WM_CLOSE)
                SendMessageA(dialog, WM_CLOSE, 0, 0);
            else
                SendMessageA(dialog, WM_COMMAND, WPARAM(leaveWith), 0);
        });
        // Overwritten on every call, so it describes only the most recent questionnaire.
        reportShown_ = !watcher.Seen().empty();
        return result;
    }
    bool reportShown_ = false;
};

// Each pass ticks one box and leaves with 1008. Only that box may read 1, which also proves the
// previous pass's box was reset to 0.
TEST_F(WizardDialogsTest, EachBoxFeedsItsOwnAnswer) {
    for (const Box& box : Boxes) {
        SCOPED_TRACE("box " + std::to_string(box.id));
        bool unchecked = false;
        EXPECT_EQ(Questionnaire({box.id}, 1008, &unchecked), 1);
        EXPECT_TRUE(unchecked);
        EXPECT_TRUE(reportShown_);
        for (const Box& other : Boxes)
            EXPECT_EQ(*other.answer, other.id == box.id ? 1 : 0) << "answer of box " << other.id;
    }
}

TEST_F(WizardDialogsTest, LeavingWithoutTheReportKeepsTheEarlierAnswers) {
    ASSERT_EQ(Questionnaire({1005, 1011}, 1008), 1);
    const std::vector<LONG> earlier = Answers();
    ASSERT_EQ(earlier, (std::vector<LONG>{1, 0, 0, 0, 0, 0, 0, 1}));

    // Leaving with 1015 or the close box must return 0, show no report and leave the earlier
    // answers as they were, even though two other boxes were ticked.
    for (int leave : {1015, int(WM_CLOSE)}) {
        SCOPED_TRACE("leaving with " + std::to_string(leave));
        bool unchecked = false;
        EXPECT_EQ(Questionnaire({1012, 1009}, leave, &unchecked), 0);
        EXPECT_TRUE(unchecked) << "the boxes start unchecked every time";
        EXPECT_FALSE(reportShown_);
        EXPECT_EQ(Answers(), earlier);
    }

    // The next pass through the report replaces all eight.
    EXPECT_EQ(Questionnaire({1012}, 1008), 1);
    // Only OfficeWork is 1; the earlier ActionGames and InternetUse answers are cleared.
    EXPECT_EQ(Answers(), (std::vector<LONG>{0, 0, 0, 0, 0, 0, 1, 0}));
}

TEST_F(WizardDialogsTest, TheReportsCloseBoxStillEndsTheQuestionnaireWithOne) {
    DialogWatcher watcher;
    watcher.On(ReportCaption, [](QWidget* report) { PressCloseBox(report); });
    INT_PTR result = RunDialog("IDD_W1", QuestionnaireDialogProc,
                               [](HWND dialog) { SendMessageA(dialog, WM_COMMAND, 1008, 0); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(watcher.Seen(), std::vector<std::string>{ReportCaption});
}

// Calls the procedure directly. Box ids, IDOK, IDCANCEL and a second WM_INITDIALOG all return
// FALSE and leave the window open; only 1015 is handled, ending the dialog with 0.
TEST_F(WizardDialogsTest, TheQuestionnaireIgnoresOtherCommands) {
    INT_PTR result = RunDialog("IDD_W1", QuestionnaireDialogProc, [](HWND dialog) {
        EXPECT_EQ(QuestionnaireDialogProc(dialog, WM_COMMAND, 1005, 0), FALSE);
        EXPECT_EQ(QuestionnaireDialogProc(dialog, WM_COMMAND, IDOK, 0), FALSE);
        EXPECT_EQ(QuestionnaireDialogProc(dialog, WM_COMMAND, IDCANCEL, 0), FALSE);
        EXPECT_EQ(QuestionnaireDialogProc(dialog, WM_INITDIALOG, 0, 0), FALSE);
        EXPECT_TRUE(IsWindow(dialog));
        EXPECT_EQ(QuestionnaireDialogProc(dialog, WM_COMMAND, 1015, 0), TRUE);
    });
    EXPECT_EQ(result, 0);
}

// The report's edits, read back as the program's own Shift-JIS bytes.
std::string EditText(HWND dialog, int id) {
    // Zero-filled, so the result is terminated even when the edit returns nothing. Text longer
    // than 2047 bytes comes back cut short.
    char text[2048] = {};
    const UINT getText = 0x000D;  // WM_GETTEXT
    // Read through the A-version of the call, so the bytes are compared with ShiftJis() of the
    // expected text.
    SendDlgItemMessageA(dialog, id, getText, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

TEST_F(WizardDialogsTest, TheReportPutsEachTextInItsOwnEdit) {
    struct Case {
        std::vector<LONG*> yes;
        const char* needed;
        const char* testable;
        const char* explanationStart;
        size_t paragraphs;
    };
    // Video viewing alone gives three paragraphs, each ending in CRLF, so three breaks and a
    // trailing CRLF.
    const Case cases[] = {
            {{&VideoViewing}, "応答速度 明るさ 大画面 ", "応答速度 明るさ ", "映画やテレビの視聴では", 3},
            {{&InternetUse}, "", "", "インターネットしかしていないあなたの場合", 1},
            {{&GraphicArt, &OfficeWork}, "色再現性 視野角 高解像度 ", "明るさ ", "グラフィックにおいては", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.needed);
        ClearAnswers();
        for (LONG* answer : c.yes) *answer = 1;
        INT_PTR result = RunDialog("IDD_W2", ReportDialogProc, [&](HWND dialog) {
            EXPECT_EQ(EditText(dialog, 1009), ShiftJis(c.needed));
            EXPECT_EQ(EditText(dialog, 1010), ShiftJis(c.testable));
            std::string explanation = EditText(dialog, 1011);
            // rfind starting at position 0 returns 0 only when the explanation begins with the
            // expected prefix.
            EXPECT_EQ(explanation.rfind(ShiftJis(c.explanationStart), 0), 0u) << explanation;
            size_t breaks = 0;
            // Each search starts two bytes past the last match, so every CRLF is counted once.
            for (size_t at = explanation.find("\r\n"); at != std::string::npos; at = explanation.find("\r\n", at + 2))
                ++breaks;
            EXPECT_EQ(breaks, c.paragraphs);
            EXPECT_EQ(explanation.substr(explanation.size() - 2), "\r\n");
            // The report ignores IDCANCEL; 1015 ends it, so RunDialog returns 0.
            EXPECT_EQ(ReportDialogProc(dialog, WM_COMMAND, IDCANCEL, 0), FALSE);
            EXPECT_EQ(ReportDialogProc(dialog, WM_COMMAND, 1015, 0), TRUE);
        });
        EXPECT_EQ(result, 0);
    }
}

// Command 1006 must open the questionnaire with no parent widget while the launcher stays enabled;
// the questionnaire is then dismissed with its own button.
TEST_F(WizardDialogsTest, TheLauncherOpensTheQuestionnaireWithoutOwnerAndStaysUsable) {
    bool launcherEnabled = false;
    // Starts true so that a questionnaire that never appears also fails the ownership check.
    bool hasOwner = true;
    DialogWatcher watcher;
    watcher.On(QuestionnaireCaption, [&](QWidget* dialog) {
        QWidget* launcher = VisibleDialog(LauncherCaption);
        launcherEnabled = launcher != nullptr && launcher->isEnabled();
        hasOwner = dialog->parentWidget() != nullptr;
        EXPECT_TRUE(Click(dialog, "よけいなお世話"));
    });
    RunDialog("IDD_MAINDIALOG", LauncherDialogProc, [](HWND launcher) {
        EXPECT_EQ(LauncherDialogProc(launcher, WM_COMMAND, 1006, 0), TRUE);
        SendMessageA(launcher, WM_CLOSE, 0, 0);
    });
    // Seen() must list only the questionnaire's caption, so the button that dismissed it did not
    // lead to the report.
    EXPECT_EQ(watcher.Seen(), std::vector<std::string>{QuestionnaireCaption});
    EXPECT_TRUE(launcherEnabled);
    EXPECT_FALSE(hasOwner);
}

}  // namespace
