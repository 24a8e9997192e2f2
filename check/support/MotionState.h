// Keeps the motion test's process-wide state and gives it back after a test.
#pragma once

#include <windows.h>

#include "MotionTest.h"
#include "TestParameters.h"
#include "TestRunner.h"

namespace motioncheck {

// The state a process starts with.
inline void StartLikeANewProcess() {
    TargetX = 0;
    TargetXSet = 0;
    MotionPaused = 0;
    MotionStep = 1;
    FrameIntervalMs = 1;
    RateMeter.LastTicks = 0;
    RateMeter.AccumulatedTicks = 0;
    RateMeter.FrameCount = 0;
    RateMeter.FramesPerSecond = 0;
    RateMeter.Started = 0;
}

class SavedMotionState {
public:
    SavedMotionState()
        : targetX(TargetX),
          targetXSet(TargetXSet),
          paused(MotionPaused),
          step(MotionStep),
          interval(FrameIntervalMs),
          granularity(SleepGranularityMs) {}
    ~SavedMotionState() {
        TargetX = targetX;
        TargetXSet = targetXSet;
        MotionPaused = paused;
        MotionStep = step;
        FrameIntervalMs = interval;
        SleepGranularityMs = granularity;
    }

private:
    LONG targetX, targetXSet, paused, step;
    DWORD interval, granularity;
};

}  // namespace motioncheck
