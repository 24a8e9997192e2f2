// Mode sources that change an output's mode through the Wayland compositor's own
// configuration interface (KDE Plasma's output management, GNOME Mutter's DisplayConfig),
// and the plain description of an output's original mode that a separate process (the
// guardian) reads to give that mode back after this process died without doing so.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ModeSource.h"

namespace platform {

// Which output shows the launcher: its name as the compositor reports it (the connector,
// e.g. "DP-1"; Qt's QScreen::name() on Wayland), and its top-left corner in the desktop's
// coordinates, used when the name matches no output.
struct ScreenHint {
    std::string name;
    int x = 0, y = 0;
};

// An output's mode, as it was before our first change. One line of text, so any process
// can keep it and hand it on.
struct SavedOutputMode {
    std::string source;  // "kde" or "mutter": whose interface restores it
    std::string output;  // connector name
    std::string modeId;  // the compositor's own name of the mode, when it has one
    int width = 0, height = 0;
    int refreshMilliHz = 0;
    int x = 0, y = 0;  // the output's position in the desktop
    double scale = 1.0;
};

// "source output modeId width height refreshMilliHz x y scale"; an empty modeId is "-".
// Names with white space or control characters cannot be written: the result is empty.
std::string SerialiseSavedOutputMode(const SavedOutputMode& saved);
// False for anything that is not one whole line in that form.
bool ParseSavedOutputMode(const std::string& line, SavedOutputMode& saved);

// Puts the output back into the saved mode (and position and scale), through a connection
// of its own, so a process other than the one that changed it can call it. Other outputs
// are left as they are. False when the compositor cannot be reached or refuses.
bool RestoreSavedOutputMode(const SavedOutputMode& saved);
bool RestoreKdeOutputMode(const SavedOutputMode& saved);
bool RestoreMutterMode(const SavedOutputMode& saved);

// Told with changed = true before a source first changes an output, and with
// changed = false once it has given the original mode back. Each description goes to the
// display guardian (as a CompositorLine record), then to the listener set here (tests).
// Called under the source's lock: the listener must not call back into the source.
using SavedModeListener = std::function<void(const SavedOutputMode& saved, bool changed)>;
void SetSavedModeListener(SavedModeListener listener);
void TellSavedModeListener(const SavedOutputMode& saved, bool changed);

// The modes of the launcher's output through KDE Plasma's output management, or null when
// $WAYLAND_DISPLAY's compositor does not offer it (or the output has only one size).
std::unique_ptr<ModeSource> CreateKdeOutputModes(const ScreenHint& launcher);
// The modes of the launcher's monitor through Mutter's DisplayConfig on the session bus,
// or null when no Mutter answers there or it does not allow changes.
std::unique_ptr<ModeSource> CreateMutterModes(const ScreenHint& launcher);

}  // namespace platform
