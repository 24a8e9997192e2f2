// Mutter's monitor layout as DisplayConfig reports it, and the new layout we ask for:
// plain data and the decisions on it (which monitor shows the launcher, which mode a size
// means, where the other monitors go), kept apart from D-Bus so they can be tested alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CompositorModes.h"

namespace platform::mutter {

struct Mode {
    std::string id;  // e.g. "1920x1080@60.000"
    int width = 0, height = 0;
    double refreshHz = 0;
    double preferredScale = 1;
    std::vector<double> supportedScales;
    bool current = false;
    bool preferred = false;
    bool interlaced = false;
};

struct Monitor {
    std::string connector;
    std::vector<Mode> modes;
    bool underscanning = false;
};

struct LogicalMonitor {
    int x = 0, y = 0;
    double scale = 1;
    uint32_t transform = 0;  // 0 normal, 1..3 rotated by 90..270, 4..7 flipped
    bool primary = false;
    std::vector<std::string> connectors;
};

// What GetCurrentState reports.
struct State {
    uint32_t serial = 0;
    std::vector<Monitor> monitors;
    std::vector<LogicalMonitor> logicalMonitors;
    uint32_t layoutMode = 1;  // 1: logical sizes are mode sizes divided by scale; 2: physical
    bool canChangeLayoutMode = false;
};

// What ApplyMonitorsConfig takes.
struct AppliedMonitor {
    std::string connector;
    std::string modeId;
    bool underscanning = false;
};

struct AppliedLogicalMonitor {
    int x = 0, y = 0;
    double scale = 1;
    uint32_t transform = 0;
    bool primary = false;
    std::vector<AppliedMonitor> monitors;
};

struct Config {
    std::vector<AppliedLogicalMonitor> logicalMonitors;
    bool passLayoutMode = false;  // only when the compositor lets the layout mode be set
    uint32_t layoutMode = 1;
};

const Monitor* FindMonitor(const State& state, const std::string& connector);
const LogicalMonitor* LogicalMonitorOf(const State& state, const std::string& connector);
const Mode* CurrentMode(const Monitor& monitor);

// The connector of the launcher's monitor: the one named by the hint, else the one whose
// logical monitor starts at the hint's corner, else the primary one, else the first shown.
// Empty when no monitor is shown at all.
std::string LauncherConnector(const State& state, const ScreenHint& hint);

bool Rotated(uint32_t transform);

// The sizes as the user sees them (width and height swapped on a rotated monitor).
std::vector<HostMode> HostModes(const Monitor& monitor, uint32_t transform);

// Of the modes of width x height (as the user sees them), the progressive one whose rate
// is closest to preferredHz; null when the monitor has no mode of that size.
const Mode* ChooseMode(const Monitor& monitor, uint32_t transform, int width, int height, double preferredHz);

// The place a logical monitor takes in the desktop's coordinates.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};
Rect RectOf(const State& state, const AppliedLogicalMonitor& applied, uint32_t layoutMode);
// No two monitors overlap and each touches another, as Mutter requires.
bool LayoutIsValid(const State& state, const Config& config);
// Pushes monitors that overlap another down below it, never the one at index fixed.
void SettleOverlaps(const State& state, Config& config, size_t fixed);
// Pulls monitors that touch no other up (or else left) until they do, never the one at
// index fixed.
void CloseGaps(const State& state, Config& config, size_t fixed);

// The layout as it is now, ready to be applied again.
Config CurrentConfig(const State& state);

// Changes config so that connector shows mode at scale and position (x, y). Mutter takes
// only layouts without overlaps in which every monitor touches another, so the monitors
// beside and under ours follow its new edges, overlaps are pushed down and gaps closed
// (see the .cpp for the order of choices). A scale the mode does not support is replaced
// by the supported one closest to it. False when the connector is not shown, or shares its
// logical monitor with others (mirroring): a mode change of one of them alone would break
// the mirror.
bool SetMonitorMode(const State& state, Config& config, const std::string& connector, const Mode& mode, double scale,
                    int x, int y);

// The description the guardian keeps for connector's present mode.
SavedOutputMode Describe(const State& state, const std::string& connector);

// The D-Bus calls themselves (MutterDisplayConfig.cpp), each on the session bus with a
// bounded wait: the state as GetCurrentState reports it, and a layout applied with the
// temporary method. False when Mutter cannot be reached, answers in another shape, or
// refuses the layout.
bool FetchCurrentState(State& state);
bool ApplyTemporary(uint32_t serial, const Config& config);

}  // namespace platform::mutter
