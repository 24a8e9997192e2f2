// Names a screen reader gives a dialog's controls. A button or check box is named by its
// own text (Qt does that); a control without a text of its own (a combo box, an edit, an
// owner-drawn button) is named by the static text that labels it on screen.
#pragma once

#include <QString>

#include "DialogTemplates.h"

namespace platform {

// The index of the static text that labels items[index], or -1: first the label beside it
// on its left on the same line (the nearest one), else the label just above it, else the
// static text immediately before it in the template, as the system's accessibility layer
// takes it. Only controls without a text of their own get one.
int LabelItemFor(const DialogItemTemplate* items, int count, int index);

// The accessible name of items[index]: its label's text without mnemonic marks, else the
// template text of an owner-drawn button; empty when the control's own text names it.
QString AccessibleNameFor(const DialogItemTemplate* items, int count, int index);

struct DialogWindow;

// Once a dialog's controls exist: each label becomes the buddy of the control it names
// (screen readers on Linux read that relation, for a combo box the only way), and each
// control without a text of its own gets its accessible name.
void LinkDialogLabels(DialogWindow& dialog);

}  // namespace platform
