// The precision timer's choice of tick source, driven through stand-ins for the four
// platform calls it makes, and its readings under the real calls.
#include <gtest/gtest.h>

#include <vector>

#include <windows.h>
#include <mmsystem.h>

#include "PrecisionTimer.h"

namespace {

// What the stand-ins answer and what they were asked.
struct FakeMachine {
    // By default both the counter query and the capability query fail.
    BOOL frequencyResult = FALSE;
    LONGLONG frequency = 0;
    MMRESULT devCapsResult = TIMERR_NOCANDO;
    UINT periodMin = 0;
    UINT devCapsSize = 0;
    std::vector<UINT> begun;
    std::vector<UINT> ended;
};
FakeMachine* machine = nullptr;

BOOL WINAPI FakeQueryFrequency(LARGE_INTEGER* frequency) {
    frequency->QuadPart = machine->frequency;
    return machine->frequencyResult;
}
// Records the size it was asked with. The capabilities are filled only when the call is set to
// succeed.
MMRESULT WINAPI FakeGetDevCaps(LPTIMECAPS caps, UINT size) {
    machine->devCapsSize = size;
    if (machine->devCapsResult == TIMERR_NOERROR) {
        caps->wPeriodMin = machine->periodMin;
        caps->wPeriodMax = 1000000;
    }
    return machine->devCapsResult;
}
MMRESULT WINAPI FakeBeginPeriod(UINT period) {
    machine->begun.push_back(period);
    return TIMERR_NOERROR;
}
MMRESULT WINAPI FakeEndPeriod(UINT period) {
    machine->ended.push_back(period);
    return TIMERR_NOERROR;
}

// Puts the stand-ins in place with no source chosen, and gives GlobalTimer its
// shared state back afterwards.
class TickSourceChoice : public testing::Test {
protected:
    // TickSource, CounterFrequency and TimerCaps are static and shared with GlobalTimer, so they
    // are saved here and restored in TearDown.
    void SetUp() override {
        savedSource = PrecisionTimer::TickSource;
        savedFrequency = PrecisionTimer::CounterFrequency;
        savedCaps = PrecisionTimer::TimerCaps;
        machine = &fake;
        PrecisionTimer::PlatformCalls = {FakeQueryFrequency, FakeGetDevCaps, FakeBeginPeriod, FakeEndPeriod};
        PrecisionTimer::TickSource = PrecisionTimer::SourceNone;
        PrecisionTimer::CounterFrequency.QuadPart = 0;
        PrecisionTimer::TimerCaps = {0, 0};
    }
    void TearDown() override {
        PrecisionTimer::PlatformCalls = PrecisionTimer::RealPlatformCalls;
        PrecisionTimer::TickSource = savedSource;
        PrecisionTimer::CounterFrequency = savedFrequency;
        PrecisionTimer::TimerCaps = savedCaps;
        machine = nullptr;
    }

    FakeMachine fake;
    LONG savedSource = 0;
    LARGE_INTEGER savedFrequency = {};
    TIMECAPS savedCaps = {0, 0};
};

struct ChoiceCase {
    const char* name;
    BOOL frequencyResult;
    LONGLONG frequency;
    MMRESULT devCapsResult;
    UINT periodMin;
    LONG expectedSource;
    LONGLONG expectedFrequency;
    bool periodRaised;  // timeBeginPeriod(periodMin) at construction, timeEndPeriod at destruction
};

// Read together, these cases give this rule: the counter is taken when its query succeeds with a
// frequency above 1000, so 1000 itself falls back. Otherwise the multimedia timer is taken when
// the capability query succeeds with a minimum period of 9 or less, and its period is raised to
// that minimum. A failed capability query gives the tick count, and a period of 10 or more gives
// no source at all.
const ChoiceCase kChoiceCases[] = {
        {"CounterAt1000FallsBackToMultimediaTimer", TRUE, 1000, TIMERR_NOERROR, 1,
         PrecisionTimer::SourceMultimediaTimer, 1000, true},
        {"CounterAt1001IsChosen", TRUE, 1001, TIMERR_NOERROR, 1, PrecisionTimer::SourcePerformanceCounter, 1001, false},
        {"NanosecondCounterIsChosen", TRUE, 1000000000, TIMERR_NOERROR, 1, PrecisionTimer::SourcePerformanceCounter,
         1000000000, false},
        {"FailingCounterWithFastTimer", FALSE, 0, TIMERR_NOERROR, 1, PrecisionTimer::SourceMultimediaTimer, 1000, true},
        {"FailingCounterWithTimerPeriod9", FALSE, 0, TIMERR_NOERROR, 9, PrecisionTimer::SourceMultimediaTimer, 1000,
         true},
        {"BothFailGiveTickCount", FALSE, 0, TIMERR_NOCANDO, 0, PrecisionTimer::SourceTickCount, 1000, false},
        {"SlowCounterAndFailingCapsGiveTickCount", TRUE, 500, TIMERR_NOCANDO, 0, PrecisionTimer::SourceTickCount, 1000,
         false},
        {"TimerPeriod10GivesNoSource", FALSE, 0, TIMERR_NOERROR, 10, PrecisionTimer::SourceNone, 0, false},
        {"NegativeCounterFrequencyIsUnusable", TRUE, -5000, TIMERR_NOERROR, 10, PrecisionTimer::SourceNone, 0, false},
};

TEST_F(TickSourceChoice, FollowsTheMachinesTimers) {
    for (const ChoiceCase& c : kChoiceCases) {
        SCOPED_TRACE(c.name);
        // Each case starts from fresh answers and no chosen source, because a chosen source would
        // otherwise skip the choice.
        fake = FakeMachine();
        fake.frequencyResult = c.frequencyResult;
        fake.frequency = c.frequency;
        fake.devCapsResult = c.devCapsResult;
        fake.periodMin = c.periodMin;
        PrecisionTimer::TickSource = PrecisionTimer::SourceNone;
        {
            // The scope ends the instance before the timeEndPeriod check below.
            PrecisionTimer timer;
            EXPECT_EQ(PrecisionTimer::TickSource, c.expectedSource);
            EXPECT_EQ(timer.Frequency(), c.expectedFrequency);
            if (c.periodRaised) {
                EXPECT_EQ(fake.begun, std::vector<UINT>{c.periodMin});
            } else {
                EXPECT_TRUE(fake.begun.empty());
            }
            EXPECT_TRUE(fake.ended.empty());
            if (c.expectedSource == PrecisionTimer::SourceNone) {
                EXPECT_EQ(timer.Elapsed(), 0);
            }
        }
        if (c.periodRaised) {
            EXPECT_EQ(fake.ended, std::vector<UINT>{c.periodMin});
        } else {
            EXPECT_TRUE(fake.ended.empty());
        }
        // The source stays chosen after the instance is gone.
        EXPECT_EQ(PrecisionTimer::TickSource, c.expectedSource);
    }
}

TEST_F(TickSourceChoice, AsksForTheCapabilitiesWithTheirSize) {
    fake.devCapsResult = TIMERR_NOERROR;
    fake.periodMin = 1;
    PrecisionTimer timer;
    // Eight bytes is the size of TIMECAPS, which holds two UINT fields.
    EXPECT_EQ(fake.devCapsSize, 8u);
}

TEST_F(TickSourceChoice, IsMadeOnlyWhileNoSourceIsChosen) {
    fake.frequencyResult = TRUE;
    fake.frequency = 1000;
    fake.devCapsResult = TIMERR_NOERROR;
    fake.periodMin = 1;
    PrecisionTimer first;
    ASSERT_EQ(PrecisionTimer::TickSource, PrecisionTimer::SourceMultimediaTimer);
    // The second construction sees a faster counter but makes no new choice and raises the period
    // no further.
    fake.frequency = 5000;
    PrecisionTimer second;
    EXPECT_EQ(PrecisionTimer::TickSource, PrecisionTimer::SourceMultimediaTimer);
    EXPECT_EQ(fake.begun.size(), 1u);
}

TEST_F(TickSourceChoice, NoSourceTriesAgainAtTheNextConstruction) {
    fake.devCapsResult = TIMERR_NOERROR;
    fake.periodMin = 10;
    { PrecisionTimer first; }
    fake.frequencyResult = TRUE;
    fake.frequency = 2000;
    PrecisionTimer second;
    EXPECT_EQ(PrecisionTimer::TickSource, PrecisionTimer::SourcePerformanceCounter);
    EXPECT_EQ(second.Frequency(), 2000);
}

// This runs outside the fixture, with the real calls and the source GlobalTimer chose at start-up.
// The reading must lie between two raw counter reads taken around it.
TEST(PrecisionTimerReadings, PerformanceCounterReadingIsTheRawCount) {
    ASSERT_EQ(PrecisionTimer::TickSource, PrecisionTimer::SourcePerformanceCounter)
            << "the platform's counter ticks in nanoseconds";
    LARGE_INTEGER frequency;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(GlobalTimer.Frequency(), frequency.QuadPart);
    LARGE_INTEGER before, after;
    QueryPerformanceCounter(&before);
    const LONGLONG reading = GlobalTimer.Elapsed();
    QueryPerformanceCounter(&after);
    EXPECT_GE(reading, before.QuadPart);
    EXPECT_LE(reading, after.QuadPart);
}

// Under the fixture, so that the instance's end under the multimedia timer reaches a stand-in.
TEST_F(TickSourceChoice, MillisecondSourcesWidenWithoutSignAndFollowTheirClock) {
    // Setting TickSource in advance skips the choice. The 32-bit millisecond clock is widened
    // without sign, so a reading lies between 0 and 0xFFFFFFFF. The unsigned differences from the
    // earlier clock read stay correct across a wrap of the clock.
    const LONG millisecondSources[] = {PrecisionTimer::SourceMultimediaTimer, PrecisionTimer::SourceTickCount};
    for (LONG source : millisecondSources) {
        PrecisionTimer::TickSource = source;
        PrecisionTimer timer;
        const DWORD before = source == PrecisionTimer::SourceTickCount ? GetTickCount() : timeGetTime();
        const LONGLONG reading = timer.Elapsed();
        const DWORD after = source == PrecisionTimer::SourceTickCount ? GetTickCount() : timeGetTime();
        EXPECT_GE(reading, 0);
        EXPECT_LE(reading, 0xFFFFFFFFLL);
        EXPECT_GE((DWORD)reading - before, 0u);
        EXPECT_LE((DWORD)reading - before, after - before);
        EXPECT_EQ(timer.Frequency(), 1000);
    }
}

}  // namespace
