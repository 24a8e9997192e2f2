// Xlib, XTest and XRandR calls behind XSession. Windows vanish while we look at them
// (the program under test opens and closes them on its own), so X errors are noted
// and ignored rather than ending the test binary.
#include "XSession.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace e2e {

namespace {

// Xlib's default error handler ends the process. This one returns, so a request on a window that
// has since vanished just fails and the caller sees its failed Status or empty result.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Wraps text in single quotes for the shell so nothing inside is expanded. Each embedded quote
// becomes '\'' (close, escaped quote, reopen): HDMI'1 becomes 'HDMI'\''1'.
std::string Shell(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

}  // namespace

// Gives the WIDTHxHEIGHT form that xrandr's --mode option takes: {1024, 768} becomes "1024x768".
std::string ToString(const ModeSize& mode) { return std::to_string(mode.width) + "x" + std::to_string(mode.height); }

void SleepMs(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// With DISPLAY unset or empty, or the server unreachable, display_ stays null. TopLevels and the
// XRandR methods then return empty results, but the other methods hand display_ to Xlib as it is,
// so callers test Connected() first.
XSession::XSession() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || name[0] == '\0') return;
    display_ = XOpenDisplay(name);
    if (display_ == nullptr) return;
    // The handler is installed only once a display has opened, and it holds for the whole process,
    // not only this connection.
    XSetErrorHandler(IgnoreXError);
    root_ = DefaultRootWindow(display_);
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // Requires the extension and version 1.2 or later. Versions 1.2, 1.5 and 2.0 pass; 1.1 fails
    // because major is 1 and minor is below 2.
    hasRandr_ = XRRQueryExtension(display_, &eventBase, &errorBase) && XRRQueryVersion(display_, &major, &minor) &&
                (major > 1 || (major == 1 && minor >= 2));
}

XSession::~XSession() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

// Flushes queued requests and waits until the server has handled them. Errors they cause then
// reach IgnoreXError, and whatever is read next reflects them. False keeps events already queued.
void XSession::Sync() { XSync(display_, False); }

// Tries _NET_WM_NAME as UTF-8 first, up to 1024 32-bit units. When that is missing, of another
// type or empty, it falls back to WM_NAME through XGetWMName, in whatever encoding the client set.
// The result is empty when neither property exists.
std::string XSession::WindowTitle(Window window) {
    Atom netWmName = XInternAtom(display_, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display_, window, netWmName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
                Success &&
        data != nullptr && type == utf8 && format == 8) {
        // With format 8, count is the length in bytes.
        title.assign(reinterpret_cast<char*>(data), count);
    }
    if (data != nullptr) XFree(data);
    if (!title.empty()) return title;
    XTextProperty property{};
    if (XGetWMName(display_, window, &property) && property.value != nullptr) {
        title.assign(reinterpret_cast<char*>(property.value), property.nitems);
        XFree(property.value);
    }
    return title;
}

// Reads one 32-bit CARDINAL. Xlib returns format-32 data as an array of C long, so the value is
// read as unsigned long whatever the platform's long size. Returns 0 when the property is absent
// or has any other shape.
long XSession::WindowPid(Window window) {
    Atom netWmPid = XInternAtom(display_, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display_, window, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 32 && count == 1) {
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) XFree(data);
    return pid;
}

// Asks for zero length because only the existence of WM_STATE matters; the reply still carries the
// property's type. A missing property reports type None (0), and a vanished window fails inside
// the ignoring handler, so both give false.
bool XSession::IsClient(Window window) {
    Atom wmState = XInternAtom(display_, "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display_, window, wmState, 0, 0, False, AnyPropertyType, &type, &format,
                                          &count, &after, &data) == Success &&
                       type != 0;
    if (data != nullptr) XFree(data);
    return found;
}

// A window manager puts each application window into a frame of its own (sometimes
// frames within frames); the application's window is the one the manager marked with
// WM_STATE. Without a window manager the top-level window is the application's.
Window XSession::ClientIn(Window frame, int depth) {
    // The window itself is tested before the depth limit. A client at depth 5 is still found, but
    // nothing below it is searched. Returns 0 when no client is found.
    if (IsClient(frame)) return frame;
    if (depth > 4) return 0;
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window client = 0;
    if (XQueryTree(display_, frame, &rootReturn, &parent, &children, &count)) {
        // XQueryTree lists children bottom first, so counting i down visits the topmost child
        // first. The loop stops at the first client found.
        for (unsigned int i = count; i-- > 0 && client == 0;) client = ClientIn(children[i], depth + 1);
    }
    if (children != nullptr) XFree(children);
    return client;
}

// The window with the frame the window manager says it drew (_NET_FRAME_EXTENTS: left,
// right, top, bottom); the frame window itself may be larger, with invisible borders
// for shadows or resizing.
Rect XSession::FramedRect(Window window, const Rect& inner, const Rect& frameWindow) {
    // Example: inner {100, 50, 800, 600} with extents left 2, right 2, top 30, bottom 2 gives {98,
    // 20, 804, 632}. Without the property, the frame window's own rectangle is returned.
    Atom extents = XInternAtom(display_, "_NET_FRAME_EXTENTS", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    Rect framed = frameWindow;
    if (XGetWindowProperty(display_, window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 32 && count == 4) {
        const long* e = reinterpret_cast<const long*>(data);
        framed = {inner.x - static_cast<int>(e[0]), inner.y - static_cast<int>(e[2]),
                  inner.width + static_cast<int>(e[0] + e[1]), inner.height + static_cast<int>(e[2] + e[3])};
    }
    if (data != nullptr) XFree(data);
    return framed;
}

std::vector<TopLevel> XSession::TopLevels() {
    std::vector<TopLevel> result;
    if (display_ == nullptr) return result;
    // Syncing first makes windows created or destroyed by requests already sent show up in the
    // tree queried next.
    Sync();
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Children of the root come back in stacking order, bottom first, so the result keeps that
    // order.
    if (!XQueryTree(display_, root_, &rootReturn, &parent, &children, &count)) return result;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        // A window destroyed between XQueryTree and this call fails here and is skipped.
        if (!XGetWindowAttributes(display_, children[i], &attributes)) continue;
        // Unmapped override-redirect windows, such as hidden menus and tooltips, are dropped.
        // Managed windows are kept even while unmapped, with viewable false.
        if (attributes.override_redirect && attributes.map_state != IsViewable) continue;
        // Input-only windows (a window manager's screen edges and hot corners) show nothing.
        if (attributes.c_class == InputOnly) continue;
        Window window = children[i];
        // A top-level's x and y are relative to its parent, the root. The X border is counted on
        // both sides, so 800x600 with border 1 gives 802x602.
        const Rect outer{attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                         attributes.height + 2 * attributes.border_width};
        // (Some window managers, i3 among them, make their frames override-redirect.)
        if (const Window client = ClientIn(children[i], 0); client != 0 && client != window) {
            window = client;
            // From here on, attributes describe the client, so the geometry below uses the
            // client's size rather than the frame's.
            if (!XGetWindowAttributes(display_, window, &attributes)) continue;
        }
        TopLevel top;
        top.window = window;
        top.frame = children[i];
        top.title = WindowTitle(window);
        top.pid = WindowPid(window);
        int x = 0;
        int y = 0;
        Window child = 0;
        // The client's attributes give its position inside the frame, so its origin is translated
        // into root coordinates.
        XTranslateCoordinates(display_, window, root_, 0, 0, &x, &y, &child);
        top.geometry = {x, y, attributes.width, attributes.height};
        // Without a frame, the outer rectangle equals the geometry.
        top.outer = window == children[i] ? top.geometry : FramedRect(window, top.geometry, outer);
        top.viewable = attributes.map_state == IsViewable;
        result.push_back(top);
    }
    if (children != nullptr) XFree(children);
    return result;
}

ModeSize XSession::ScreenSize() {
    Window rootReturn = 0;
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    // The Status is not checked; a failed request leaves width and height at 0, giving 0x0.
    XGetGeometry(display_, root_, &rootReturn, &x, &y, &width, &height, &border, &depth);
    return {static_cast<int>(width), static_cast<int>(height)};
}

QImage XSession::Screenshot() {
    const ModeSize size = ScreenSize();
    // Copies the whole root in one request. A failure (null image) gives a null QImage.
    XImage* image = XGetImage(display_, root_, 0, 0, size.width, size.height, AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    QImage shot(size.width, size.height, QImage::Format_RGB32);
    // The fast path applies when each pixel is a 32-bit value with red, green and blue in bits
    // 23-16, 15-8 and 7-0, stored least significant byte first.
    const bool plain = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                       image->blue_mask == 0xFF && image->byte_order == LSBFirst;
    for (int y = 0; y < size.height; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(shot.scanLine(y));
        if (plain) {
            // bytes_per_line may include padding beyond width*4, so each row starts at its own
            // offset and only width*4 bytes are copied.
            std::memcpy(line, image->data + static_cast<size_t>(y) * image->bytes_per_line, size.width * 4u);
            // Format_RGB32 wants alpha 0xFF, while the server's unused byte may hold anything.
            for (int x = 0; x < size.width; ++x) line[x] |= 0xFF000000u;
            continue;
        }
        for (int x = 0; x < size.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Scales each masked field to 0..255. For red mask 0xF800, shift is 11 and maximum is
            // 31: a field of 31 gives 255 and 16 gives 131.
            auto channel = [pixel](unsigned long mask) {
                // A zero mask would keep the shift loop from ever finding a set bit.
                if (mask == 0) return 0u;
                int shift = 0;
                while (((mask >> shift) & 1u) == 0) ++shift;
                const unsigned long value = (pixel & mask) >> shift;
                const unsigned long maximum = mask >> shift;
                return static_cast<unsigned>(value * 255 / maximum);
            };
            line[x] = qRgb(channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask));
        }
    }
    XDestroyImage(image);
    return shot;
}

WindowId XSession::FocusWindow() {
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus(display_, &focus, &revertTo);
    // None and PointerRoot are not windows and are passed back unchanged, like the root.
    if (focus == None || focus == PointerRoot || focus == root_) return focus;
    // A window manager may give the focus to the frame (or keep it in a window of its
    // own inside it): report the application window the frame holds.
    Window window = focus;
    // Climbs at most 8 parents. A WM_STATE window met on the way is returned. On reaching a child
    // of the root (a frame), it searches down inside it instead, and falls back to the raw focus
    // window when nothing is found.
    for (int depth = 0; depth < 8; ++depth) {
        if (IsClient(window)) return window;
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, window, &rootReturn, &parent, &children, &count)) break;
        // Only parent is needed; the child list is freed at once.
        if (children != nullptr) XFree(children);
        if (parent == root_) {
            const Window client = ClientIn(window, 0);
            return client != 0 ? client : focus;
        }
        window = parent;
    }
    return focus;
}

void XSession::TapKey(unsigned long keysym) {
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    // Syncing makes the server handle the press before the sleep starts, so the key is really down
    // for those 40 ms.
    Sync();
    // A person's key stays down for a while; the program may poll the key state.
    SleepMs(40);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    Sync();
}

void XSession::MovePointer(int x, int y) {
    // The position is absolute, in the root coordinates of the default screen.
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    Sync();
}

void XSession::Click(int x, int y) {
    MovePointer(x, y);
    // The pause lets the program see the pointer arrive over its window before button 1 (the left
    // button) goes down.
    SleepMs(40);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    Sync();
    SleepMs(40);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    Sync();
}

// Sends the ICCCM WM_DELETE_WINDOW message to the application window, not its frame. An empty
// event mask makes the server deliver it to the client that created the window.
void XSession::RequestClose(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    Sync();
}

namespace {

// The output the desktop is on: the primary one, else the first with a CRTC.
RROutput ActiveOutput(Display* display, Window root, XRRScreenResources* resources) {
    // XRRGetOutputPrimary returns 0 when no primary output is set.
    RROutput primary = XRRGetOutputPrimary(display, root);
    if (primary != 0) return primary;
    for (int i = 0; i < resources->noutput; ++i) {
        XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[i]);
        // An output with a CRTC is lit; among those, the first in the server's order wins. Without
        // any, 0 is returned and callers find no output info.
        const bool active = info != nullptr && info->crtc != 0;
        if (info != nullptr) XRRFreeOutputInfo(info);
        if (active) return resources->outputs[i];
    }
    return 0;
}

// The returned pointer points into resources and is valid only until XRRFreeScreenResources.
const XRRModeInfo* FindMode(XRRScreenResources* resources, RRMode id) {
    for (int i = 0; i < resources->nmode; ++i) {
        if (resources->modes[i].id == id) return &resources->modes[i];
    }
    return nullptr;
}

}  // namespace

std::string XSession::OutputName() {
    if (!hasRandr_) return {};
    std::string name;
    // XRRGetScreenResourcesCurrent returns the server's current configuration without probing the
    // outputs again.
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display_, root_);
    if (resources == nullptr) return name;
    RROutput output = ActiveOutput(display_, root_, resources);
    if (XRROutputInfo* info = output ? XRRGetOutputInfo(display_, resources, output) : nullptr) {
        name.assign(info->name, info->nameLen);
        XRRFreeOutputInfo(info);
    }
    XRRFreeScreenResources(resources);
    return name;
}

// The chain runs output, its CRTC, the CRTC's mode id, then that mode's size. It is empty when
// there is no RandR, no active output, the output has no CRTC, or the mode id is not in the table.
std::optional<ModeSize> XSession::CurrentMode() {
    if (!hasRandr_) return std::nullopt;
    std::optional<ModeSize> mode;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display_, root_);
    if (resources == nullptr) return mode;
    RROutput output = ActiveOutput(display_, root_, resources);
    XRROutputInfo* info = output ? XRRGetOutputInfo(display_, resources, output) : nullptr;
    if (info != nullptr && info->crtc != 0) {
        if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display_, resources, info->crtc)) {
            if (const XRRModeInfo* current = FindMode(resources, crtc->mode)) {
                mode = ModeSize{static_cast<int>(current->width), static_cast<int>(current->height)};
            }
            XRRFreeCrtcInfo(crtc);
        }
    }
    if (info != nullptr) XRRFreeOutputInfo(info);
    XRRFreeScreenResources(resources);
    return mode;
}

// Modes that differ only in refresh rate share a size and are kept once, at their first position.
// For example, 1920x1080 at 60 Hz, 1920x1080 at 50 Hz and 1280x720 give two entries.
std::vector<ModeSize> XSession::OutputModes() {
    std::vector<ModeSize> modes;
    if (!hasRandr_) return modes;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display_, root_);
    if (resources == nullptr) return modes;
    RROutput output = ActiveOutput(display_, root_, resources);
    if (XRROutputInfo* info = output ? XRRGetOutputInfo(display_, resources, output) : nullptr) {
        for (int i = 0; i < info->nmode; ++i) {
            const XRRModeInfo* mode = FindMode(resources, info->modes[i]);
            if (mode == nullptr) continue;
            ModeSize size{static_cast<int>(mode->width), static_cast<int>(mode->height)};
            bool seen = false;
            for (const ModeSize& known : modes) seen = seen || known == size;
            if (!seen) modes.push_back(size);
        }
        XRRFreeOutputInfo(info);
    }
    XRRFreeScreenResources(resources);
    return modes;
}

// Runs xrandr through the shell with both arguments quoted and its output discarded. A nonzero
// exit is false. After that, it polls the server for up to 10 s until CurrentMode reports the
// requested size, so true means the server shows it.
bool XSession::SetModeWithXrandr(const ModeSize& mode) {
    const std::string output = OutputName();
    if (output.empty()) return false;
    const std::string command =
            "xrandr --output " + Shell(output) + " --mode " + Shell(ToString(mode)) + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    return WaitUntil([&] { return CurrentMode() == std::optional<ModeSize>(mode); }, 10000);
}

}  // namespace e2e
