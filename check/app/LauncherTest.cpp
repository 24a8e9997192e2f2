// The launcher dialog: its mode and depth lists, and what the test buttons hand to the
// test threads they start.
#include <gtest/gtest.h>

#include <QComboBox>
#include <string>
#include <vector>

#include "DisplayModeList.h"
#include "Launcher.h"
#include "Platform.h"
#include "TestParameters.h"
#include "WindowObjects.h"
#include "support/TestSupport.h"
#include "support/AppHarness.h"
#include "support/ThreadedTests.h"

THREADED_TESTS();

namespace {

using apptest::ComboText;
using apptest::RunDialog;
using apptest::WaitUntil;
using platform::HostMode;

class LauncherTest : public testing::Test {
protected:
    void SetUp() override { UseModes(testsupport::StandardModes()); }
    void TearDown() override {
        testsupport::CurrentVirtualHost().ReportModesUnsorted(false);
        testsupport::CurrentVirtualHost().SetModes(testsupport::StandardModes());
        EnumerateModes();
        TestWidth = 640;
        TestHeight = 480;
        MotionBitsPerPixel = 32;
    }
    // The program fills its list once at start-up, before the launcher opens.
    static void UseModes(std::vector<HostMode> modes) {
        testsupport::CurrentVirtualHost().SetModes(std::move(modes));
        EnumerateModes();
    }
    static std::vector<std::string> Entries(HWND dialog, int id) {
        std::vector<std::string> entries;
        LRESULT count = SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) entries.push_back(ComboText(dialog, id, int(i)));
        return entries;
    }
    static LRESULT Selection(HWND dialog, int id) { return SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0); }
    static void Close(HWND dialog) { SendMessageA(dialog, WM_CLOSE, 0, 0); }

    // Presses a test button and waits for the test to take the display, then ends the
    // test with Escape and waits for the display to be given back.
    static void RunTestFrom(HWND dialog, int button) {
        platform::VirtualHost& host = testsupport::CurrentVirtualHost();
        SendMessageA(dialog, WM_COMMAND, WPARAM(button), 0);
        ASSERT_TRUE(WaitUntil([&] { return host.ExclusiveShown(); })) << "no test took the display";
        // One press: its key message also wakes the scaling test, which acts only on a
        // message. Pressing again and again would keep the queue from ever emptying, and the
        // quit is taken only from an empty queue, however slow the build.
        platform::KeyInput(VK_ESCAPE, true);
        platform::KeyInput(VK_ESCAPE, false);
        ASSERT_TRUE(WaitUntil([&] { return !host.ExclusiveShown(); }, 60000))
                << "the test did not give the display back";
        // Forget the presses the test did not use, so the next run does not end at once.
        GetAsyncKeyState(VK_ESCAPE);
    }
};

TEST_F(LauncherTest, TheThreeModeListsShowTheSameEntriesFromTheFirst) {
    // The same reports enumerated sorted (as the platform does by default) and in the
    // display's own order: the lists follow whatever order the sizes first come in.
    const std::vector<HostMode> reported = {{800, 600, 60},   {640, 480, 60},    {1024, 768, 60},
                                            {1280, 1024, 60}, {10240, 4320, 30}, {640, 480, 75}};
    struct Case {
        const char* name;
        bool unsorted;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
            {"sorted", false, {" 640 x  480", " 800 x  600", "1024 x  768", "1280 x 1024", "10240 x 4320"}},
            {"as the display reports them",
             true,
             {" 800 x  600", " 640 x  480", "1024 x  768", "1280 x 1024", "10240 x 4320"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::CurrentVirtualHost().ReportModesUnsorted(c.unsorted);
        UseModes(reported);
        RunDialog("IDD_MAINDIALOG", LauncherDialogProc, [&](HWND dialog) {
            for (int id : {1002, 1003, 1005}) {
                SCOPED_TRACE("list " + std::to_string(id));
                EXPECT_EQ(Entries(dialog, id), c.expected);
                EXPECT_EQ(Selection(dialog, id), 0);
            }
            EXPECT_EQ(Entries(dialog, 1007), (std::vector<std::string>{"8", "16", "24", "32"}));
            EXPECT_EQ(Selection(dialog, 1007), 0);
            Close(dialog);
        });
    }
}

// Where the display only emulates its sizes, each mode list says so in its tool tip and
// to a screen reader; its entries keep their texts, and the depth list says nothing.
TEST_F(LauncherTest, TheModeListsSayWhenTheSizesAreOnlyEmulated) {
    struct Case {
        bool emulated;
        const char* name;
    } cases[] = {{true, "emulated"}, {false, "real modes"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::CurrentVirtualHost().SetModesEmulated(c.emulated);
        RunDialog("IDD_MAINDIALOG", LauncherDialogProc, [&](HWND dialog) {
            for (int id : {1002, 1003, 1005}) {
                SCOPED_TRACE("list " + std::to_string(id));
                QWidget* list = platform::ToWindow(GetDlgItem(dialog, id))->widget;
                ASSERT_NE(list, nullptr);
                EXPECT_EQ(Entries(dialog, id).front(), " 640 x  480");
                if (c.emulated) {
                    EXPECT_TRUE(list->toolTip().contains(QStringLiteral("実際には切り替えません")))
                            << list->toolTip().toStdString();
                    EXPECT_TRUE(list->toolTip().contains(QStringLiteral("整数倍")));
                } else {
                    EXPECT_EQ(list->toolTip(), QString());
                }
                EXPECT_EQ(list->accessibleDescription(), list->toolTip());
            }
            QWidget* depths = platform::ToWindow(GetDlgItem(dialog, 1007))->widget;
            EXPECT_EQ(depths->toolTip(), QString());
            EXPECT_EQ(depths->accessibleDescription(), QString());
            Close(dialog);
        });
    }
    testsupport::CurrentVirtualHost().SetModesEmulated(false);
}

TEST_F(LauncherTest, WithoutAUsableSizeTheListsAreEmptyAndTheButtonsDoNothing) {
    UseModes({{320, 240, 60}, {640, 400, 70}});
    TestWidth = 111;
    TestHeight = 222;
    MotionBitsPerPixel = 7;
    RunDialog("IDD_MAINDIALOG", LauncherDialogProc, [&](HWND dialog) {
        for (int id : {1002, 1003, 1005}) {
            EXPECT_EQ(SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0), 0);
            EXPECT_EQ(Selection(dialog, id), CB_ERR);
        }
        for (int button : {1000, 1001, 1004}) {
            EXPECT_EQ(LauncherDialogProc(dialog, WM_COMMAND, WPARAM(button), 0), TRUE);
        }
        // Give a wrongly started thread every chance to show itself.
        EXPECT_FALSE(WaitUntil([] { return testsupport::CurrentVirtualHost().ExclusiveShown(); }, 500));
        Close(dialog);
    });
    EXPECT_EQ(TestWidth, 111);
    EXPECT_EQ(TestHeight, 222);
    EXPECT_EQ(MotionBitsPerPixel, 7);
}

TEST_F(LauncherTest, ASelectionOutsideTheModeListLeavesItsTestUnstarted) {
    TestWidth = 111;
    RunDialog("IDD_MAINDIALOG", LauncherDialogProc, [&](HWND dialog) {
        // No selection at all.
        SendDlgItemMessageA(dialog, 1003, CB_SETCURSEL, WPARAM(-1), 0);
        ASSERT_EQ(Selection(dialog, 1003), CB_ERR);
        SendMessageA(dialog, WM_COMMAND, 1001, 0);
        // An entry past the end of the mode list.
        SendDlgItemMessageA(dialog, 1005, CB_INSERTSTRING, WPARAM(ModeCount), reinterpret_cast<LPARAM>("9999 x 9999"));
        SendDlgItemMessageA(dialog, 1005, CB_SETCURSEL, WPARAM(ModeCount), 0);
        ASSERT_EQ(Selection(dialog, 1005), LRESULT(ModeCount));
        SendMessageA(dialog, WM_COMMAND, 1004, 0);
        EXPECT_FALSE(WaitUntil([] { return testsupport::CurrentVirtualHost().ExclusiveShown(); }, 500));
        Close(dialog);
    });
    EXPECT_EQ(TestWidth, 111);
}

TEST_F(LauncherTest, MotionButtonHandsOverTheChosenSizeAndDepth) {
    struct Case {
        int depthPosition;
        LONG bitsPerPixel;
    };
    // 24 bits is refused by the display; the run then goes on at 16, which does not
    // change what the launcher handed over.
    const Case cases[] = {{0, 8}, {1, 16}, {2, 24}, {3, 32}};
    RunDialog("IDD_MAINDIALOG", LauncherDialogProc, [&](HWND dialog) {
        for (const Case& c : cases) {
            SCOPED_TRACE("depth position " + std::to_string(c.depthPosition));
            SendDlgItemMessageA(dialog, 1002, CB_SETCURSEL, 2, 0);  // 1024 x 768
            SendDlgItemMessageA(dialog, 1007, CB_SETCURSEL, WPARAM(c.depthPosition), 0);
            RunTestFrom(dialog, 1000);
            EXPECT_EQ(TestWidth, 1024);
            EXPECT_EQ(TestHeight, 768);
            EXPECT_EQ(MotionBitsPerPixel, c.bitsPerPixel);
        }
        Close(dialog);
    });
}

TEST_F(LauncherTest, UntouchedDepthListRunsTheMotionTestAtEightBits) {
    RunDialog("IDD_MAINDIALOG", LauncherDialogProc, [&](HWND dialog) {
        RunTestFrom(dialog, 1000);
        EXPECT_EQ(TestWidth, 640);
        EXPECT_EQ(TestHeight, 480);
        EXPECT_EQ(MotionBitsPerPixel, 8);
        Close(dialog);
    });
}

TEST_F(LauncherTest, ScalingAndBrightnessButtonsUseTheirOwnListAndLeaveTheDepthAlone) {
    struct Case {
        int button, list, position;
        LONG width, height;
    };
    // The standard modes are listed 640 x 480, 800 x 600, 1024 x 768, 1280 x 1024, 1920 x 1080.
    const Case cases[] = {{1001, 1003, 1, 800, 600}, {1004, 1005, 3, 1280, 1024}};
    RunDialog("IDD_MAINDIALOG", LauncherDialogProc, [&](HWND dialog) {
        // The other lists point elsewhere, so reading the wrong list shows.
        for (int id : {1002, 1003, 1005}) SendDlgItemMessageA(dialog, id, CB_SETCURSEL, 4, 0);
        for (const Case& c : cases) {
            SCOPED_TRACE("button " + std::to_string(c.button));
            MotionBitsPerPixel = 7;
            SendDlgItemMessageA(dialog, c.list, CB_SETCURSEL, WPARAM(c.position), 0);
            RunTestFrom(dialog, c.button);
            EXPECT_EQ(TestWidth, c.width);
            EXPECT_EQ(TestHeight, c.height);
            EXPECT_EQ(MotionBitsPerPixel, 7);
            SendDlgItemMessageA(dialog, c.list, CB_SETCURSEL, 4, 0);
        }
        Close(dialog);
    });
}

TEST_F(LauncherTest, OnlyTheCloseCommandEndsTheLauncher) {
    INT_PTR result = RunDialog("IDD_MAINDIALOG", LauncherDialogProc, [&](HWND dialog) {
        // Escape and Enter arrive as IDCANCEL and IDOK; list notifications carry their own id.
        EXPECT_EQ(LauncherDialogProc(dialog, WM_COMMAND, IDCANCEL, 0), FALSE);
        EXPECT_EQ(LauncherDialogProc(dialog, WM_COMMAND, IDOK, 0), FALSE);
        EXPECT_EQ(LauncherDialogProc(dialog, WM_COMMAND, (CBN_SELCHANGE << 16) | 1002, 0), FALSE);
        EXPECT_EQ(LauncherDialogProc(dialog, WM_COMMAND, 1015, 0), FALSE);
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(IsWindow(dialog));
        EXPECT_EQ(LauncherDialogProc(dialog, WM_CLOSE, 0, 0), TRUE);
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
