// Helpers for the tests of the launcher, the colour buttons, the start-up and the wizard:
// a private settings profile per test, Shift-JIS conversion, and the profile's text.
#pragma once

#include <QTemporaryDir>

#include <string>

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

}  // namespace apptest
