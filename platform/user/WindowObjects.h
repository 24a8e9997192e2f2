// Windows and per-thread message queues behind HWND, PostQuitMessage and GetMessageA.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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
    int id = 0;                        // control id
    Window* parent = nullptr;          // the dialog of a control
    std::thread::id ownerThread;
    std::shared_ptr<MessageQueue> queue;  // the owning thread's queue
    std::atomic<bool> needsPaint{false};
    QWidget* widget = nullptr;         // the Qt widget of a dialog or control, if any
    bool systemMenuSecondEntryDeleted = false;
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

// Key input from any of our on-screen windows (GUI thread) or from tests: updates the
// async key state and posts WM_KEYDOWN/WM_KEYUP to the thread of the focused window.
void KeyInput(int virtualKey, bool down);
// The window that receives key messages (the active test window), or null.
void SetFocusWindow(HWND window);
HWND FocusWindow();

}  // namespace platform
