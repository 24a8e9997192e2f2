// Helpers for the tests of the launcher, the colour buttons, the start-up and the wizard:
// a private settings profile per test, Shift-JIS conversion, and the profile's text.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "windows.h"
#include "commdlg.h"

namespace apptest {

// Points the bare profile name at a fresh, empty directory for the life of the object.
class ProfileSandbox {
public:
    ProfileSandbox();
    ~ProfileSandbox();
    // The whole profile file, or "" when it does not exist.
    std::string Text() const;
    // Writes the profile file as given.
    void Write(const std::string& text) const;
    std::string Path() const;

private:
    QTemporaryDir directory_;
    std::string previous_;
    bool hadPrevious_ = false;
};

using testsupport::ShiftJis;
using testsupport::WaitUntil;

// Opens a dialog modally the way the program does (no owner, initial parameter 0), runs the
// script once the dialog's modal loop runs, and returns the dialog's result. The script
// gets the dialog's handle and must end the dialog (or let the dialog end itself).
INT_PTR RunDialog(const char* templateName, DLGPROC procedure, const std::function<void(HWND)>& script);

// Answers every ChooseColorA call with the function (as the user would, through the
// record), or lets the real chooser open again when given null.
void AnswerColourChooser(std::function<BOOL(CHOOSECOLORA&)> answer);

// The text of one entry of a drop-down list.
std::string ComboText(HWND dialog, int id, int index);

// Dialogs as the user meets them: the visible top-level window with a caption, its
// buttons and boxes by their text. Texts are given in UTF-8.
QWidget* VisibleDialog(const char* caption);
// Clicks the button or check box with that text; false when the dialog has none.
bool Click(QWidget* dialog, const char* text);
// Whether the check box with that text is ticked (false when there is none).
bool IsTicked(QWidget* dialog, const char* text);
// The close box in the caption.
void PressCloseBox(QWidget* dialog);

// Watches for dialogs while modal loops run: each time a dialog with a watched caption
// appears, its action runs once, on its own turn of the event loop (so an action may
// open further modal dialogs while the watching goes on).
class DialogWatcher {
public:
    DialogWatcher();
    ~DialogWatcher();
    void On(const char* caption, std::function<void(QWidget*)> action);
    // The captions of the dialogs in the order they appeared.
    std::vector<std::string> Seen() const { return seen_; }
    // True when a dialog stayed open so long that the watcher closed everything itself,
    // so that a failing test ends instead of hanging in a modal loop.
    bool GaveUp() const { return gaveUp_; }

private:
    void Poll();
    struct Watch {
        std::string caption;
        std::function<void(QWidget*)> action;
        QPointer<QWidget> current;
    };
    std::vector<Watch> watches_;
    std::vector<std::string> seen_;
    QTimer timer_;
    QElapsedTimer clock_;
    bool gaveUp_ = false;
};

}  // namespace apptest
