// The brightness expression test: four strongly coloured quadrants, each holding a circle
// that differs from it by a colour difference the user adjusts until all four show.
#pragma once

#include <windows.h>

#include "FullScreenDisplay.h"

// The colour for level a with red base b and blue base c, each channel kept in 0 ... 255.
COLORREF BrightnessColor(int level, int redBase, int blueBase);
// Draws one whole frame at the given level into work surface 1.
void DrawBrightnessFrame(FullScreenDisplay& display, int level);
// Draws, copies and presents one frame, then acts on Up, Down and Escape.
void BrightnessTestStep(FullScreenDisplay& display);

// The single-precision number nearest to 11/32767 (bit pattern 0x39B00160). Products
// with it are formed in double precision, which keeps 32767 just below 11.
extern const float JitterScale;
