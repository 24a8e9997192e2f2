// The scaling and contrast pattern: one still picture of colour ramps, one-pixel lines,
// a grid, lines at several angles, dense kanji and a square, with captions.
#pragma once

#include "FullScreenDisplay.h"

// Draws the picture into work surface 1, once per run.
void DrawScalingPattern(FullScreenDisplay& display);
// Copies the picture onto the canvas and presents it; Escape ends the test.
void ScalingTestStep(FullScreenDisplay& display);
