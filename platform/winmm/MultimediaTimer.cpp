// winmm timer services: timeGetDevCaps, timeBeginPeriod, timeEndPeriod, timeGetTime.
// The host's sleeps and clock are already finer than a millisecond, so a period request
// changes no behaviour; requests are still counted so that every begin must be matched
// by an end with the same period, as on the system.
#include <map>
#include <mutex>

#include "Platform.h"
#include "PlatformInternal.h"
#include "mmsystem.h"

namespace {

constexpr UINT MinimumPeriod = 1;
constexpr UINT MaximumPeriod = 1000000;

std::mutex periodMutex;
std::map<UINT, int>& ActivePeriods() {
    static auto* periods = new std::map<UINT, int>();
    return *periods;
}

}  // namespace

namespace platform {

int ActiveTimerPeriodRequests() {
    std::lock_guard<std::mutex> lock(periodMutex);
    int total = 0;
    for (const auto& entry : ActivePeriods()) total += entry.second;
    return total;
}

}  // namespace platform

MMRESULT WINAPI timeGetDevCaps(LPTIMECAPS caps, UINT size) {
    if (caps == nullptr || size != sizeof(TIMECAPS)) return TIMERR_NOCANDO;
    caps->wPeriodMin = MinimumPeriod;
    caps->wPeriodMax = MaximumPeriod;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI timeBeginPeriod(UINT period) {
    if (period < MinimumPeriod || period > MaximumPeriod) return TIMERR_NOCANDO;
    std::lock_guard<std::mutex> lock(periodMutex);
    ++ActivePeriods()[period];
    return TIMERR_NOERROR;
}

MMRESULT WINAPI timeEndPeriod(UINT period) {
    std::lock_guard<std::mutex> lock(periodMutex);
    auto found = ActivePeriods().find(period);
    if (found == ActivePeriods().end()) return TIMERR_NOCANDO;
    if (--found->second == 0) ActivePeriods().erase(found);
    return TIMERR_NOERROR;
}

DWORD WINAPI timeGetTime(void) {
    platform::ParkIfExiting();
    return platform::MonotonicMilliseconds();
}
