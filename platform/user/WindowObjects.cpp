// The registry of windows behind HWND, the per-thread message queues and the keyboard
// state: RegisterWindow/ToWindow, CurrentQueue, KeyInput, GetAsyncKeyState.
#include "WindowObjects.h"

#include <array>
#include <unordered_set>

#include "Platform.h"
#include "PlatformInternal.h"

namespace platform {

namespace {

// Guards LiveWindows: registration, removal, lookups, paint marking and the paint search all take
// it, so a handle cannot be checked while another thread removes it.
std::mutex registryMutex;
// Never destroyed: test threads may still look a window up while the process ends.
std::unordered_set<Window*>& LiveWindows() {
    static auto* windows = new std::unordered_set<Window*>();
    return *windows;
}

// Set by SetFocusWindow and cleared by UnregisterWindow only while it still names the window being
// removed.
std::atomic<HWND> focusWindow{nullptr};

// down is the key's current state; pressedSinceQuery records a press until the next
// GetAsyncKeyState call clears it.
struct KeyState {
    std::atomic<bool> down{false};
    std::atomic<bool> pressedSinceQuery{false};
};
std::array<KeyState, 256>& Keys() {
    static auto* keys = new std::array<KeyState, 256>();
    return *keys;
}

}  // namespace

// thread_local, so each thread gets its own queue on its first call; windows keep a shared_ptr to
// their owner's queue.
std::shared_ptr<MessageQueue> CurrentQueue() {
    thread_local std::shared_ptr<MessageQueue> queue = std::make_shared<MessageQueue>();
    return queue;
}

// Notifies after the lock is released, so a woken GetMessageA does not block at once on the mutex
// this thread still holds.
void PostToQueue(MessageQueue& queue, const MSG& message) {
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.messages.push_back(message);
    }
    queue.arrived.notify_all();
}

// A handle is the Window's own address. Queue and owner thread are set only when no queue was
// assigned before, otherwise they are kept.
HWND RegisterWindow(Window* window) {
    std::lock_guard<std::mutex> lock(registryMutex);
    window->handle = reinterpret_cast<HWND>(window);
    if (window->queue == nullptr) {
        window->queue = CurrentQueue();
        window->ownerThread = std::this_thread::get_id();
    }
    LiveWindows().insert(window);
    return window->handle;
}

// The pointer is returned only after the membership check, so a stale or invented handle gives
// null and is never dereferenced.
Window* ToWindow(HWND handle) {
    std::lock_guard<std::mutex> lock(registryMutex);
    auto* window = reinterpret_cast<Window*>(handle);
    return LiveWindows().count(window) != 0 ? window : nullptr;
}

void UnregisterWindow(HWND handle) {
    std::lock_guard<std::mutex> lock(registryMutex);
    LiveWindows().erase(reinterpret_cast<Window*>(handle));
    // Compare-and-swap clears focus only if this window holds it; any other focused window keeps
    // it.
    HWND expected = handle;
    focusWindow.compare_exchange_strong(expected, nullptr);
}

std::shared_ptr<MessageQueue> QueueOfWindow(HWND handle) {
    std::lock_guard<std::mutex> lock(registryMutex);
    auto* window = reinterpret_cast<Window*>(handle);
    if (LiveWindows().count(window) == 0) return nullptr;
    return window->queue;
}

// Wakes the owner's GetMessageA so its next pass finds the paint through WindowNeedingPaint.
void InvalidateWindow(HWND handle) {
    std::shared_ptr<MessageQueue> queue;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        auto* window = reinterpret_cast<Window*>(handle);
        if (LiveWindows().count(window) == 0) return;
        window->needsPaint = true;
        queue = window->queue;
    }
    if (queue) {
        std::lock_guard<std::mutex> lock(queue->mutex);
        queue->arrived.notify_all();
    }
}

// The first window of the calling thread that waits for WM_PAINT, or null.
HWND WindowNeedingPaint() {
    std::lock_guard<std::mutex> lock(registryMutex);
    std::thread::id self = std::this_thread::get_id();
    // Set iteration order is unspecified, so "first" is not creation order.
    for (Window* window : LiveWindows())
        if (window->ownerThread == self && window->needsPaint) return window->handle;
    return nullptr;
}

void SetFocusWindow(HWND window) { focusWindow = window; }
HWND FocusWindow() { return focusWindow; }

void KeyInput(int virtualKey, bool down) {
    // Only keys 1 to 255 count; others change no state and post nothing.
    if (virtualKey <= 0 || virtualKey > 255) return;
    KeyState& key = Keys()[static_cast<size_t>(virtualKey)];
    bool wasDown = key.down.exchange(down);
    if (down) key.pressedSinceQuery = true;
    HWND target = FocusWindow();
    if (target == nullptr) return;
    std::shared_ptr<MessageQueue> queue = QueueOfWindow(target);
    if (!queue) return;
    MSG message = {};
    message.hwnd = target;
    message.message = down ? WM_KEYDOWN : WM_KEYUP;
    message.wParam = static_cast<WPARAM>(virtualKey);
    // Repeat count 1; bit 30 the previous key state; bit 31 set for a release.
    LPARAM flags = 1;
    // Example: first press gives lParam 0x00000001, a repeat while held 0x40000001, a release
    // 0xC0000001.
    if (wasDown) flags |= LPARAM(1) << 30;
    if (!down) flags |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    message.lParam = flags;
    message.time = MonotonicMilliseconds();
    PostToQueue(*queue, message);
}

}  // namespace platform

// Bit 15 means down now; bit 0 means pressed since the last call. After one held press, calls
// return 0x8001 then 0x8000.
SHORT WINAPI GetAsyncKeyState(int virtualKey) {
    platform::ParkIfExiting();
    if (virtualKey <= 0 || virtualKey > 255) return 0;
    auto& key = platform::Keys()[static_cast<size_t>(virtualKey)];
    unsigned result = 0;
    if (key.down) result |= 0x8000u;
    if (key.pressedSinceQuery.exchange(false)) result |= 0x0001u;
    return static_cast<SHORT>(result);
}
