// The end-to-end tests' view of the X server: top-level windows by title, screenshots
// of the root window, XTest key presses and mouse clicks, and the display mode
// through XRandR.
#pragma once

// Xlib's macros (Status, Bool, None, ...) break Qt's headers, so only the .cpp files
// include Xlib, after Qt.
#include <QImage>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace e2e {

using WindowId = unsigned long;  // an X window id (XID)

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int CentreX() const { return x + width / 2; }
    int CentreY() const { return y + height / 2; }
};

struct ModeSize {
    int width = 0;
    int height = 0;
    bool operator==(const ModeSize& other) const { return width == other.width && height == other.height; }
    bool operator!=(const ModeSize& other) const { return !(*this == other); }
};
std::string ToString(const ModeSize& mode);

struct TopLevel {
    WindowId window = 0;  // the application's window
    WindowId frame = 0;   // the window manager's frame around it (the window itself without one)
    std::string title;
    long pid = 0;   // _NET_WM_PID, 0 when the window does not say
    Rect geometry;  // in root coordinates
    Rect outer;     // the frame's, decorations included (the geometry itself without one)
    bool viewable = false;
};

class XSession {
public:
    // Connects to $DISPLAY; Connected() tells whether that worked.
    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool Connected() const { return display_ != nullptr; }
    _XDisplay* Raw() const { return display_; }

    // The top-level windows as they are now, in stacking order (bottom first).
    std::vector<TopLevel> TopLevels();
    // The size of the root window now (it follows mode changes).
    ModeSize ScreenSize();

    // Root window contents as 32-bit RGB.
    QImage Screenshot();

    // The application window that has the keyboard focus (the root window when none
    // has it); under a window manager, the window inside the focused frame.
    WindowId FocusWindow();

    // A key press and release through XTest, by keysym (XK_Escape, XK_space, ...).
    void TapKey(unsigned long keysym);
    // Moves the pointer and clicks the left button through XTest.
    void Click(int x, int y);
    void MovePointer(int x, int y);
    // What a window manager's close box sends: WM_DELETE_WINDOW.
    void RequestClose(WindowId window);

    // XRandR: the output in use, its current mode and its modes in the order the
    // server reports them, each size once.
    bool HasRandr() const { return hasRandr_; }
    std::string OutputName();
    std::optional<ModeSize> CurrentMode();
    std::vector<ModeSize> OutputModes();
    // Sets the mode with the xrandr tool, as a person would by hand. True on success.
    bool SetModeWithXrandr(const ModeSize& mode);

private:
    bool IsClient(WindowId window);
    WindowId ClientIn(WindowId frame, int depth);
    Rect FramedRect(WindowId window, const Rect& inner, const Rect& frameWindow);
    std::string WindowTitle(WindowId window);
    long WindowPid(WindowId window);
    void Sync();

    _XDisplay* display_ = nullptr;
    WindowId root_ = 0;
    bool hasRandr_ = false;
};

// Polls condition every 50 ms until it holds or timeoutMs passed. Never a speed test:
// callers pass generous limits and only learn whether it happened.
template <typename Condition>
bool WaitUntil(Condition condition, int timeoutMs = 30000);
void SleepMs(int milliseconds);

}  // namespace e2e

#include <chrono>
namespace e2e {
template <typename Condition>
bool WaitUntil(Condition condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        SleepMs(50);
    }
}
}  // namespace e2e
