// What a screen reader is told about a dialog's controls: which static text labels a
// control without a text of its own, the names and label relations the dialogs expose
// through Qt's accessibility interfaces, and Tab moving through the template's tab stops.
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogAccessibility.h"
#include "DialogInternal.h"
#include "support/DialogFixture.h"

namespace {

using platform::DialogItemTemplate;
using namespace dialogtest;

constexpr DWORD Visible = WS_VISIBLE | WS_CHILD;
constexpr DWORD TabStop = WS_TABSTOP;
// Low style bits mean different things per class. 0x0003 is a drop-down list for a combo box, an
// automatic check box for a button and an icon for a static, so each name is used only with its
// own class.
constexpr DWORD DropDownList = 0x0003;
constexpr DWORD OwnerDraw = 0x000B;
constexpr DWORD CheckBox = 0x0003;
constexpr DWORD IconStatic = 0x0003;
constexpr DWORD NoPrefix = 0x0080;

// Each static item carries id -1 and is never a tab stop.
DialogItemTemplate Static(const char* text, short x, short y, short cx, short cy, DWORD style = 0) {
    return {"STATIC", text, -1, Visible | style, 0, x, y, cx, cy};
}
// Each control gets id 100 and WS_TABSTOP, and an optional text that push buttons, check boxes and
// owner-drawn buttons use.
DialogItemTemplate Control(const char* className, short x, short y, short cx, short cy, DWORD style = 0,
                           const char* text = "") {
    return {className, text, 100, Visible | TabStop | style, 0, x, y, cx, cy};
}

TEST(AccessibleNames, TheLabelBesideAboveOrJustBeforeAControlNamesIt) {
    struct Case {
        const char* name;
        std::vector<DialogItemTemplate> items;
        int control;
        int label;           // the index LabelItemFor gives
        const char* spoken;  // AccessibleNameFor
    };
    // In the first case Near's right edge (22 + 16 = 38) sits 2 units from the combo at x 40,
    // while Far's (20) sits 20 away. So Near wins, even over Ahead, the static just before the
    // control in template order. In the second, Below at y 30 lies within the combo's template
    // height of 150, which includes the dropped-down list, yet it is not taken as a neighbour. In
    // the third, Second ends at y 33 + 11 = 44, exactly where the edit starts.
    const Case cases[] = {
            {"the nearest label on the left, before the static just ahead in the template",
             {Static("Far", 0, 0, 20, 12), Static("Ahead", 0, 40, 30, 10),
              Control("COMBOBOX", 40, 0, 50, 150, DropDownList), Static("Near", 22, 0, 16, 12)},
             2,
             3,
             "Near"},
            {"a combo box's dropped-down list does not reach the labels below it",
             {Static("Below", 0, 30, 38, 10), Control("COMBOBOX", 40, 0, 50, 150, DropDownList),
              Static("Beside", 5, 0, 30, 12)},
             1,
             2,
             "Beside"},
            {"the label just above, the nearest one",
             {Static("First", 5, 5, 75, 11), Static("Second", 5, 33, 140, 11),
              Control("BUTTON", 180, 180, 65, 14, 0, "OK"), Control("EDIT", 5, 44, 241, 13)},
             3,
             1,
             "Second"},
            {"a label far above belongs to something else",
             {Static("Title", 5, 5, 75, 11), Control("BUTTON", 100, 100, 40, 14, 0, "OK"),
              Control("EDIT", 5, 60, 100, 12)},
             2,
             -1,
             ""},
            {"else the static text just before it in the template",
             {Static("Name:", 200, 100, 30, 10), Control("EDIT", 5, 5, 50, 12)},
             1,
             0,
             "Name:"},
            {"an icon static is no label",
             {Static("IDI_APP", 5, 0, 20, 12, IconStatic), Control("EDIT", 30, 0, 50, 12)},
             1,
             -1,
             ""},
            {"a push button names itself",
             {Static("Left", 0, 0, 30, 12), Control("BUTTON", 35, 0, 40, 12, 0, "Push")},
             1,
             -1,
             ""},
            {"a check box names itself",
             {Static("Left", 0, 0, 30, 12), Control("BUTTON", 35, 0, 40, 12, CheckBox, "Box")},
             1,
             -1,
             ""},
            {"an owner-drawn button takes its label, not its hidden text",
             {Static("円色変更", 8, 95, 40, 17), Control("BUTTON", 51, 95, 15, 15, OwnerDraw, "円")},
             1,
             0,
             "円色変更"},
            {"an owner-drawn button without a label keeps its template text",
             {Control("BUTTON", 51, 95, 15, 15, OwnerDraw, "円")},
             0,
             -1,
             "円"},
            {"mnemonic marks go and lines join",
             {Static("&Size &&\nshape", 0, 0, 30, 20), Control("EDIT", 35, 0, 40, 12)},
             1,
             0,
             "Size & shape"},
            {"SS_NOPREFIX keeps the ampersand",
             {Static("R&D", 0, 0, 30, 12, NoPrefix), Control("EDIT", 35, 0, 40, 12)},
             1,
             0,
             "R&D"},
    };
    // In the fourth case Title ends at y 16 and the edit starts at 60, too far away to count, and
    // a button stands between them in the template, so nothing labels the edit. Push buttons and
    // check boxes name themselves and get -1 even beside a static, while owner-drawn buttons do
    // take a label. Names drop single ampersands, turn && into one and join lines with a space,
    // unless SS_NOPREFIX is set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int count = static_cast<int>(c.items.size());
        EXPECT_EQ(c.label, platform::LabelItemFor(c.items.data(), count, c.control));
        EXPECT_EQ(QString::fromUtf8(c.spoken), platform::AccessibleNameFor(c.items.data(), count, c.control));
    }
    // Input out of range gives -1: a null or empty array, an index equal to the count, or a
    // negative one.
    EXPECT_EQ(-1, platform::LabelItemFor(nullptr, 0, 0));
    const DialogItemTemplate one[] = {Control("EDIT", 0, 0, 10, 10)};
    EXPECT_EQ(-1, platform::LabelItemFor(one, 1, 1));
    EXPECT_EQ(-1, platform::LabelItemFor(one, 1, -1));
}

// Returns a visible marker when Qt offers no accessible interface, so a missing interface fails
// differently from an empty name.
QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible != nullptr ? accessible->text(QAccessible::Name) : QStringLiteral("<none>");
}

// The labels a control's accessible interface reports (what AT-SPI calls "labelled by").
QStringList LabelledBy(QWidget* widget) {
    QStringList labels;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    if (accessible == nullptr) return labels;
    // Each relation pairs the related interface with its relation flags. The first member is the
    // label, read here by its name.
    for (const auto& relation : accessible->relations(QAccessible::Label))
        labels << relation.first->text(QAccessible::Name);
    return labels;
}

TEST_F(DialogTest, ControlsOfTheProgramsDialogsAreNamedForScreenReaders) {
    struct Case {
        const char* dialogName;
        int id;
        const char* label;   // the static text that labels it
        bool namedDirectly;  // also its own accessible name (not for combo boxes, whose
                             // name on Linux is their current entry)
    };
    const Case cases[] = {
            {"IDD_MAINDIALOG", 1002, "解像度", false},   // motion modes
            {"IDD_MAINDIALOG", 1003, "解像度", false},   // scaling modes
            {"IDD_MAINDIALOG", 1005, "解像度", false},   // brightness modes
            {"IDD_MAINDIALOG", 1007, "色数", false},     // motion depths
            {"IDD_MAINDIALOG", 1010, "円色変更", true},  // owner-drawn colour buttons
            {"IDD_MAINDIALOG", 1011, "背景色変更", true},
            {"IDD_W2", 1009, "あなたに必要な機能", true},  // the report's texts
            {"IDD_W2", 1010, "このソフトでテストできる項目", true},
            {"IDD_W2", 1011, "解説", true},
    };
    // Each dialog opens once, and the inner loop skips the cases that belong to the other dialog.
    for (const char* dialogName : {"IDD_MAINDIALOG", "IDD_W2"}) {
        SCOPED_TRACE(dialogName);
        Run(dialogName, [&](HWND dialog) {
            for (const Case& c : cases) {
                if (std::string(c.dialogName) != dialogName) continue;
                SCOPED_TRACE(c.id);
                QWidget* control = ControlWidget(dialog, c.id);
                ASSERT_NE(nullptr, control);
                // The relation must list exactly one label, the static text named in the case.
                EXPECT_EQ(QStringList{QString::fromUtf8(c.label)}, LabelledBy(control));
                if (c.namedDirectly) EXPECT_EQ(QString::fromUtf8(c.label), AccessibleName(control));
            }
            // Buttons are named by their text; statics are labels reading theirs.
            EXPECT_EQ(std::string(dialogName) == "IDD_W2" ? QStringLiteral("チェック終了")
                                                          : QStringLiteral("動きのなめらかさ"),
                      AccessibleName(ControlWidget(dialog, std::string(dialogName) == "IDD_W2" ? 1015 : 1000)));
            // Every QLabel in the dialog must report the static text role and a non-empty name. At
            // least one must exist, so the loop checks something.
            int labels = 0;
            for (QLabel* label : WidgetOf(dialog)->findChildren<QLabel*>()) {
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
                ASSERT_NE(nullptr, accessible);
                EXPECT_EQ(QAccessible::StaticText, accessible->role());
                EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty());
                ++labels;
            }
            EXPECT_GT(labels, 0);
            // The script ends the dialog itself so Run can return.
            EndDialog(dialog, 0);
        });
    }
}

TEST_F(DialogTest, AStaticTextChangedByTheProgramIsWhatAScreenReaderReads) {
    Run("IDD_MAINDIALOG", [&](HWND dialog) {
        // The first of the three "色数" labels is the one beside the motion test's depths.
        QLabel* label = nullptr;
        // Only the first match is kept; later candidates are ignored once label is set.
        for (QLabel* candidate : WidgetOf(dialog)->findChildren<QLabel*>())
            if (label == nullptr && candidate->text() == QStringLiteral("色数")) label = candidate;
        ASSERT_NE(nullptr, label);
        const std::string replaced = ShiftJis("深さ");
        platform::Window* window = nullptr;
        // Finds the platform window that wraps the label, so the change goes through the program's
        // message path rather than straight to Qt.
        for (const auto& control : platform::ToDialog(dialog)->controls)
            if (control->widget == label) window = control.get();
        ASSERT_NE(nullptr, window);
        // The new text arrives as Shift JIS bytes, like every other text the program sends.
        SendMessageA(window->handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(replaced.c_str()));
        EXPECT_EQ(QStringLiteral("深さ"), AccessibleName(label));
        // The combo box's label relation follows the changed text, so it is read live and not
        // fixed when the dialog was built.
        EXPECT_EQ(QStringList{QStringLiteral("深さ")}, LabelledBy(ControlWidget(dialog, 1007)));
        EndDialog(dialog, 0);
    });
}

TEST_F(DialogTest, TabMovesTheFocusThroughTheTabStopsInTemplateOrder) {
    struct Case {
        const char* dialogName;
        std::vector<int> order;
    };
    const Case cases[] = {
            {"IDD_MAINDIALOG", {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1010, 1011, 1012, 1000}},
            {"IDD_W2", {1015, 1009, 1010, 1011, 1015}},
    };
    // Returning TRUE only to WM_INITDIALOG lets the first tab stop take the focus, which is where
    // each expected order starts. The handler stays set for every case.
    handler = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR { return message == WM_INITDIALOG; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialogName);
        std::vector<int> seen;
        Run(c.dialogName, [&](HWND dialog) {
            QWidget* widget = WidgetOf(dialog);
            for (size_t i = 0; i < c.order.size(); ++i) {
                // Records the focused control's id, or 0 if the focus is on something that is not
                // a control, then presses Tab on it. Each expected order ends with its first id
                // again, so the focus must wrap around.
                QWidget* focused = widget->focusWidget();
                int id = 0;
                for (const auto& control : platform::ToDialog(dialog)->controls)
                    if (control->widget == focused) id = control->id;
                seen.push_back(id);
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                // With nothing focused, the key goes to the dialog's widget instead.
                QCoreApplication::sendEvent(focused != nullptr ? focused : widget, &tab);
            }
            EndDialog(dialog, 0);
        });
        // Compared after Run returns, so a failure shows the whole order that was seen.
        EXPECT_EQ(c.order, seen);
    }
}

}  // namespace
