// Arithmetic, text and timer-period helpers of the kernel and winmm layers.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "PlatformInternal.h"
#include "windows.h"

namespace {

TEST(MulDiv, RoundsHalfAwayFromZeroAndReportsOverflow) {
    struct Case {
        int number, numerator, denominator, expected;
    };
    // Each row traces the rounding: 1*1/2 is 0.5 and gives 1, -1*1/2 gives -1, 5*2/4 = 2.5 gives
    // 3, and -6*1/-4 = 1.5 gives 2. A zero denominator and a quotient past INT_MAX (INT_MAX*2/1)
    // both give -1. INT_MAX*2/2 still gives INT_MAX, so the product is formed in a wider type
    // before dividing.
    const Case cases[] = {
            {12, 96, 72, 16}, {12, 120, 72, 20}, {1, 1, 2, 1},        {-1, 1, 2, -1},           {3, 1, 2, 2},
            {5, 2, 4, 3},     {7, 3, 0, -1},     {INT_MAX, 2, 1, -1}, {INT_MAX, 2, 2, INT_MAX}, {-6, 1, -4, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
                << c.number << " * " << c.numerator << " / " << c.denominator;
}

TEST(Wsprintf, FormatsLikeTheSystemAndStopsAt1024Bytes) {
    char buffer[2048];
    // The returned count excludes the terminator: " 640 x  480" is 11 characters.
    EXPECT_EQ(wsprintfA(buffer, "%4d x %4d", 640, 480), 11);
    EXPECT_STREQ(buffer, " 640 x  480");
    EXPECT_EQ(wsprintfA(buffer, "%03d", 7), 3);
    EXPECT_STREQ(buffer, "007");
    // The width counts bytes. The argument is six bytes long, so it gets no padding and the result
    // is 1 + 6 + 1 = 8.
    EXPECT_EQ(wsprintfA(buffer, "[%6s]", "\x82\x4f\x82\x4f\x82\x56"), 8);
    EXPECT_STREQ(buffer, "[\x82\x4f\x82\x4f\x82\x56]");
    std::string longText(3000, 'x');
    // The output is cut at 1023 characters plus the terminator, although the caller's buffer holds
    // 2048.
    EXPECT_EQ(wsprintfA(buffer, "%s", longText.c_str()), 1023);
    EXPECT_EQ(std::strlen(buffer), 1023u);
}

TEST(TimerPeriods, EveryBeginNeedsAMatchingEnd) {
    TIMECAPS caps = {};
    ASSERT_EQ(timeGetDevCaps(&caps, sizeof(caps)), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_EQ(caps.wPeriodMin, 1u);
    // A size of 4 is too small for TIMECAPS, so the call refuses it.
    EXPECT_EQ(timeGetDevCaps(&caps, 4), static_cast<MMRESULT>(TIMERR_NOCANDO));
    // Counting from the current total keeps the check independent of requests that other code left
    // open.
    int before = platform::ActiveTimerPeriodRequests();
    EXPECT_EQ(timeBeginPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
    EXPECT_EQ(timeBeginPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
    EXPECT_EQ(platform::ActiveTimerPeriodRequests(), before + 2);
    // No request for period 2 is outstanding, so ending it fails and leaves the count unchanged.
    EXPECT_EQ(timeEndPeriod(2), static_cast<MMRESULT>(TIMERR_NOCANDO));
    EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
    EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
    EXPECT_EQ(platform::ActiveTimerPeriodRequests(), before);
    EXPECT_EQ(timeBeginPeriod(0), static_cast<MMRESULT>(TIMERR_NOCANDO));
}

TEST(Clocks, PerformanceCounterTicksInNanosecondsAndMillisecondClocksAgree) {
    LARGE_INTEGER frequency;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 1000000000);
    LARGE_INTEGER first;
    LARGE_INTEGER second;
    QueryPerformanceCounter(&first);
    DWORD ticks = GetTickCount();
    DWORD media = timeGetTime();
    Sleep(2);
    QueryPerformanceCounter(&second);
    // At a frequency of one billion per second, a 2 ms sleep is at least 2,000,000 ticks.
    EXPECT_GE(second.QuadPart - first.QuadPart, 2000000);
    // The two millisecond clocks are read one after the other, so they differ by at most one. The
    // unsigned subtraction stays correct across a wrap.
    EXPECT_LE(static_cast<DWORD>(media - ticks), 1u);
}

}  // namespace
