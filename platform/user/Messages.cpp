// user32 message retrieval: PeekMessageA, GetMessageA, TranslateMessage, DispatchMessageA,
// PostQuitMessage. Each thread has its own queue. Posted messages come first, then
// WM_QUIT once the queue is empty, then WM_PAINT for a window of the thread that needs
// painting (it stays until the window procedure validates it), as on the system.
// Left out: message filters other than "all messages", sent-message queues, timers, and
// WM_CHAR generation (no caller reads characters).
#include "Platform.h"
#include "PlatformInternal.h"
#include "WindowObjects.h"

namespace platform {
HWND WindowNeedingPaint();
}

namespace {

// Takes the next message under the queue's lock. Returns false when there is none.
bool TakeMessage(platform::MessageQueue& queue, MSG* message, bool remove) {
    if (!queue.messages.empty()) {
        *message = queue.messages.front();
        if (remove) queue.messages.pop_front();
        return true;
    }
    if (queue.quitPosted) {
        *message = MSG{};
        message->message = WM_QUIT;
        message->wParam = static_cast<WPARAM>(queue.quitCode);
        if (remove) queue.quitPosted = false;
        return true;
    }
    return false;
}

bool PaintMessage(MSG* message) {
    HWND window = platform::WindowNeedingPaint();
    if (window == nullptr) return false;
    *message = MSG{};
    message->hwnd = window;
    message->message = WM_PAINT;
    message->time = platform::MonotonicMilliseconds();
    return true;
}

}  // namespace

BOOL WINAPI PeekMessageA(LPMSG message, HWND, UINT, UINT, UINT remove) {
    platform::ParkIfExiting();
    if (message == nullptr) return FALSE;
    std::shared_ptr<platform::MessageQueue> queue = platform::CurrentQueue();
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        if (TakeMessage(*queue, message, (remove & PM_REMOVE) != 0)) return TRUE;
    }
    return PaintMessage(message) ? TRUE : FALSE;
}

BOOL WINAPI GetMessageA(LPMSG message, HWND, UINT, UINT) {
    if (message == nullptr) return -1;
    std::shared_ptr<platform::MessageQueue> queue = platform::CurrentQueue();
    for (;;) {
        platform::ParkIfExiting();
        {
            std::unique_lock<std::mutex> lock(queue->mutex);
            if (TakeMessage(*queue, message, true)) return message->message == WM_QUIT ? 0 : 1;
        }
        if (PaintMessage(message)) return 1;
        std::unique_lock<std::mutex> lock(queue->mutex);
        if (queue->messages.empty() && !queue->quitPosted) {
            // Woken by a post or an invalidation; the timeout only lets a closing process park us.
            queue->arrived.wait_for(lock, std::chrono::milliseconds(250));
        }
    }
}

BOOL WINAPI TranslateMessage(const MSG* message) {
    if (message == nullptr) return FALSE;
    return message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN;
}

LRESULT WINAPI DispatchMessageA(const MSG* message) {
    if (message == nullptr || message->hwnd == nullptr) return 0;
    platform::Window* window = platform::ToWindow(message->hwnd);
    if (window == nullptr) return 0;
    return window->Deliver(message->message, message->wParam, message->lParam);
}

void WINAPI PostQuitMessage(int exitCode) {
    std::shared_ptr<platform::MessageQueue> queue = platform::CurrentQueue();
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        queue->quitPosted = true;
        queue->quitCode = exitCode;
    }
    queue->arrived.notify_all();
}
