/*
 * Provides the harness that the application tests use. ProfileSandbox points XDG_CONFIG_HOME at a
 * temporary directory for its lifetime and puts the old value back afterwards. RunDialog opens a
 * Win32 dialog through RecordingProcedure, which notes the new handle and passes every message to
 * the caller's procedure; a zero-delay Qt timer then runs the script from inside the dialog's
 * modal loop. The Qt helpers find dialogs by caption and buttons by their text with ampersands
 * removed. DialogWatcher polls those captions every 10 ms and gives up after 60 seconds.
 */
#include "support/AppHarness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "ColourChooser.h"
#include "Platform.h"

namespace apptest {

ProfileSandbox::ProfileSandbox() {
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    // hadPrevious_ separates "unset" from "set to empty", so the destructor can either restore the
    // value or remove the variable.
    if (previous != nullptr) {
        hadPrevious_ = true;
        previous_ = previous;
    }
    setenv("XDG_CONFIG_HOME", directory_.path().toStdString().c_str(), 1);
}

ProfileSandbox::~ProfileSandbox() {
    if (hadPrevious_)
        setenv("XDG_CONFIG_HOME", previous_.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

std::string ProfileSandbox::Path() const { return directory_.path().toStdString() + "/Quorvale"; }

// When the file cannot be opened, nothing is copied and the result is "".
std::string ProfileSandbox::Text() const {
    std::ifstream file(Path(), std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

void ProfileSandbox::Write(const std::string& text) const {
    std::ofstream file(Path(), std::ios::binary | std::ios::trunc);
    file << text;
}

namespace {
// Each dialog opened through RunDialog keeps the procedure it was opened with, so that
// dialogs opened inside one another each reach their own.
std::map<HWND, DLGPROC> procedures;
// Set by RunDialog just before DialogBoxParamA. The first message from a not-yet-known handle
// takes it, so a nested RunDialog only affects the dialog it opens.
DLGPROC pendingProcedure = nullptr;
HWND openedDialog = nullptr;

// The first message for a new handle binds it to the pending procedure and records it as
// openedDialog. Later messages go straight to the procedure found in the map.
INT_PTR CALLBACK RecordingProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto known = procedures.find(dialog);
    if (known == procedures.end()) {
        known = procedures.emplace(dialog, pendingProcedure).first;
        openedDialog = dialog;
    }
    return known->second(dialog, message, wParam, lParam);
}
}  // namespace

INT_PTR RunDialog(const char* templateName, DLGPROC procedure, const std::function<void(HWND)>& script) {
    pendingProcedure = procedure;
    openedDialog = nullptr;
    // The handle is read when the timer fires inside the modal loop, after the dialog exists,
    // rather than when the timer is scheduled.
    HWND* opened = &openedDialog;
    QTimer::singleShot(0, [script, opened] {
        HWND dialog = *opened;
        script(dialog);
        // A script that stopped early (a failed assertion) must not leave the modal loop
        // running for ever.
        if (IsWindow(dialog) && (GetWindowLongA(dialog, GWL_STYLE) & WS_VISIBLE) != 0) {
            ADD_FAILURE() << "the dialog was still open when the test's script ended";
            SendMessageA(dialog, WM_CLOSE, 0, 0);
        }
    });
    INT_PTR result = DialogBoxParamA(platform::ModuleInstance(), templateName, nullptr, RecordingProcedure, 0);
    // Entries for destroyed windows are dropped, so a later window that reuses a handle value gets
    // bound to its own procedure.
    for (auto it = procedures.begin(); it != procedures.end();)
        it = IsWindow(it->first) ? std::next(it) : procedures.erase(it);
    return result;
}

void AnswerColourChooser(std::function<BOOL(CHOOSECOLORA&)> answer) {
    if (!answer) {
        platform::SetColourChooserAnswer(nullptr);
        return;
    }
    platform::SetColourChooserAnswer([answer](CHOOSECOLORA& chooser) { return answer(chooser) != FALSE; });
}

std::string ComboText(HWND dialog, int id, int index) {
    char text[1024] = {};
    LRESULT length =
            SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    // CB_GETLBTEXT returns CB_ERR, which is negative, for an index out of range.
    if (length < 0) return "<CB_ERR>";
    return std::string(text);
}

namespace {
// Removes mnemonic markers, so "&Cancel" matches "Cancel".
QString Plain(QString text) { return text.remove(QLatin1Char('&')); }
QAbstractButton* ButtonWithText(QWidget* dialog, const char* text) {
    if (dialog == nullptr) return nullptr;
    const QString wanted = QString::fromUtf8(text);
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (Plain(button->text()) == wanted) return button;
    return nullptr;
}
}  // namespace

QWidget* VisibleDialog(const char* caption) {
    const QString wanted = QString::fromUtf8(caption);
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == wanted) return widget;
    return nullptr;
}

bool Click(QWidget* dialog, const char* text) {
    QAbstractButton* button = ButtonWithText(dialog, text);
    if (button == nullptr) return false;
    button->click();
    return true;
}

bool IsTicked(QWidget* dialog, const char* text) {
    QAbstractButton* button = ButtonWithText(dialog, text);
    return button != nullptr && button->isChecked();
}

void PressCloseBox(QWidget* dialog) { dialog->close(); }

DialogWatcher::DialogWatcher() {
    // Poll runs every 10 ms on the Qt event loop.
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(10);
    clock_.start();
}

DialogWatcher::~DialogWatcher() { timer_.stop(); }

void DialogWatcher::On(const char* caption, std::function<void(QWidget*)> action) {
    watches_.push_back({caption, std::move(action), nullptr});
}

void DialogWatcher::Poll() {
    // Once 60000 ms have passed, every later poll closes all visible top-level windows and ignores
    // the watches.
    if (clock_.elapsed() > 60000) {
        gaveUp_ = true;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible()) widget->close();
        return;
    }
    for (Watch& watch : watches_) {
        QWidget* dialog = VisibleDialog(watch.caption.c_str());
        // Clearing current lets the same caption trigger its action again when a new dialog with
        // that caption appears.
        if (dialog == nullptr) {
            watch.current = nullptr;
            continue;
        }
        // Still the same dialog: its action has already been scheduled.
        if (watch.current == dialog) continue;
        watch.current = dialog;
        seen_.push_back(watch.caption);
        // QPointer skips the action if the dialog is gone before the deferred call runs. The
        // action is copied because watches_ can grow meanwhile.
        QPointer<QWidget> target = dialog;
        std::function<void(QWidget*)> action = watch.action;
        QTimer::singleShot(0, [target, action] {
            if (target) action(target);
        });
    }
}

}  // namespace apptest
