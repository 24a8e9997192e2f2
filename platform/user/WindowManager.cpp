// user32 window classes and windows: RegisterClassExA, CreateWindowExA, ShowWindow,
// UpdateWindow, DestroyWindow, IsWindow, DefWindowProcA, SetWindowLongA, GetWindowLongA,
// GetWindowLongPtrA, GetSystemMenu, DeleteMenu, LoadCursorA, SendMessageA, PostMessageA.
// A window made from a class has no Qt widget of its own: its on-screen presence is the
// exclusive full-screen window of the DirectDraw object that uses it.
// Left out: child windows made from classes, menus other than the window menu, window
// geometry beyond what GetWindowRect reports for dialogs, and cross-thread SendMessageA,
// which posts the message instead of waiting for the owning thread.
#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <string>

#include "Platform.h"
#include "PlatformInternal.h"
#include "WindowObjects.h"

namespace {

struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    }
};

std::mutex classMutex;
std::map<std::string, WNDCLASSEXA, CaseInsensitiveLess>& Classes() {
    static auto* classes = new std::map<std::string, WNDCLASSEXA, CaseInsensitiveLess>();
    return *classes;
}
ATOM nextAtom = 0xC000;

int stockCursor;

std::vector<std::string> StandardSystemMenu() {
    return {"Restore", "Move", "Size", "Minimize", "Maximize", "", "Close"};
}

}  // namespace

namespace platform {

LRESULT Window::Deliver(UINT message, WPARAM wParam, LPARAM lParam) {
    if (windowProc != nullptr) return windowProc(handle, message, wParam, lParam);
    return DefWindowProcA(handle, message, wParam, lParam);
}

}  // namespace platform

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* windowClass) {
    if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEXA) || windowClass->lpszClassName == nullptr ||
        windowClass->lpfnWndProc == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(classMutex);
    // A class that exists already cannot be registered again.
    if (Classes().count(windowClass->lpszClassName) != 0) return 0;
    WNDCLASSEXA copy = *windowClass;
    copy.lpszClassName = nullptr;  // the caller's string need not outlive the call
    Classes()[windowClass->lpszClassName] = copy;
    return nextAtom++;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    if (className == nullptr) return nullptr;
    WNDCLASSEXA windowClass;
    {
        std::lock_guard<std::mutex> lock(classMutex);
        auto found = Classes().find(className);
        if (found == Classes().end()) return nullptr;
        windowClass = found->second;
    }
    auto* window = new platform::Window();
    window->windowProc = windowClass.lpfnWndProc;
    window->className = className;
    window->style = style;
    window->exStyle = exStyle;
    window->instance = instance;
    window->systemMenu = StandardSystemMenu();
    HWND handle = platform::RegisterWindow(window);

    CREATESTRUCTA create = {};
    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.cx = width;
    create.cy = height;
    create.x = x;
    create.y = y;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    LPARAM createParam = reinterpret_cast<LPARAM>(&create);
    if (!window->Deliver(WM_NCCREATE, 0, createParam) || window->Deliver(WM_CREATE, 0, createParam) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    return handle;
}

BOOL WINAPI IsWindow(HWND window) { return platform::ToWindow(window) != nullptr; }

BOOL WINAPI ShowWindow(HWND handle, int command) {
    platform::Window* window = platform::ToWindow(handle);
    if (window == nullptr) return FALSE;
    BOOL wasVisible = (window->style & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
        window->style &= ~static_cast<DWORD>(WS_VISIBLE);
        window->Deliver(WM_SHOWWINDOW, FALSE, 0);
        return wasVisible;
    }
    window->style |= WS_VISIBLE;
    window->Deliver(WM_SHOWWINDOW, TRUE, 0);
    // A shown top-level window becomes the active one and takes the keyboard.
    if (window->parent == nullptr && window->dialogProc == nullptr) {
        window->Deliver(WM_ACTIVATEAPP, TRUE, 0);
        window->Deliver(WM_ACTIVATE, 1, 0);
        platform::SetFocusWindow(handle);
        window->Deliver(WM_SETFOCUS, 0, 0);
    }
    if (!wasVisible) platform::InvalidateWindow(handle);
    return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND handle) {
    platform::Window* window = platform::ToWindow(handle);
    if (window == nullptr) return FALSE;
    // Paints at once when something is invalid; the window procedure validates.
    if (window->needsPaint) window->Deliver(WM_PAINT, 0, 0);
    return TRUE;
}

BOOL WINAPI DestroyWindow(HWND handle) {
    platform::Window* window = platform::ToWindow(handle);
    if (window == nullptr) return FALSE;
    // Only the thread that made a window may destroy it.
    if (window->ownerThread != std::this_thread::get_id()) return FALSE;
    bool madeFromClass = window->dialogProc == nullptr && window->parent == nullptr && window->windowProc != nullptr;
    window->Deliver(WM_DESTROY, 0, 0);
    window->Deliver(WM_NCDESTROY, 0, 0);
    platform::UnregisterWindow(handle);
    if (madeFromClass) delete window;
    return TRUE;
}

LRESULT WINAPI DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM) {
    platform::Window* window = platform::ToWindow(handle);
    if (window == nullptr) return 0;
    switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_PAINT: window->needsPaint = false; return 0;
    case WM_ERASEBKGND: return 1;
    case WM_CLOSE: DestroyWindow(handle); return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) window->Deliver(WM_CLOSE, 0, 0);
        return 0;
    default: return 0;
    }
}

LONG WINAPI SetWindowLongA(HWND handle, int index, LONG value) {
    platform::Window* window = platform::ToWindow(handle);
    if (window == nullptr) return 0;
    LONG previous = 0;
    switch (index) {
    case GWL_STYLE:
        previous = static_cast<LONG>(window->style);
        window->style = static_cast<DWORD>(value);
        return previous;
    case GWL_EXSTYLE:
        previous = static_cast<LONG>(window->exStyle);
        window->exStyle = static_cast<DWORD>(value);
        return previous;
    default: return 0;
    }
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND handle, int index) {
    platform::Window* window = platform::ToWindow(handle);
    if (window == nullptr) return 0;
    switch (index) {
    case GWL_STYLE: return static_cast<LONG>(window->style);
    case GWL_EXSTYLE: return static_cast<LONG>(window->exStyle);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(window->instance);
    default: return 0;
    }
}

LONG WINAPI GetWindowLongA(HWND handle, int index) { return static_cast<LONG>(GetWindowLongPtrA(handle, index)); }

HMENU WINAPI GetSystemMenu(HWND handle, BOOL revert) {
    platform::Window* window = platform::ToWindow(handle);
    if (window == nullptr) return nullptr;
    if (revert) {
        window->systemMenu = StandardSystemMenu();
        return nullptr;
    }
    // A window has one window menu, so the menu's handle names the window.
    return reinterpret_cast<HMENU>(handle);
}

BOOL WINAPI DeleteMenu(HMENU menu, UINT position, UINT flags) {
    if (menu == nullptr || (flags & MF_BYPOSITION) == 0) return FALSE;
    platform::Window* owner = platform::ToWindow(reinterpret_cast<HWND>(menu));
    if (owner == nullptr || position >= owner->systemMenu.size()) return FALSE;
    owner->systemMenu.erase(owner->systemMenu.begin() + position);
    return TRUE;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
    // Only the system's arrow cursor exists; the full-screen window hides the cursor anyway.
    if (instance == nullptr && name == IDC_ARROW) return reinterpret_cast<HCURSOR>(&stockCursor);
    return nullptr;
}

LRESULT WINAPI SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    platform::Window* window = platform::ToWindow(handle);
    if (window == nullptr) return 0;
    if (window->ownerThread == std::this_thread::get_id()) return window->Deliver(message, wParam, lParam);
    PostMessageA(handle, message, wParam, lParam);
    return 0;
}

BOOL WINAPI PostMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<platform::MessageQueue> queue = platform::QueueOfWindow(handle);
    if (!queue) return FALSE;
    MSG posted = {};
    posted.hwnd = handle;
    posted.message = message;
    posted.wParam = wParam;
    posted.lParam = lParam;
    posted.time = platform::MonotonicMilliseconds();
    platform::PostToQueue(*queue, posted);
    return TRUE;
}
