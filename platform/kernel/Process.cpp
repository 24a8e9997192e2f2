// The process's own life: the module instance handle, and the orderly end once the
// program's entry has returned (the display given back, test threads parked so that
// nothing runs while the process's static objects are destroyed).
#include <atomic>
#include <chrono>
#include <thread>

#include "DisplayHost.h"
#include "Platform.h"

namespace platform {

namespace {
std::atomic<bool> exiting{false};
std::thread::id exitingThread;
int moduleImage;  // its address stands for the module, as an image base would
}  // namespace

HINSTANCE ModuleInstance() { return reinterpret_cast<HINSTANCE>(&moduleImage); }

void BeginProcessExit() {
    exitingThread = std::this_thread::get_id();
    exiting = true;
    Host().HideExclusive();
    Host().RestoreMode();
}

bool ProcessExiting() { return exiting.load(std::memory_order_relaxed); }

void ParkIfExiting() {
    if (!exiting.load(std::memory_order_acquire) || std::this_thread::get_id() == exitingThread) return;
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace platform
