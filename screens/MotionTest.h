// The motion smoothness test: a ring-and-cross target slides left and right by one pixel
// per frame at a frame interval the user changes, with the measured frame period shown
// as the response speed it corresponds to.
#pragma once

#include <windows.h>

#include <atomic>

#include "FullScreenDisplay.h"

// Running state of the test. It lives for the whole process and is never reset, so a
// later run continues where the last one stopped.
extern std::atomic<LONG> TargetX;       // x at which the strip's left edge is blitted
extern std::atomic<LONG> TargetXSet;    // 0 until the first frame of the process
extern std::atomic<LONG> MotionPaused;  // 1 while the motion is paused

struct RateMeterState {
    std::atomic<LONGLONG> LastTicks;         // the reading that closed the previous frame
    std::atomic<LONGLONG> AccumulatedTicks;  // frame time since the last overlay update
    std::atomic<LONG> FrameCount;            // frames since the last overlay update
    std::atomic<LONGLONG> FramesPerSecond;   // from the last overlay update
    std::atomic<LONG> Started;               // 0 until the first measurement of the process
};
extern RateMeterState RateMeter;

// Draws the target strip into work surface 1, once per run.
void DrawMotionTarget(FullScreenDisplay& display);
// One frame: move, blit, measure, present, then wait out the frame interval polling keys.
void MotionTestStep(FullScreenDisplay& display);
// With the display: account one frame and redraw the overlay when due.
// Without (null): restart the measurement.
void UpdateRateOverlay(FullScreenDisplay* display);
// Brings a position carried over from a run at another size inside this run's bounds.
void BringTargetIntoBounds();
