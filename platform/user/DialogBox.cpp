// user32 modal dialog boxes: DialogBoxParamA, EndDialog, the dialog's default handling
// (DefDlgProc: WM_SYSCOMMAND SC_CLOSE -> WM_CLOSE -> WM_COMMAND IDCANCEL, Escape -> IDCANCEL,
// Enter -> the default push button), and the window geometry calls GetWindowRect,
// GetClientRect and InvalidateRect for dialogs and their controls.
// A dialog is a QDialog with its controls placed absolutely, in dialog units of its font.
// It runs in a nested event loop on the GUI thread; a dialog without an owner blocks no
// other window, one with an owner blocks that owner (window modality). A dialog without an
// owner is an ordinary top-level window; once a window manager has framed a dialog, its
// frame is put where the template says.
// Left out: modeless dialogs (CreateDialog*), DM_* messages, WM_SETFONT/WM_GETDLGCODE,
// menus and window classes in templates, arrow-key navigation between controls (Qt's own
// Tab order applies), and owners on other threads. Windows made from a class have no
// geometry here: GetWindowRect and GetClientRect fail for them.
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <QComboBox>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "DialogAccessibility.h"
#include "DialogInternal.h"
#include "GuiThread.h"

namespace platform {

namespace {

[[noreturn]] void ProgrammingError(const char* message) {
    std::fprintf(stderr, "Quorvale platform: %s\n", message);
    std::abort();
}

class DialogWidget : public QDialog {
public:
    DialogWidget(DialogWindow& dialog, QWidget* parent, Qt::WindowFlags flags)
        : QDialog(parent, flags), dialog_(dialog) {}

    // Qt's own ways of ending a dialog do nothing: the dialog procedure decides.
    void done(int) override {}
    void accept() override {}
    void reject() override {}

    // Runs once, after the first paint: by then a window manager has framed the window.
    std::function<void()> afterFirstPaint;

protected:
    void paintEvent(QPaintEvent* event) override {
        QDialog::paintEvent(event);
        if (afterFirstPaint) {
            QMetaObject::invokeMethod(this, std::move(afterFirstPaint), Qt::QueuedConnection);
            afterFirstPaint = nullptr;
        }
    }

    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        dialog_.Deliver(WM_SYSCOMMAND, SC_CLOSE, 0);
    }

    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Escape:
            if (event->modifiers() & ~Qt::KeypadModifier) break;
            dialog_.Command(IDCANCEL, BN_CLICKED, HandleOf(dialog_.Control(IDCANCEL)));
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            if (FocusedWantsReturn()) return;  // a read-only one just keeps it
            int id = DefaultId();
            dialog_.Command(id, BN_CLICKED, HandleOf(dialog_.Control(id)));
            return;
        }
        default: break;
        }
        QWidget::keyPressEvent(event);  // not QDialog's: it would click or reject
    }

private:
    static HWND HandleOf(const ControlWindow* control) { return control != nullptr ? control->handle : nullptr; }

    // A multi-line edit with ES_WANTRETURN takes Enter for itself.
    bool FocusedWantsReturn() const {
        const DWORD wants = ES_MULTILINE | ES_WANTRETURN;
        for (const auto& control : dialog_.controls) {
            if (control->widget != nullptr && control->widget == focusWidget())
                return std::strcmp(control->item->className, "EDIT") == 0 && (control->item->style & wants) == wants;
        }
        return false;
    }

    // A focused push button is the default one; otherwise the template's default push
    // button, and IDOK when there is none.
    int DefaultId() const {
        for (const auto& control : dialog_.controls) {
            if (control->widget != nullptr && control->widget == focusWidget() &&
                qobject_cast<QPushButton*>(control->widget) != nullptr)
                return control->id;
        }
        for (const auto& control : dialog_.controls) {
            const DialogItemTemplate& item = *control->item;
            if (std::strcmp(item.className, "BUTTON") == 0 && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                return item.id;
        }
        return IDOK;
    }

    DialogWindow& dialog_;
};

QFont DialogFont(const DialogTemplate& dialogTemplate) {
    if ((dialogTemplate.style & DS_SETFONT) == 0 || dialogTemplate.fontFace[0] == 0) return QApplication::font();
    QFont font(QString::fromUtf8(dialogTemplate.fontFace));
    // The system asks for -MulDiv(points, LOGPIXELSY, 72): the em height in pixels.
    font.setPixelSize(MulDiv(dialogTemplate.fontPointSize, 96, 72));
    if (dialogTemplate.fontWeight > 0)
        font.setWeight(static_cast<QFont::Weight>(qBound(1, dialogTemplate.fontWeight, 1000)));
    font.setItalic(dialogTemplate.fontItalic);
    return font;
}

// An ownerless dialog is a top-level window of its own, as on the system's taskbar. As a
// Qt dialog it would be transient for the whole application, and X11 window managers keep
// such a dialog above every window of the application, the full-screen one included.
Qt::WindowFlags DialogWindowFlags(DWORD style, bool owned) {
    Qt::WindowFlags flags = (owned ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint;
    if ((style & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
    if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    return flags;
}

// Position and size are converted each on their own, as the system creates controls, so
// controls of the same size in dialog units have the same size in pixels.
QRect ControlRect(const DialogWindow& dialog, const DialogItemTemplate& item) {
    return QRect(DialogUnitsToPixelsX(dialog, item.x), DialogUnitsToPixelsY(dialog, item.y),
                 DialogUnitsToPixelsX(dialog, item.cx), DialogUnitsToPixelsY(dialog, item.cy));
}

void BuildControls(DialogWindow& dialog, QDialog* widget) {
    const DialogTemplate& dialogTemplate = *dialog.dialogTemplate;
    QWidget* previousTabStop = nullptr;
    for (int i = 0; i < dialogTemplate.itemCount; ++i) {
        const DialogItemTemplate& item = dialogTemplate.items[i];
        auto control = std::make_unique<ControlWindow>();
        control->item = &item;
        control->dialog = &dialog;
        control->className = item.className;
        control->style = item.style;
        control->exStyle = item.exStyle;
        control->instance = dialog.instance;
        control->id = item.id;
        control->parent = &dialog;
        RegisterWindow(control.get());
        QWidget* child = CreateControlWidget(*control, widget);
        control->widget = child;
        QRect rect = ControlRect(dialog, item);
        if (auto* combo = qobject_cast<QComboBox*>(child)) {
            // The template's height includes the dropped-down list; the closed box has
            // the height of its font.
            int closed = combo->sizeHint().height();
            int itemHeight = qMax(1, QFontMetrics(combo->font()).height() + 2);
            combo->setMaxVisibleItems(qMax(1, (rect.height() - closed) / itemHeight));
            rect.setHeight(closed);
        }
        child->setGeometry(rect);
        child->setVisible((item.style & WS_VISIBLE) != 0);
        child->setEnabled((item.style & WS_DISABLED) == 0);
        if (child->focusPolicy() != Qt::NoFocus) {
            if (previousTabStop != nullptr) QWidget::setTabOrder(previousTabStop, child);
            previousTabStop = child;
        }
        dialog.controls.push_back(std::move(control));
    }
    LinkDialogLabels(dialog);
}

// The first control that Tab reaches: visible, enabled, with WS_TABSTOP.
ControlWindow* FirstTabStop(const DialogWindow& dialog) {
    for (const auto& control : dialog.controls) {
        DWORD style = control->item->style;
        if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) return control.get();
    }
    return nullptr;
}

// Where the dialog's frame (its window rectangle) goes on the screen.
QPoint PlacedTopLeft(DialogWindow& dialog, QDialog* widget, QWidget* ownerWidget) {
    const DialogTemplate& dialogTemplate = *dialog.dialogTemplate;
    QScreen* screen = ownerWidget != nullptr ? ownerWidget->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return widget->frameGeometry().topLeft();
    if (dialogTemplate.style & DS_CENTER) {
        QRect area = ownerWidget != nullptr ? ownerWidget->window()->frameGeometry() : screen->availableGeometry();
        // The frame counts: once the window is shown its frame is known and this runs again.
        QRect placed(QPoint(0, 0), widget->frameGeometry().size());
        placed.moveCenter(area.center());
        // A dialog larger than the screen keeps its top-left corner (caption and first
        // controls) on the screen, as the system does.
        const QRect screenArea = screen->availableGeometry();
        placed.moveLeft(std::max(placed.left(), screenArea.left()));
        placed.moveTop(std::max(placed.top(), screenArea.top()));
        return placed.topLeft();
    }
    // The template's position counts from the owner's client area, or from the screen.
    QPoint origin = ownerWidget != nullptr ? ownerWidget->mapToGlobal(QPoint(0, 0)) : screen->geometry().topLeft();
    return origin +
           QPoint(DialogUnitsToPixelsX(dialog, dialogTemplate.x), DialogUnitsToPixelsY(dialog, dialogTemplate.y));
}

void Place(DialogWindow& dialog, QDialog* widget, QWidget* ownerWidget) {
    widget->move(PlacedTopLeft(dialog, widget, ownerWidget));
}

// Once a window manager has framed the shown dialog, its frame goes where it belongs. The
// position is given for the window inside the frame: window managers that ignore the
// request's gravity (i3) read it that way, and the others honour it.
void PlaceFramed(DialogWindow& dialog, QDialog* widget, QWidget* ownerWidget) {
    QWindow* window = widget->windowHandle();
    const QPoint wanted = PlacedTopLeft(dialog, widget, ownerWidget);
    if (window == nullptr || widget->frameGeometry().topLeft() == wanted) return;
    const QMargins frame = window->frameMargins();
    window->setPosition(wanted + QPoint(frame.left(), frame.top()));
}

}  // namespace

// ---------------------------------------------------------------- dialog windows

DialogWindow* ToDialog(HWND handle) { return dynamic_cast<DialogWindow*>(ToWindow(handle)); }
ControlWindow* ToControl(HWND handle) { return dynamic_cast<ControlWindow*>(ToWindow(handle)); }

int DialogUnitsToPixelsX(const DialogWindow& dialog, int units) { return MulDiv(units, dialog.baseUnitX, 4); }
int DialogUnitsToPixelsY(const DialogWindow& dialog, int units) { return MulDiv(units, dialog.baseUnitY, 8); }

ControlWindow* DialogWindow::Control(int controlId) const {
    for (const auto& control : controls)
        if (control->id == controlId) return control.get();
    return nullptr;
}

void DialogWindow::Command(int controlId, WORD code, HWND control) {
    WPARAM wParam = static_cast<WPARAM>((static_cast<DWORD>(code) << 16) | static_cast<WORD>(controlId));
    Deliver(WM_COMMAND, wParam, reinterpret_cast<LPARAM>(control));
}

void DialogWindow::Notify(const ControlWindow& control, WORD code) { Command(control.id, code, control.handle); }

LRESULT DialogWindow::Deliver(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND self = handle;
    INT_PTR handled = dialogProc != nullptr ? dialogProc(self, message, wParam, lParam) : FALSE;
    if (handled) return handled;
    if (ToWindow(self) != this) return 0;  // the procedure may have ended everything
    switch (message) {
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) Deliver(WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE: {
        ControlWindow* cancel = Control(IDCANCEL);
        if (cancel != nullptr && cancel->widget != nullptr && !cancel->widget->isEnabled()) return 0;
        Command(IDCANCEL, BN_CLICKED, cancel != nullptr ? cancel->handle : nullptr);
        return 0;
    }
    default: return 0;
    }
}

// ---------------------------------------------------------------- templates

const DialogTemplate* FindDialogTemplate(LPCSTR name) {
    if (name == nullptr) return nullptr;
    auto value = reinterpret_cast<uintptr_t>(name);
    bool numeric = value <= 0xFFFF;
    int number = static_cast<int>(value);
    if (!numeric && name[0] == '#') {
        char* end = nullptr;
        number = static_cast<int>(std::strtol(name + 1, &end, 10));
        numeric = end != name + 1 && *end == 0;
    }
    for (int i = 0; i < kDialogTemplateCount; ++i) {
        const DialogTemplate& candidate = kDialogTemplates[i];
        if (numeric) {
            if (candidate.name == nullptr && candidate.numericName == number) return &candidate;
            continue;
        }
        if (candidate.name == nullptr) continue;
        const char* a = candidate.name;
        const char* b = name;
        while (*a != 0 && std::toupper(static_cast<unsigned char>(*a)) == std::toupper(static_cast<unsigned char>(*b)))
            ++a, ++b;
        if (*a == 0 && *b == 0) return &candidate;
    }
    return nullptr;
}

}  // namespace platform

using platform::DialogWindow;

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC dialogProc,
                               LPARAM initParam) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        platform::ProgrammingError("DialogBoxParamA needs the Qt application (platform main)");
    if (!platform::OnGuiThread()) platform::ProgrammingError("DialogBoxParamA must be called on the GUI (main) thread");
    const platform::DialogTemplate* dialogTemplate = platform::FindDialogTemplate(templateName);
    if (dialogTemplate == nullptr) return -1;
    platform::Window* ownerWindow = nullptr;
    if (owner != nullptr) {
        ownerWindow = platform::ToWindow(owner);
        if (ownerWindow == nullptr) return 0;  // an invalid owner fails the call with 0
    }
    QWidget* ownerWidget =
            ownerWindow != nullptr && ownerWindow->widget != nullptr ? ownerWindow->widget->window() : nullptr;

    auto dialog = std::make_unique<DialogWindow>();
    dialog->dialogProc = dialogProc;
    dialog->dialogTemplate = dialogTemplate;
    dialog->className = "#32770";
    dialog->style = dialogTemplate->style & ~static_cast<DWORD>(WS_VISIBLE);
    dialog->exStyle = dialogTemplate->exStyle;
    dialog->instance = instance;
    dialog->parent = ownerWindow;
    dialog->initParam = initParam;
    HWND handle = platform::RegisterWindow(dialog.get());

    QFont font = platform::DialogFont(*dialogTemplate);
    QFontMetrics metrics(font);
    // The system's dialog base units: the average width of the 52 Latin letters, rounded,
    // and the font's height.
    int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    dialog->baseUnitX = (letters / 26 + 1) / 2;
    dialog->baseUnitY = metrics.height();

    auto* widget = new platform::DialogWidget(
            *dialog, ownerWidget, platform::DialogWindowFlags(dialogTemplate->style, ownerWidget != nullptr));
    dialog->widget = widget;
    widget->setAttribute(Qt::WA_DeleteOnClose, false);
    widget->setFont(font);
    widget->setWindowTitle(QString::fromUtf8(dialogTemplate->caption));
    widget->setFixedSize(platform::DialogUnitsToPixelsX(*dialog, dialogTemplate->cx),
                         platform::DialogUnitsToPixelsY(*dialog, dialogTemplate->cy));
    widget->setWindowModality(ownerWidget != nullptr ? Qt::WindowModal : Qt::NonModal);
    platform::BuildControls(*dialog, widget);

    platform::ControlWindow* firstTabStop = platform::FirstTabStop(*dialog);
    LRESULT giveFocus = dialog->Deliver(
            WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop ? firstTabStop->handle : nullptr), initParam);
    // The window that has the keyboard now gets it back when this dialog closes, as the
    // system activates the next window; with no window manager nobody else would.
    QPointer<QWidget> previouslyActive = QApplication::activeWindow();
    if (!dialog->ended) {
        platform::Place(*dialog, widget, ownerWidget);
        dialog->style |= WS_VISIBLE;
        widget->show();
        // A new dialog comes to the front with the keyboard, as the system shows it.
        widget->raise();
        widget->activateWindow();
        if (dialogTemplate->style & DS_CENTER) platform::Place(*dialog, widget, ownerWidget);
        // A window manager's frame may arrive later still, and some managers place new
        // windows their own way: the framed window goes where it belongs.
        widget->afterFirstPaint = [&dialog = *dialog, widget, ownerWidget] {
            platform::PlaceFramed(dialog, widget, ownerWidget);
        };
        // TRUE asks for the focus on the first tab stop; a dialog that set none itself gets
        // it there too when it becomes active, as the system's dialogs do.
        if (firstTabStop != nullptr && (giveFocus || widget->focusWidget() == nullptr))
            firstTabStop->widget->setFocus(Qt::TabFocusReason);
        QEventLoop loop;
        dialog->loop = &loop;
        if (!dialog->ended) loop.exec(QEventLoop::DialogExec);
        dialog->loop = nullptr;
    }
    INT_PTR result = dialog->result;

    widget->hide();
    QWidget* activeNow = QApplication::activeWindow();
    if (previouslyActive && previouslyActive != widget && previouslyActive->isVisible() &&
        (activeNow == nullptr || activeNow == widget))
        previouslyActive->activateWindow();
    dialog->Deliver(WM_DESTROY, 0, 0);
    for (auto& control : dialog->controls) platform::UnregisterWindow(control->handle);
    platform::UnregisterWindow(handle);
    for (auto& control : dialog->controls) control->widget = nullptr;
    dialog->widget = nullptr;
    delete widget;
    return result;
}

BOOL WINAPI EndDialog(HWND handle, INT_PTR result) {
    return platform::RunOnGuiThread([&]() -> BOOL {
        DialogWindow* dialog = platform::ToDialog(handle);
        if (dialog == nullptr) return FALSE;
        if (dialog->ended) return TRUE;
        // The dialog disappears at once; DialogBoxParamA returns once the handler that
        // called this has returned to the dialog's own modal loop.
        dialog->ended = true;
        dialog->result = result;
        dialog->style &= ~static_cast<DWORD>(WS_VISIBLE);
        if (dialog->widget != nullptr) dialog->widget->hide();
        if (dialog->loop != nullptr) dialog->loop->quit();
        return TRUE;
    });
}

// ---------------------------------------------------------------- geometry

namespace {

RECT ToRect(const QRect& logical, qreal ratio) {
    RECT rect;
    rect.left = qRound(logical.left() * ratio);
    rect.top = qRound(logical.top() * ratio);
    rect.right = qRound((logical.left() + logical.width()) * ratio);
    rect.bottom = qRound((logical.top() + logical.height()) * ratio);
    return rect;
}

}  // namespace

BOOL WINAPI GetWindowRect(HWND handle, LPRECT rect) {
    if (rect == nullptr) return FALSE;
    return platform::RunOnGuiThread([&]() -> BOOL {
        platform::Window* window = platform::ToWindow(handle);
        if (window == nullptr || window->widget == nullptr) return FALSE;
        QWidget* widget = window->widget;
        // Screen coordinates in device pixels, frame included for a top-level window.
        QRect logical =
                widget->isWindow() ? widget->frameGeometry() : QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        *rect = ToRect(logical, widget->devicePixelRatioF());
        return TRUE;
    });
}

BOOL WINAPI GetClientRect(HWND handle, LPRECT rect) {
    if (rect == nullptr) return FALSE;
    return platform::RunOnGuiThread([&]() -> BOOL {
        platform::Window* window = platform::ToWindow(handle);
        if (window == nullptr || window->widget == nullptr) return FALSE;
        QWidget* widget = window->widget;
        *rect = ToRect(QRect(QPoint(0, 0), widget->contentsRect().size()), widget->devicePixelRatioF());
        return TRUE;
    });
}

BOOL WINAPI InvalidateRect(HWND handle, const RECT* rect, BOOL) {
    // Qt paints the background of every widget it repaints, so erasing needs nothing more.
    if (handle == nullptr) {
        platform::PostToGuiThread([] {
            for (QWidget* widget : QApplication::topLevelWidgets()) widget->update();
        });
        return TRUE;
    }
    platform::Window* window = platform::ToWindow(handle);
    if (window == nullptr) return FALSE;
    if (window->widget == nullptr) {
        platform::InvalidateWindow(handle);  // a window made from a class paints on WM_PAINT
        return TRUE;
    }
    QRect area;
    if (rect != nullptr) {
        qreal ratio = window->widget->devicePixelRatioF();
        area = QRect(QPoint(qFloor(rect->left / ratio), qFloor(rect->top / ratio)),
                     QPoint(qCeil(rect->right / ratio) - 1, qCeil(rect->bottom / ratio) - 1));
    }
    // Through the widget: runs on the GUI thread, and not at all once the widget is gone.
    platform::PostToGuiThread(
            [widget = window->widget, area] {
                if (area.isNull()) {
                    widget->update();
                    for (QWidget* child : widget->findChildren<QWidget*>()) child->update();
                } else {
                    widget->update(area);
                    for (QWidget* child : widget->findChildren<QWidget*>())
                        if (child->geometry().intersects(area)) child->update();
                }
            },
            window->widget);
    return TRUE;
}
