// The dialog templates of the program's resource script, as data. tools/rcconv writes
// them at build time from resources/Quorvale.rc; DialogBoxParamA builds dialogs from them.
#pragma once

#include "windows.h"

namespace platform {

// One control of a template, with the style the resource compiler would store
// (its statement's defaults included). Texts are UTF-8.
struct DialogItemTemplate {
    const char* className;  // "BUTTON", "STATIC", "EDIT" or "COMBOBOX"
    const char* text;       // empty for edits and combo boxes
    int id;                 // -1 for the statics without an id of their own
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;  // dialog units
};

struct DialogTemplate {
    const char* name;  // upper-case text name, or null for a numeric one
    int numericName;   // the number when name is null
    bool extended;     // DIALOGEX
    WORD language;     // MAKELANGID of the LANGUAGE in force
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;  // dialog units; cx and cy are the client area
    const char* caption;
    const char* fontFace;  // empty when the template has no FONT
    int fontPointSize;
    int fontWeight;
    bool fontItalic;
    int fontCharSet;
    const DialogItemTemplate* items;
    int itemCount;
};

extern const DialogTemplate kDialogTemplates[];
extern const int kDialogTemplateCount;

// The template a DialogBoxParamA name refers to: a text name (compared without regard to
// case, as resource names are), "#123", or MAKEINTRESOURCEA(123). Null when none matches.
const DialogTemplate* FindDialogTemplate(LPCSTR name);

}  // namespace platform
