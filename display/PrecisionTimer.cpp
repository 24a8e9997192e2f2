#include "PrecisionTimer.h"

const TimerPlatformCalls PrecisionTimer::RealPlatformCalls = {QueryPerformanceFrequency, timeGetDevCaps,
                                                              timeBeginPeriod, timeEndPeriod};

LONG PrecisionTimer::TickSource = PrecisionTimer::SourceNone;
LARGE_INTEGER PrecisionTimer::CounterFrequency = {};
TIMECAPS PrecisionTimer::TimerCaps = {0, 0};
TimerPlatformCalls PrecisionTimer::PlatformCalls = {QueryPerformanceFrequency, timeGetDevCaps, timeBeginPeriod,
                                                    timeEndPeriod};

PrecisionTimer GlobalTimer;

PrecisionTimer::PrecisionTimer() : origin(0) {
    if (TickSource == SourceNone) ChooseTickSource();
}

PrecisionTimer::~PrecisionTimer() {
    // Ends the period the choice raised; the source itself stays chosen.
    if (TickSource == SourceMultimediaTimer) PlatformCalls.endPeriod(TimerCaps.wPeriodMin);
}

void PrecisionTimer::ChooseTickSource() {
    // A counter that ticks no faster than the millisecond timers gains nothing over them.
    if (PlatformCalls.queryFrequency(&CounterFrequency) != 0 && CounterFrequency.QuadPart > 1000) {
        TickSource = SourcePerformanceCounter;
        return;
    }
    if (PlatformCalls.getDevCaps(&TimerCaps, sizeof(TIMECAPS)) != TIMERR_NOERROR) {
        TickSource = SourceTickCount;
        return;
    }
    // A timer whose finest period is 10 ms or more is no finer than the tick count's
    // usual resolution, so no source is chosen and the readings stay 0.
    if (TimerCaps.wPeriodMin < 10) {
        TickSource = SourceMultimediaTimer;
        PlatformCalls.beginPeriod(TimerCaps.wPeriodMin);
    }
}

LONGLONG PrecisionTimer::Frequency() const {
    switch (TickSource) {
    case SourcePerformanceCounter: return CounterFrequency.QuadPart;
    case SourceMultimediaTimer:
    case SourceTickCount: return 1000;
    default: return 0;
    }
}

LONGLONG PrecisionTimer::Elapsed() const {
    // The millisecond counts are widened with a zero high half; their wrap after
    // about 49.7 days is not corrected.
    switch (TickSource) {
    case SourcePerformanceCounter: {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return now.QuadPart - origin;
    }
    case SourceMultimediaTimer: return (LONGLONG)timeGetTime() - origin;
    case SourceTickCount: return (LONGLONG)GetTickCount() - origin;
    default: return 0;
    }
}
