// The real display host on Qt: ShowExclusive/HideExclusive (a frameless top-level window
// covering the primary screen, raised and given the keyboard), Present (the frame handed
// to the GUI thread through a latest-frame mailbox, converted straight into the window's
// backing store and flushed at once, with no repaint timer in between), keys of that
// window reported up as Win32 virtual keys, the loss of activation reported up once, and
// the display modes of a ModeSource.
//
// Under a window manager: the window is activated as a taskbar would ask, so that
// focus-stealing prevention lets it have the keyboard; at the end of a session the window
// that had the keyboard gets it back unless the user chose another window, and our other
// windows go back where they stood (managers re-place them when the mode changes); a click
// on another of our windows ends the session, as it would take the activation away.
//
// One canvas pixel is one device pixel whatever the scale factor; when the canvas and the
// screen differ in size (emulated modes) each canvas pixel becomes a square of n x n device
// pixels, n the largest whole number that fits, centred on black, so one-dot lines keep one
// width. A real change that the server refuses for a size it lists is shown that way too,
// when the size fits on the screen.
//
// The exclusive window covers the screen that shows the launcher (the window that had the
// keyboard last), chosen when a session starts, and only that output's mode changes.
//
// Left out: mouse input (the tests use none).
#include "QtDisplayHost.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "CompositorModes.h"
#include "GuiThread.h"
#include "IntegerScale.h"
#include "Platform.h"
#include "X11Desktop.h"
#if QUORVALE_WAYLAND_MODES
#include "WlrOutputModes.h"
#endif

namespace platform {

// ------------------------------------------------------------------ frame conversion
void ConvertFrame(const PixelBuffer& frame, QImage& image) {
    const int width = frame.width(), height = frame.height();
    if (image.size() != QSize(width, height) || image.format() != QImage::Format_RGB32)
        image = QImage(width, height, QImage::Format_RGB32);
    if (width == 0 || height == 0) return;
    ConvertToXrgb(frame, reinterpret_cast<uint32_t*>(image.bits()), static_cast<int>(image.bytesPerLine()));
}

int VirtualKeyForQtKey(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_PageUp: return 0x21;    // VK_PRIOR
    case Qt::Key_PageDown: return 0x22;  // VK_NEXT
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Pause: return 0x13;
    default: return 0;
    }
}

// ------------------------------------------------------------------ the exclusive window
class ExclusiveWindow final : public QWindow {
public:
    ExclusiveWindow() : backingStore_(this) {
        setSurfaceType(QSurface::RasterSurface);
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setTitle(QStringLiteral("Quorvale"));
        setCursor(Qt::BlankCursor);
    }

    // The frame the window shows, in the canvas's own format: kept for repaints. Swapped
    // with the host's mailbox, so handing a frame over copies nothing.
    PixelBuffer& Frame() { return frame_; }
    void ClearFrame() { frame_ = PixelBuffer(); }

    // Converts the frame straight into the backing store and puts it on the screen.
    void Paint() {
        if (!isExposed()) return;
        const QRect area(QPoint(0, 0), size());
        if (area.isEmpty()) return;
        if (backingStore_.size() != size()) backingStore_.resize(size());
        backingStore_.beginPaint(area);
        QPaintDevice* device = backingStore_.paintDevice();
        QImage* image = device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
        if (image && (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32 ||
                      image->format() == QImage::Format_ARGB32_Premultiplied)) {
            // The image is in device pixels, so one canvas pixel is one device pixel.
            DrawFrame(*image);
        } else {
            // A backing store that is not a 32-bit RGB image in memory: through QPainter.
            QImage converted;
            ConvertFrame(frame_, converted);
            QPainter painter(device);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            const qreal ratio = devicePixelRatio();
            painter.scale(1 / ratio, 1 / ratio);
            const QSize deviceSize(qRound(width() * ratio), qRound(height() * ratio));
            const QRect target = Fit(converted.size(), deviceSize);
            if (converted.isNull() || target != QRect(QPoint(0, 0), deviceSize))
                painter.fillRect(QRect(QPoint(0, 0), deviceSize), Qt::black);
            if (!converted.isNull()) painter.drawImage(target, converted);
        }
        backingStore_.endPaint();
        backingStore_.flush(area);
    }

protected:
    void exposeEvent(QExposeEvent*) override { Paint(); }
    void resizeEvent(QResizeEvent*) override {
        backingStore_.resize(size());
        Paint();
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Auto-repeat presses count as presses, as the system's keyboard repeat does.
        if (const int key = VirtualKeyForQtKey(event->key())) {
            held_.insert(key);
            Events().KeyDown(key);
        }
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        // Qt reports auto-repeat as release/press pairs; the system sends no key-up then.
        if (event->isAutoRepeat()) return;
        if (const int key = VirtualKeyForQtKey(event->key())) {
            held_.erase(key);
            Events().KeyUp(key);
        }
    }
    void focusOutEvent(QFocusEvent*) override { ReleaseHeldKeys(); }
    // A window manager's close button ends the session like switching away does; the
    // window itself stays until the DirectDraw object lets it go.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        if (onCloseRequested) onCloseRequested();
    }

public:
    std::function<void()> onCloseRequested;

    // Releases that happen after the window lost the keyboard never reach us; the keys
    // would otherwise stay down for good.
    void ReleaseHeldKeys() {
        const std::set<int> held = std::move(held_);
        held_.clear();
        for (int key : held) Events().KeyUp(key);
    }

protected:
private:
    // The frame scaled by nearest neighbour into Fit's rectangle (each target pixel takes the
    // canvas pixel under its centre), black around it; a canvas larger than the device is
    // cut to it.
    void DrawFrame(QImage& image) {
        const QRect area(QPoint(0, 0), image.size());
        const QSize canvas(frame_.width(), frame_.height());
        const QRect target = Fit(canvas, area.size());
        const QRect visible = canvas.isEmpty() ? QRect() : target.intersected(area);
        const size_t stride = static_cast<size_t>(image.bytesPerLine());
        uint8_t* bits = image.bits();
        auto line = [&](int y) { return reinterpret_cast<uint32_t*>(bits + stride * y); };
        if (visible != area) {
            for (int y = 0; y < area.height(); ++y) std::fill_n(line(y), area.width(), 0xFF000000u);
        }
        if (visible.isEmpty()) return;
        if (canvas == target.size()) {
            const int sx = visible.left() - target.left();
            for (int y = visible.top(); y <= visible.bottom(); ++y)
                ConvertRowToXrgb(frame_.format(), frame_.row(y - target.top()) + sx * frame_.bytesPerPixel(),
                                 line(y) + visible.left(), visible.width());
            return;
        }
        row_.resize(static_cast<size_t>(canvas.width()));
        columns_.resize(static_cast<size_t>(visible.width()));
        for (int x = 0; x < visible.width(); ++x) {
            const int64_t inside = visible.left() + x - target.left();
            columns_[x] = static_cast<int>((2 * inside + 1) * canvas.width() / (2 * target.width()));
        }
        int converted = -1;
        for (int y = visible.top(); y <= visible.bottom(); ++y) {
            const int64_t inside = y - target.top();
            const int sy = static_cast<int>((2 * inside + 1) * canvas.height() / (2 * target.height()));
            if (sy != converted) {
                ConvertRowToXrgb(frame_.format(), frame_.row(sy), row_.data(), canvas.width());
                converted = sy;
            }
            uint32_t* out = line(y) + visible.left();
            for (int x = 0; x < visible.width(); ++x) out[x] = row_[columns_[x]];
        }
    }

    // The canvas at the largest whole-number scale that fits the device area, centred.
    static QRect Fit(const QSize& canvas, const QSize& device) {
        if (canvas.isEmpty()) return QRect(QPoint(0, 0), device);
        const PixelRect r = IntegerScaledRect(canvas.width(), canvas.height(), device.width(), device.height());
        return QRect(r.x, r.y, r.width, r.height);
    }

    QBackingStore backingStore_;
    PixelBuffer frame_;
    std::vector<uint32_t> row_;  // one converted canvas row, when scaling
    std::vector<int> columns_;   // the canvas column of each target column, when scaling
    std::set<int> held_;         // virtual keys pressed on this window and not yet released
};

// ------------------------------------------------------------------ the host
namespace {

// Sees every click of the application (at the button's release) before its window does.
class ClickWatch final : public QObject {
public:
    ClickWatch(QObject* parent, std::function<void(QWindow*)> onClick)
        : QObject(parent), onClick_(std::move(onClick)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            if (auto* window = qobject_cast<QWindow*>(watched)) onClick_(window);
        }
        return false;
    }

private:
    std::function<void(QWindow*)> onClick_;
};

}  // namespace

QtDisplayHost::QtDisplayHost(std::unique_ptr<ModeSource> modes) : modes_(std::move(modes)) {
    context_ = new QObject();
    // A click on another of our windows during a session ends it, as the click would take
    // the activation away on the system. (The full-screen window covers them all, so only
    // input sent to a window directly gets there.) It ends at the release, so the mode
    // change does not come between the press and the release of a button, and the window
    // is not activated: a run the click starts would lose the activation to it.
    qGuiApp->installEventFilter(new ClickWatch(context_, [this](QWindow* clicked) {
        if (!window_ || clicked == window_ || !window_->isVisible()) return;
        endedByDeactivation_ = true;
        Deactivated();
    }));
    auto track = [this](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, context_, [this] { ScreenGeometryChanged(); });
    };
    for (QScreen* screen : QGuiApplication::screens()) track(screen);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, context_, [this, track](QScreen* screen) {
        track(screen);
        ScreenGeometryChanged();
    });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, context_, [this] { ScreenGeometryChanged(); });
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, context_, [this] { ScreenGeometryChanged(); });
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, context_,
                     [this](QWindow* window) { TrackLauncher(window); });
    TrackLauncher(QGuiApplication::focusWindow());
    ScreenGeometryChanged();
}

QtDisplayHost::~QtDisplayHost() {
    modes_->Restore();
    // At process exit Qt may already be gone, and a test thread may still be inside a
    // call: the window is then left to the end of the process.
    if (OnGuiThread() && !ProcessExiting()) {
        delete window_;
        delete context_;
    }
}

std::vector<HostMode> QtDisplayHost::Modes() {
    modes_->UseOutput(TargetOutput());
    return modes_->Modes();
}

HostMode QtDisplayHost::CurrentMode() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (fallbackMode_.width > 0) return fallbackMode_;
    }
    modes_->UseOutput(TargetOutput());
    return modes_->Current();
}

bool QtDisplayHost::SetMode(int width, int height) {
    modes_->UseOutput(TargetOutput());
    if (modes_->Set(width, height)) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            fallbackMode_ = HostMode{0, 0, 0};
        }
        if (!modes_->Emulated()) WaitForScreen(width, height);
        return true;
    }
    if (modes_->Emulated()) return false;
    // The server refused a size it lists (XWayland does): show that mode scaled instead,
    // as long as it fits on the screen whole; a cut picture would not be the test's.
    for (const HostMode& mode : modes_->Modes()) {
        if (mode.width != width || mode.height != height) continue;
        modes_->Restore();
        std::lock_guard<std::mutex> lock(mutex_);
        if (SizesThatFit({mode}, screenDeviceSize_.width(), screenDeviceSize_.height()).empty()) return false;
        fallbackMode_ = mode;
        return true;
    }
    return false;
}

void QtDisplayHost::RestoreMode() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        fallbackMode_ = HostMode{0, 0, 0};
    }
    const HostMode before = modes_->Current();
    modes_->Restore();
    const HostMode after = modes_->Current();
    if (!modes_->Emulated() && (before.width != after.width || before.height != after.height))
        WaitForScreen(after.width, after.height);
}

void QtDisplayHost::ShowExclusive(int, int) {
    bool fresh;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        deactivationDue_ = true;
        fresh = !sessionActive_;
        // The session keeps the launcher's output, even when a mode change moves things.
        if (!sessionActive_) sessionOutput_ = TargetOutputLocked();
        sessionActive_ = true;
    }
    PostToGuiThread(
            [this, fresh] {
                EnsureWindow();
                ++hideRequest_;  // a session that follows at once keeps the window
                // The window that had the keyboard before gets it back when the session ends.
                QWindow* focus = QGuiApplication::focusWindow();
                if (focus && focus != window_) previousFocus_ = focus;
                if (fresh) endedByDeactivation_ = otherWindowChosen_ = false;
                // Called again after each mode change, and for a session that takes over from
                // another: the places are the ones from before the first.
                if (!window_->isVisible()) RememberPlaces();
                PlaceWindow();
            },
            context_);
}

void QtDisplayHost::HideExclusive() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sessionActive_ = false;
        deactivationDue_ = false;
        sessionOutput_.clear();
        hasPending_ = false;
        pending_ = PixelBuffer();
    }
    PostToGuiThread(
            [this] {
                hadActivation_ = false;  // before hide(), whose loss of focus is ours
                if (!window_) return;
                window_->ReleaseHeldKeys();
                window_->ClearFrame();
                window_->Paint();
                const int request = ++hideRequest_;
                // The user chose another window: nothing of ours follows, and a window left on
                // the screen might be handed the keyboard back.
                if (otherWindowChosen_) {
                    FinishHiding();
                    return;
                }
                // The window goes a moment later, unless another session (a second test taking
                // over) starts meanwhile: it then stays, and no window manager hands the keyboard
                // to another window in between, which would end the new session at once.
                QTimer::singleShot(150, context_, [this, request] {
                    if (request == hideRequest_) FinishHiding();
                });
            },
            context_);
}

void QtDisplayHost::FinishHiding() {
    window_->hide();
    // A session the user ended by choosing another window leaves the keyboard there.
    if (!endedByDeactivation_ && previousFocus_ && previousFocus_->isVisible()) {
        previousFocus_->requestActivate();
        ActivateLikeTheTaskbar(previousFocus_);
    }
    previousFocus_ = nullptr;
    endedByDeactivation_ = false;
    otherWindowChosen_ = false;
    PutBackPlaces();
}

void QtDisplayHost::RememberPlaces() {
    places_.clear();
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window != window_ && window->isVisible() && window->type() != Qt::Popup)
            places_.push_back({window, window->position()});
    }
}

void QtDisplayHost::PutBackPlaces() {
    // Window managers re-place windows when the screen changes size, some a little
    // later than the change itself; each window goes back where it was, now and once
    // the manager has had its say.
    auto putBack = [places = places_] {
        for (const auto& [window, position] : places) {
            // The window inside the frame: window managers that ignore the request's
            // gravity (i3) read the position that way, and the others honour it.
            if (window && window->isVisible() && window->position() != position) window->setPosition(position);
        }
    };
    putBack();
    QTimer::singleShot(250, context_, putBack);
    QTimer::singleShot(1000, context_, putBack);
    places_.clear();
}

void QtDisplayHost::Present(const PixelBuffer& frame) {
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A frame not yet shown is replaced: the newest frame is the one that counts. The
        // copy reuses the mailbox's storage, and the GUI thread converts it straight into
        // the window's backing store.
        pending_ = frame;
        hasPending_ = true;
        if (!flushQueued_) post = flushQueued_ = true;
    }
    if (post) PostToGuiThread([this] { FlushFrame(); }, context_);
}

QWindow* QtDisplayHost::Window() const { return window_; }

QImage QtDisplayHost::ShownFrame() const {
    QImage image;
    if (window_) ConvertFrame(window_->Frame(), image);
    return image;
}

void QtDisplayHost::EnsureWindow() {
    if (window_) return;
    window_ = new ExclusiveWindow();
    window_->onCloseRequested = [this] { Deactivated(); };
    QObject::connect(window_, &QWindow::activeChanged, context_, [this] { ActiveChanged(window_->isActive()); });
}

void QtDisplayHost::PlaceWindow() {
    QScreen* screen = TargetScreen();
    if (!screen || !window_) return;
    window_->setScreen(screen);
    // Without a window manager a full-screen request alone leaves the window 0 x 0.
    window_->setGeometry(screen->geometry());
    window_->showFullScreen();
    window_->raise();
    window_->requestActivate();
    ActivateLikeTheTaskbar(window_);
    window_->Paint();
}

void QtDisplayHost::FlushFrame() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        flushQueued_ = false;
        if (!hasPending_ || !window_) return;
        hasPending_ = false;
        // The window's previous frame becomes the mailbox for the next one.
        std::swap(pending_, window_->Frame());
    }
    window_->Paint();
    framesShown_.fetch_add(1);
}

void QtDisplayHost::ActiveChanged(bool active) {
    if (!window_) return;
    if (active) {
        hadActivation_ = true;
        return;
    }
    if (!hadActivation_ || window_->isActive()) return;
    endedByDeactivation_ = otherWindowChosen_ = true;
    Deactivated();
}

void QtDisplayHost::Deactivated() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!sessionActive_ || !deactivationDue_) return;
        deactivationDue_ = false;
    }
    hadActivation_ = false;
    Events().ExclusiveDeactivated();
}

void QtDisplayHost::TrackLauncher(QWindow* window) {
    // Menus, lists and tips that take the keyboard for a moment are not where the user is.
    if (!window || window == window_ || window == launcher_ || window->type() == Qt::Popup ||
        window->type() == Qt::ToolTip)
        return;
    for (const QMetaObject::Connection& c : launcherConnections_) QObject::disconnect(c);
    launcherConnections_.clear();
    launcher_ = window;
    auto refresh = [this] { RefreshLayout(); };
    launcherConnections_.push_back(QObject::connect(window, &QWindow::xChanged, context_, refresh));
    launcherConnections_.push_back(QObject::connect(window, &QWindow::yChanged, context_, refresh));
    launcherConnections_.push_back(QObject::connect(window, &QWindow::widthChanged, context_, refresh));
    launcherConnections_.push_back(QObject::connect(window, &QWindow::heightChanged, context_, refresh));
    launcherConnections_.push_back(QObject::connect(window, &QWindow::screenChanged, context_, refresh));
    RefreshLayout();
}

void QtDisplayHost::RefreshLayout() {
    std::vector<OutputArea> outputs;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        outputs.push_back({screen->name().toStdString(), {g.x(), g.y(), g.width(), g.height()}, screen == primary});
    }
    std::optional<PixelRect> area;
    if (launcher_) {
        QRect g = launcher_->frameGeometry();
        // On Wayland a window does not know where it is, only which output shows it (once
        // the compositor has shown it there).
        if (QGuiApplication::platformName() == QLatin1String("wayland") && launcher_->screen())
            g = launcher_->screen()->geometry();
        area = PixelRect{g.x(), g.y(), g.width(), g.height()};
    }
    std::lock_guard<std::mutex> lock(mutex_);
    outputs_ = std::move(outputs);
    launcherArea_ = area;
}

std::string QtDisplayHost::TargetOutputLocked() {
    if (!sessionOutput_.empty()) return sessionOutput_;
    const int chosen = ChooseOutput(outputs_, launcherArea_);
    return chosen >= 0 ? outputs_[chosen].name : std::string();
}

std::string QtDisplayHost::TargetOutput() {
    std::lock_guard<std::mutex> lock(mutex_);
    return TargetOutputLocked();
}

QScreen* QtDisplayHost::TargetScreen() {
    const QString name = QString::fromStdString(TargetOutput());
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name) return screen;
    return QGuiApplication::primaryScreen();
}

void QtDisplayHost::ScreenGeometryChanged() {
    RefreshLayout();
    QScreen* screen = TargetScreen();
    if (!screen) return;
    const qreal ratio = screen->devicePixelRatio();
    const QSize device(qRound(screen->geometry().width() * ratio), qRound(screen->geometry().height() * ratio));
    bool placing;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        screenDeviceSize_ = device;
        placing = sessionActive_;
    }
    screenChanged_.notify_all();
    // After a mode change the window follows the screen's new geometry.
    if (placing && window_ && window_->isVisible()) PlaceWindow();
}

void QtDisplayHost::WaitForScreen(int width, int height) {
    const QSize wanted(width, height);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    if (OnGuiThread()) {
        // On the GUI thread the change arrives through the event loop we are holding.
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (screenDeviceSize_ == wanted) return;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    screenChanged_.wait_until(lock, deadline, [&] { return screenDeviceSize_ == wanted; });
}

std::unique_ptr<DisplayHost> CreateQtDisplayHost() {
    const QByteArray forced = qgetenv("QUORVALE_DISPLAY");
    std::unique_ptr<ModeSource> modes;
    if (forced != "virtual" && QGuiApplication::platformName() == QLatin1String("xcb")) modes = CreateXRandrModes();
    if (!modes && forced != "virtual" && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        // The compositor's own output configuration: wlroots', KDE Plasma's or Mutter's,
        // whichever it offers.
        ScreenHint launcher;
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            launcher.name = screen->name().toStdString();
            launcher.x = screen->geometry().x();
            launcher.y = screen->geometry().y();
        }
#if QUORVALE_WAYLAND_MODES
        modes = CreateWlrOutputModes(launcher.name);
#endif
        if (!modes) modes = CreateKdeOutputModes(launcher);
        if (!modes) modes = CreateMutterModes(launcher);
    }
    if (!modes) {
        QScreen* screen = QGuiApplication::primaryScreen();
        int width = 1024, height = 768;
        if (screen) {
            width = qRound(screen->geometry().width() * screen->devicePixelRatio());
            height = qRound(screen->geometry().height() * screen->devicePixelRatio());
        }
        modes = CreateEmulatedModes(width, height);
    }
    return std::make_unique<QtDisplayHost>(std::move(modes));
}

}  // namespace platform
