// ActivateLikeTheTaskbar: the _NET_ACTIVE_WINDOW client message with source 2 (a pager or
// taskbar), sent to the root window on Qt's own X connection. Qt's requestActivate() says
// "application" instead, which window managers with focus-stealing prevention may turn into
// a "demands attention" mark; the exclusive window must get the keyboard as the system
// gives it to a full-screen DirectDraw window.
// Left out: everything but X11 (Wayland has no such request).
#include "X11Desktop.h"

#include <QGuiApplication>
#include <QWindow>

// Xlib after Qt: its macros break Qt's headers.
#include <X11/Xlib.h>

namespace platform {

void ActivateLikeTheTaskbar(QWindow* window) {
    if (window == nullptr || !window->handle()) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<::Window>(window->winId());
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // source: pager
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = 0;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

}  // namespace platform
