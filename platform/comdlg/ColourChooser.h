// The colour chooser behind ChooseColorA, and the test suite's way to answer it.
#pragma once

#include <functional>

#include "commdlg.h"

namespace platform {

// While an answer is set, ChooseColorA shows no dialog: it validates the record as usual,
// then calls the answer with a copy of it whose lpCustColors points at a copy of the
// caller's sixteen custom colours (so the answer sees what the chooser would open with).
// Returning true stands for OK: the copy's rgbResult and sixteen colours go back to the
// caller. Returning false stands for Cancel: nothing is written. An empty function brings
// the dialog back.
using ColourChooserAnswer = std::function<bool(CHOOSECOLORA& chooser)>;
void SetColourChooserAnswer(ColourChooserAnswer answer);

// The 48 basic colours the chooser offers, 6 rows of 8.
const COLORREF* BasicColours();

}  // namespace platform
