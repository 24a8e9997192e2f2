// kernel32 threads and sleeping: CreateThread, CloseHandle, Sleep.
// Left out: suspended creation, security attributes, stack sizes (the default stack is
// used), waiting on thread handles and exit codes (nobody waits for a test thread).
#include <chrono>
#include <thread>

#include "Platform.h"
#include "windows.h"

namespace {

struct ThreadHandle {
    std::thread::id id;
};

DWORD NumericThreadId(std::thread::id id) {
    return static_cast<DWORD>(std::hash<std::thread::id>{}(id));
}

}  // namespace

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, size_t, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                           DWORD, LPDWORD threadId) {
    if (start == nullptr) return nullptr;
    try {
        std::thread thread([start, parameter] { start(parameter); });
        auto* handle = new ThreadHandle{thread.get_id()};
        if (threadId != nullptr) *threadId = NumericThreadId(handle->id);
        // Nobody joins a thread through its handle; it runs to its end on its own.
        thread.detach();
        return handle;
    } catch (...) {
        return nullptr;  // the system could not start the thread
    }
}

BOOL WINAPI CloseHandle(HANDLE handle) {
    if (handle == nullptr) return FALSE;
    delete static_cast<ThreadHandle*>(handle);
    return TRUE;
}

void WINAPI Sleep(DWORD milliseconds) {
    platform::ParkIfExiting();
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    // A precise sleep: the host's own timer slack is far below a millisecond.
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    platform::ParkIfExiting();
}
