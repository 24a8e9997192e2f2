// rcconv: turns the dialog templates of a Windows resource script into C++ data for the
// platform layer (platform/user/DialogTemplates.h). The build runs it through Main.cpp;
// the test suite links this library and calls it directly.
//
// It reads the subset of resource-script syntax Quorvale's script uses: #include of a
// local header (system headers are skipped: the Win32 names are built in), #define of
// numbers, #ifdef/#ifndef/#else/#endif, #pragma code_page(65001); LANGUAGE; DIALOG and
// DIALOGEX with STYLE, EXSTYLE, CAPTION, FONT, LANGUAGE and BEGIN/END or braces; the
// controls PUSHBUTTON, DEFPUSHBUTTON, AUTOCHECKBOX, LTEXT, CTEXT, RTEXT, EDITTEXT, COMBOBOX
// and CONTROL; style expressions with |, +, -, ~, NOT and parentheses; ICON and manifest
// (type 24) resources, which are checked and skipped. Anything else stops the conversion
// with "file:line: message", so the build fails where the script is.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace rcconv {

// What stops a conversion; what() is "file:line: error: message".
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Location {
    std::string file;
    int line = 0;
};

struct Control {
    std::string className;
    std::string text;
    int id = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
};

struct Dialog {
    std::string name;  // empty for a numeric name
    int numericName = 0;
    bool extended = false;
    uint16_t language = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    std::string fontFace;
    int fontPointSize = 0;
    int fontWeight = 0;
    bool fontItalic = false;
    int fontCharSet = 1;  // DEFAULT_CHARSET
    std::vector<Control> controls;
    Location where;
};

// The dialogs of the script at path, with the files it includes. Throws Error.
std::vector<Dialog> ParseScript(const std::string& path);

// The C++ source that defines kDialogTemplates and kDialogTemplateCount for these dialogs;
// source names the script in the file's first line.
std::string WriteCpp(const std::vector<Dialog>& dialogs, const std::string& source);

// A C string literal holding exactly these bytes; octal escapes cannot run into the
// characters that follow them, unlike hex ones.
std::string CString(const std::string& bytes);

}  // namespace rcconv
