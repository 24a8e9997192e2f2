// Helpers for the mode, restore, scale and key-storm end-to-end tests: driving the
// launcher by keyboard (which list entry, which test), raw XTest key events for storms,
// a window of our own to take the focus away, and checks of what each test shows.
#pragma once

#include <QImage>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "XSession.h"

namespace e2e {

// The three full-screen tests the launcher starts.
enum class MonitorTest { Motion, Scaling, Brightness };
const char* Describe(MonitorTest test);
inline void PrintTo(MonitorTest test, std::ostream* out) { *out << Describe(test); }

// Drives the launcher through its tab order. Keyboard focus starts on the first tab stop
// (the motion button) and returns to the control that had it when a test ends, so the
// driver only has to remember where it left the focus.
class LauncherKeys {
public:
    explicit LauncherKeys(XSession& x) : x_(x) {}

    // Selects entry `index` of the test's resolution list (Home, then Down index times;
    // the selection changes without the list opening) and presses the test's button
    // with Return.
    void StartAt(MonitorTest test, int index);
    // Selects the last entry of the test's list with End and presses its button.
    void StartAtEnd(MonitorTest test);
    // Moves the focus to the test's button and presses it with Return (the list keeps its
    // selection).
    void Start(MonitorTest test);

private:
    void FocusStop(int stop);

    XSession& x_;
    int focus_ = 0;  // the tab stop that has the focus
};

// Raw XTest key events: no pause, for storms. Down without up is what a held key's
// auto-repeat looks like to the program.
void KeyEvent(XSession& x, unsigned long keysym, bool down);
// A key pressed while a modifier is held (Shift+Tab).
void TapChord(XSession& x, unsigned long modifier, unsigned long keysym);
void Flush(XSession& x);
// A key press and release sent straight to one window (XSendEvent): the window's focused
// control gets them without the window becoming active.
void SendKeyTo(XSession& x, WindowId window, unsigned long keysym);
// A left click sent straight to one window at a point of it (XSendEvent). Qt delivers keys
// to the window that has its focus whatever window the event names, but a click reaches
// the window it is sent to, even under another application's window.
void SendClickTo(XSession& x, WindowId window, int windowX, int windowY);
// Gives the keyboard focus to a window, as a click on it under a window manager would.
void GiveFocus(XSession& x, WindowId window);

// A plain top-level window of the test itself, mapped and given the keyboard focus: to
// the program, the user switched to another application.
class ForeignWindow {
public:
    explicit ForeignWindow(XSession& x);
    ~ForeignWindow();
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;
    // Raises the window and gives it the keyboard focus.
    void TakeFocus();
    WindowId Id() const { return window_; }

private:
    XSession& x_;
    WindowId window_ = 0;
};

// The picture of each test, checked in a screenshot of the whole screen at the test's
// mode. Empty when it is right, else what is wrong.
std::string CheckTestPicture(MonitorTest test, const QImage& shot);
// The scaling test's seven one-dot lines (y = (H / 3) * 2 + 45 + 3k, x 10 ... 249) each one
// device pixel high and yellow, the two rows between them free of yellow.
std::string CheckOneDotLines(const QImage& shot, int canvasHeight);

// Sets an environment variable for the programs started while it lives.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Whether a window of the process titled "Quorvale" (the test's full-screen window)
// covers the screen. Unlike E2ETest::FullScreenShown it ignores a launcher that is larger
// than the screen, as at a scale factor of 2 on a 1024 x 768 desktop.
bool ExclusiveWindowShown(XSession& x, long pid);

// The index of size in list, or -1.
int IndexOf(const std::vector<ModeSize>& list, const ModeSize& size);

// Where an emulated mode's canvas lies on the unchanged screen: at the largest whole-number
// scale that fits (at least 1), centred.
struct ScaledCanvas {
    Rect area;
    int scale = 1;
};
ScaledCanvas IntegerFit(const ModeSize& canvas, const ModeSize& screen);
// Reads the canvas back from a screenshot of an emulated mode: one pixel from each
// scale x scale square. Empty problems when every square is of one colour and the
// screen around the canvas is black; else what is wrong.
QImage CanvasFromScaledShot(const QImage& shot, const ModeSize& canvas, const ScaledCanvas& placed,
                            std::string& problems);

}  // namespace e2e
