// comdlg32 ChooseColorA: a modal colour chooser of our own (never the desktop's), with
// 48 basic colours, the caller's 16 custom colours (read when it opens, written back on
// OK), the initial colour with CC_RGBINIT, and a panel to define any colour by hue,
// saturation and luminance (0-240, as the system counts them) or red, green and blue;
// CC_FULLOPEN opens the panel at once, CC_PREVENTFULLOPEN keeps it shut.
// Left out: hook procedures and templates (CC_ENABLEHOOK, CC_ENABLETEMPLATE,
// lpfnHook, lpTemplateName are ignored), CC_SHOWHELP, CommDlgExtendedError.
#include "ColourChooser.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

#include <array>
#include <mutex>

#include "WindowObjects.h"

namespace platform {

namespace {

// Guards Answer(): SetColourChooserAnswer writes it, and ChooseColorA copies it under this lock.
std::mutex answerMutex;
// When the stored answer tests true, ChooseColorA calls it instead of opening the dialog.
ColourChooserAnswer& Answer() {
    static ColourChooserAnswer answer;
    return answer;
}

// Only the low three bytes of the COLORREF are read; red is the lowest.
QColor ToQColor(COLORREF colour) { return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }
COLORREF ToColorref(const QColor& colour) { return RGB(colour.red(), colour.green(), colour.blue()); }

// Hue, saturation and luminance on the system's scale of 0 to 240 (hue 0 to 239).
struct Hsl {
    // Hue runs from 0 to 239; saturation and luminance run from 0 to 240.
    int hue = 0, saturation = 0, luminance = 0;
};
// Pure red, RGB(255,0,0), gives Qt's h 0, s 1 and l 0.5, which become hue 0, saturation 240 and
// luminance 120. The modulo turns a hue that rounds up to 240, such as h 0.999, back into 0.
Hsl ToHsl(COLORREF colour) {
    QColor c = ToQColor(colour);
    float h, s, l;
    c.getHslF(&h, &s, &l);
    Hsl hsl;
    hsl.hue = h < 0 ? 160 : qRound(h * 240) % 240;  // grey has no hue: the system shows 160
    hsl.saturation = qRound(s * 240);
    hsl.luminance = qRound(l * 240);
    return hsl;
}
// Reverses ToHsl's scaling; hue 239 gives 239/240, which is just under one full turn.
COLORREF FromHsl(const Hsl& hsl) {
    return ToColorref(QColor::fromHslF(hsl.hue / 240.0f, hsl.saturation / 240.0f, hsl.luminance / 240.0f));
}

// One colour box; checked shows it is the current one.
class Swatch : public QAbstractButton {
public:
    // A strong focus policy lets the keyboard tab onto each box; checking is only set by the
    // dialog, through choose() and at start.
    explicit Swatch(QWidget* parent) : QAbstractButton(parent) {
        setCheckable(true);
        setFixedSize(24, 20);
        setFocusPolicy(Qt::StrongFocus);
    }
    // The colour painted in the box and the one the dialog takes when it is clicked.
    COLORREF colour = 0;
    QString group;  // the label of its grid, for its accessible name

    // A screen reader names the box by its grid, place and colour.
    void nameForScreenReaders(int place) {
        // The name is the grid's label, the 1-based place and the box's red, green and blue
        // values. addCustom calls this again after changing a custom colour.
        setAccessibleName(QStringLiteral("%1 %2: 赤 %3、緑 %4、青 %5")
                                  .arg(group)
                                  .arg(place)
                                  .arg(GetRValue(colour))
                                  .arg(GetGValue(colour))
                                  .arg(GetBValue(colour)));
    }

protected:
    // Draws a dotted frame at the edge when the box is checked, the colour inset inside it, and a
    // highlight frame one pixel in when it has focus.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // For the fixed 24×20 size this leaves a 17×13 colour box, which clears both frames.
        QRect box = rect().adjusted(3, 3, -4, -4);
        if (isChecked()) {
            painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
        painter.setPen(palette().color(QPalette::Dark));
        painter.setBrush(ToQColor(colour));
        painter.drawRect(box);
        if (hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rect().adjusted(1, 1, -2, -2));
        }
    }
};

// The hue (across) and saturation (up) field at half luminance.
class SpectrumField : public QWidget {
public:
    // Called with hue 0 to 239 and saturation 0 to 240 whenever the user presses or drags in the
    // field.
    std::function<void(int hue, int saturation)> picked;
    explicit SpectrumField(QWidget* parent) : QWidget(parent) {
        // The 240×121 image plus a one-pixel border on each side makes the widget 242×123.
        setFixedSize(240 / 1 + 2, 121 + 2);
        image_ = QImage(240, 121, QImage::Format_RGB32);
        // Column x shows hue x/240; row y shows saturation (120-y)/120. The top row is fully
        // saturated and the bottom row is grey.
        for (int y = 0; y <= 120; ++y)
            for (int x = 0; x < 240; ++x)
                image_.setPixel(x, y, QColor::fromHslF(x / 240.0f, (120 - y) / 120.0f, 0.5f).rgb());
    }
    // Only moves the cross and repaints; it never calls picked, so setColour can call it without
    // starting a loop.
    void setMark(int hue, int saturation) {
        hue_ = hue;
        saturation_ = saturation;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(1, 1, image_);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        // Saturation is halved to fit the 121 rows, so 240 lands on the top image row and 0 on the
        // bottom row.
        QPoint mark(1 + hue_, 1 + 120 - saturation_ / 2);
        painter.setPen(Qt::black);
        // The four arms leave a gap around the centre so the marked colour stays visible.
        painter.drawLine(mark - QPoint(6, 0), mark - QPoint(2, 0));
        painter.drawLine(mark + QPoint(2, 0), mark + QPoint(6, 0));
        painter.drawLine(mark - QPoint(0, 6), mark - QPoint(0, 2));
        painter.drawLine(mark + QPoint(0, 2), mark + QPoint(0, 6));
    }
    // Qt sends move events only while a button is held unless tracking is enabled, so dragging
    // keeps picking.
    void mousePressEvent(QMouseEvent* event) override { pick(event->position().toPoint()); }
    void mouseMoveEvent(QMouseEvent* event) override { pick(event->position().toPoint()); }

private:
    // Reverses the painting's mapping and clamps the result, so a drag past the edge still gives
    // valid values. For example, a point at (61, 31) gives hue 60 and saturation (120-30)*2 = 180.
    void pick(QPoint at) {
        int hue = qBound(0, at.x() - 1, 239);
        int saturation = qBound(0, (120 - (at.y() - 1)) * 2, 240);
        if (picked) picked(hue, saturation);
    }
    QImage image_;
    int hue_ = 0, saturation_ = 0;
};

// Edits a private copy of the colour and of the 16 custom colours. The caller's structure is
// changed only by ChooseColorA, after OK.
class ColourDialog : public QDialog {
public:
    ColourDialog(QWidget* owner, COLORREF initial, const COLORREF* custom, DWORD flags)
        : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                 Qt::CustomizeWindowHint) {
        setWindowTitle(QStringLiteral("色の設定"));
        // Reads exactly 16 entries, so custom must point to at least that many.
        std::copy(custom, custom + 16, custom_.begin());

        auto* left = new QVBoxLayout;
        auto* basicLabel = new QLabel(QStringLiteral("基本色(&B):"));
        left->addWidget(basicLabel);
        auto* basicGrid = new QGridLayout;
        basicGrid->setSpacing(0);
        // The 48 basic colours fill 6 rows of 8; the custom colours below fill 2 rows of 8.
        for (int i = 0; i < 48; ++i) {
            Swatch* swatch = addSwatch(BasicColours()[i]);
            swatch->group = QStringLiteral("基本色");
            swatch->nameForScreenReaders(i + 1);
            // Making the first box the label's buddy lets the label's shortcut move focus into the
            // grid.
            if (i == 0) basicLabel->setBuddy(swatch);
            basicGrid->addWidget(swatch, i / 8, i % 8);
            connect(swatch, &QAbstractButton::clicked, this, [this, swatch] { choose(swatch); });
        }
        left->addLayout(basicGrid);
        auto* customLabel = new QLabel(QStringLiteral("作成した色(&C):"));
        left->addWidget(customLabel);
        auto* customGrid = new QGridLayout;
        customGrid->setSpacing(0);
        for (int i = 0; i < 16; ++i) {
            Swatch* swatch = addSwatch(custom_[static_cast<size_t>(i)]);
            swatch->group = QStringLiteral("作成した色");
            swatch->nameForScreenReaders(i + 1);
            if (i == 0) customLabel->setBuddy(swatch);
            customSwatches_[static_cast<size_t>(i)] = swatch;
            customGrid->addWidget(swatch, i / 8, i % 8);
            // Remembers which custom box was clicked, so the next addCustom overwrites that box.
            connect(swatch, &QAbstractButton::clicked, this, [this, swatch, i] {
                customSlot_ = i;
                choose(swatch);
            });
        }
        left->addLayout(customGrid);
        expand_ = new QPushButton(QStringLiteral("色の作成(&D) >>"));
        // The panel can still be shown from the constructor, but only when CC_PREVENTFULLOPEN is
        // not set.
        expand_->setEnabled(!(flags & CC_PREVENTFULLOPEN));
        connect(expand_, &QPushButton::clicked, this, [this] { showPanel(); });
        left->addWidget(expand_);
        left->addStretch();
        auto* buttons = new QDialogButtonBox;
        QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
        buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
        ok->setDefault(true);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        left->addWidget(buttons);

        panel_ = new QWidget;
        auto* right = new QVBoxLayout(panel_);
        right->setContentsMargins(0, 0, 0, 0);
        spectrum_ = new SpectrumField(panel_);
        spectrum_->setAccessibleName(QStringLiteral("色合いと鮮やかさ"));
        // Keeps the current luminance, except at 0 or 240. There every hue and saturation is black
        // or white, so luminance moves to 120 to make the pick visible.
        spectrum_->picked = [this](int hue, int saturation) {
            Hsl hsl = ToHsl(colour_);
            hsl.hue = hue;
            hsl.saturation = saturation;
            if (hsl.luminance == 0 || hsl.luminance == 240) hsl.luminance = 120;
            setColour(FromHsl(hsl), nullptr);
        };
        right->addWidget(spectrum_);
        preview_ = new QLabel;
        preview_->setAccessibleName(QStringLiteral("選択した色"));
        preview_->setFixedHeight(40);
        preview_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        preview_->setAutoFillBackground(true);
        auto* numbers = new QGridLayout;
        const char* names[6] = {"色合い(&E):", "鮮やかさ(&S):", "明るさ(&L):", "赤(&R):", "緑(&G):", "青(&U):"};
        for (int i = 0; i < 6; ++i) {
            auto* box = new QSpinBox;
            // Hue boxes run 0 to 239, saturation and luminance 0 to 240, and red, green and blue 0
            // to 255, matching what setColour writes.
            box->setRange(0, i == 0 ? 239 : i < 3 ? 240 : 255);
            auto* label = new QLabel(QString::fromUtf8(names[i]));
            label->setBuddy(box);
            // The box's own text field takes the focus too: both carry the label's words.
            const QString spoken = label->text().remove(QRegularExpression(QStringLiteral("\\(&.\\)|:")));
            box->setAccessibleName(spoken);
            if (auto* field = box->findChild<QLineEdit*>()) field->setAccessibleName(spoken);
            // The three HSL boxes take columns 0 and 1; the three RGB boxes take columns 2 and 3,
            // side by side in rows 0 to 2.
            numbers->addWidget(label, i % 3, (i / 3) * 2);
            numbers->addWidget(box, i % 3, (i / 3) * 2 + 1);
            spins_[static_cast<size_t>(i)] = box;
            // Each box reports its index, so numberEdited knows which group, HSL or RGB, the new
            // colour comes from.
            connect(box, &QSpinBox::valueChanged, this, [this, i] { numberEdited(i); });
        }
        right->addWidget(preview_);
        right->addLayout(numbers);
        auto* add = new QPushButton(QStringLiteral("作成した色に追加(&A)"));
        connect(add, &QPushButton::clicked, this, [this] { addCustom(); });
        right->addWidget(add);
        right->addStretch();

        auto* whole = new QHBoxLayout(this);
        whole->addLayout(left);
        whole->addWidget(panel_);
        // The panel is hidden before the first fitToContents, so a dialog without CC_FULLOPEN
        // starts at the narrow size.
        panel_->setVisible(false);
        if ((flags & CC_FULLOPEN) && !(flags & CC_PREVENTFULLOPEN)) showPanel();
        fitToContents();

        // Without CC_RGBINIT the dialog starts at black; the top byte of initial is masked off
        // either way.
        setColour((flags & CC_RGBINIT) ? (initial & 0xFFFFFF) : 0, nullptr);
        // Only the first match is checked. Basic boxes were added first, so a basic colour wins
        // over an equal custom one.
        for (Swatch* swatch : swatches_)
            if (swatch->colour == colour_) {
                swatch->setChecked(true);
                break;
            }
    }

    COLORREF colour() const { return colour_; }
    const std::array<COLORREF, 16>& custom() const { return custom_; }

private:
    Swatch* addSwatch(COLORREF colour) {
        auto* swatch = new Swatch(this);
        swatch->colour = colour;
        swatches_.push_back(swatch);
        return swatch;
    }

    // Keeps at most one box checked, whether it is basic or custom, by unchecking the rest.
    void choose(Swatch* chosen) {
        for (Swatch* swatch : swatches_) swatch->setChecked(swatch == chosen);
        setColour(chosen->colour, nullptr);
    }

    // Showing the panel is one-way: the button is disabled and the panel never hides again.
    void showPanel() {
        panel_->setVisible(true);
        expand_->setEnabled(false);
        fitToContents();
    }

    // The chooser has the size of what it shows, and the user cannot resize it.
    void fitToContents() {
        // Activating the layout first makes sizeHint include a panel that has only just become
        // visible.
        layout()->activate();
        setFixedSize(sizeHint());
    }

    // Shows a colour everywhere except in the number box the user is typing in.
    void setColour(COLORREF colour, QSpinBox* editing) {
        colour_ = colour & 0xFFFFFF;
        Hsl hsl = ToHsl(colour_);
        int values[6] = {hsl.hue,           hsl.saturation, hsl.luminance, GetRValue(colour_), GetGValue(colour_),
                         GetBValue(colour_)};
        // The flag makes numberEdited ignore the valueChanged signals from these setValue calls.
        // Otherwise a rounded HSL value could be written back over the colour.
        updating_ = true;
        // The box being edited is skipped, so rounding cannot change the number under the user's
        // cursor. For example, typing hue 12 is not rewritten as 11 after the round trip.
        for (size_t i = 0; i < 6; ++i)
            if (spins_[i] != editing) spins_[i]->setValue(values[i]);
        updating_ = false;
        spectrum_->setMark(hsl.hue, hsl.saturation);
        QPalette palette = preview_->palette();
        palette.setColor(QPalette::Window, ToQColor(colour_));
        preview_->setPalette(palette);
        preview_->setAccessibleDescription(QStringLiteral("赤 %1、緑 %2、青 %3")
                                                   .arg(GetRValue(colour_))
                                                   .arg(GetGValue(colour_))
                                                   .arg(GetBValue(colour_)));
    }

    // Builds the colour from the edited box's group alone. For example, red 255 with green and
    // blue 0 gives RGB(255,0,0), and hue 0, saturation 240 and luminance 120 then appear in the
    // HSL boxes.
    void numberEdited(int which) {
        if (updating_) return;
        if (which < 3) {
            Hsl hsl{spins_[0]->value(), spins_[1]->value(), spins_[2]->value()};
            setColour(FromHsl(hsl), spins_[static_cast<size_t>(which)]);
        } else {
            setColour(RGB(spins_[3]->value(), spins_[4]->value(), spins_[5]->value()),
                      spins_[static_cast<size_t>(which)]);
        }
        // A typed colour may match no box, so every box is unchecked.
        for (Swatch* swatch : swatches_) swatch->setChecked(false);
    }

    // Puts the current colour into the selected custom box and moves on to the next.
    void addCustom() {
        // The slot is the last custom box clicked, or the one after the previous addition. It
        // wraps from 15 back to 0.
        auto slot = static_cast<size_t>(customSlot_);
        custom_[slot] = colour_;
        customSwatches_[slot]->colour = colour_;
        customSwatches_[slot]->nameForScreenReaders(customSlot_ + 1);
        customSwatches_[slot]->update();
        customSlot_ = (customSlot_ + 1) % 16;
    }

    // Always holds a 24-bit value; setColour masks every colour it stores.
    COLORREF colour_ = 0;
    // The working copy that ChooseColorA copies back to lpCustColors on OK.
    std::array<COLORREF, 16> custom_{};
    std::array<Swatch*, 16> customSwatches_{};
    std::array<QSpinBox*, 6> spins_{};
    std::vector<Swatch*> swatches_;
    int customSlot_ = 0;
    bool updating_ = false;
    QPushButton* expand_ = nullptr;
    QWidget* panel_ = nullptr;
    SpectrumField* spectrum_ = nullptr;
    QLabel* preview_ = nullptr;
};

}  // namespace

// The 48 colours are converted once, on the first call, from 0xRRGGBB to COLORREF byte order. For
// example, 0xFF8000 becomes RGB(255,128,0), stored as 0x0080FF.
const COLORREF* BasicColours() {
    // Rows of light, strong, dark and darker tints, then greys; written as 0xRRGGBB and
    // turned into COLORREFs below.
    static const uint32_t rgb[48] = {
            0xFF8080, 0xFFFF80, 0x80FF80, 0x00FF80, 0x80FFFF, 0x0080FF, 0xFF80C0, 0xFF80FF, 0xFF0000, 0xFFFF00,
            0x80FF00, 0x00FF40, 0x00FFFF, 0x0080C0, 0x8080C0, 0xFF00FF, 0x804040, 0xFF8040, 0x00FF00, 0x008080,
            0x004080, 0x8080FF, 0x800040, 0xFF0080, 0x800000, 0xFF8000, 0x008000, 0x008040, 0x0000FF, 0x0000A0,
            0x800080, 0x8000FF, 0x400000, 0x804000, 0x004000, 0x004040, 0x000080, 0x000040, 0x400040, 0x400080,
            0x000000, 0x808000, 0x808040, 0x808080, 0x408080, 0xC0C0C0, 0x400040, 0xFFFFFF,
    };
    // A function-local static initialised by a lambda is built once, even when several threads
    // call at the same time.
    static const std::array<COLORREF, 48> colours = [] {
        std::array<COLORREF, 48> out{};
        for (size_t i = 0; i < 48; ++i) out[i] = RGB((rgb[i] >> 16) & 0xFF, (rgb[i] >> 8) & 0xFF, rgb[i] & 0xFF);
        return out;
    }();
    return colours.data();
}

// Replaces the stored answer under the lock. A later ChooseColorA uses whatever is stored at the
// moment it is called.
void SetColourChooserAnswer(ColourChooserAnswer answer) {
    std::lock_guard<std::mutex> lock(answerMutex);
    Answer() = std::move(answer);
}

}  // namespace platform

BOOL WINAPI ChooseColorA(LPCHOOSECOLORA chooser) {
    // Returns FALSE without touching the structure if it is null, has the wrong lStructSize, or
    // has no custom-colour array.
    if (chooser == nullptr || chooser->lStructSize != sizeof(CHOOSECOLORA) || chooser->lpCustColors == nullptr)
        return FALSE;
    platform::Window* owner = nullptr;
    if (chooser->hwndOwner != nullptr) {
        // A non-null owner that ToWindow does not recognise makes the call fail.
        owner = platform::ToWindow(chooser->hwndOwner);
        if (owner == nullptr) return FALSE;
    }

    // The answer is copied under the lock and then called after the lock is released, so it may
    // itself call SetColourChooserAnswer without blocking on answerMutex.
    platform::ColourChooserAnswer answer;
    {
        std::lock_guard<std::mutex> lock(platform::answerMutex);
        answer = platform::Answer();
    }
    if (answer) {
        // The answer works on a copy of the structure with its own custom array. The caller sees
        // rgbResult and the customs only when the answer returns true.
        std::array<COLORREF, 16> custom{};
        std::copy(chooser->lpCustColors, chooser->lpCustColors + 16, custom.begin());
        CHOOSECOLORA copy = *chooser;
        copy.lpCustColors = custom.data();
        if (!answer(copy)) return FALSE;
        chooser->rgbResult = copy.rgbResult;
        std::copy(custom.begin(), custom.end(), chooser->lpCustColors);
        return TRUE;
    }

    QCoreApplication* application = QCoreApplication::instance();
    // The dialog needs a widget application, not only a GUI one, and must run on that
    // application's thread; otherwise the call fails without showing anything.
    if (qobject_cast<QApplication*>(application) == nullptr || QThread::currentThread() != application->thread())
        return FALSE;  // the chooser is a window of the GUI thread
    // A widget owner is replaced by its top-level window, which is what window modality applies
    // to.
    QWidget* ownerWidget = owner != nullptr && owner->widget != nullptr ? owner->widget->window() : nullptr;
    platform::ColourDialog dialog(ownerWidget, chooser->rgbResult, chooser->lpCustColors, chooser->Flags);
    // Modal to its owner only, like the system's chooser; without an owner it blocks nothing.
    dialog.setWindowModality(ownerWidget != nullptr ? Qt::WindowModal : Qt::NonModal);
    // exec runs its own event loop until the dialog closes. Cancel or closing the window returns
    // FALSE and leaves rgbResult and the customs unchanged.
    if (dialog.exec() != QDialog::Accepted) return FALSE;
    chooser->rgbResult = dialog.colour();
    std::copy(dialog.custom().begin(), dialog.custom().end(), chooser->lpCustColors);
    return TRUE;
}
