// Accessible names for dialog controls, from the dialog's template: what a sighted user
// reads beside a control is what a screen reader says for it.
// Left out: group boxes as labels, labels to the right of or below a control, and
// descriptions (only names and label relations are given).
#include "DialogAccessibility.h"

#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <cstring>

#include "DialogInternal.h"

namespace platform {

namespace {

bool IsClass(const DialogItemTemplate& item, const char* name) { return std::strcmp(item.className, name) == 0; }

// A static that shows text (not an icon, a frame or a rectangle).
bool IsTextLabel(const DialogItemTemplate& item) {
    if (!IsClass(item, "STATIC") || item.text == nullptr || item.text[0] == 0) return false;
    const DWORD type = item.style & SS_TYPEMASK;
    return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP;
}

bool NeedsLabel(const DialogItemTemplate& item) {
    if (IsClass(item, "COMBOBOX") || IsClass(item, "EDIT")) return true;
    if (IsClass(item, "BUTTON"))
        return (item.style & BS_TYPEMASK) == BS_OWNERDRAW || item.text == nullptr || item.text[0] == 0;
    return false;
}

// A label and its control may touch or overlap by a unit or two.
constexpr int kSlack = 2;
// A label further above than this belongs to something else.
constexpr int kMaxGapAbove = 12;
// A combo box's template height includes its dropped-down list; the closed box is about
// one line of text.
constexpr int kClosedComboHeight = 14;

}  // namespace

int LabelItemFor(const DialogItemTemplate* items, int count, int index) {
    if (items == nullptr || index < 0 || index >= count || !NeedsLabel(items[index])) return -1;
    const DialogItemTemplate& control = items[index];
    const int top = control.y;
    const int bottom =
            control.y + (IsClass(control, "COMBOBOX") ? std::min<int>(control.cy, kClosedComboHeight) : control.cy);
    const int left = control.x;
    const int right = control.x + control.cx;

    int beside = -1, besideEdge = 0;
    int above = -1, aboveEdge = 0;
    for (int i = 0; i < count; ++i) {
        const DialogItemTemplate& label = items[i];
        if (i == index || !IsTextLabel(label)) continue;
        const int labelRight = label.x + label.cx;
        const int labelBottom = label.y + label.cy;
        const bool sameLine = label.y < bottom && top < labelBottom;
        if (sameLine && labelRight <= left + kSlack && (beside < 0 || labelRight > besideEdge)) {
            beside = i;
            besideEdge = labelRight;
        }
        const bool overlapsAcross = label.x < right && left < labelRight;
        if (overlapsAcross && labelBottom <= top + kSlack && top - labelBottom <= kMaxGapAbove &&
            (above < 0 || labelBottom > aboveEdge)) {
            above = i;
            aboveEdge = labelBottom;
        }
    }
    if (beside >= 0) return beside;
    if (above >= 0) return above;
    if (index > 0 && IsTextLabel(items[index - 1])) return index - 1;
    return -1;
}

QString AccessibleNameFor(const DialogItemTemplate* items, int count, int index) {
    const int label = LabelItemFor(items, count, index);
    QString text;
    bool prefixes = true;
    if (label >= 0) {
        text = QString::fromUtf8(items[label].text);
        prefixes = (items[label].style & SS_NOPREFIX) == 0;
    } else if (index >= 0 && index < count && IsClass(items[index], "BUTTON") &&
               (items[index].style & BS_TYPEMASK) == BS_OWNERDRAW) {
        text = QString::fromUtf8(items[index].text);
    } else {
        return QString();
    }
    // A screen reader says the words: no mnemonic marks ("&&" is one '&'), lines joined.
    QString name;
    for (int i = 0; i < text.size(); ++i) {
        if (prefixes && text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        name += text[i] == QLatin1Char('\n') ? QLatin1Char(' ') : text[i];
    }
    return name.trimmed();
}

void LinkDialogLabels(DialogWindow& dialog) {
    const DialogTemplate& dialogTemplate = *dialog.dialogTemplate;
    const DialogItemTemplate* items = dialogTemplate.items;
    const int count = dialogTemplate.itemCount;
    for (const auto& control : dialog.controls) {
        if (control->widget == nullptr) continue;
        const int index = static_cast<int>(control->item - items);
        const QString name = AccessibleNameFor(items, count, index);
        if (!name.isEmpty()) control->widget->setAccessibleName(name);
        const int label = LabelItemFor(items, count, index);
        if (label < 0) continue;
        for (const auto& other : dialog.controls)
            if (other->item == &items[label])
                if (auto* text = qobject_cast<QLabel*>(other->widget)) text->setBuddy(control->widget);
    }
}

}  // namespace platform
