/*
 * Implements the helpers behind the mode, restore, scale and key-storm tests. Input reaches the
 * program in two ways: through XTest, which acts like the real keyboard and goes to whichever
 * window has the focus, or through XSendEvent, which goes to one named window. LauncherKeys walks
 * the launcher's tab order with Tab and Shift+Tab and keeps count of the stop it left focused. The
 * picture checks read pixels from a screenshot and return a text listing every deviation, or an
 * empty one. IntegerFit and CanvasFromScaledShot work together: the first places an emulated
 * mode's canvas, and the second reads it back from that placement.
 */
#include "ModeRunSupport.h"

// Qt first: Xlib's macros break its headers.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace e2e {

const char* Describe(MonitorTest test) {
    switch (test) {
    case MonitorTest::Motion: return "Motion";
    case MonitorTest::Scaling: return "Scaling";
    case MonitorTest::Brightness: return "Brightness";
    }
    // Reached only for a value outside the three enumerators.
    return "Unknown";
}

namespace {

// The launcher's tab stops in order: motion button, scaling button, motion list,
// scaling list, brightness button, brightness list, then the rest.
struct TestStops {
    // Tab stop of the test's start button, counted from 0 at the motion button.
    int button;
    // Tab stop of the test's resolution list.
    int list;
};

// Follows the tab order given above the struct: Motion uses stops 0 and 2, Scaling 1 and 3,
// Brightness 4 and 5.
TestStops StopsOf(MonitorTest test) {
    switch (test) {
    case MonitorTest::Motion: return {0, 2};
    case MonitorTest::Scaling: return {1, 3};
    case MonitorTest::Brightness: return {4, 5};
    }
    return {0, 2};
}

// Each channel is checked on its own. With the default tolerance of 24, (10, 250, 5) counts as
// near pure green, but (0, 200, 0) does not.
bool NearColour(QRgb pixel, int r, int g, int b, int tolerance = 24) {
    return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance &&
           std::abs(qBlue(pixel) - b) <= tolerance;
}

// A band rather than one exact colour, so both (255, 255, 0) and (210, 230, 60) count as yellow.
bool Yellow(QRgb pixel) { return qRed(pixel) >= 200 && qGreen(pixel) >= 200 && qBlue(pixel) <= 80; }

}  // namespace

// Only queues the request; Flush or a later XSync is what makes the server act on it.
void KeyEvent(XSession& x, unsigned long keysym, bool down) {
    XTestFakeKeyEvent(x.Raw(), XKeysymToKeycode(x.Raw(), keysym), down ? True : False, CurrentTime);
}

// Waits until the server has processed every queued request, so the events have been delivered
// before any following pause starts.
void Flush(XSession& x) { XSync(x.Raw(), False); }

void SendKeyTo(XSession& x, WindowId window, unsigned long keysym) {
    Display* display = x.Raw();
    for (const bool press : {true, false}) {
        XEvent event{};
        event.xkey.type = press ? KeyPress : KeyRelease;
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.time = CurrentTime;
        event.xkey.x = event.xkey.y = 1;
        event.xkey.x_root = event.xkey.y_root = 1;
        event.xkey.same_screen = True;
        event.xkey.keycode = XKeysymToKeycode(display, keysym);
        // Propagate True lets the server pass the event up to an ancestor when the window itself
        // has not selected that mask.
        XSendEvent(display, window, True, press ? KeyPressMask : KeyReleaseMask, &event);
        XSync(display, False);
        // The 40 ms gap keeps the press and the release as two separate deliveries to the program.
        SleepMs(40);
    }
}

void SendClickTo(XSession& x, WindowId window, int windowX, int windowY, int holdMs) {
    Display* display = x.Raw();
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    // The root coordinates are needed for x_root and y_root, so the event looks like a real click
    // at the same point.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), windowX, windowY, &rootX, &rootY, &child);
    for (const bool press : {true, false}) {
        XEvent event{};
        event.xbutton.type = press ? ButtonPress : ButtonRelease;
        event.xbutton.display = display;
        event.xbutton.window = window;
        event.xbutton.root = DefaultRootWindow(display);
        event.xbutton.time = CurrentTime;
        event.xbutton.x = windowX;
        event.xbutton.y = windowY;
        event.xbutton.x_root = rootX;
        event.xbutton.y_root = rootY;
        // State gives the buttons held before the event: none at the press, and button 1 at its
        // release.
        event.xbutton.state = press ? 0 : Button1Mask;
        event.xbutton.button = Button1;
        event.xbutton.same_screen = True;
        XSendEvent(display, window, True, press ? ButtonPressMask : ButtonReleaseMask, &event);
        XSync(display, False);
        // The press is held for holdMs; after the release a fixed 60 ms passes before returning.
        SleepMs(press ? holdMs : 60);
    }
}

// Counts a window manager as running only when the root window's _NET_SUPPORTING_WM_CHECK property
// holds exactly one window.
bool WindowManagerRunning(XSession& x) {
    Display* display = x.Raw();
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool running = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                            &format, &count, &after, &data) == Success &&
                         data != nullptr && count == 1;
    // Freed whenever the server returned data, including when the count check fails.
    if (data != nullptr) XFree(data);
    return running;
}

void GiveFocus(XSession& x, WindowId window) {
    Display* display = x.Raw();
    // Under a window manager, a direct focus change can be overridden, so the request goes to the
    // manager as a root-window client message instead.
    if (WindowManagerRunning(x)) {
        // What a click on a taskbar entry does: the window manager raises the window and
        // gives it the keyboard.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;  // source: pager
        // CurrentTime stands in for the time of the user action the message claims.
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    } else {
        // With no window manager, nothing else raises or focuses windows, so the test does both
        // itself.
        XRaiseWindow(display, window);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
    }
    XSync(display, False);
}

// The modifier goes down before the key and comes up after it, with pauses in between, so the
// program sees the key while the modifier is held.
void TapChord(XSession& x, unsigned long modifier, unsigned long keysym) {
    KeyEvent(x, modifier, true);
    Flush(x);
    SleepMs(20);
    KeyEvent(x, keysym, true);
    Flush(x);
    SleepMs(40);
    KeyEvent(x, keysym, false);
    Flush(x);
    SleepMs(20);
    KeyEvent(x, modifier, false);
    Flush(x);
}

// Moves one stop per key press and keeps focus_ in step. This only works while focus_ matches the
// program's real focus. For example, going from stop 4 to stop 1 takes three Shift+Tab presses.
void LauncherKeys::FocusStop(int stop) {
    while (focus_ < stop) {
        x_.TapKey(XK_Tab);
        ++focus_;
        SleepMs(60);
    }
    while (focus_ > stop) {
        TapChord(x_, XK_Shift_L, XK_Tab);
        --focus_;
        SleepMs(60);
    }
}

// Example, Scaling with index 2, starting from focus 0: three Tabs reach the list at stop 3, then
// Home and two Downs select the third entry, then Start presses Shift+Tab twice to reach stop 1
// and presses Return.
void LauncherKeys::StartAt(MonitorTest test, int index) {
    const TestStops stops = StopsOf(test);
    FocusStop(stops.list);
    x_.TapKey(XK_Home);
    for (int i = 0; i < index; ++i) {
        SleepMs(30);
        x_.TapKey(XK_Down);
    }
    SleepMs(100);
    Start(test);
}

void LauncherKeys::StartAtEnd(MonitorTest test) {
    FocusStop(StopsOf(test).list);
    x_.TapKey(XK_End);
    SleepMs(100);
    Start(test);
}

// Leaves focus_ on the button, because the program returns the focus there when the test ends, so
// the next call starts from the right stop.
void LauncherKeys::Start(MonitorTest test) {
    FocusStop(StopsOf(test).button);
    SleepMs(100);
    x_.TapKey(XK_Return);
}

// A 200 x 150 window at (40, 40) with a white background. The sync at the end makes sure it exists
// and is mapped before the test goes on.
ForeignWindow::ForeignWindow(XSession& x) : x_(x) {
    Display* display = x_.Raw();
    const int screen = DefaultScreen(display);
    window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 40, 40, 200, 150, 0, BlackPixel(display, screen),
                                  WhitePixel(display, screen));
    XStoreName(display, window_, "another application");
    // A window that takes the keyboard when the window manager offers it.
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display, window_, &hints);
    // A fixed size, as a dialog has: a tiling window manager (i3) lets it float like the
    // launcher instead of tiling it below all floating windows.
    XSizeHints size{};
    size.flags = PMinSize | PMaxSize;
    size.min_width = size.max_width = 200;
    size.min_height = size.max_height = 150;
    XSetWMNormalHints(display, window_, &size);
    XMapRaised(display, window_);
    XSync(display, False);
}

// The sync makes the window disappear before the next step of the test runs.
ForeignWindow::~ForeignWindow() {
    XDestroyWindow(x_.Raw(), window_);
    XSync(x_.Raw(), False);
}

void ForeignWindow::TakeFocus() { GiveFocus(x_, window_); }

// For H = 480, top = 160 * 2 + 45 = 365. The lines lie on rows 365, 368, and so on up to 383, and
// rows 364 and 384 must be blank. Each line needs exactly 240 yellow pixels. The size check makes
// sure rows up to top + 20 and column 250 lie inside the shot.
std::string CheckOneDotLines(const QImage& shot, int canvasHeight) {
    std::ostringstream problems;
    const int top = (canvasHeight / 3) * 2 + 45;
    if (shot.height() <= top + 20 || shot.width() < 260) return "screenshot too small for the one-dot lines";
    for (int y = top - 1; y <= top + 19; ++y) {
        // Row top - 1 is included so that a line drawn one row too high also shows up as a fault.
        const bool line = y >= top && (y - top) % 3 == 0;
        int yellow = 0;
        for (int x = 10; x <= 249; ++x) yellow += Yellow(shot.pixel(x, y)) ? 1 : 0;
        if (line && yellow != 240) {
            problems << "row " << y << " should be a one-dot yellow line over x 10..249 but has " << yellow
                     << " yellow pixels; ";
        } else if (!line && yellow != 0) {
            problems << "row " << y << " should be blank between the lines but has " << yellow << " yellow pixels; ";
        }
    }
    // The lines end at x 249: the pen leaves out the end point.
    if (Yellow(shot.pixel(250, top)) || Yellow(shot.pixel(9, top)))
        problems << "line at row " << top << " reaches past x 10..249; ";
    return problems.str();
}

// Every check that fails adds one message, so a single call can report several faults.
std::string CheckTestPicture(MonitorTest test, const QImage& shot) {
    const int w = shot.width();
    const int h = shot.height();
    if (w < 640 || h < 480) return "screenshot smaller than 640 x 480";
    std::ostringstream problems;
    switch (test) {
    case MonitorTest::Motion: {
        // The band across the middle: green background (the default) over the rows
        // H/4 ... 3H/4, black above and below.
        const int row = h / 4 + h / 8;
        int green = 0;
        for (int x = 0; x < w; ++x) green += NearColour(shot.pixel(x, row), 0, 255, 0) ? 1 : 0;
        // Passes when at least a quarter of the row is green, not the whole row.
        if (green < w / 4) problems << "row " << row << " shows " << green << " green pixels of the band; ";
        if (!NearColour(shot.pixel(w / 2, 2), 0, 0, 0)) problems << "top edge not black; ";
        if (!NearColour(shot.pixel(w / 2, h - 3), 0, 0, 0)) problems << "bottom edge not black; ";
        break;
    }
    case MonitorTest::Scaling:
        problems << CheckOneDotLines(shot, h);
        // Green ramp in the middle third rises to the right.
        if (qGreen(shot.pixel(w - 3, h / 2)) < 200) problems << "green ramp's right end is not bright; ";
        break;
    case MonitorTest::Brightness: {
        // The four quadrants at their corners: black, red, blue, magenta.
        struct Corner {
            int x, y, r, g, b;
        } corners[] = {{2, 2, 0, 0, 0}, {w - 3, 2, 245, 0, 0}, {2, h - 3, 0, 0, 245}, {w - 3, h - 3, 245, 0, 245}};
        for (const Corner& c : corners) {
            const QRgb p = shot.pixel(c.x, c.y);
            // A tolerance of 6 is tighter than the default, so the channel value 245 must show
            // between 239 and 251.
            if (!NearColour(p, c.r, c.g, c.b, 6))
                problems << "corner (" << c.x << "," << c.y << ") is " << qRed(p) << "," << qGreen(p) << "," << qBlue(p)
                         << " instead of " << c.r << "," << c.g << "," << c.b << "; ";
        }
        break;
    }
    }
    return problems.str();
}

// The old value is kept only when the variable was set, so that the destructor can tell "was
// unset" apart from "was set".
ScopedEnvironment::ScopedEnvironment(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) previous_ = old;
    // The final 1 overwrites any value the variable already has.
    setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (previous_)
        setenv(name_.c_str(), previous_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

// Windows that are not viewable, that belong to another process or that have another title never
// count, whatever their size.
bool ExclusiveWindowShown(XSession& x, long pid) {
    const ModeSize screen = x.ScreenSize();
    for (const TopLevel& top : x.TopLevels()) {
        if (top.viewable && top.pid == pid && top.title == "Quorvale" && top.geometry.x <= 0 && top.geometry.y <= 0 &&
            top.geometry.x + top.geometry.width >= screen.width &&
            top.geometry.y + top.geometry.height >= screen.height)
            return true;
    }
    return false;
}

// Returns the first match, so a size listed twice gives the lower index.
int IndexOf(const std::vector<ModeSize>& list, const ModeSize& size) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == size) return static_cast<int>(i);
    }
    return -1;
}

// Example, a 640 x 480 canvas on a 1920 x 1080 screen: the scale is min(3, 2) = 2, the area is
// 1280 x 960, and it sits at (320, 60). A canvas larger than the screen gets scale 1 and negative
// offsets; 1024 x 768 on 800 x 600 lands at (-112, -84).
ScaledCanvas IntegerFit(const ModeSize& canvas, const ModeSize& screen) {
    ScaledCanvas placed;
    placed.scale = std::max(1, std::min(screen.width / canvas.width, screen.height / canvas.height));
    placed.area.width = canvas.width * placed.scale;
    placed.area.height = canvas.height * placed.scale;
    placed.area.x = (screen.width - placed.area.width) / 2;
    placed.area.y = (screen.height - placed.area.height) / 2;
    return placed;
}

QImage CanvasFromScaledShot(const QImage& shot, const ModeSize& canvas, const ScaledCanvas& placed,
                            std::string& problems) {
    problems.clear();
    std::ostringstream found;
    int faults = 0;
    // Only the first five faults are described, but all of them are counted.
    auto fault = [&](const std::string& what) {
        if (faults++ < 5) found << what << "; ";
    };
    QImage out(canvas.width, canvas.height, QImage::Format_RGB32);
    const Rect& a = placed.area;
    for (int y = 0; y < shot.height(); ++y) {
        // Rows are read as QRgb, so the shot must be in a 32-bit format.
        const QRgb* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) {
            // Alpha is dropped so that the comparisons look at colour only.
            const QRgb pixel = row[x] & 0xFFFFFF;
            const int cx = x - a.x, cy = y - a.y;
            if (cx < 0 || cy < 0 || cx >= a.width || cy >= a.height) {
                if (pixel != 0)
                    fault("not black outside the canvas at (" + std::to_string(x) + ", " + std::to_string(y) + ")");
                continue;
            }
            const int px = cx / placed.scale, py = cy / placed.scale;
            // Scanning goes top to bottom and left to right, so each square's top-left pixel is
            // met first and sets the canvas pixel. Every later pixel of that square is then
            // compared against it.
            if (cx % placed.scale == 0 && cy % placed.scale == 0) {
                out.setPixel(px, py, pixel | 0xFF000000u);
            } else if (pixel != (out.pixel(px, py) & 0xFFFFFF)) {
                fault("canvas pixel (" + std::to_string(px) + ", " + std::to_string(py) + ") is not one " +
                      std::to_string(placed.scale) + "x" + std::to_string(placed.scale) + " square at (" +
                      std::to_string(x) + ", " + std::to_string(y) + ")");
            }
        }
    }
    if (faults > 0) problems = found.str() + std::to_string(faults) + " fault(s)";
    return out;
}

}  // namespace e2e
