// The real display host on Qt: ShowExclusive/HideExclusive (a frameless top-level window
// covering the primary screen, raised and given the keyboard), Present (the frame handed
// to the GUI thread through a latest-frame mailbox and painted and flushed at once, with
// no repaint timer in between), keys of that window passed on as Win32 virtual keys, the
// loss of activation reported once, and the display modes of a ModeBackend.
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
#include <QWindow>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>

#include "CompositorModes.h"
#include "IntegerScale.h"
#include "Platform.h"
#include "WindowObjects.h"
#if QUORVALE_WAYLAND_MODES
#include "WlrOutputModes.h"
#endif

namespace platform {

// ------------------------------------------------------------------ frame conversion
namespace {

const QRgb* Palette8() {
    static QRgb table[256];
    static std::once_flag built;
    std::call_once(built, [] {
        for (int i = 0; i < 256; ++i) {
            const COLORREF c = SystemPalette()[i];
            table[i] = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        }
    });
    return table;
}

const QRgb* Table565() {
    static QRgb* table = new QRgb[65536];
    static std::once_flag built;
    std::call_once(built, [] {
        for (uint32_t v = 0; v < 65536; ++v) {
            const COLORREF c = PixelBuffer::ColourForValue(16, v);
            table[v] = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        }
    });
    return table;
}

}  // namespace

void ConvertFrame(const PixelBuffer& frame, QImage& image) {
    const int width = frame.width(), height = frame.height();
    if (image.size() != QSize(width, height) || image.format() != QImage::Format_RGB32)
        image = QImage(width, height, QImage::Format_RGB32);
    if (width == 0 || height == 0) return;
    switch (frame.bitsPerPixel()) {
    case 8: {
        const QRgb* palette = Palette8();
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = frame.row(y);
            QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) out[x] = palette[in[x]];
        }
        break;
    }
    case 16: {
        const QRgb* table = Table565();
        for (int y = 0; y < height; ++y) {
            const uint16_t* in = reinterpret_cast<const uint16_t*>(frame.row(y));
            QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) out[x] = table[in[x]];
        }
        break;
    }
    default:
        for (int y = 0; y < height; ++y) {
            const uint32_t* in = reinterpret_cast<const uint32_t*>(frame.row(y));
            QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) out[x] = in[x] | 0xFF000000u;  // XRGB: the X byte is not alpha
        }
        break;
    }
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

    // Takes the frame to show and gives back the one it replaces.
    QImage SwapFrame(QImage frame) {
        std::swap(frame, frame_);
        return frame;
    }
    const QImage& Frame() const { return frame_; }
    void ClearFrame() { frame_ = QImage(); }

    void Paint() {
        if (!isExposed()) return;
        const QRect area(QPoint(0, 0), size());
        if (area.isEmpty()) return;
        if (backingStore_.size() != size()) backingStore_.resize(size());
        backingStore_.beginPaint(area);
        {
            QPainter painter(backingStore_.paintDevice());
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            // Work in device pixels, so one canvas pixel is one device pixel.
            const qreal ratio = devicePixelRatio();
            painter.scale(1 / ratio, 1 / ratio);
            const QSize device(qRound(width() * ratio), qRound(height() * ratio));
            const QRect target = Fit(frame_.size(), device);
            if (frame_.isNull() || target != QRect(QPoint(0, 0), device))
                painter.fillRect(QRect(QPoint(0, 0), device), Qt::black);
            if (!frame_.isNull()) painter.drawImage(target, frame_);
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
            KeyInput(key, true);
        }
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        // Qt reports auto-repeat as release/press pairs; the system sends no key-up then.
        if (event->isAutoRepeat()) return;
        if (const int key = VirtualKeyForQtKey(event->key())) {
            held_.erase(key);
            KeyInput(key, false);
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
        for (int key : held) KeyInput(key, false);
    }

protected:
private:
    // The canvas at the largest whole-number scale that fits the device area, centred.
    static QRect Fit(const QSize& canvas, const QSize& device) {
        if (canvas.isEmpty()) return QRect(QPoint(0, 0), device);
        const PixelRect r = IntegerScaledRect(canvas.width(), canvas.height(), device.width(), device.height());
        return QRect(r.x, r.y, r.width, r.height);
    }

    QBackingStore backingStore_;
    QImage frame_;
    std::set<int> held_;  // virtual keys pressed on this window and not yet released
};

// ------------------------------------------------------------------ the host
QtDisplayHost::QtDisplayHost(std::unique_ptr<ModeBackend> modes) : modes_(std::move(modes)) {
    context_ = new QObject();
    auto track = [this](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, context_, [this] { ScreenGeometryChanged(); });
    };
    for (QScreen* screen : QGuiApplication::screens()) track(screen);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, context_, [this, track](QScreen* screen) {
        track(screen);
        ScreenGeometryChanged();
    });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, context_, [this] { ScreenGeometryChanged(); });
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, context_,
                     [this] { ScreenGeometryChanged(); });
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, context_,
                     [this](QWindow* window) { TrackLauncher(window); });
    TrackLauncher(QGuiApplication::focusWindow());
    ScreenGeometryChanged();
}

QtDisplayHost::~QtDisplayHost() {
    modes_->Restore();
    // At process exit Qt may already be gone, and a test thread may still be inside a
    // call: the window is then left to the end of the process.
    const bool onGuiThread = QCoreApplication::instance() && QThread::currentThread() == context_->thread();
    if (onGuiThread && !ProcessExiting()) {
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

void QtDisplayHost::ShowExclusive(int, int, std::function<void()> onDeactivated) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        onDeactivated_ = std::move(onDeactivated);
        // The session keeps the launcher's output, even when a mode change moves things.
        if (!sessionActive_) sessionOutput_ = TargetOutputLocked();
        sessionActive_ = true;
    }
    OnGuiThread([this] {
        EnsureWindow();
        // The window that had the keyboard before gets it back when the session ends.
        QWindow* focus = QGuiApplication::focusWindow();
        if (focus && focus != window_) previousFocus_ = focus;
        PlaceWindow();
    });
}

void QtDisplayHost::HideExclusive() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sessionActive_ = false;
        sessionOutput_.clear();
        onDeactivated_ = nullptr;
        hasPending_ = false;
        pending_ = QImage();
    }
    OnGuiThread([this] {
        hadActivation_ = false;  // before hide(), whose loss of focus is ours
        if (window_) {
            window_->ReleaseHeldKeys();
            window_->hide();
            window_->ClearFrame();
        }
        if (previousFocus_ && previousFocus_->isVisible()) previousFocus_->requestActivate();
        previousFocus_ = nullptr;
    });
}

void QtDisplayHost::Present(const PixelBuffer& frame) {
    QImage image;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::swap(image, spare_);
    }
    ConvertFrame(frame, image);
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A frame not yet shown is replaced: the newest frame is the one that counts.
        spare_ = std::move(pending_);
        pending_ = std::move(image);
        hasPending_ = true;
        if (!flushQueued_) post = flushQueued_ = true;
    }
    if (post) OnGuiThread([this] { FlushFrame(); });
}

QWindow* QtDisplayHost::Window() const { return window_; }

QImage QtDisplayHost::ShownFrame() const { return window_ ? window_->Frame() : QImage(); }

void QtDisplayHost::OnGuiThread(std::function<void()> task) {
    if (QThread::currentThread() == context_->thread())
        task();
    else
        QMetaObject::invokeMethod(context_, std::move(task), Qt::QueuedConnection);
}

void QtDisplayHost::EnsureWindow() {
    if (window_) return;
    window_ = new ExclusiveWindow();
    window_->onCloseRequested = [this] { Deactivated(); };
    QObject::connect(window_, &QWindow::activeChanged, context_,
                     [this] { ActiveChanged(window_->isActive()); });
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
    window_->Paint();
}

void QtDisplayHost::FlushFrame() {
    QImage image;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        flushQueued_ = false;
        if (!hasPending_) return;
        hasPending_ = false;
        std::swap(image, pending_);
    }
    if (!window_) return;
    QImage old = window_->SwapFrame(std::move(image));
    window_->Paint();
    framesShown_.fetch_add(1);
    std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.isNull()) spare_ = std::move(old);
}

void QtDisplayHost::ActiveChanged(bool active) {
    if (!window_) return;
    if (active) {
        hadActivation_ = true;
        return;
    }
    if (!hadActivation_ || window_->isActive()) return;
    Deactivated();
}

void QtDisplayHost::Deactivated() {
    std::function<void()> callback;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!sessionActive_) return;
        callback = std::move(onDeactivated_);
        onDeactivated_ = nullptr;
    }
    hadActivation_ = false;
    if (callback) callback();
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
    if (QThread::currentThread() == context_->thread()) {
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
    std::unique_ptr<ModeBackend> modes;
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
