// Display modes through the output-management interface of wlroots compositors (sway and
// others): the modes of one output, and changes of that output's mode only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "ModeBackend.h"

namespace platform {

// The modes of the output named outputName (the first enabled one when empty or unknown),
// or null when $WAYLAND_DISPLAY offers no such interface. Opens a connection of its own,
// so it works without Qt and on any thread.
std::unique_ptr<ModeBackend> CreateWlrOutputModes(const std::string& outputName);

// For the guardian: gives back the mode recorded in data (what the source sent it).
void RestoreWlrOutputFromRecord(const void* data, size_t size);

}  // namespace platform
