// Windows and per-thread message queues behind HWND, PostQuitMessage and GetMessageA.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "windows.h"

class QWidget;

namespace platform {

struct MessageQueue {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<MSG> messages;
    bool quitPosted = false;
    int quitCode = 0;
};

// Every HWND points at one of these; dialogs and controls are windows too.
struct Window {
    WNDPROC windowProc = nullptr;  // for windows created from a class
    DLGPROC dialogProc = nullptr;  // for dialogs
    std::string className;
    DWORD style = 0;
    DWORD exStyle = 0;
    HINSTANCE instance = nullptr;
    int id = 0;                // control id
    Window* parent = nullptr;  // the dialog of a control
    std::thread::id ownerThread;
    std::shared_ptr<MessageQueue> queue;  // the owning thread's queue
    std::atomic<bool> needsPaint{false};
    QWidget* widget = nullptr;            // the Qt widget of a dialog or control, if any
    HWND handle = nullptr;                // set by RegisterWindow
    std::vector<std::string> systemMenu;  // entries of the window menu, by position

    // Delivers a message the way SendMessageA and DispatchMessageA do: a window made from
    // a class calls its window procedure. Dialogs and controls override this.
    virtual LRESULT Deliver(UINT message, WPARAM wParam, LPARAM lParam);
    virtual ~Window() = default;
};

// The queue of the calling thread, created on first use.
std::shared_ptr<MessageQueue> CurrentQueue();
void PostToQueue(MessageQueue& queue, const MSG& message);

// Registers a window so its handle is valid; returns the handle.
HWND RegisterWindow(Window* window);
// The window behind a handle, or null when the handle is not (or no longer) a window.
Window* ToWindow(HWND handle);
void UnregisterWindow(HWND handle);
// The queue of the thread that owns a window, or null.
std::shared_ptr<MessageQueue> QueueOfWindow(HWND handle);
// Marks a window as needing paint and wakes its thread, so GetMessageA returns WM_PAINT.
void InvalidateWindow(HWND handle);

// Key input from the exclusive full-screen window (GUI thread) or from tests: updates the
// async key state and posts WM_KEYDOWN/WM_KEYUP to the thread of the focused window.
// Dialogs handle their own keys through Qt and do not call this, so a key typed in the
// launcher never reaches the next test as a press.
void KeyInput(int virtualKey, bool down);
// What ends the exclusive session when the host reports the loss of activation (set by
// DirectDraw while it holds exclusive mode, cleared with null). Runs at most once per set.
void SetExclusiveLossHandler(std::function<void()> handler);
// The window that receives key messages (the active test window), or null.
void SetFocusWindow(HWND window);
HWND FocusWindow();

}  // namespace platform
