// What the Qt host asks of an X11 window manager beyond what Qt itself does.
#pragma once

class QWindow;

namespace platform {

// Asks the window manager to activate the window the way a taskbar does
// (_NET_ACTIVE_WINDOW from a pager), which focus-stealing prevention does not hold back.
// Does nothing off X11.
void ActivateLikeTheTaskbar(QWindow* window);

}  // namespace platform
