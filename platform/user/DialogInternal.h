// What the dialog files share: the window objects of a dialog and its controls, and the
// text helpers. Not part of the Win32 surface.
#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "DialogTemplates.h"
#include "WindowObjects.h"

class QEventLoop;
class QFont;
class QPainter;
class QRect;
class QWidget;

namespace platform {

struct DialogWindow;

// A control of a dialog. Its widget lives as long as the dialog's widget.
struct ControlWindow : Window {
    const DialogItemTemplate* item = nullptr;
    DialogWindow* dialog = nullptr;
    bool changingSelection = false;  // our own combo-box changes send no CBN_SELCHANGE

    LRESULT Deliver(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// A dialog made by DialogBoxParamA; it lives for the length of that call.
struct DialogWindow : Window {
    const DialogTemplate* dialogTemplate = nullptr;
    LPARAM initParam = 0;
    std::vector<std::unique_ptr<ControlWindow>> controls;
    int baseUnitX = 0;  // dialog base units of the dialog font, in pixels
    int baseUnitY = 0;
    bool hasDefaultLook = false;  // a default push button is drawn as such
    bool ended = false;
    INT_PTR result = 0;
    QEventLoop* loop = nullptr;  // the modal loop while it runs

    // DefDlgProc: the dialog procedure first, then the dialog's default handling.
    LRESULT Deliver(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Sends WM_COMMAND with the control's id and notification, as a control does.
    void Notify(const ControlWindow& control, WORD code);
    void Command(int id, WORD code, HWND control);
    ControlWindow* Control(int id) const;
};

DialogWindow* ToDialog(HWND handle);
ControlWindow* ToControl(HWND handle);

// Pixels for dialog units, as the system computes them.
int DialogUnitsToPixelsX(const DialogWindow& dialog, int units);
int DialogUnitsToPixelsY(const DialogWindow& dialog, int units);

// Makes the Qt widget of a control from its template; it is a child of parent.
QWidget* CreateControlWidget(ControlWindow& control, QWidget* parent);

// Draws text wrapped to the rectangle's width, breaking lines between words or, in text
// without spaces such as Japanese, between characters; '\n' starts a new line. The lines
// stand at the top or, with centreVertically, in the middle, and are clipped to rect.
void DrawWrappedText(QPainter& painter, const QRect& rect, const QString& text, Qt::Alignment horizontal,
                     bool centreVertically);

}  // namespace platform
