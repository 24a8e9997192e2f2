// Tick counts from the finest tick source the machine offers. The source is chosen
// once per process, by the construction of GlobalTimer, and shared by every instance.
#pragma once

#include <windows.h>
#include <mmsystem.h>

// The platform calls the source choice makes. They are reached through this table so
// that the choice can be exercised with stand-ins; it holds the real calls by default.
struct TimerPlatformCalls {
    BOOL(WINAPI* queryFrequency)(LARGE_INTEGER* frequency);
    MMRESULT(WINAPI* getDevCaps)(LPTIMECAPS caps, UINT size);
    MMRESULT(WINAPI* beginPeriod)(UINT period);
    MMRESULT(WINAPI* endPeriod)(UINT period);
};

class PrecisionTimer {
public:
    // The tick sources, in the values TickSource takes.
    enum { SourceNone = 0, SourceTickCount = 1, SourceMultimediaTimer = 2, SourcePerformanceCounter = 3 };

    PrecisionTimer();
    ~PrecisionTimer();

    LONGLONG Frequency() const;  // ticks per second of the chosen source; 0 without one
    LONGLONG Elapsed() const;    // the source's current reading minus the origin

    // Shared by all instances; written only while the source is chosen.
    static LONG TickSource;
    static LARGE_INTEGER CounterFrequency;
    static TIMECAPS TimerCaps;
    static TimerPlatformCalls PlatformCalls;
    static const TimerPlatformCalls RealPlatformCalls;

private:
    static void ChooseTickSource();

    LONGLONG origin;
};

// The one instance, constructed before the program's entry runs.
extern PrecisionTimer GlobalTimer;
