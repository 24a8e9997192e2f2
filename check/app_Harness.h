// Helpers for the tests of the launcher, the colour buttons, the start-up and the wizard:
// a private settings profile per test, Shift-JIS conversion, and the profile's text.
#pragma once

#include <QTemporaryDir>

#include <functional>
#include <string>

#include "windows.h"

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

// UTF-8 text as the Shift-JIS (code page 932) bytes the program's own literals become.
std::string ShiftJis(const std::string& utf8);

// Lets the GUI thread's events run until the condition holds; false when it never did
// within the generous limit (thread hand-offs, never a measure of speed).
bool WaitUntil(const std::function<bool()>& condition, int limitMs = 20000);

// Opens a dialog modally the way the program does (no owner, initial parameter 0), runs the
// script once the dialog's modal loop runs, and returns the dialog's result. The script
// gets the dialog's handle and must end the dialog (or let the dialog end itself).
INT_PTR RunDialog(const char* templateName, DLGPROC procedure, const std::function<void(HWND)>& script);

// The text of one entry of a drop-down list.
std::string ComboText(HWND dialog, int id, int index);

}  // namespace apptest
