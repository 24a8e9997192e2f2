// kernel32 threads and sleeping: CreateThread, CloseHandle, Sleep.
// Left out: suspended creation, security attributes, stack sizes (the default stack is
// used), waiting on thread handles and exit codes (nobody waits for a test thread).
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform.h"
#include "windows.h"

namespace {

struct ThreadHandle {
    std::thread::id id;
};

DWORD NumericThreadId(std::thread::id id) { return static_cast<DWORD>(std::hash<std::thread::id>{}(id)); }

// Threads are kept joinable so that one that has finished can be joined, which also waits
// for its thread-local clean-up. Finished ones are joined at the next start; never
// destroyed, since a thread may still run while the process ends.
struct RunningThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
};
std::mutex threadsMutex;
std::vector<RunningThread>& Threads() {
    static auto* threads = new std::vector<RunningThread>();
    return *threads;
}

std::vector<RunningThread> TakeThreads(bool finishedOnly) {
    std::lock_guard<std::mutex> lock(threadsMutex);
    std::vector<RunningThread> taken;
    auto& threads = Threads();
    for (auto it = threads.begin(); it != threads.end();) {
        if (!finishedOnly || it->finished->load()) {
            taken.push_back(std::move(*it));
            it = threads.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

}  // namespace

namespace platform {

void JoinAllThreads() {
    for (RunningThread& running : TakeThreads(false)) running.thread.join();
}

}  // namespace platform

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, size_t, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD,
                           LPDWORD threadId) {
    if (start == nullptr) return nullptr;
    for (RunningThread& done : TakeThreads(true)) done.thread.join();
    try {
        auto finished = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([start, parameter, finished] {
            start(parameter);
            *finished = true;
        });
        auto* handle = new ThreadHandle{thread.get_id()};
        if (threadId != nullptr) *threadId = NumericThreadId(handle->id);
        std::lock_guard<std::mutex> lock(threadsMutex);
        Threads().push_back(RunningThread{std::move(thread), finished});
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
