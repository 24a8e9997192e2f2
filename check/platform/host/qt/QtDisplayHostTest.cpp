// The Qt display host on the offscreen platform with emulated modes: frame conversion,
// key mapping, the exclusive window, presenting from another thread without blocking,
// the loss of activation, and the emulated mode list.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

#include "IntegerScale.h"
#include "ModeSource.h"
#include "QtDisplayHost.h"
#include "windows.h"
#include "support/ThreadedTests.h"

THREADED_TESTS();

namespace {

using platform::PixelBuffer;

// Runs the event loop until done() holds or a generous time has passed.
bool ProcessUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Gives up after 10 seconds, so an event that never comes fails the test instead of
        // hanging it.
        if (clock.elapsed() > 10000) return false;
        // Each pass processes events for at most 10 ms, then done() is checked again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

QRgb Expected(int bitsPerPixel, uint32_t value) {
    // A COLORREF holds red in its low byte, green in the next and blue in the third, while qRgb
    // takes them the other way round.
    const COLORREF c = PixelBuffer::ColourForValue(bitsPerPixel, value);
    // For example 0x00112233 becomes qRgb(0x33, 0x22, 0x11).
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

TEST(HostFrameConversion, EveryFormatBecomesOpaqueRgbOfTheSameColour) {
    struct Case {
        int bitsPerPixel;
        uint32_t values[4];
    } cases[] = {
            {8, {0, 7, 249, 255}},
            {16, {0, 0xF800, 0x07E0, 0xFFFF}},
            {32, {0, 0x00FF0000, 0x12345678, 0x00FFFFFF}},
    };
    for (const Case& c : cases) {
        PixelBuffer frame(5, 3, c.bitsPerPixel);  // an odd width, so rows have padding
        // Only row 2 gets values; the other pixels are left as the buffer was made.
        for (int i = 0; i < 4; ++i) frame.setPixel(i, 2, c.values[i]);
        QImage image;
        platform::ConvertFrame(frame, image);
        ASSERT_EQ(QSize(5, 3), image.size());
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Expected(c.bitsPerPixel, c.values[i]), image.pixel(i, 2))
                    << c.bitsPerPixel << " bits, value " << std::hex << c.values[i];
        }
        // Pixel (4, 0) was never set: in each format it must come out black.
        EXPECT_EQ(qRgb(0, 0, 0), image.pixel(4, 0));
    }
    // The image is reused when it fits and replaced when it does not.
    PixelBuffer small(2, 2, 32);
    // A 7x7 ARGB32 image does not fit a 2x2 frame, so after conversion it must have the frame's
    // size and the opaque RGB32 format.
    QImage image(7, 7, QImage::Format_ARGB32);
    platform::ConvertFrame(small, image);
    EXPECT_EQ(QSize(2, 2), image.size());
    EXPECT_EQ(QImage::Format_RGB32, image.format());
}

TEST(HostKeys, QtKeysMapToWin32VirtualKeys) {
    struct Case {
        int qtKey;
        int virtualKey;
    } cases[] = {
            {Qt::Key_Escape, VK_ESCAPE},
            {Qt::Key_Space, VK_SPACE},
            {Qt::Key_Up, VK_UP},
            {Qt::Key_Down, VK_DOWN},
            {Qt::Key_Left, VK_LEFT},
            {Qt::Key_Right, VK_RIGHT},
            {Qt::Key_Return, VK_RETURN},
            {Qt::Key_Enter, VK_RETURN},
            {Qt::Key_A, 'A'},
            {Qt::Key_Z, 'Z'},
            {Qt::Key_0, '0'},
            {Qt::Key_9, '9'},
            {Qt::Key_F1, 0x70},
            {Qt::Key_Shift, VK_SHIFT},
            {Qt::Key_unknown, 0},
    };
    // Key_unknown must give 0, meaning no virtual key.
    for (const Case& c : cases) EXPECT_EQ(c.virtualKey, platform::VirtualKeyForQtKey(c.qtKey)) << c.qtKey;
}

TEST(HostEmulatedModes, ListsTheUsualSizesThatFitAndTheScreensOwn) {
    // A screen of 1234x777: the list holds the usual sizes that fit it and the screen's own size.
    auto modes = platform::CreateEmulatedModes(1234, 777);
    EXPECT_TRUE(modes->Emulated());
    EXPECT_EQ(1234, modes->Current().width);
    bool own = false, vga = false, xga = false;
    for (const platform::HostMode& m : modes->Modes()) {
        own = own || (m.width == 1234 && m.height == 777);
        vga = vga || (m.width == 640 && m.height == 480);
        xga = xga || (m.width == 1024 && m.height == 768);
        // No listed mode may be larger than the screen in either direction.
        EXPECT_TRUE(m.width <= 1234 && m.height <= 777) << m.width << "x" << m.height << " is larger than the screen";
    }
    EXPECT_TRUE(own);
    EXPECT_TRUE(vga);
    EXPECT_TRUE(xga);
    // 1280 is wider than 1234, so the size is not listed and Set refuses it.
    EXPECT_FALSE(modes->Set(1280, 720)) << "a size that does not fit is not offered";
    // 641x480 fits the screen but is not a listed size: sizes are matched exactly, not rounded.
    EXPECT_FALSE(modes->Set(641, 480));
    EXPECT_EQ(1234, modes->Current().width) << "a refused size changes nothing";
    EXPECT_TRUE(modes->Set(640, 480));
    EXPECT_EQ(640, modes->Current().width);
    // Restore goes back to the size the source was created with, whatever Set chose since.
    modes->Restore();
    EXPECT_EQ(1234, modes->Current().width);
    EXPECT_EQ(777, modes->Current().height);
}

TEST(HostEmulatedModes, AGivenListIsReportedAsGivenAndTheScreenNeedNotBeInIt) {
    // The list holds 800x600 twice, at two rates, and does not hold the current 1280x720.
    auto modes = platform::CreateEmulatedModes({{800, 600, 60}, {640, 480, 75}, {800, 600, 72}}, {1280, 720, 60});
    const std::vector<platform::HostMode> listed = modes->Modes();
    ASSERT_EQ(3u, listed.size());
    EXPECT_EQ(800, listed[0].width);
    EXPECT_EQ(640, listed[1].width);
    // The modes keep the given order, both 800x600 entries included.
    EXPECT_EQ(72, listed[2].refreshHz);
    EXPECT_EQ(1280, modes->Current().width);
    EXPECT_FALSE(modes->Set(1280, 720)) << "the screen's own size is not offered unless listed";
    ASSERT_TRUE(modes->Set(640, 480));
    // The mode chosen by size keeps the rate it was listed with, 75.
    EXPECT_EQ(75, modes->Current().refreshHz);
    modes->Restore();
    EXPECT_EQ(720, modes->Current().height);
}

TEST(HostEmulatedModes, TheEnvironmentMayReplaceTheUsualSizesThatFit) {
    // The list replaces the usual sizes: "bad" cannot be read and 1280x720 is wider than the
    // 1024x768 screen, so only the other two remain, in their order.
    setenv("QUORVALE_MODES", "800x600,bad,1024x768,1280x720", 1);
    auto modes = platform::CreateEmulatedModes(1024, 768);
    // Unset at once, because the source has read it by now and later tests must see the usual
    // sizes.
    unsetenv("QUORVALE_MODES");
    const std::vector<platform::HostMode> listed = modes->Modes();
    ASSERT_EQ(2u, listed.size());
    EXPECT_EQ(800, listed[0].width);
    EXPECT_EQ(1024, listed[1].width);
}

// A server that lists modes but refuses every real change; one listed size is wider than
// the screen.
class RefusingModes final : public platform::ModeSource {
public:
    std::vector<platform::HostMode> Modes() override { return {{1024, 768, 60}, {640, 480, 60}, tooWide}; }
    platform::HostMode Current() override { return {1024, 768, 60}; }
    // Every change is refused, standing for a server that will not switch modes.
    bool Set(int, int) override { return false; }
    // Counts the calls, so the test can see that RestoreMode reached the source.
    void Restore() override { ++restores; }
    bool Emulated() const override { return false; }
    int restores = 0;
    // Sixteen pixels wider than the primary screen; it is worked out at construction, so the
    // application and its screen must exist by then.
    platform::HostMode tooWide{QGuiApplication::primaryScreen()->size().width() + 16, 480, 60};
};

TEST(HostRefusedModes, AListedSizeTheServerRefusesIsShownScaledInstead) {
    auto owned = std::make_unique<RefusingModes>();
    RefusingModes* modes = owned.get();
    platform::QtDisplayHost host(std::move(owned));
    // 700x500 is not in the list, so even showing it scaled is refused.
    EXPECT_FALSE(host.SetMode(700, 500)) << "an unlisted size stays refused";
    EXPECT_FALSE(host.SetMode(modes->tooWide.width, modes->tooWide.height))
            << "a listed size wider than the screen would be shown cut: refused";
    // 640x480 is listed and fits: the source refuses it, yet the host accepts it and reports it as
    // current.
    ASSERT_TRUE(host.SetMode(640, 480));
    EXPECT_EQ(640, host.CurrentMode().width);
    EXPECT_EQ(480, host.CurrentMode().height);
    // Afterwards the source's own current mode, 1024 wide, is reported again, and the source's
    // Restore must have been called.
    host.RestoreMode();
    EXPECT_EQ(1024, host.CurrentMode().width);
    EXPECT_GE(modes->restores, 1);
}

// Takes the host's reports in the platform's place: losses go to the test, keys on to the
// platform, so the key state still follows them.
class RecordingEvents final : public platform::HostEvents {
public:
    // Keys go on to the platform's receiver, so GetAsyncKeyState later sees them.
    void KeyDown(int virtualKey) override { platform::PlatformHostEvents().KeyDown(virtualKey); }
    void KeyUp(int virtualKey) override { platform::PlatformHostEvents().KeyUp(virtualKey); }
    void ExclusiveDeactivated() override {
        // An empty callback means losses are ignored.
        if (onDeactivated) onDeactivated();
    }
    std::function<void()> onDeactivated;
};

class QtDisplayHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetHostEvents returns the receiver it replaces; TearDown puts that one back so other
        // tests get the platform's.
        previousEvents = platform::SetHostEvents(&events);
        screen = QGuiApplication::primaryScreen();
        ASSERT_NE(nullptr, screen);
        const QSize size = screen->geometry().size();
        // The emulated modes take the primary screen's size, so that size is the current mode.
        host = std::make_unique<platform::QtDisplayHost>(platform::CreateEmulatedModes(size.width(), size.height()));
    }
    void TearDown() override {
        // The window is hidden before the host is destroyed.
        host->HideExclusive();
        host.reset();
        // Whatever hiding and destruction left queued is processed while this fixture's receiver
        // is still installed.
        QCoreApplication::processEvents();
        platform::SetHostEvents(previousEvents);
    }

    void ShowAndWaitForActivation(std::function<void()> onDeactivated) {
        // Set before ShowExclusive, so a loss during showing already reaches the new callback.
        events.onDeactivated = std::move(onDeactivated);
        host->ShowExclusive(640, 480);
        // Waits until the window exists and is active; 640x480 is one of the usual emulated sizes.
        ASSERT_TRUE(ProcessUntil([&] { return host->Window() && host->Window()->isActive(); }));
    }

    RecordingEvents events;
    platform::HostEvents* previousEvents = nullptr;

    QScreen* screen = nullptr;
    std::unique_ptr<platform::QtDisplayHost> host;
};

TEST_F(QtDisplayHostTest, TheExclusiveWindowCoversTheScreen) {
    ShowAndWaitForActivation([] {});
    QWindow* window = host->Window();
    EXPECT_TRUE(window->isVisible());
    // The window takes the whole screen, not the size of the 640x480 mode.
    EXPECT_EQ(screen->geometry(), window->geometry());
    EXPECT_TRUE(window->flags() & Qt::FramelessWindowHint);
    host->HideExclusive();
    // The window may only become hidden once events have been processed.
    EXPECT_TRUE(ProcessUntil([&] { return !window->isVisible(); }));
}

// The keyboard after a session: ended by the program, it goes back to the window that
// had it before; ended because the user chose another window, it stays there.
TEST_F(QtDisplayHostTest, TheKeyboardGoesBackOnlyWhenTheUserDidNotChooseAnotherWindow) {
    QWindow launcher;
    launcher.setGeometry(0, 0, 60, 60);
    launcher.show();
    launcher.requestActivate();
    // The launcher must hold the keyboard first, so it is the window the keyboard should go back
    // to.
    ASSERT_TRUE(ProcessUntil([&] { return launcher.isActive(); }));

    ShowAndWaitForActivation([] {});
    host->HideExclusive();
    EXPECT_TRUE(ProcessUntil([&] { return launcher.isActive(); })) << "ended by the program";

    QWindow chosen;
    chosen.setGeometry(100, 0, 60, 60);
    chosen.show();
    // The launcher is active again, and the other window is shown but not active.
    launcher.requestActivate();
    ASSERT_TRUE(ProcessUntil([&] { return launcher.isActive(); }));
    bool lost = false;
    ShowAndWaitForActivation([&] { lost = true; });
    // Choosing another window during the session is a loss, reported through the callback.
    chosen.requestActivate();
    ASSERT_TRUE(ProcessUntil([&] { return lost; }));
    host->HideExclusive();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(chosen.isActive()) << "the window the user chose lost the keyboard";
    EXPECT_FALSE(launcher.isActive());
}

// A session that starts while the previous one is being hidden (a second test taking
// over) keeps the window on the screen throughout.
TEST_F(QtDisplayHostTest, ASessionThatFollowsAtOnceKeepsTheWindowShown) {
    ShowAndWaitForActivation([] {});
    QWindow* window = host->Window();
    bool hidden = false;
    // Records whether the window is hidden at any moment of the wait.
    QObject::connect(window, &QWindow::visibleChanged, [&](bool visible) { hidden = hidden || !visible; });
    host->HideExclusive();
    // The new session starts before any event has been processed, so the hide still pending must
    // not take effect.
    host->ShowExclusive(640, 480);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(hidden);
    EXPECT_TRUE(window->isVisible());
    host->HideExclusive();
    EXPECT_TRUE(ProcessUntil([&] { return !window->isVisible(); }));
}

// An emulated mode on the larger screen: each canvas pixel is an equal square of device
// pixels, the largest whole scale that fits, centred on black. A one-dot grid shows any
// row or column that came out wider or narrower than its neighbours.
TEST_F(QtDisplayHostTest, AnEmulatedCanvasIsShownAtAWholeScaleCentredOnBlack) {
    // Screen geometry is in logical pixels; times the device pixel ratio it counts device pixels.
    const QSize device = screen->geometry().size() * screen->devicePixelRatio();
    const int width = 120, height = 90;  // fits at least twice on any offscreen screen
    // The largest whole scale that fits both ways: a 1920x1080 screen gives min(16, 12) = 12.
    const int scale = std::min(device.width() / width, device.height() / height);
    ASSERT_GE(scale, 2);
    ShowAndWaitForActivation([] {});
    PixelBuffer frame(width, height, 32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) frame.setPixel(x, y, ((x + y) % 2) ? 0x00FFFF00 : 0x000000FF);
    host->Present(frame);
    ASSERT_TRUE(ProcessUntil([&] { return host->FramesShown() >= 1; }));
    // One more pass of events before the window's pixels are grabbed.
    QCoreApplication::processEvents();
    const QImage shot = screen->grabWindow(host->Window()->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(device, shot.size());
    // A 1920x1080 screen at scale 12 gives left (1920 - 1440) / 2 = 240 and top 0.
    const int left = (device.width() - width * scale) / 2, top = (device.height() - height * scale) / 2;
    int wrong = 0;
    // The scan stops after five wrong pixels so a broken frame does not flood the output.
    for (int y = 0; y < device.height() && wrong < 5; ++y) {
        for (int x = 0; x < device.width() && wrong < 5; ++x) {
            const int cx = x - left, cy = y - top;
            QRgb expected = qRgb(0, 0, 0);
            if (cx >= 0 && cy >= 0 && cx < width * scale && cy < height * scale)
                expected = ((cx / scale + cy / scale) % 2) ? qRgb(0xFF, 0xFF, 0) : qRgb(0, 0, 0xFF);
            // Only the colour bits are compared; alpha is masked off.
            if ((shot.pixel(x, y) & 0xFFFFFF) != (expected & 0xFFFFFF)) {
                ADD_FAILURE() << "device pixel (" << x << ", " << y << ") is " << std::hex << shot.pixel(x, y)
                              << ", not " << expected << " at scale " << std::dec << scale;
                ++wrong;
            }
        }
    }
}

TEST_F(QtDisplayHostTest, FramesFromAnotherThreadReachTheWindowNewestFirst) {
    ShowAndWaitForActivation([] {});
    // The GUI thread is busy elsewhere: presenting must not wait for it.
    std::thread presenter([&] {
        PixelBuffer frame(64, 48, 16);
        for (uint32_t i = 1; i <= 200; ++i) {
            frame.setPixel(0, 0, i);
            host->Present(frame);
        }
    });
    // All 200 presents return before the GUI thread processes a single event, so Present must not
    // wait for it.
    presenter.join();
    ASSERT_TRUE(ProcessUntil([&] { return host->FramesShown() >= 1; }));
    QCoreApplication::processEvents();
    const QImage shown = host->ShownFrame();
    ASSERT_EQ(QSize(64, 48), shown.size());
    EXPECT_EQ(Expected(16, 200), shown.pixel(0, 0)) << "the latest frame is the one shown";
    // Frames presented before the window could paint are replaced by newer ones, so fewer than 200
    // are counted.
    EXPECT_LT(host->FramesShown(), 200) << "frames nobody saw are dropped, not queued";
}

// What reaches the screen: the frame converted into the window, one canvas pixel per
// device pixel when the sizes match, else at a whole-number scale with black bars, or cut
// evenly when the canvas is larger than the screen.
TEST_F(QtDisplayHostTest, TheWindowShowsTheFrameAtItsPlaceOnTheScreen) {
    ShowAndWaitForActivation([] {});
    const QSize device = screen->geometry().size() * screen->devicePixelRatio();
    struct Case {
        const char* name;
        QSize canvas;
    } cases[] = {{"the screen's own size", device},
                 {"a wide canvas, bars above and below", QSize(8, 2)},
                 {"a small canvas, scaled by a whole number", QSize(64, 48)},
                 {"larger than the screen, cut", device + QSize(40, 20)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every canvas pixel its own 565 colour.
        PixelBuffer frame(c.canvas.width(), c.canvas.height(), 16);
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                frame.setPixel(x, y, static_cast<uint32_t>((x * 7 + y * 13) % 0xFFFF + 1));
        // Counting first makes the wait below be for this frame and not an earlier one.
        const int before = host->FramesShown();
        host->Present(frame);
        ASSERT_TRUE(ProcessUntil([&] { return host->FramesShown() > before; }));
        const QImage shot = screen->grabWindow(host->Window()->winId()).toImage();
        ASSERT_EQ(device, shot.size());
        // The expected place on the screen comes from IntegerScaledRect, the same helper the
        // scaling is checked against.
        const platform::PixelRect placed =
                platform::IntegerScaledRect(c.canvas.width(), c.canvas.height(), device.width(), device.height());
        const QSize scaled(placed.width, placed.height);
        const QPoint origin(placed.x, placed.y);
        int wrong = 0;
        // Every 5th column of every 7th row is sampled to keep the scan short.
        for (int y = 0; y < device.height() && wrong < 5; y += 7) {
            for (int x = 0; x < device.width() && wrong < 5; x += 5) {
                QRgb expected = qRgb(0, 0, 0);
                const QPoint inside = QPoint(x, y) - origin;
                if (inside.x() >= 0 && inside.y() >= 0 && inside.x() < scaled.width() && inside.y() < scaled.height()) {
                    // The device pixel's centre is mapped back to the canvas: a 64 wide canvas
                    // shown 640 wide turns device column 25 into (25.5 * 64 / 640) = 2.55, canvas
                    // column 2.
                    const int cx = static_cast<int>((inside.x() + 0.5) * c.canvas.width() / scaled.width());
                    const int cy = static_cast<int>((inside.y() + 0.5) * c.canvas.height() / scaled.height());
                    expected = Expected(16, frame.pixel(cx, cy));
                }
                if (shot.pixel(x, y) != expected) {
                    ++wrong;
                    ADD_FAILURE() << "device pixel " << x << "," << y << " is " << std::hex << shot.pixel(x, y)
                                  << ", not " << expected;
                }
            }
        }
    }
}

TEST_F(QtDisplayHostTest, FramesAreShownWhileTheGuiThreadRunsANestedModalLoop) {
    ShowAndWaitForActivation([] {});
    // A nested dialog loop on the GUI thread, in the way a modal dialog runs one.
    QEventLoop modal;
    std::atomic<bool> presented{false};
    std::thread presenter([&] {
        PixelBuffer frame(32, 32, 32);
        frame.setPixel(5, 5, 0x00ABCDEF);
        host->Present(frame);
        presented = true;
    });
    QTimer poll;
    // Every 5 ms the loop ends once the thread has presented and a frame has been shown.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (presented && host->FramesShown() > 0) modal.quit();
    });
    poll.start(5);
    // After 10 seconds the loop ends anyway and the assertion below fails.
    QTimer::singleShot(10000, &modal, &QEventLoop::quit);
    modal.exec(QEventLoop::DialogExec);
    // Joined only after the loop, so the present happens while the nested loop runs.
    presenter.join();
    ASSERT_GT(host->FramesShown(), 0);
    // In the 32-bit format the value 0x00ABCDEF holds red in bits 16 to 23, so the pixel reads as
    // AB, CD, EF.
    EXPECT_EQ(qRgb(0xAB, 0xCD, 0xEF), host->ShownFrame().pixel(5, 5));
}

TEST_F(QtDisplayHostTest, LosingActivationIsReportedOnceAndHidingIsNotALoss) {
    int losses = 0;
    ShowAndWaitForActivation([&] { ++losses; });
    QWindow other;
    other.setGeometry(0, 0, 50, 50);
    other.show();
    other.requestActivate();
    // The first loss, when another window takes the keyboard.
    ASSERT_TRUE(ProcessUntil([&] { return losses > 0; }));
    // The window is activated and loses the keyboard again within the same session, which must not
    // report a second loss.
    host->Window()->requestActivate();
    ASSERT_TRUE(ProcessUntil([&] { return host->Window()->isActive(); }));
    other.requestActivate();
    ASSERT_TRUE(ProcessUntil([&] { return other.isActive(); }));
    EXPECT_EQ(1, losses);

    // A new session, ended by ourselves: no loss.
    int laterLosses = 0;
    ShowAndWaitForActivation([&] { ++laterLosses; });
    // Hiding by the program is not a loss, even when another window becomes active afterwards.
    host->HideExclusive();
    other.requestActivate();
    // The result is not asserted: only the count of losses matters here.
    ProcessUntil([&] { return other.isActive(); });
    QCoreApplication::processEvents();
    EXPECT_EQ(0, laterLosses);
}

TEST_F(QtDisplayHostTest, AClosingRequestEndsTheSessionButKeepsTheWindow) {
    int losses = 0;
    ShowAndWaitForActivation([&] { ++losses; });
    QCloseEvent close;
    QCoreApplication::sendEvent(host->Window(), &close);
    // The close is ignored, so the window stays, and the session ends with a loss reported.
    EXPECT_FALSE(close.isAccepted());
    EXPECT_EQ(1, losses);
    EXPECT_TRUE(host->Window()->isVisible());
    QCloseEvent again;
    // A second close in the same session reports nothing more.
    QCoreApplication::sendEvent(host->Window(), &again);
    EXPECT_EQ(1, losses) << "reported once";
}

TEST_F(QtDisplayHostTest, KeysOnTheExclusiveWindowReachTheKeyState) {
    ShowAndWaitForActivation([] {});
    QWindow* window = host->Window();
    // A read clears the bit that says the key was pressed since the last read, so earlier presses
    // cannot pass the checks.
    GetAsyncKeyState(VK_ESCAPE);  // forget earlier presses
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    SHORT state = GetAsyncKeyState(VK_ESCAPE);
    // 0x8000 means the key is down now; bit 1 means it was pressed since the last read.
    EXPECT_TRUE(state & 0x8000);
    EXPECT_TRUE(state & 1);
    // Auto-repeat arrives as release/press pairs: the key stays down and counts again.
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(window, &repeatRelease);
    QCoreApplication::sendEvent(window, &repeatPress);
    state = GetAsyncKeyState(VK_ESCAPE);
    EXPECT_TRUE(state & 0x8000);
    EXPECT_TRUE(state & 1);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
    // Released: neither bit is set, as the read after the repeat already cleared the low bit.
    EXPECT_EQ(0, GetAsyncKeyState(VK_ESCAPE));

    // A key still held when the window goes away does not stay down for good.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &space);
    EXPECT_TRUE(GetAsyncKeyState(VK_SPACE) & 0x8000);
    host->HideExclusive();
    // Hiding the window must release keys that are still held.
    EXPECT_FALSE(GetAsyncKeyState(VK_SPACE) & 0x8000);
}

}  // namespace
