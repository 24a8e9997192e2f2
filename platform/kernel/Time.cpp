// kernel32 time: QueryPerformanceFrequency, QueryPerformanceCounter, GetTickCount.
// The performance counter is the monotonic clock in nanoseconds.
#include <ctime>

#include "windows.h"

namespace platform {

int64_t MonotonicNanoseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

DWORD MonotonicMilliseconds() {
    // The 32-bit count wraps every 2^32 ms, as the system's does.
    return static_cast<DWORD>(static_cast<uint64_t>(MonotonicNanoseconds() / 1000000));
}

}  // namespace platform

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (frequency == nullptr) return FALSE;
    frequency->QuadPart = 1000000000;
    return TRUE;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (count == nullptr) return FALSE;
    count->QuadPart = platform::MonotonicNanoseconds();
    return TRUE;
}

DWORD WINAPI GetTickCount(void) { return platform::MonotonicMilliseconds(); }
