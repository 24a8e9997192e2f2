// The motion test's two colours in the launcher: the chooser behind buttons 1010 and
// 1011, the restore button 1012, the profile keys they write and the buttons' painting.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <vector>

#include "ColourButtons.h"
#include "DeviceContext.h"
#include "Launcher.h"
#include "PixelBuffer.h"
#include "TestParameters.h"
#include "support/AppHarness.h"
#include "support/Golden.h"

namespace {

using apptest::ProfileSandbox;
using apptest::RunDialog;
using apptest::WaitUntil;

const std::array<COLORREF, 16> CustomColourTable = {
        0x000000, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
};

// What the chooser was opened with.
struct ChooserOpening {
    DWORD structSize;
    HWND owner;
    HWND instance;
    COLORREF initial;
    std::array<COLORREF, 16> custom;
    DWORD flags;
    LPARAM customData;
    bool hook;
    bool templateName;
};

// Paintings of the colour buttons, counted per control.
std::map<UINT, int> paintings;
// Counts each WM_DRAWITEM by the control id in its DRAWITEMSTRUCT before handing the message on
// unchanged. Every owner-drawn control is counted, not only the colour buttons, and the shared map
// is emptied in SetUp.
INT_PTR CALLBACK CountingLauncherProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DRAWITEM) ++paintings[reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->CtlID];
    return LauncherDialogProc(dialog, message, wParam, lParam);
}

class ColourButtonsTest : public testing::Test {
protected:
    void SetUp() override {
        // 255 and 65280 are red (0x0000FF) and green (0x00FF00) in COLORREF's 0x00BBGGRR layout,
        // the colours the launcher starts from and restores.
        CircleColor = 255;
        BackgroundColor = 65280;
        paintings.clear();
    }
    void TearDown() override {
        // Drops the chooser hook so that a later test never calls into this fixture's lambda after
        // the fixture is gone.
        apptest::AnswerColourChooser(nullptr);
        CircleColor = 255;
        BackgroundColor = 65280;
    }
    // The user's answer in the chooser: the colour to pick, or nothing to cancel.
    void Answer(std::vector<std::pair<BOOL, COLORREF>> answers) {
        answers_ = std::move(answers);
        // For each opening, the hook records what the launcher passed, overwrites all sixteen
        // custom colours, and then answers. Answering TRUE puts the chosen colour in rgbResult.
        // Answering FALSE leaves rgbResult as the launcher set it and reports a cancel.
        apptest::AnswerColourChooser([this](CHOOSECOLORA& chooser) -> BOOL {
            ChooserOpening opening{chooser.lStructSize,
                                   chooser.hwndOwner,
                                   chooser.hInstance,
                                   chooser.rgbResult,
                                   {},
                                   chooser.Flags,
                                   chooser.lCustData,
                                   chooser.lpfnHook != nullptr,
                                   chooser.lpTemplateName != nullptr};
            if (chooser.lpCustColors != nullptr)
                for (int i = 0; i < 16; ++i) opening.custom[size_t(i)] = chooser.lpCustColors[i];
            openings_.push_back(opening);
            // The user edits the custom colours while the chooser is open.
            if (chooser.lpCustColors != nullptr)
                for (int i = 0; i < 16; ++i) chooser.lpCustColors[i] = 0x777777;
            // The recording was pushed just above, so the first opening takes answers_[0], the
            // second answers_[1], and so on. at() throws if the chooser opens more often than
            // answers were given.
            auto answer = answers_.at(openings_.size() - 1);
            if (answer.first) chooser.rgbResult = answer.second;
            return answer.first;
        });
    }
    // A missing key comes back as 0x7FFFFFFF rather than as a colour, so a key that was never
    // written cannot pass for black or red.
    static UINT Stored(const char* key) { return GetPrivateProfileIntA("COLOR", key, 0x7FFFFFFF, "Quorvale"); }

    ProfileSandbox profile_;
    std::vector<std::pair<BOOL, COLORREF>> answers_;
    std::vector<ChooserOpening> openings_;
};

TEST_F(ColourButtonsTest, CancellingOnAFreshProfileStillWritesBothColours) {
    Answer({{FALSE, 0}});
    RunDialog("IDD_MAINDIALOG", LauncherDialogProc, [&](HWND dialog) {
        // Calling the procedure directly shows its return value: TRUE means the command was
        // handled.
        EXPECT_EQ(LauncherDialogProc(dialog, WM_COMMAND, 1010, 0), TRUE);
        SendMessageA(dialog, WM_CLOSE, 0, 0);
    });
    ASSERT_EQ(openings_.size(), 1u);
    EXPECT_EQ(CircleColor, 255u);
    EXPECT_EQ(BackgroundColor, 65280u);
    // A cancel changes neither colour, yet both keys still end up in the profile with their
    // current values.
    EXPECT_EQ(Stored("CIRCLE"), 255u);
    EXPECT_EQ(Stored("BACK"), 65280u);
    // Written in this order into a new section.
    std::string text = profile_.Text();
    EXPECT_NE(text.find("[COLOR]"), std::string::npos) << text;
    EXPECT_LT(text.find("CIRCLE=255"), text.find("BACK=65280")) << text;
}

TEST_F(ColourButtonsTest, AChosenColourIsKeptAndStoredBesideTheOther) {
    struct Case {
        int button;
        COLORREF chosen;
        COLORREF circle, background;
    };
    // Each button changes only its own colour, and the other colour is stored as well, still at
    // its default.
    const Case cases[] = {
            {1010, 0xFF0000, 0xFF0000, 65280},  // pure blue circle: 16711680
            {1011, 0x000000, 255, 0},           // black background
            {1011, 0x00FFFFFF, 255, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("button " + std::to_string(c.button));
        CircleColor = 255;
        BackgroundColor = 65280;
        // Answer indexes by the number of openings, so this must be emptied for each case to start
        // again at answers_[0].
        openings_.clear();
        Answer({{TRUE, c.chosen}});
        RunDialog("IDD_MAINDIALOG", LauncherDialogProc, [&](HWND dialog) {
            SendMessageA(dialog, WM_COMMAND, WPARAM(c.button), 0);
            SendMessageA(dialog, WM_CLOSE, 0, 0);
        });
        EXPECT_EQ(CircleColor, c.circle);
        EXPECT_EQ(BackgroundColor, c.background);
        EXPECT_EQ(Stored("CIRCLE"), c.circle);
        EXPECT_EQ(Stored("BACK"), c.background);
    }
}

TEST_F(ColourButtonsTest, TheChooserOpensWithTheButtonsColourAndTheFixedCustomColours) {
    CircleColor = 0x123456;
    BackgroundColor = 0x654321;
    // The first opening is answered with an edited custom table and a new colour.
    Answer({{TRUE, 0x00AA00}, {FALSE, 0}, {FALSE, 0}});
    HWND launcher = nullptr;
    RunDialog("IDD_MAINDIALOG", LauncherDialogProc, [&](HWND dialog) {
        launcher = dialog;
        SendMessageA(dialog, WM_COMMAND, 1011, 0);
        SendMessageA(dialog, WM_COMMAND, 1010, 0);
        SendMessageA(dialog, WM_COMMAND, 1011, 0);
        SendMessageA(dialog, WM_CLOSE, 0, 0);
    });
    ASSERT_EQ(openings_.size(), 3u);
    const COLORREF initial[] = {0x654321, 0x123456, 0x00AA00};
    for (size_t i = 0; i < openings_.size(); ++i) {
        SCOPED_TRACE("opening " + std::to_string(i));
        const ChooserOpening& opening = openings_[i];
        EXPECT_EQ(opening.initial, initial[i]);
        // The hook wrote 0x777777 into every custom entry at each opening, so matching the fixed
        // table every time shows that those edits are not carried into the next opening.
        EXPECT_EQ(opening.custom, CustomColourTable);
        EXPECT_EQ(opening.structSize, sizeof(CHOOSECOLORA));
        EXPECT_EQ(opening.owner, launcher);
        EXPECT_EQ(opening.instance, nullptr);
        // CC_RGBINIT alone tells the chooser to start at rgbResult, and no hook or template is
        // used.
        EXPECT_EQ(opening.flags, DWORD(CC_RGBINIT));
        EXPECT_EQ(opening.customData, 0);
        EXPECT_FALSE(opening.hook);
        EXPECT_FALSE(opening.templateName);
    }
}

TEST_F(ColourButtonsTest, ChoosingAColourRepaintsTheButtons) {
    Answer({{TRUE, 0xFF0000}});
    RunDialog("IDD_MAINDIALOG", CountingLauncherProc, [&](HWND dialog) {
        // The first paint must be counted before the snapshot. Otherwise a late first paint could
        // pass for the repaint being tested.
        ASSERT_TRUE(WaitUntil([] { return paintings[1010] > 0 && paintings[1011] > 0; }));
        std::map<UINT, int> before = paintings;
        SendMessageA(dialog, WM_COMMAND, 1010, 0);
        // Both buttons must repaint, although only the circle colour changed.
        EXPECT_TRUE(WaitUntil([&] { return paintings[1010] > before[1010] && paintings[1011] > before[1011]; }));
        SendMessageA(dialog, WM_CLOSE, 0, 0);
    });
}

TEST_F(ColourButtonsTest, RestoreSetsRedAndGreenSavesThemAndRepaints) {
    CircleColor = 0x123456;
    BackgroundColor = 0x654321;
    RunDialog("IDD_MAINDIALOG", CountingLauncherProc, [&](HWND dialog) {
        ASSERT_TRUE(WaitUntil([] { return paintings[1010] > 0 && paintings[1011] > 0; }));
        std::map<UINT, int> before = paintings;
        // The colours are checked at once, so restore sets them before returning. The repaint
        // arrives later, so it is waited for.
        EXPECT_EQ(LauncherDialogProc(dialog, WM_COMMAND, 1012, 0), TRUE);
        EXPECT_EQ(CircleColor, 255u);
        EXPECT_EQ(BackgroundColor, 65280u);
        EXPECT_TRUE(WaitUntil([&] { return paintings[1010] > before[1010] && paintings[1011] > before[1011]; }));
        SendMessageA(dialog, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(Stored("CIRCLE"), 255u);
    EXPECT_EQ(Stored("BACK"), 65280u);
    std::string text = profile_.Text();
    EXPECT_LT(text.find("CIRCLE=255"), text.find("BACK=65280")) << text;
}

// The two buttons as the launcher paints them at its normal size, side by side on a
// light grey ground, for every pixel format.
TEST_F(ColourButtonsTest, ButtonsAreRoundRectanglesFilledEdgeToEdgeWithADarkOutline) {
    CircleColor = 0x0000FF;
    BackgroundColor = 0x00FF00;
    RunDialog("IDD_MAINDIALOG", LauncherDialogProc, [&](HWND dialog) {
        // 15 by 15 dialog units each; the two may differ by a pixel where the units round.
        RECT bounds[2];
        GetWindowRect(GetDlgItem(dialog, 1010), &bounds[0]);
        GetWindowRect(GetDlgItem(dialog, 1011), &bounds[1]);
        int widths[2], heights[2];
        for (int i = 0; i < 2; ++i) {
            widths[i] = bounds[i].right - bounds[i].left;
            heights[i] = bounds[i].bottom - bounds[i].top;
            // Anything over 12 pixels keeps the probes at 1 and size-2 apart from the outline and
            // corner pixels checked below.
            ASSERT_GT(widths[i], 12);
            ASSERT_GT(heights[i], 12);
        }
        for (int bits : {8, 16, 32}) {
            SCOPED_TRACE(std::to_string(bits) + " bits per pixel");
            const COLORREF ground = 0xC0C0C0;
            // A one-pixel ground border surrounds the pair, with one column between them. For
            // widths 22 and 23 the picture is 48 wide: the first button sits at columns 1–22, the
            // second at 24–46, and column 47 stays ground.
            platform::PixelBuffer picture(widths[0] + widths[1] + 3, std::max(heights[0], heights[1]) + 2, bits);
            platform::FillPixels(picture, 0, 0, picture.width(), picture.height(), picture.valueFor(ground));
            int column = 1;
            for (int i = 0; i < 2; ++i) {
                const int id = 1010 + i;
                const int width = widths[i];
                const int height = heights[i];
                platform::PixelBuffer button(width, height, bits);
                // The ground is filled first so that the pixels the rounded corners leave
                // untouched keep a known colour.
                platform::FillPixels(button, 0, 0, width, height, button.valueFor(ground));
                HDC dc = platform::CreateBufferDC(&button);
                DRAWITEMSTRUCT item = {};
                item.CtlType = ODT_BUTTON;
                item.CtlID = UINT(id);
                item.itemAction = ODA_DRAWENTIRE;
                item.itemState = ODS_SELECTED | ODS_FOCUS;  // ignored: looks the same in every state
                item.hwndItem = GetDlgItem(dialog, id);
                item.hDC = dc;
                item.rcItem = {0, 0, width, height};
                EXPECT_EQ(LauncherDialogProc(dialog, WM_DRAWITEM, WPARAM(id), reinterpret_cast<LPARAM>(&item)), TRUE);
                // The handler puts the device context's own brush back.
                EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_BRUSH)), GetStockObject(WHITE_BRUSH));
                platform::DestroyBufferDC(dc);

                // Filled edge to edge with the colour, a dark outline, rounded corners.
                const COLORREF groundShown = button.colourOf(button.valueFor(ground));
                const COLORREF fill = button.colourOf(button.valueFor(id == 1010 ? 0x0000FF : 0x00FF00));
                EXPECT_EQ(button.colourAt(width / 2, height / 2), fill);
                EXPECT_EQ(button.colourAt(1, height / 2), fill);
                EXPECT_EQ(button.colourAt(width - 2, height / 2), fill);
                EXPECT_EQ(button.colourAt(width / 2, 1), fill);
                EXPECT_EQ(button.colourAt(width / 2, height - 2), fill);
                // The middle of each edge must be black: this is the outline.
                EXPECT_EQ(button.colourAt(0, height / 2), 0u);
                EXPECT_EQ(button.colourAt(width - 1, height / 2), 0u);
                EXPECT_EQ(button.colourAt(width / 2, 0), 0u);
                EXPECT_EQ(button.colourAt(width / 2, height - 1), 0u);
                // The corner pixels lie outside the rounded rectangle, so they must still show the
                // ground.
                EXPECT_EQ(button.colourAt(0, 0), groundShown);
                EXPECT_EQ(button.colourAt(width - 1, 0), groundShown);
                EXPECT_EQ(button.colourAt(0, height - 1), groundShown);
                EXPECT_EQ(button.colourAt(width - 1, height - 1), groundShown);

                platform::CopyPixels(picture, column, 1, button, 0, 0, width, height);
                column += width + 1;
            }
            // Each depth is compared with its own stored picture, for example "colour_buttons_16".
            testsupport::ExpectMatchesGolden(picture, "colour_buttons_" + std::to_string(bits));
        }
        // Another control id is not a colour button.
        EXPECT_EQ(DrawColourButton(dialog, 1000, 0), FALSE);
        SendMessageA(dialog, WM_CLOSE, 0, 0);
    });
}

}  // namespace
