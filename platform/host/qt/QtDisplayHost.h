// The real display host: the exclusive full-screen window on the Qt GUI thread, frames
// handed over from the presenting thread without waiting, keys and activation of that
// window reported through HostEvents, and display modes from a ModeSource (XRandR or
// emulation).
#pragma once

#include <QImage>
#include <QPointer>
#include <QWindow>
#include <QSize>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DisplayHost.h"
#include "ModeSource.h"
#include "OutputChoice.h"

class QObject;
class QScreen;

namespace platform {

class ExclusiveWindow;

class QtDisplayHost final : public DisplayHost {
public:
    // Must be constructed on the GUI thread, with a Qt GUI application running.
    explicit QtDisplayHost(std::unique_ptr<ModeSource> modes);
    ~QtDisplayHost() override;

    std::vector<HostMode> Modes() override;
    HostMode CurrentMode() override;
    bool SetMode(int width, int height) override;
    void RestoreMode() override;
    void ShowExclusive(int width, int height) override;
    void HideExclusive() override;
    void Present(const PixelBuffer& frame) override;
    bool ModesEmulated() override { return modes_->Emulated(); }

    // For tests and diagnostics (GUI thread).
    QWindow* Window() const;
    int FramesShown() const { return framesShown_.load(); }
    QImage ShownFrame() const;  // the frame the window shows now, converted
    bool Emulated() const { return modes_->Emulated(); }

private:
    void EnsureWindow();
    void PlaceWindow();
    void FlushFrame();
    void ActiveChanged(bool active);
    void Deactivated();  // reports the end of the session once
    void ScreenGeometryChanged();
    void WaitForScreen(int width, int height);
    void TrackLauncher(QWindow* window);  // GUI thread
    void RefreshLayout();                 // GUI thread
    QScreen* TargetScreen();              // GUI thread
    std::string TargetOutputLocked();     // mutex_ held
    std::string TargetOutput();
    void FinishHiding();
    void RememberPlaces();  // where our other windows are when a session starts
    void PutBackPlaces();   // and back there when it ends

    std::unique_ptr<ModeSource> modes_;
    QObject* context_ = nullptr;         // lives on the GUI thread; queued calls go through it
    ExclusiveWindow* window_ = nullptr;  // GUI thread only
    bool hadActivation_ = false;         // GUI thread only
    QPointer<QWindow> previousFocus_;    // GUI thread only
    QPointer<QWindow> launcher_;         // GUI thread only: the window that had the keyboard last
    std::vector<QMetaObject::Connection> launcherConnections_;  // GUI thread only
    bool endedByDeactivation_ = false;                          // GUI thread only: the user chose another window
    bool otherWindowChosen_ = false;                            // GUI thread only: activation went to another window
    int hideRequest_ = 0;                                       // GUI thread only: a later session cancels the hiding
    std::vector<std::pair<QPointer<QWindow>, QPoint>> places_;  // GUI thread only

    std::mutex mutex_;  // guards what follows
    std::condition_variable screenChanged_;
    QSize screenDeviceSize_;
    PixelBuffer pending_;  // the latest frame not yet shown, in its own format
    bool hasPending_ = false;
    bool flushQueued_ = false;
    bool sessionActive_ = false;
    HostMode fallbackMode_{0, 0, 0};         // a refused real change shown scaled instead
    bool deactivationDue_ = false;           // shown and not yet reported lost
    std::vector<OutputArea> outputs_;        // the screens as Qt has them
    std::optional<PixelRect> launcherArea_;  // where launcher_ is
    std::string sessionOutput_;              // the output of the session, while one runs
    std::atomic<int> framesShown_{0};
};

// Chooses the modes for this machine: XRandR on X11 when the server can change modes, a
// wlroots compositor's output management on Wayland when it offers it, emulation
// otherwise (other compositors, offscreen, one fixed mode) or when QUORVALE_DISPLAY is
// "virtual". Needs a Qt GUI application.
std::unique_ptr<DisplayHost> CreateQtDisplayHost();

// The Win32 virtual-key code of a Qt key, or 0 for keys the platform does not pass on.
int VirtualKeyForQtKey(int key);
// Converts a frame of 8, 16 or 32 bits per pixel into an RGB32 image of its size,
// reusing image's storage when it fits.
void ConvertFrame(const PixelBuffer& frame, QImage& image);

}  // namespace platform
