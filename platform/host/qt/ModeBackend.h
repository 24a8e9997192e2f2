// How the real host lists and changes display modes: through XRandR on an X server that
// can change them, or by emulation (the canvas scaled onto the unchanged screen).
// Kept free of Qt and Xlib types, so each side includes only its own headers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DisplayHost.h"

namespace platform {

class ModeBackend {
public:
    virtual ~ModeBackend() = default;
    virtual std::vector<HostMode> Modes() = 0;
    virtual HostMode Current() = 0;
    // Changes the screen to width x height; false when refused (nothing changed then).
    virtual bool Set(int width, int height) = 0;
    // Gives back the mode the screen had before the first Set; harmless when nothing changed.
    virtual void Restore() = 0;
    // True when the screen keeps its size and the canvas is scaled onto it.
    virtual bool Emulated() const = 0;
    // Lists and changes the named output (as Qt names the screen) from now on, when it
    // exists and shows something; ignored while an output is in a mode of ours.
    virtual void UseOutput(const std::string& name) { (void)name; }
};

// The XRandR modes of the primary output of $DISPLAY (until UseOutput names another), or
// null when the server has no RandR 1.3, no usable output, or only one mode. The original
// mode is also given back at process exit, and by a guardian process if this process dies
// without doing so.
std::unique_ptr<ModeBackend> CreateXRandrModes();
// Starts the guardian process (once), when XRandR modes are in use. Only the platform's
// main calls this: the guardian runs as a second copy of this executable.
void StartDisplayGuardian();

// Emulated modes: the usual sizes that fit on the screen plus the screen's own, any of
// which "changes" at once. QUORVALE_MODES="640x480,800x600" replaces the usual sizes (for
// tests); sizes larger than the screen are left out of those too.
std::unique_ptr<ModeBackend> CreateEmulatedModes(int screenWidth, int screenHeight);

// The guardian process: started by CreateXRandrModes with this name as argv[0].
extern const char DisplayGuardianName[];
bool IsDisplayGuardian(int argc, char** argv);
int RunDisplayGuardian();

}  // namespace platform
