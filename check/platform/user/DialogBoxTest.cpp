// How a modal dialog talks to its procedure: WM_INITDIALOG and the first focus, commands
// from buttons, check boxes and lists, closing, Escape and Enter, EndDialog (also followed by
// another modal dialog), modality, and the control messages the program sends.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWindow>
#include <QGuiApplication>

#include "support/DialogFixture.h"

namespace {

using namespace dialogtest;

// Sends a press and then a release straight to the widget. Both events go out synchronously,
// without a real keyboard.
void PressKey(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

// The pointer stays valid only while bytes lives, so each caller passes a string that outlasts the
// send.
LPARAM Text(const std::string& bytes) { return reinterpret_cast<LPARAM>(bytes.c_str()); }

TEST_F(DialogTest, InitDialogComesFirstWithTheParameterAndTrueFocusesTheFirstTabStop) {
    struct Case {
        const char* name;
        INT_PTR answer;
        int firstTabStop;
    };
    // The handler captures the loop copy c by reference and reads its answer when WM_INITDIALOG
    // arrives. Run has returned before the next iteration replaces c.
    for (Case c : {Case{"IDD_MAINDIALOG", TRUE, 1000}, Case{"IDD_W1", TRUE, 1008}, Case{"IDD_W2", TRUE, 1015},
                   // A procedure that sets no focus (the questionnaire's) still finds it on
                   // the first tab stop once the dialog is up, as the system's dialogs do.
                   Case{"IDD_W1", FALSE, 1008}}) {
        SCOPED_TRACE(c.name);
        // messages_ collects what the procedure receives. Clearing it keeps earlier cases out of
        // the check on the first message.
        messages_.clear();
        handler = [&](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
            return message == WM_INITDIALOG ? c.answer : FALSE;
        };
        bool visibleInScript = false;
        QWidget* focused = nullptr;
        QWidget* first = nullptr;
        // The last argument travels as the dialog parameter and must come back as WM_INITDIALOG's
        // lParam.
        Run(
                c.name,
                [&](HWND dialog) {
                    // Read while the dialog is up, after WM_INITDIALOG has returned.
                    visibleInScript = WidgetOf(dialog)->isVisible();
                    focused = WidgetOf(dialog)->focusWidget();
                    first = ControlWidget(dialog, c.firstTabStop);
                    EndDialog(dialog, 0);
                },
                0x5A5A);
        ASSERT_FALSE(messages_.empty());
        EXPECT_EQ(messages_.front().message, static_cast<UINT>(WM_INITDIALOG));
        EXPECT_EQ(messages_.front().lParam, 0x5A5A);
        EXPECT_TRUE(visibleInScript);
        EXPECT_EQ(focused, first);
    }
}

TEST_F(DialogTest, EndDialogResultIsReturnedAndAMissingTemplateGivesMinusOne) {
    // Run returns the value passed to EndDialog.
    EXPECT_EQ(Run("IDD_W2", [](HWND dialog) { EndDialog(dialog, 42); }), 42);
    // Ended while initialising: never shown, and the result still comes back.
    handler = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) EndDialog(dialog, 7);
        return FALSE;
    };
    bool scriptRan = false;
    EXPECT_EQ(Run("IDD_W1", [&](HWND) { scriptRan = true; }), 7);
    EXPECT_TRUE(WaitUntil([&] { return scriptRan; }));
    // An unknown template name makes DialogBoxParamA return -1, and a null handle makes EndDialog
    // fail.
    EXPECT_EQ(DialogBoxParamA(Instance(), "IDD_MISSING", nullptr, Procedure, 0), -1);
    EXPECT_FALSE(EndDialog(nullptr, 0));
}

TEST_F(DialogTest, ButtonsCheckBoxesAndListsSendCommandsWithTheirIdAndHandle) {
    QCheckBox* box = nullptr;
    Run("IDD_W1", [&](HWND dialog) {
        // Clicking push button 1015 sends its command without ending the dialog, so the script
        // goes on.
        qobject_cast<QAbstractButton*>(ControlWidget(dialog, 1015))->click();
        box = qobject_cast<QCheckBox*>(ControlWidget(dialog, 1013));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 1013), 0u);
        box->click();  // an automatic check box ticks itself
        EXPECT_EQ(IsDlgButtonChecked(dialog, 1013), 1u);
        box->click();
        EXPECT_EQ(IsDlgButtonChecked(dialog, 1013), 0u);
        // Control 1004 is checked by message instead, and BM_GETCHECK reads the same state back.
        SendDlgItemMessageA(dialog, 1004, BM_SETCHECK, BST_CHECKED, 0);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 1004), 1u);
        EXPECT_EQ(SendDlgItemMessageA(dialog, 1004, BM_GETCHECK, 0, 0), BST_CHECKED);
        EndDialog(dialog, 0);
    });
    std::vector<Message> commands = Commands();
    ASSERT_EQ(commands.size(), 3u);  // BM_SETCHECK sends nothing
    // The commands come in click order, each with the id in the low word and BN_CLICKED in the
    // high word.
    EXPECT_EQ(commands[0].wParam, CommandWParam(1015, BN_CLICKED));
    EXPECT_EQ(commands[1].wParam, CommandWParam(1013, BN_CLICKED));
    EXPECT_EQ(commands[2].wParam, CommandWParam(1013, BN_CLICKED));
    // The handles named the controls while the dialog lived; now they are gone.
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(commands[0].lParam)));
}

TEST_F(DialogTest, CommandLParamIsTheControlsHandle) {
    HWND button = nullptr;
    Run("IDD_MAINDIALOG", [&](HWND dialog) {
        button = GetDlgItem(dialog, 1006);
        // WidgetOf maps the handle to its widget, so the click reaches exactly that control.
        qobject_cast<QAbstractButton*>(WidgetOf(button))->click();
        ASSERT_EQ(Commands().size(), 1u);
        EXPECT_EQ(reinterpret_cast<HWND>(Commands()[0].lParam), button);
        // An id absent from the template gives a null handle.
        EXPECT_EQ(GetDlgItem(dialog, 4711), nullptr);
        EndDialog(dialog, 0);
    });
}

TEST_F(DialogTest, ClosingSendsCloseAndAnUnhandledCloseBecomesCancel) {
    // The launcher's way: the procedure ends the dialog on WM_CLOSE.
    handler = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message != WM_CLOSE) return FALSE;
        EndDialog(dialog, 3);
        return TRUE;
    };
    // Closing the Qt widget reaches the procedure as WM_CLOSE, and the handler's EndDialog value 3
    // becomes Run's result.
    EXPECT_EQ(Run("IDD_MAINDIALOG", [](HWND dialog) { WidgetOf(dialog)->close(); }), 3);
    EXPECT_EQ(Seen(WM_CLOSE).size(), 1u);
    // A WM_CLOSE that the procedure handles produces no IDCANCEL command.
    EXPECT_TRUE(Commands().empty());

    // A procedure that ignores WM_CLOSE gets IDCANCEL, as DefDlgProc sends it.
    messages_.clear();
    // With no handler, every message goes unanswered, WM_CLOSE included.
    handler = nullptr;
    bool stillOpen = false;
    Run("IDD_W2", [&](HWND dialog) {
        WidgetOf(dialog)->close();
        // Read right after the close request; the widget must still be visible.
        stillOpen = WidgetOf(dialog)->isVisible();
        EndDialog(dialog, 0);
    });
    EXPECT_EQ(Seen(WM_CLOSE).size(), 1u);
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].wParam, CommandWParam(IDCANCEL, BN_CLICKED));
    EXPECT_TRUE(stillOpen);  // nobody ended it: Qt's own closing does nothing
}

TEST_F(DialogTest, EscapeSendsCancelAndDoesNotCloseByItself) {
    bool stillOpen = false;
    Run("IDD_MAINDIALOG", [&](HWND dialog) {
        // Escape pressed on the combo box and on the push button each gives one IDCANCEL command.
        PressKey(ControlWidget(dialog, 1002), Qt::Key_Escape);
        PressKey(ControlWidget(dialog, 1000), Qt::Key_Escape);
        // Lets queued events run before visibility is checked, so a deferred close would show up.
        QCoreApplication::processEvents();
        stillOpen = WidgetOf(dialog)->isVisible();
        EndDialog(dialog, 0);
    });
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(Commands().size(), 2u);
    for (const Message& m : Commands()) {
        EXPECT_EQ(m.wParam, CommandWParam(IDCANCEL, BN_CLICKED));
        EXPECT_EQ(m.lParam, 0);  // there is no IDCANCEL button
    }
}

TEST_F(DialogTest, EnterSendsTheDefaultPushButtonOrIdOk) {
    struct Case {
        const char* name;
        int focus;
        int expected;
    };
    // A check box has the focus: the first default push button; a push button with the focus
    // is the default itself; a dialog without a default push button gets IDOK.
    // A multi-line edit without ES_WANTRETURN passes Enter on; one with it keeps Enter.
    for (Case c : {Case{"IDD_W1", 1005, 1008}, Case{"IDD_W1", 1015, 1015}, Case{"IDD_MAINDIALOG", 1002, IDOK},
                   Case{"IDD_MAINDIALOG", 1006, 1006}, Case{"IDD_W2", 1009, 1015}, Case{"IDD_W2", 1011, 0}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.focus));
        messages_.clear();
        Run(c.name, [&](HWND dialog) {
            QWidget* target = ControlWidget(dialog, c.focus);
            // The focus is set and confirmed first, because the command Enter sends depends on
            // which control has the focus.
            target->setFocus();
            ASSERT_EQ(WidgetOf(dialog)->focusWidget(), target);
            PressKey(target, Qt::Key_Return);
            EndDialog(dialog, 0);
        });
        // An expected id of 0 means Enter must produce no command at all.
        if (c.expected == 0) {
            EXPECT_TRUE(Commands().empty());
            continue;
        }
        ASSERT_EQ(Commands().size(), 1u);
        // Only the low word, the id, is compared here.
        EXPECT_EQ(LOWORD(Commands()[0].wParam), c.expected);
    }
}

// The questionnaire's button ends it and opens the report: the questionnaire disappears at
// once, and its own modal call returns only after the report has closed.
TEST_F(DialogTest, EndDialogThenAnotherModalDialogFromTheSameHandler) {
    // order records the nesting: the report's whole modal run must fit inside the questionnaire's
    // button handler.
    std::vector<std::string> order;
    bool questionnaireHiddenDuringReport = false;
    bool reportFocused = false;
    HWND questionnaire = nullptr;
    handler = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) return TRUE;
        // Only button 1008 of the questionnaire opens the report; the report's own messages fall
        // through.
        if (message != WM_COMMAND || dialog != questionnaire || LOWORD(wParam) != 1008) return FALSE;
        // Ending first hides the questionnaire at once. The modal call below still runs inside
        // this handler, and the questionnaire's own call returns only after this handler does.
        EndDialog(dialog, 1);
        // hidden is captured by value, because the timer fires later, inside the nested modal
        // loop.
        bool hidden = !WidgetOf(dialog)->isVisible();
        // The zero-delay timer fires inside the report's modal loop, so it can inspect and end the
        // report while it is open.
        QTimer::singleShot(0, [&, hidden] {
            questionnaireHiddenDuringReport = hidden && !WidgetOf(questionnaire)->isVisible();
            HWND report = nullptr;
            // The last WM_INITDIALOG from a dialog other than the questionnaire belongs to the
            // report.
            for (const Message& m : messages_)
                if (m.message == WM_INITDIALOG && m.dialog != questionnaire) report = m.dialog;
            ASSERT_NE(report, nullptr);
            reportFocused = WidgetOf(report)->focusWidget() == ControlWidget(report, 1015);
            EndDialog(report, 5);
        });
        order.push_back("report opens");
        // Blocks until the report ends; its result 5 comes from the timer's EndDialog.
        INT_PTR reportResult = DialogBoxParamA(Instance(), "IDD_W2", nullptr, Procedure, 0);
        order.push_back("report returned " + std::to_string(reportResult));
        return TRUE;
    };
    INT_PTR result = Run("IDD_W1", [&](HWND dialog) {
        questionnaire = dialog;
        // The click drives the handler above, which does all the work of the test.
        qobject_cast<QAbstractButton*>(ControlWidget(dialog, 1008))->click();
    });
    order.push_back("questionnaire returned " + std::to_string(result));
    EXPECT_EQ(order, (std::vector<std::string>{"report opens", "report returned 5", "questionnaire returned 1"}));
    EXPECT_TRUE(questionnaireHiddenDuringReport);
    EXPECT_TRUE(reportFocused);
}

// Without an owner a dialog blocks no other window: the launcher stays usable while the
// questionnaire is open. With an owner, the owner is blocked.
TEST_F(DialogTest, OwnerlessDialogsBlockNothingOwnedOnesBlockTheirOwner) {
    handler = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_COMMAND && LOWORD(wParam) == 1006) {
            HWND launcher = dialog;
            // Fires inside the questionnaire's modal loop, with the launcher's handle copied into
            // the timer.
            QTimer::singleShot(0, [&, launcher] {
                HWND questionnaire = nullptr;
                for (const Message& m : messages_)
                    if (m.message == WM_INITDIALOG && m.dialog != launcher) questionnaire = m.dialog;
                ASSERT_NE(questionnaire, nullptr);
                // No window is application modal while the ownerless questionnaire is open.
                EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
                EXPECT_EQ(WidgetOf(questionnaire)->windowModality(), Qt::NonModal);
                // The launcher still answers its buttons while the questionnaire is open.
                qobject_cast<QAbstractButton*>(ControlWidget(launcher, 1000))->click();
                EndDialog(questionnaire, 0);
            });
            DialogBoxParamA(Instance(), "IDD_W1", nullptr, Procedure, 0);
            // After the nested call returns, the launcher is ended too so Run can return.
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    };
    Run("IDD_MAINDIALOG", [](HWND dialog) { qobject_cast<QAbstractButton*>(ControlWidget(dialog, 1006))->click(); });
    std::vector<UINT> ids;
    for (const Message& m : Commands()) ids.push_back(LOWORD(m.wParam));
    // 1006 opened the questionnaire, and 1000, clicked on the launcher while the questionnaire was
    // open, still arrived.
    EXPECT_EQ(ids, (std::vector<UINT>{1006, 1000}));

    messages_.clear();
    // Same flow, but now the launcher is passed as the owner.
    handler = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_COMMAND && LOWORD(wParam) == 1006) {
            HWND launcher = dialog;
            QTimer::singleShot(0, [&, launcher] {
                QWindow* modal = QGuiApplication::modalWindow();
                ASSERT_NE(modal, nullptr);
                // The modal window is the owned dialog, not the launcher, so the launcher is the
                // one blocked.
                EXPECT_NE(modal, WidgetOf(launcher)->windowHandle());
                HWND owned = nullptr;
                for (const Message& m : messages_)
                    if (m.message == WM_INITDIALOG && m.dialog != launcher) owned = m.dialog;
                // The owned dialog is window modal, so it blocks its owner rather than the whole
                // application.
                EXPECT_EQ(WidgetOf(owned)->windowModality(), Qt::WindowModal);
                EndDialog(owned, 0);
            });
            DialogBoxParamA(Instance(), "IDD_W1", dialog, Procedure, 0);
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    };
    Run("IDD_MAINDIALOG", [](HWND dialog) { qobject_cast<QAbstractButton*>(ControlWidget(dialog, 1006))->click(); });
}

TEST_F(DialogTest, ComboBoxMessagesKeepInsertionOrderAndSelection) {
    std::vector<int> results;
    Run("IDD_MAINDIALOG", [&](HWND dialog) {
        auto send = [&](UINT message, WPARAM wParam, LPARAM lParam) {
            return SendDlgItemMessageA(dialog, 1002, message, wParam, lParam);
        };
        auto* combo = qobject_cast<QComboBox*>(ControlWidget(dialog, 1002));
        ASSERT_NE(combo, nullptr);
        EXPECT_FALSE(combo->isEditable());
        std::string first = " 800 x  600", second = " 640 x  480", front = "1920 x 1080";
        // The depth entry goes in as Shift JIS bytes and must come back as the same bytes.
        std::string depth = ShiftJis("３２ビット");
        EXPECT_EQ(send(CB_INSERTSTRING, 0, Text(first)), 0);
        EXPECT_EQ(send(CB_GETCURSEL, 0, 0), CB_ERR);  // inserting selects nothing
        // An index of -1 appends; the list holds one entry, so the new one lands at 1.
        EXPECT_EQ(send(CB_INSERTSTRING, static_cast<WPARAM>(-1), Text(second)), 1);
        // Inserting at 0 moves the two existing entries down to 1 and 2.
        EXPECT_EQ(send(CB_INSERTSTRING, 0, Text(front)), 0);
        // Index 3 equals the count, so it appends. Index 9 below is past the end and is refused.
        EXPECT_EQ(send(CB_INSERTSTRING, 3, Text(depth)), 3);
        EXPECT_EQ(send(CB_INSERTSTRING, 9, Text(first)), CB_ERR);
        EXPECT_EQ(send(CB_GETCOUNT, 0, 0), 4);
        EXPECT_EQ(combo->itemText(0), QStringLiteral("1920 x 1080"));
        EXPECT_EQ(combo->itemText(1), QStringLiteral(" 800 x  600"));
        EXPECT_EQ(combo->itemText(2), QStringLiteral(" 640 x  480"));
        EXPECT_EQ(combo->itemText(3), QStringLiteral("３２ビット"));
        char text[64] = {};
        // The length is counted in bytes of the Shift JIS text, not in characters.
        EXPECT_EQ(send(CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(text)), static_cast<LRESULT>(depth.size()));
        EXPECT_EQ(std::string(text), depth);
        EXPECT_EQ(send(CB_GETCURSEL, 0, 0), CB_ERR);
        EXPECT_EQ(send(CB_SETCURSEL, 2, 0), 2);
        EXPECT_EQ(send(CB_GETCURSEL, 0, 0), 2);
        EXPECT_EQ(combo->currentText(), QStringLiteral(" 640 x  480"));
        EXPECT_EQ(send(CB_SETCURSEL, 4, 0), CB_ERR);  // out of range clears the selection
        EXPECT_EQ(send(CB_GETCURSEL, 0, 0), CB_ERR);
        send(CB_SETCURSEL, 1, 0);
        EXPECT_TRUE(Commands().empty());  // the program's own changes do not notify
        combo->setCurrentIndex(3);        // as the user's choice does
        // CB_RESETCONTENT returns 0 and empties both the list and the selection.
        EXPECT_EQ(send(CB_RESETCONTENT, 0, 0), 0);
        EXPECT_EQ(send(CB_GETCOUNT, 0, 0), 0);
        EXPECT_EQ(send(CB_GETCURSEL, 0, 0), CB_ERR);
        EndDialog(dialog, 0);
    });
    // Only the setCurrentIndex change notified, as CBN_SELCHANGE from control 1002.
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].wParam, CommandWParam(1002, CBN_SELCHANGE));
}

TEST_F(DialogTest, SetDlgItemTextTakesShiftJisAndBreaksMultiLineEditsAtCrLf) {
    std::string explanation = ShiftJis("一行目です。\r\n二行目です。\r\n");
    std::string testable = ShiftJis("応答速度 明るさ ");
    Run("IDD_W2", [&](HWND dialog) {
        // The multi-line edit's CR LF pairs become single line breaks in Qt.
        EXPECT_TRUE(SetDlgItemTextA(dialog, 1011, explanation.c_str()));
        EXPECT_TRUE(SetDlgItemTextA(dialog, 1010, testable.c_str()));
        // An empty text is accepted, while an id not in the template fails.
        EXPECT_TRUE(SetDlgItemTextA(dialog, 1009, ""));
        EXPECT_FALSE(SetDlgItemTextA(dialog, 4711, "x"));
        auto* edit = qobject_cast<QPlainTextEdit*>(ControlWidget(dialog, 1011));
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_EQ(edit->toPlainText(), QStringLiteral("一行目です。\n二行目です。\n"));
        // Two lines that each end in a break give three blocks, the last one empty.
        EXPECT_EQ(edit->document()->blockCount(), 3);
        EXPECT_EQ(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_NE(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
        auto* line = qobject_cast<QLineEdit*>(ControlWidget(dialog, 1010));
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->isReadOnly());
        EXPECT_EQ(line->text(), QStringLiteral("応答速度 明るさ "));
        // The cursor is put at the start of the read-only line.
        EXPECT_EQ(line->cursorPosition(), 0);
        // Read back as the system stores it: the same bytes, CR LF included.
        char buffer[256] = {};
        // The size passed counts the terminator, so up to 255 bytes of text can come back.
        LRESULT length = SendDlgItemMessageA(dialog, 1011, 0x000D /* WM_GETTEXT */, sizeof buffer,
                                             reinterpret_cast<LPARAM>(buffer));
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), explanation);
        // A short buffer never ends inside a two-byte character.
        char shortBuffer[4] = {};
        length = SendDlgItemMessageA(dialog, 1011, 0x000D, sizeof shortBuffer, reinterpret_cast<LPARAM>(shortBuffer));
        // Four bytes leave room for three before the terminator. The text opens with two-byte
        // characters, so a third byte would split the second character and only two are copied.
        EXPECT_EQ(length, 2);
        EXPECT_EQ(std::string(shortBuffer), explanation.substr(0, 2));
        EndDialog(dialog, 0);
    });
}

TEST_F(DialogTest, OwnerDrawnButtonsPaintThroughDrawItemOnAUsableDeviceContext) {
    std::vector<DRAWITEMSTRUCT> draws;
    RECT bounds = {};
    // Records each WM_DRAWITEM and paints a rounded rectangle the size of the control, red for
    // 1010 and blue otherwise.
    handler = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
        if (message != WM_DRAWITEM) return FALSE;
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // wParam carries the control id, the same one as CtlID.
        EXPECT_EQ(wParam, item->CtlID);
        draws.push_back(*item);
        // As the launcher paints its colour buttons.
        GetWindowRect(GetDlgItem(dialog, static_cast<int>(item->CtlID)), &bounds);
        HBRUSH brush = CreateSolidBrush(item->CtlID == 1010 ? RGB(255, 0, 0) : RGB(0, 0, 255));
        // The previous object is selected back before the brush is deleted, so the DC never keeps
        // a deleted brush.
        HGDIOBJ previous = SelectObject(item->hDC, brush);
        RoundRect(item->hDC, 0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top, 10, 10);
        SelectObject(item->hDC, previous);
        DeleteObject(brush);
        return TRUE;
    };
    Run("IDD_MAINDIALOG", [&](HWND dialog) {
        QWidget* circle = ControlWidget(dialog, 1010);
        // grab renders the button, which must make it send WM_DRAWITEM before the checks below.
        QImage image = circle->grab().toImage();
        ASSERT_FALSE(draws.empty());
        const DRAWITEMSTRUCT& item = draws.back();
        EXPECT_EQ(item.CtlType, static_cast<UINT>(ODT_BUTTON));
        EXPECT_EQ(item.CtlID, 1010u);
        EXPECT_EQ(item.itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
        EXPECT_EQ(item.hwndItem, GetDlgItem(dialog, 1010));
        // rcItem is in the control's own coordinates: origin 0, 0 and the size taken from
        // GetWindowRect.
        EXPECT_EQ(item.rcItem.left, 0);
        EXPECT_EQ(item.rcItem.top, 0);
        EXPECT_EQ(item.rcItem.right, bounds.right - bounds.left);
        EXPECT_EQ(item.rcItem.bottom, bounds.bottom - bounds.top);
        EXPECT_EQ(image.size(), QSize(item.rcItem.right, item.rcItem.bottom));
        // Filled edge to edge with the brush, a dark outline, the face colour in the corners.
        int w = image.width(), h = image.height();
        // The top-edge midpoint lies on the outline. With a corner radius of 10, pixel 0, 0 stays
        // unpainted and shows the palette's button colour.
        EXPECT_EQ(image.pixelColor(w / 2, h / 2), QColor(255, 0, 0));
        EXPECT_EQ(image.pixelColor(w / 2, 0), QColor(0, 0, 0));
        EXPECT_EQ(image.pixelColor(0, 0), circle->palette().color(QPalette::Button));

        // Invalidating the dialog paints both colour buttons again.
        draws.clear();
        // Repainting happens later, so the check waits until both 1010 and 1011 have drawn.
        EXPECT_TRUE(InvalidateRect(dialog, nullptr, TRUE));
        EXPECT_TRUE(WaitUntil([&] {
            bool circleDrawn = false, backDrawn = false;
            for (const DRAWITEMSTRUCT& d : draws) {
                circleDrawn |= d.CtlID == 1010;
                backDrawn |= d.CtlID == 1011;
            }
            return circleDrawn && backDrawn;
        }));
        EndDialog(dialog, 0);
    });
}

TEST_F(DialogTest, GeometryIsInScreenPixels) {
    Run("IDD_MAINDIALOG", [&](HWND dialog) {
        QWidget* button = ControlWidget(dialog, 1012);
        RECT window = {}, client = {};
        ASSERT_TRUE(GetWindowRect(GetDlgItem(dialog, 1012), &window));
        QPoint topLeft = button->mapToGlobal(QPoint(0, 0));
        // GetWindowRect is in screen pixels, matching mapToGlobal of the widget's origin.
        EXPECT_EQ(window.left, topLeft.x());
        EXPECT_EQ(window.top, topLeft.y());
        EXPECT_EQ(window.right - window.left, button->width());
        EXPECT_EQ(window.bottom - window.top, button->height());
        ASSERT_TRUE(GetClientRect(dialog, &client));
        // The client rectangle starts at 0, 0, so its right and bottom equal the widget's width
        // and height.
        EXPECT_EQ(client.right, WidgetOf(dialog)->width());
        EXPECT_EQ(client.bottom, WidgetOf(dialog)->height());
        // A null handle makes the call fail.
        EXPECT_FALSE(GetWindowRect(nullptr, &window));
        EndDialog(dialog, 0);
    });
}

}  // namespace
