// What the dialog files share: the style bits of dialogs and controls, the window objects
// of a dialog and its controls, and the text helpers. Not part of the Win32 surface.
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

// Style bits the dialog code reads (Win32 values; the program itself never names them).
namespace dialogstyle {
constexpr DWORD DsModalFrame = 0x0080;
constexpr DWORD DsSetFont = 0x0040;
constexpr DWORD DsCenter = 0x0800;
constexpr DWORD WsMaximizeBox = 0x00010000;
constexpr DWORD WsExClientEdge = 0x00000200;

constexpr DWORD BsTypeMask = 0x000F;
constexpr DWORD BsPushButton = 0x0000;
constexpr DWORD BsDefPushButton = 0x0001;
constexpr DWORD BsCheckBox = 0x0002;
constexpr DWORD BsAutoCheckBox = 0x0003;
constexpr DWORD BsOwnerDraw = 0x000B;
constexpr DWORD BsMultiLine = 0x2000;

constexpr DWORD SsTypeMask = 0x001F;
constexpr DWORD SsLeft = 0x0000;
constexpr DWORD SsCenter = 0x0001;
constexpr DWORD SsRight = 0x0002;
constexpr DWORD SsNoPrefix = 0x0080;
constexpr DWORD SsCenterImage = 0x0200;
constexpr DWORD SsSunken = 0x1000;

constexpr DWORD EsMultiLine = 0x0004;
constexpr DWORD EsAutoHScroll = 0x0080;
constexpr DWORD EsReadOnly = 0x0800;
constexpr DWORD EsWantReturn = 0x1000;

constexpr DWORD CbsTypeMask = 0x0003;
constexpr DWORD CbsDropDownList = 0x0003;
constexpr DWORD CbsSort = 0x0100;
}  // namespace dialogstyle

// Messages and values the controls answer besides those in windows.h.
namespace dialogmessage {
constexpr UINT WmSetText = 0x000C;
constexpr UINT WmGetText = 0x000D;
constexpr UINT WmGetTextLength = 0x000E;
constexpr UINT BmClick = 0x00F5;
constexpr UINT CbAddString = 0x0143;
constexpr UINT CbGetLbTextLen = 0x0149;
constexpr UINT OdsDisabled = 0x0004;
constexpr LRESULT CbOkay = 0;
}  // namespace dialogmessage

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
void DrawWrappedText(QPainter& painter, const QRect& rect, const QString& text,
                     Qt::Alignment horizontal, bool centreVertically);

}  // namespace platform
