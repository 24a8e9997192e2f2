// user32 dialog controls: the Qt widgets behind the template's buttons, statics, edits and
// combo boxes, the messages they answer (CB_*, BM_*, WM_SETTEXT, WM_GETTEXT), the
// notifications they send (BN_CLICKED, CBN_SELCHANGE, WM_DRAWITEM), and
// SendDlgItemMessageA, SetDlgItemTextA, IsDlgButtonChecked and GetDlgItem.
// Texts cross the boundary as Shift-JIS (code page 932).
// A combo box whose entries are all sizes the display host offers is a list of display
// modes; where the host only emulates them, it says so in a tool tip and in its accessible
// description, leaving the entries' own texts as the program wrote them.
// Left out: list boxes, scroll bars, radio buttons, three-state boxes, editable edits'
// notifications (EN_*), the other CBN_* notifications, CB_FINDSTRING and friends,
// owner-drawn combo boxes, and underlining the mnemonic of a static or multi-line button
// (the '&' is hidden, as the system hides it until Alt is pressed).
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "DeviceContext.h"
#include "DialogInternal.h"
#include "DisplayHost.h"
#include "PixelBuffer.h"
#include "ShiftJis.h"

namespace platform {

void DrawWrappedText(QPainter& painter, const QRect& rect, const QString& text, Qt::Alignment horizontal,
                     bool centreVertically) {
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList paragraphs = plain.split(QLatin1Char('\n'));
    const int lineHeight = QFontMetrics(painter.font()).height();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    std::vector<std::unique_ptr<QTextLayout>> layouts;
    int height = 0;
    for (const QString& paragraph : paragraphs) {
        auto layout = std::make_unique<QTextLayout>(paragraph, painter.font());
        layout->setTextOption(option);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(rect.width());
            qreal spare = rect.width() - line.naturalTextWidth();
            qreal x = horizontal & Qt::AlignHCenter ? spare / 2 : horizontal & Qt::AlignRight ? spare : 0;
            line.setPosition(QPointF(qMax<qreal>(0, x), height));
            height += lineHeight;
        }
        layout->endLayout();
        layouts.push_back(std::move(layout));
    }
    int top = centreVertically ? rect.top() + (rect.height() - height) / 2 : rect.top();
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    for (const auto& layout : layouts) layout->draw(&painter, QPointF(rect.left(), top));
    painter.restore();
}

namespace {

// The text as shown: '&' marks the next character as the mnemonic and "&&" is one '&'.
QString WithoutPrefixes(const QString& text) {
    QString shown;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

// A push button; with BS_MULTILINE its text wraps within the button.
class PushButton : public QPushButton {
public:
    PushButton(const QString& text, bool multiLine, QWidget* parent)
        : QPushButton(text, parent), multiLine_(multiLine) {
        setAutoDefault(false);  // Enter belongs to the dialog, as in the system's dialogs
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!multiLine_) {
            QPushButton::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        DrawWrappedText(painter, rect().adjusted(3, 3, -3, -3), WithoutPrefixes(text()), Qt::AlignHCenter, true);
    }

private:
    bool multiLine_;
};

// A button the dialog procedure paints through WM_DRAWITEM, into a 32-bit pixel buffer
// that starts filled with the button face colour.
class OwnerDrawButton : public QAbstractButton {
public:
    OwnerDrawButton(ControlWindow& control, QWidget* parent) : QAbstractButton(parent), control_(control) {}

protected:
    void paintEvent(QPaintEvent*) override {
        qreal ratio = devicePixelRatioF();
        int width = qMax(1, qRound(this->width() * ratio));
        int height = qMax(1, qRound(this->height() * ratio));
        PixelBuffer buffer(width, height, 32);
        QColor face = palette().color(QPalette::Button);
        uint32_t faceValue = buffer.valueFor(RGB(face.red(), face.green(), face.blue()));
        for (int y = 0; y < height; ++y) buffer.fillSpan(y, 0, width, faceValue);

        HDC dc = CreateBufferDC(&buffer);
        if (dc != nullptr && control_.dialog != nullptr) {
            DRAWITEMSTRUCT item = {};
            item.CtlType = ODT_BUTTON;
            item.CtlID = static_cast<UINT>(control_.id);
            item.itemAction = ODA_DRAWENTIRE;
            item.itemState =
                    (isDown() ? ODS_SELECTED : 0) | (hasFocus() ? ODS_FOCUS : 0) | (isEnabled() ? 0 : ODS_DISABLED);
            item.hwndItem = control_.handle;
            item.hDC = dc;
            item.rcItem = {0, 0, width, height};
            control_.dialog->Deliver(WM_DRAWITEM, static_cast<WPARAM>(control_.id), reinterpret_cast<LPARAM>(&item));
        }
        if (dc != nullptr) DestroyBufferDC(dc);

        QImage image(width, height, QImage::Format_RGB32);
        ConvertToXrgb(buffer, reinterpret_cast<uint32_t*>(image.bits()), static_cast<int>(image.bytesPerLine()));
        image.setDevicePixelRatio(ratio);
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), image);
    }

private:
    ControlWindow& control_;
};

// A static text; SS_CENTERIMAGE centres it vertically, SS_SUNKEN or WS_EX_STATICEDGE
// give it a sunken edge. It draws its text itself; it is a QLabel so that screen readers
// take it for the label of the control it names (LinkDialogLabels).
class StaticText : public QLabel {
public:
    StaticText(const QString& text, DWORD style, DWORD exStyle, QWidget* parent)
        : QLabel(parent), text_(text), style_(style) {
        setTextFormat(Qt::PlainText);
        QLabel::setText(text);
        if ((style & SS_SUNKEN) || (exStyle & WS_EX_STATICEDGE)) {
            setFrameStyle(QFrame::Panel | QFrame::Sunken);
            setLineWidth(1);
        }
        setFocusPolicy(Qt::NoFocus);
    }
    QString text() const { return text_; }
    void setText(const QString& text) {
        text_ = text;
        QLabel::setText(text);  // what a screen reader reads
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        QPainter painter(this);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        DWORD type = style_ & SS_TYPEMASK;
        Qt::Alignment alignment = type == SS_CENTER  ? Qt::AlignHCenter
                                  : type == SS_RIGHT ? Qt::AlignRight
                                                     : Qt::AlignLeft;
        QString shown = (style_ & SS_NOPREFIX) ? text_ : WithoutPrefixes(text_);
        DrawWrappedText(painter, contentsRect(), shown, alignment, (style_ & SS_CENTERIMAGE) != 0);
    }

private:
    QString text_;
    DWORD style_;
};

// Read-only edits have the dialog's face colour behind their text, as in the system.
void UseReadOnlyColours(QWidget* edit) {
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    edit->setPalette(palette);
}

QWidget* CreateButton(ControlWindow& control, const QString& text, QWidget* parent) {
    DialogWindow* dialog = control.dialog;
    DWORD style = control.item->style;
    DWORD type = style & BS_TYPEMASK;
    if (type == BS_OWNERDRAW) {
        auto* button = new OwnerDrawButton(control, parent);
        button->setText(text);
        QObject::connect(button, &QAbstractButton::clicked,
                         [dialog, &control] { dialog->Notify(control, BN_CLICKED); });
        return button;
    }
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) {
        auto* box = new QCheckBox(text, parent);
        bool automatic = type == BS_AUTOCHECKBOX;
        QObject::connect(box, &QAbstractButton::clicked, [dialog, &control, box, automatic](bool on) {
            if (!automatic) box->setChecked(!on);  // the procedure sets a plain check box
            dialog->Notify(control, BN_CLICKED);
        });
        return box;
    }
    auto* button = new PushButton(text, (style & BS_MULTILINE) != 0, parent);
    // Only the first default push button looks like one: it is the one Enter presses.
    if (type == BS_DEFPUSHBUTTON && !dialog->hasDefaultLook) {
        button->setDefault(true);
        dialog->hasDefaultLook = true;
    }
    QObject::connect(button, &QAbstractButton::clicked, [dialog, &control] { dialog->Notify(control, BN_CLICKED); });
    return button;
}

QWidget* CreateEdit(ControlWindow& control, const QString& text, QWidget* parent) {
    DWORD style = control.item->style;
    bool readOnly = (style & ES_READONLY) != 0;
    if (style & ES_MULTILINE) {
        auto* edit = new QPlainTextEdit(parent);
        edit->setReadOnly(readOnly);
        edit->setTabChangesFocus(true);
        edit->document()->setDocumentMargin(1);
        if (!(style & WS_BORDER)) edit->setFrameStyle(QFrame::NoFrame);
        edit->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        // Without sideways scrolling a multi-line edit wraps its lines at its width.
        bool wraps = !(style & (ES_AUTOHSCROLL | WS_HSCROLL));
        edit->setLineWrapMode(wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        edit->setPlainText(text);
        if (readOnly) UseReadOnlyColours(edit);
        return edit;
    }
    auto* edit = new QLineEdit(text, parent);
    edit->setReadOnly(readOnly);
    edit->setFrame((style & WS_BORDER) != 0);
    edit->setCursorPosition(0);
    if (readOnly) UseReadOnlyColours(edit);
    return edit;
}

QWidget* CreateComboBox(ControlWindow& control, QWidget* parent) {
    DialogWindow* dialog = control.dialog;
    auto* combo = new QComboBox(parent);
    combo->setEditable((control.item->style & CBS_DROPDOWNLIST) == CBS_DROPDOWN);
    QObject::connect(combo, &QComboBox::currentIndexChanged, [dialog, &control] {
        if (!control.changingSelection) dialog->Notify(control, CBN_SELCHANGE);
    });
    return combo;
}

// The text as the control holds it.
QString ControlText(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
        return edit->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
    if (auto* label = dynamic_cast<StaticText*>(widget)) return label->text();
    return widget != nullptr ? widget->windowTitle() : QString();
}

void SetControlText(QWidget* widget, const QString& text) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
        button->update();
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(text);
        edit->setCursorPosition(0);  // the start of the text shows, as in the system
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
        // CR LF breaks a line in a multi-line edit.
        QString lines = text;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        edit->setPlainText(lines);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        if (combo->isEditable()) combo->setEditText(text);
    } else if (auto* label = dynamic_cast<StaticText*>(widget)) {
        label->setText(text);
    }
}

// Copies Shift-JIS text into a caller's buffer of size bytes; returns the bytes copied.
LRESULT CopyOut(const QByteArray& bytes, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return 0;
    size_t count = std::min(static_cast<size_t>(bytes.size()), size - 1);
    // Never end on the first byte of a two-byte character.
    if (count < static_cast<size_t>(bytes.size())) {
        size_t i = 0;
        while (i < count) {
            auto lead = static_cast<unsigned char>(bytes[static_cast<int>(i)]);
            size_t step = ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) ? 2 : 1;
            if (i + step > count) break;
            i += step;
        }
        count = i;
    }
    std::memcpy(buffer, bytes.constData(), count);
    buffer[count] = 0;
    return static_cast<LRESULT>(count);
}

// Whether every entry reads "W x H" for a size the host lists.
bool ListsDisplaySizes(const QComboBox* combo) {
    if (combo->count() == 0) return false;
    static const QRegularExpression sizeText(QStringLiteral("^\\s*(\\d+)\\s*[xX\u00D7]\\s*(\\d+)\\s*$"));
    const std::vector<HostMode> modes = Host().Modes();
    for (int i = 0; i < combo->count(); ++i) {
        const QRegularExpressionMatch match = sizeText.match(combo->itemText(i));
        if (!match.hasMatch()) return false;
        const int width = match.captured(1).toInt(), height = match.captured(2).toInt();
        const bool offered = std::any_of(modes.begin(), modes.end(),
                                         [&](const HostMode& m) { return m.width == width && m.height == height; });
        if (!offered) return false;
    }
    return true;
}

// Says on a list of display modes that the host only emulates them; nothing elsewhere.
void UpdateEmulationNotice(QComboBox* combo) {
    static const QString notice = QStringLiteral(
            "この環境では画面の表示モードを実際には切り替えません。\n"
            "選んだ解像度の画像を整数倍に拡大して、画面の中央に表示します。");
    const bool say = ListsDisplaySizes(combo) && Host().ModesEmulated();
    const QString text = say ? notice : QString();
    if (combo->toolTip() != text) combo->setToolTip(text);
    if (combo->accessibleDescription() != text) combo->setAccessibleDescription(text);
}

LRESULT ComboMessage(ControlWindow& control, QComboBox* combo, UINT message, WPARAM wParam, LPARAM lParam) {
    auto index = static_cast<int>(static_cast<intptr_t>(wParam));
    // Only the user's choices notify; our own changes here do not, as in the system.
    struct Quiet {
        ControlWindow& control;
        explicit Quiet(ControlWindow& c) : control(c) { control.changingSelection = true; }
        ~Quiet() { control.changingSelection = false; }
    } quiet(control);
    auto insert = [&](int position) -> LRESULT {
        if (lParam == 0) return CB_ERR;
        const char* text = reinterpret_cast<const char*>(lParam);
        int selected = combo->currentIndex();
        combo->insertItem(position, DecodeShiftJis(text), QByteArray(text));
        // Qt selects the first entry put into an empty list; the system selects nothing.
        if (selected < 0) combo->setCurrentIndex(-1);
        UpdateEmulationNotice(combo);
        return position;
    };
    switch (message) {
    case CB_RESETCONTENT:
        combo->clear();
        UpdateEmulationNotice(combo);
        return CB_OKAY;
    case CB_INSERTSTRING:
        if (index == -1) index = combo->count();
        if (index < 0 || index > combo->count()) return CB_ERR;
        return insert(index);
    case CB_ADDSTRING: {
        int position = combo->count();
        if (control.item->style & CBS_SORT) {
            QString text = DecodeShiftJis(reinterpret_cast<const char*>(lParam));
            position = 0;
            while (position < combo->count() && combo->itemText(position).compare(text, Qt::CaseInsensitive) <= 0)
                ++position;
        }
        return insert(position);
    }
    case CB_SETCURSEL:
        if (index < 0 || index >= combo->count()) {
            combo->setCurrentIndex(-1);
            return CB_ERR;
        }
        combo->setCurrentIndex(index);
        return index;
    case CB_GETCURSEL: return combo->currentIndex() < 0 ? CB_ERR : combo->currentIndex();
    case CB_GETCOUNT: return combo->count();
    case CB_GETLBTEXT:
    case CB_GETLBTEXTLEN: {
        if (index < 0 || index >= combo->count()) return CB_ERR;
        QByteArray bytes = combo->itemData(index).toByteArray();
        if (message == CB_GETLBTEXTLEN) return bytes.size();
        if (lParam == 0) return CB_ERR;
        // The caller's buffer is as long as the text, as the system requires.
        std::memcpy(reinterpret_cast<char*>(lParam), bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
        return bytes.size();
    }
    default: return 0;
    }
}

}  // namespace

QWidget* CreateControlWidget(ControlWindow& control, QWidget* parent) {
    const DialogItemTemplate& item = *control.item;
    QString text = QString::fromUtf8(item.text);
    QWidget* widget = nullptr;
    bool focusable = true;
    if (std::strcmp(item.className, "BUTTON") == 0) {
        widget = CreateButton(control, text, parent);
    } else if (std::strcmp(item.className, "EDIT") == 0) {
        widget = CreateEdit(control, text, parent);
    } else if (std::strcmp(item.className, "COMBOBOX") == 0) {
        widget = CreateComboBox(control, parent);
    } else {
        widget = new StaticText(text, item.style, item.exStyle, parent);
        focusable = false;
    }
    if (focusable) widget->setFocusPolicy((item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    return widget;
}

LRESULT ControlWindow::Deliver(UINT message, WPARAM wParam, LPARAM lParam) {
    QWidget* control = widget;
    if (control == nullptr) return 0;
    switch (message) {
    case WM_SETTEXT: SetControlText(control, DecodeShiftJis(reinterpret_cast<const char*>(lParam))); return TRUE;
    case WM_GETTEXT:
        return CopyOut(EncodeShiftJis(ControlText(control)), reinterpret_cast<char*>(lParam),
                       static_cast<size_t>(wParam));
    case WM_GETTEXTLENGTH: return EncodeShiftJis(ControlText(control)).size();
    default: break;
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) return ComboMessage(*this, combo, message, wParam, lParam);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        bool checkBox = qobject_cast<QCheckBox*>(control) != nullptr;
        switch (message) {
        case BM_GETCHECK: return checkBox && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
        case BM_SETCHECK:
            if (checkBox) button->setChecked(wParam == BST_CHECKED);
            return 0;
        case BM_CLICK: button->click(); return 0;
        default: return 0;
        }
    }
    return 0;
}

}  // namespace platform

HWND WINAPI GetDlgItem(HWND dialog, int id) {
    platform::DialogWindow* window = platform::ToDialog(dialog);
    if (window == nullptr) return nullptr;
    platform::ControlWindow* control = window->Control(id);
    return control != nullptr ? control->handle : nullptr;
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? SendMessageA(control, message, wParam, lParam) : 0;
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) return FALSE;
    return SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : "")) != 0;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? static_cast<UINT>(SendMessageA(control, BM_GETCHECK, 0, 0)) : 0;
}
