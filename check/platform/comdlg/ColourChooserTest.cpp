// ChooseColorA: the record it checks, the custom colours it reads and writes back, the
// colour it returns, both through the test seam and through the chooser dialog itself.
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "ColourChooser.h"
#include "support/DialogFixture.h"

namespace {

// Each custom colour differs and stays in range. Colour i is RGB(16i, 255-8i, 3i), so i = 5 gives
// RGB(80, 215, 15) and i = 15 gives RGB(240, 135, 45).
std::array<COLORREF, 16> SampleCustomColours() {
    std::array<COLORREF, 16> colours{};
    for (size_t i = 0; i < 16; ++i) colours[i] = RGB(i * 16, 255 - i * 8, i * 3);
    return colours;
}

class ColourChooserTest : public ::testing::Test {
protected:
    // SetUp builds a valid record: the right size, green as the initial colour, the fixture's
    // custom colours and CC_RGBINIT. The tests that loop call it again to reset the record between
    // rounds.
    void SetUp() override {
        custom_ = SampleCustomColours();
        record_.lStructSize = sizeof(CHOOSECOLORA);
        record_.rgbResult = RGB(0, 255, 0);
        record_.lpCustColors = custom_.data();
        record_.Flags = CC_RGBINIT;
    }
    // Clearing the seam lets later tests reach the real dialog.
    void TearDown() override { platform::SetColourChooserAnswer(nullptr); }

    // The record points into this array, so anything written back lands here, where the tests
    // compare it with SampleCustomColours.
    std::array<COLORREF, 16> custom_{};
    CHOOSECOLORA record_{};
};

// Each record has one defect: size 37, no custom colours, or an owner that is the record's own
// address rather than a window. A null record is also refused. The seam is never asked, and
// neither the result nor the colours change.
TEST_F(ColourChooserTest, RefusesABadRecordAndTouchesNothing) {
    bool asked = false;
    platform::SetColourChooserAnswer([&](CHOOSECOLORA&) { return asked = true; });
    CHOOSECOLORA wrongSize = record_;
    wrongSize.lStructSize = 36 + 1;
    EXPECT_FALSE(ChooseColorA(&wrongSize));
    CHOOSECOLORA noColours = record_;
    noColours.lpCustColors = nullptr;
    EXPECT_FALSE(ChooseColorA(&noColours));
    CHOOSECOLORA badOwner = record_;
    badOwner.hwndOwner = reinterpret_cast<HWND>(&badOwner);
    EXPECT_FALSE(ChooseColorA(&badOwner));
    EXPECT_FALSE(ChooseColorA(nullptr));
    EXPECT_FALSE(asked);
    EXPECT_EQ(wrongSize.rgbResult, RGB(0, 255, 0));
    EXPECT_EQ(custom_, SampleCustomColours());
}

// The seam sees the record as it is opened and edits it. On OK, both the edited custom colour and
// the result come back. On Cancel, neither does.
TEST_F(ColourChooserTest, SeamSeesTheOpeningRecordAndOkWritesBackWhileCancelDoesNot) {
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        SetUp();
        CHOOSECOLORA seen{};
        std::array<COLORREF, 16> seenColours{};
        platform::SetColourChooserAnswer([&](CHOOSECOLORA& chooser) {
            seen = chooser;
            std::copy(chooser.lpCustColors, chooser.lpCustColors + 16, seenColours.begin());
            chooser.lpCustColors[3] = RGB(1, 2, 3);  // the user edits a custom colour
            chooser.rgbResult = RGB(0, 0, 255);
            return ok;
        });
        EXPECT_EQ(ChooseColorA(&record_), ok ? TRUE : FALSE);
        EXPECT_EQ(seen.rgbResult, RGB(0, 255, 0));
        EXPECT_EQ(seen.Flags, static_cast<DWORD>(CC_RGBINIT));
        EXPECT_EQ(seenColours, SampleCustomColours());
        std::array<COLORREF, 16> expected = SampleCustomColours();
        if (ok) expected[3] = RGB(1, 2, 3);
        EXPECT_EQ(custom_, expected);
        EXPECT_EQ(record_.rgbResult, ok ? RGB(0, 0, 255) : RGB(0, 255, 0));
    }
}

// The chooser dialog itself, driven as a user would.
class ChooserDialogTest : public ColourChooserTest {
protected:
    // The chooser is found as the visible top-level window with the chooser's title.
    static QDialog* OpenChooser() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->windowTitle() == QStringLiteral("色の設定"))
                return qobject_cast<QDialog*>(widget);
        return nullptr;
    }
    static QPushButton* Button(QDialog* chooser, const QString& text) {
        for (QPushButton* button : chooser->findChildren<QPushButton*>())
            if (button->text() == text) return button;
        return nullptr;
    }
    // Spin boxes in the order hue, saturation, luminance, red, green, blue.
    static QList<QSpinBox*> Numbers(QDialog* chooser) { return chooser->findChildren<QSpinBox*>(); }
    // This relies on spin boxes 3 to 5 holding red, green and blue, the order Numbers describes.
    static COLORREF Shown(QDialog* chooser) {
        QList<QSpinBox*> numbers = Numbers(chooser);
        return RGB(numbers[3]->value(), numbers[4]->value(), numbers[5]->value());
    }
    // The colour boxes: 48 basic ones, then the 16 custom ones.
    static QList<QAbstractButton*> Swatches(QDialog* chooser) {
        // Every button that is not a push button counts as a colour box.
        QList<QAbstractButton*> out;
        for (QAbstractButton* button : chooser->findChildren<QAbstractButton*>())
            if (qobject_cast<QPushButton*>(button) == nullptr) out.push_back(button);
        return out;
    }

    // Runs ChooseColorA with a script that acts on the open chooser.
    BOOL Choose(const std::function<void(QDialog*)>& script) {
        // The script is queued with a zero timer so it runs inside the modal loop ChooseColorA
        // starts. It waits until the chooser is visible, and ChooseColorA returns only once the
        // script has closed it. An ASSERT failing here leaves only the lambda.
        QTimer::singleShot(0, [script] {
            QDialog* chooser = nullptr;
            ASSERT_TRUE(dialogtest::WaitUntil([&] { return (chooser = OpenChooser()) != nullptr; }));
            script(chooser);
        });
        return ChooseColorA(&record_);
    }
};

// OK without any edits returns the initial green and leaves all 48 + 16 boxes' custom colours as
// they were.
TEST_F(ChooserDialogTest, OpensWithTheInitialColourAndReturnsItOnOk) {
    int swatches = 0;
    EXPECT_TRUE(Choose([&](QDialog* chooser) {
        EXPECT_EQ(Shown(chooser), RGB(0, 255, 0));
        swatches = static_cast<int>(Swatches(chooser).size());
        Button(chooser, QStringLiteral("OK"))->click();
    }));
    EXPECT_EQ(swatches, 48 + 16);
    EXPECT_EQ(record_.rgbResult, RGB(0, 255, 0));
    EXPECT_EQ(custom_, SampleCustomColours());

    // Without CC_RGBINIT the chooser starts at black.
    record_.Flags = 0;
    EXPECT_TRUE(Choose([](QDialog* chooser) {
        EXPECT_EQ(Shown(chooser), RGB(0, 0, 0));
        Button(chooser, QStringLiteral("OK"))->click();
    }));
    EXPECT_EQ(record_.rgbResult, RGB(0, 0, 0));
}

TEST_F(ChooserDialogTest, ShowsTheCallersCustomColoursAndWritesTheEditedOnesBackOnOk) {
    EXPECT_TRUE(Choose([](QDialog* chooser) {
        QList<QAbstractButton*> swatches = Swatches(chooser);
        // Clicking a custom box makes its colour current and also selects it as the box that "add"
        // fills. So box 2, not box 5, receives RGB(12, 34, 56).
        swatches[48 + 5]->click();  // custom colour 5 becomes the current colour
        EXPECT_EQ(Shown(chooser), SampleCustomColours()[5]);
        swatches[48 + 2]->click();  // and box 2 the one that "add" fills
        Button(chooser, QStringLiteral("色の作成(&D) >>"))->click();
        QList<QSpinBox*> numbers = Numbers(chooser);
        numbers[3]->setValue(12);
        numbers[4]->setValue(34);
        numbers[5]->setValue(56);
        Button(chooser, QStringLiteral("作成した色に追加(&A)"))->click();
        Button(chooser, QStringLiteral("OK"))->click();
    }));
    std::array<COLORREF, 16> expected = SampleCustomColours();
    expected[2] = RGB(12, 34, 56);
    EXPECT_EQ(custom_, expected);
    EXPECT_EQ(record_.rgbResult, RGB(12, 34, 56));
}

TEST_F(ChooserDialogTest, CancelEscapeAndCloseWriteNothing) {
    // The three ways out are the cancel button, the Escape key and closing the window.
    const std::function<void(QDialog*)> leave[] = {
            [](QDialog* chooser) { Button(chooser, QStringLiteral("キャンセル"))->click(); },
            [](QDialog* chooser) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(chooser, &escape);
            },
            [](QDialog* chooser) { chooser->close(); },
    };
    // Each round first adds basic colour 1 into a custom box. This shows that leaving without OK
    // discards even a stored custom colour, and ChooseColorA returns FALSE.
    for (const auto& how : leave) {
        SetUp();
        EXPECT_FALSE(Choose([&](QDialog* chooser) {
            Swatches(chooser)[0]->click();
            Button(chooser, QStringLiteral("作成した色に追加(&A)"))->click();
            how(chooser);
        }));
        EXPECT_EQ(record_.rgbResult, RGB(0, 255, 0));
        EXPECT_EQ(custom_, SampleCustomColours());
    }
}

TEST_F(ChooserDialogTest, FullOpenAndPreventFullOpen) {
    // CC_FULLOPEN opens with the spin boxes shown. CC_PREVENTFULLOPEN keeps them hidden. Both
    // disable the button that opens the full part.
    record_.Flags = CC_RGBINIT | CC_FULLOPEN;
    Choose([](QDialog* chooser) {
        EXPECT_TRUE(Numbers(chooser)[0]->isVisible());
        EXPECT_FALSE(Button(chooser, QStringLiteral("色の作成(&D) >>"))->isEnabled());
        chooser->reject();
    });
    record_.Flags = CC_RGBINIT | CC_PREVENTFULLOPEN;
    Choose([](QDialog* chooser) {
        EXPECT_FALSE(Numbers(chooser)[0]->isVisible());
        EXPECT_FALSE(Button(chooser, QStringLiteral("色の作成(&D) >>"))->isEnabled());
        chooser->reject();
    });
}

// What a screen reader says: every control that takes the focus has a name, a colour box
// says its place and colour, and a custom box renamed when a new colour is stored in it.
TEST_F(ChooserDialogTest, EveryControlIsNamedForScreenReaders) {
    // Full open makes the spin boxes visible, so they are counted among the focusable controls.
    record_.Flags = CC_RGBINIT | CC_FULLOPEN;
    Choose([](QDialog* chooser) {
        auto name = [](QWidget* widget) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
        };
        int focusable = 0;
        for (QWidget* widget : chooser->findChildren<QWidget*>()) {
            if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(chooser)) continue;
            ++focusable;
            EXPECT_FALSE(name(widget).isEmpty()) << widget->metaObject()->className();
        }
        // The 64 colour boxes alone take the focus, so more than 64 means the other controls were
        // counted too.
        EXPECT_GT(focusable, 64);
        EXPECT_EQ(QStringLiteral("色合い"), name(Numbers(chooser)[0]));
        QList<QAbstractButton*> swatches = Swatches(chooser);
        EXPECT_EQ(QStringLiteral("基本色 1: 赤 255、緑 128、青 128"), name(swatches[0]));
        // Custom box 1 holds sample colour 0, RGB(0, 255, 0), so its name gives those values.
        EXPECT_EQ(QStringLiteral("作成した色 1: 赤 0、緑 255、青 0"), name(swatches[48]));
        // Clicking box 1 selects it as the box "add" fills. After the add, its name is rebuilt
        // from the new colour.
        swatches[48]->click();
        QList<QSpinBox*> numbers = Numbers(chooser);
        numbers[3]->setValue(12);
        numbers[4]->setValue(34);
        numbers[5]->setValue(56);
        Button(chooser, QStringLiteral("作成した色に追加(&A)"))->click();
        EXPECT_EQ(QStringLiteral("作成した色 1: 赤 12、緑 34、青 56"), name(swatches[48]));
        chooser->reject();
    });
}

// Set QUORVALE_DIALOG_SNAPSHOTS to a directory to look at the chooser as a picture.
TEST_F(ChooserDialogTest, SnapshotForTheEye) {
    QByteArray directory = qgetenv("QUORVALE_DIALOG_SNAPSHOTS");
    // Without a directory, nothing is written and the test is skipped.
    if (directory.isEmpty()) GTEST_SKIP() << "QUORVALE_DIALOG_SNAPSHOTS not set";
    record_.Flags = CC_RGBINIT | CC_FULLOPEN;
    Choose([&](QDialog* chooser) {
        chooser->grab().save(QString::fromLocal8Bit(directory) + "/ChooseColor.png");
        chooser->reject();
    });
}

// Opened from a dialog, the chooser blocks that dialog only.
class ChooserOwnerTest : public dialogtest::DialogTest {};

TEST_F(ChooserOwnerTest, IsModalToItsOwner) {
    std::array<COLORREF, 16> custom = SampleCustomColours();
    // The record is owned by the launcher dialog opened by Run, and the chooser must become modal
    // to that window only.
    Run("IDD_MAINDIALOG", [&](HWND launcher) {
        CHOOSECOLORA record{};
        record.lStructSize = sizeof record;
        record.hwndOwner = launcher;
        record.lpCustColors = custom.data();
        record.Flags = CC_RGBINIT;
        record.rgbResult = RGB(255, 0, 0);
        QTimer::singleShot(0, [launcher] {
            QDialog* chooser = nullptr;
            ASSERT_TRUE(dialogtest::WaitUntil([&] {
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (widget->isVisible() && widget->windowTitle() == QStringLiteral("色の設定"))
                        chooser = qobject_cast<QDialog*>(widget);
                return chooser != nullptr;
            }));
            // The chooser is modal to its window, not the whole application, and its parent is the
            // widget behind the launcher handle.
            EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
            EXPECT_EQ(chooser->parentWidget(), dialogtest::WidgetOf(launcher));
            chooser->accept();
        });
        // Accepting without edits returns TRUE with the initial red colour.
        EXPECT_TRUE(ChooseColorA(&record));
        EXPECT_EQ(record.rgbResult, RGB(255, 0, 0));
        // Closing the launcher lets Run return.
        EndDialog(launcher, 0);
    });
}

}  // namespace
