// What the rest of the platform layer may ask the DirectDraw implementation.
#pragma once

namespace platform {

// The colour depth of the display mode set through DirectDraw, or 32 (the desktop's
// depth) when no DirectDraw object holds a changed mode.
int CurrentDisplayBitsPerPixel();

}  // namespace platform
