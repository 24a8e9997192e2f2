// Decisions on Mutter's monitor layout; see MutterLayout.h.
#include "MutterLayout.h"

#include <algorithm>
#include <cmath>

namespace platform::mutter {

namespace {

struct Size {
    int width = 0, height = 0;
};

// The size a logical monitor takes in the desktop's coordinates.
Size LogicalSize(const Mode& mode, double scale, uint32_t transform, uint32_t layoutMode) {
    // In layout mode 1 the mode size is divided by the scale, else it is kept as is, and a
    // rotation then swaps the sides; for example 2560x1440 at scale 2 gives 1280x720, and with
    // transform 1 it gives 720x1280. A scale of zero or below leaves the size undivided.
    double width = mode.width, height = mode.height;
    if (layoutMode == 1 && scale > 0) {
        width /= scale;
        height /= scale;
    }
    // Rounded to the nearest pixel, so 1920 at scale 1.25 gives exactly 1536, and 1366 at 1.5
    // gives 911.
    Size size{static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height))};
    if (Rotated(transform)) std::swap(size.width, size.height);
    return size;
}

double SupportedScale(const Mode& mode, double wanted) {
    if (mode.supportedScales.empty()) return wanted;
    double best = mode.supportedScales.front();
    for (double scale : mode.supportedScales)
        if (std::fabs(scale - wanted) < std::fabs(best - wanted)) best = scale;
    return best;
}

// Edges are half-open, so monitors that only share an edge do not overlap: a at x 0 width 1920 and
// b at x 1920 fail 1920 < 1920.
bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The meeting edges must share a span of positive length, so two monitors that meet only at a
// corner do not touch.
bool Touch(const Rect& a, const Rect& b) {
    const bool rows = a.y < b.y + b.height && b.y < a.y + a.height;
    const bool columns = a.x < b.x + b.width && b.x < a.x + a.width;
    return (rows && (a.x + a.width == b.x || b.x + b.width == a.x)) ||
           (columns && (a.y + a.height == b.y || b.y + b.height == a.y));
}

}  // namespace

// The place a logical monitor of config takes, from its first monitor's mode; empty when
// that mode is not known.
Rect RectOf(const State& state, const AppliedLogicalMonitor& applied, uint32_t layoutMode) {
    // A width of zero marks an unknown place; callers test the width rather than the position.
    if (applied.monitors.empty()) return {};
    const Monitor* monitor = FindMonitor(state, applied.monitors.front().connector);
    if (!monitor) return {};
    for (const Mode& mode : monitor->modes)
        if (mode.id == applied.monitors.front().modeId) {
            const Size size = LogicalSize(mode, applied.scale, applied.transform, layoutMode);
            return {applied.x, applied.y, size.width, size.height};
        }
    return {};
}

bool LayoutIsValid(const State& state, const Config& config) {
    std::vector<Rect> rects;
    for (const AppliedLogicalMonitor& applied : config.logicalMonitors) {
        // Sizes use the state's layout mode, not config.layoutMode, even when config would change
        // it.
        rects.push_back(RectOf(state, applied, state.layoutMode));
        if (rects.back().width <= 0) return false;
    }
    for (size_t i = 0; i < rects.size(); ++i) {
        // A lone monitor counts as touching; with several, each one must touch at least one other.
        bool touches = rects.size() == 1;
        for (size_t j = 0; j < rects.size(); ++j) {
            if (i == j) continue;
            if (Overlap(rects[i], rects[j])) return false;
            touches = touches || Touch(rects[i], rects[j]);
        }
        if (!touches) return false;
    }
    return true;
}

void SettleOverlaps(const State& state, Config& config, size_t fixed) {
    const size_t count = config.logicalMonitors.size();
    // Each round moves at most one monitor and then rescans, since that move changes the
    // rectangles; count * count rounds bound the work when moves keep making new overlaps, so the
    // result still has to pass LayoutIsValid.
    for (size_t round = 0; round < count * count; ++round) {
        bool moved = false;
        for (size_t i = 0; i < count && !moved; ++i)
            for (size_t j = 0; j < count && !moved; ++j) {
                if (i == j || j == fixed) continue;
                const Rect a = RectOf(state, config.logicalMonitors[i], state.layoutMode);
                const Rect b = RectOf(state, config.logicalMonitors[j], state.layoutMode);
                // j is the lower of the two (or the one further right on the same row).
                if (!Overlap(a, b) || b.y < a.y || (b.y == a.y && b.x < a.x && i != fixed)) continue;
                // j's top goes to i's bottom: with i at (0,0) 1920x1080 and j at (1600,0), j goes
                // to y 1080.
                config.logicalMonitors[j].y = a.y + a.height;
                moved = true;
            }
        if (!moved) return;
    }
}

// Only a monitor that touches nothing is moved, to the nearest bottom edge above it in shared
// columns, else the nearest right edge to its left in shared rows; a monitor with neither stays.
// For example, one at y 1200 under a bottom edge at 1080 goes to y 1080.
void CloseGaps(const State& state, Config& config, size_t fixed) {
    const size_t count = config.logicalMonitors.size();
    for (size_t round = 0; round < count; ++round) {
        bool moved = false;
        for (size_t j = 0; j < count; ++j) {
            if (j == fixed) continue;
            const Rect b = RectOf(state, config.logicalMonitors[j], state.layoutMode);
            bool touches = false;
            // -1 means no edge was found on that side.
            int above = -1, left = -1;  // the nearest edges above it and left of it
            for (size_t i = 0; i < count; ++i) {
                if (i == j) continue;
                const Rect a = RectOf(state, config.logicalMonitors[i], state.layoutMode);
                touches = touches || Touch(a, b);
                const bool rows = a.y < b.y + b.height && b.y < a.y + a.height;
                const bool columns = a.x < b.x + b.width && b.x < a.x + a.width;
                if (columns && a.y + a.height <= b.y) above = std::max(above, a.y + a.height);
                if (rows && a.x + a.width <= b.x) left = std::max(left, a.x + a.width);
            }
            if (touches || count == 1) continue;
            if (above >= 0)
                config.logicalMonitors[j].y = above;
            else if (left >= 0)
                config.logicalMonitors[j].x = left;
            else
                continue;
            moved = true;
        }
        if (!moved) return;
        // A pulled monitor can land on another, so overlaps are settled again before the next
        // round; at most count rounds.
        SettleOverlaps(state, config, fixed);
    }
}

// The pointer points into state and lasts only while state is not changed; the first match wins.
const Monitor* FindMonitor(const State& state, const std::string& connector) {
    for (const Monitor& monitor : state.monitors)
        if (monitor.connector == connector) return &monitor;
    return nullptr;
}

const LogicalMonitor* LogicalMonitorOf(const State& state, const std::string& connector) {
    for (const LogicalMonitor& logical : state.logicalMonitors)
        if (std::find(logical.connectors.begin(), logical.connectors.end(), connector) != logical.connectors.end())
            return &logical;
    return nullptr;
}

// Null when no mode is current, as for a monitor that is switched off.
const Mode* CurrentMode(const Monitor& monitor) {
    for (const Mode& mode : monitor.modes)
        if (mode.current) return &mode;
    return nullptr;
}

// Odd transforms turn the monitor by 90 or 270 degrees (with or without a flip), which swaps its
// sides; 0, 2, 4 and 6 keep them.
bool Rotated(uint32_t transform) { return transform % 2 == 1; }

std::string LauncherConnector(const State& state, const ScreenHint& hint) {
    // A connector is shown when it has a current mode and belongs to a logical monitor.
    auto shown = [&](const std::string& connector) {
        const Monitor* monitor = FindMonitor(state, connector);
        return monitor && CurrentMode(*monitor) && LogicalMonitorOf(state, connector);
    };
    if (!hint.name.empty() && shown(hint.name)) return hint.name;
    // The hint's corner must equal a logical monitor's position exactly.
    for (const LogicalMonitor& logical : state.logicalMonitors)
        if (logical.x == hint.x && logical.y == hint.y)
            for (const std::string& connector : logical.connectors)
                if (shown(connector)) return connector;
    for (const LogicalMonitor& logical : state.logicalMonitors)
        if (logical.primary)
            for (const std::string& connector : logical.connectors)
                if (shown(connector)) return connector;
    for (const LogicalMonitor& logical : state.logicalMonitors)
        for (const std::string& connector : logical.connectors)
            if (shown(connector)) return connector;
    return {};
}

std::vector<HostMode> HostModes(const Monitor& monitor, uint32_t transform) {
    std::vector<HostMode> modes;
    for (const Mode& mode : monitor.modes) {
        // Modes with a size of zero or below are left out. The rest are all kept, so one size at
        // two rates gives two entries.
        if (mode.width <= 0 || mode.height <= 0) continue;
        HostMode host;
        host.width = Rotated(transform) ? mode.height : mode.width;
        host.height = Rotated(transform) ? mode.width : mode.height;
        // Rates are rounded and kept at least 1, so 59.94 becomes 60.
        host.refreshHz = std::max(1, static_cast<int>(std::lround(mode.refreshHz)));
        modes.push_back(host);
    }
    return modes;
}

const Mode* ChooseMode(const Monitor& monitor, uint32_t transform, int width, int height, double preferredHz) {
    const Mode* chosen = nullptr;
    auto better = [&](const Mode& candidate) {
        if (!chosen) return true;
        // A progressive mode beats an interlaced one whatever its rate; otherwise the rate nearest
        // preferredHz wins, and the first one wins a tie: for 60, 60.0 beats 59.94.
        if (candidate.interlaced != chosen->interlaced) return !candidate.interlaced;
        return std::fabs(candidate.refreshHz - preferredHz) < std::fabs(chosen->refreshHz - preferredHz);
    };
    for (const Mode& mode : monitor.modes) {
        const int shownWidth = Rotated(transform) ? mode.height : mode.width;
        const int shownHeight = Rotated(transform) ? mode.width : mode.height;
        if (shownWidth == width && shownHeight == height && better(mode)) chosen = &mode;
    }
    return chosen;
}

Config CurrentConfig(const State& state) {
    Config config;
    // The layout mode is sent back only when Mutter reports that it can be changed.
    config.passLayoutMode = state.canChangeLayoutMode;
    config.layoutMode = state.layoutMode;
    for (const LogicalMonitor& logical : state.logicalMonitors) {
        AppliedLogicalMonitor applied;
        applied.x = logical.x;
        applied.y = logical.y;
        applied.scale = logical.scale;
        applied.transform = logical.transform;
        applied.primary = logical.primary;
        for (const std::string& connector : logical.connectors) {
            const Monitor* monitor = FindMonitor(state, connector);
            const Mode* mode = monitor ? CurrentMode(*monitor) : nullptr;
            if (!mode) continue;  // a monitor without a mode cannot be named in a new layout
            applied.monitors.push_back({connector, mode->id, monitor->underscanning});
        }
        // A logical monitor left without any named monitor is dropped from the config.
        if (!applied.monitors.empty()) config.logicalMonitors.push_back(applied);
    }
    return config;
}

bool SetMonitorMode(const State& state, Config& config, const std::string& connector, const Mode& mode, double scale,
                    int x, int y) {
    const Monitor* monitor = FindMonitor(state, connector);
    const LogicalMonitor* logical = LogicalMonitorOf(state, connector);
    const Mode* oldMode = monitor ? CurrentMode(*monitor) : nullptr;
    // Only a logical monitor holding just this connector can change alone.
    if (!monitor || !logical || !oldMode || logical->connectors.size() != 1) return false;

    // ours starts one past the end, which marks that the connector is not found in config.
    size_t ours = config.logicalMonitors.size();
    for (size_t i = 0; i < config.logicalMonitors.size(); ++i)
        if (config.logicalMonitors[i].monitors.size() == 1 &&
            config.logicalMonitors[i].monitors.front().connector == connector)
            ours = i;
    if (ours == config.logicalMonitors.size()) return false;

    // The old size uses the scale and transform in state, so it is the size before the change,
    // whatever config holds.
    const Size oldSize = LogicalSize(*oldMode, logical->scale, logical->transform, state.layoutMode);
    const double newScale = SupportedScale(mode, scale);
    const Size newSize = LogicalSize(mode, newScale, logical->transform, state.layoutMode);
    AppliedLogicalMonitor& changed = config.logicalMonitors[ours];
    changed.x = x;
    changed.y = y;
    changed.scale = newScale;
    // Only the mode, scale and position change; the transform, primary flag and underscanning are
    // kept.
    changed.monitors.front().modeId = mode.id;

    // Mutter takes only layouts without overlaps where every monitor touches another. The
    // monitors beside ours and under it follow its new edges: first those that touched the
    // old edge, else all that share its rows or columns. Any that then overlap another are
    // pushed down below it, and any left touching nothing are pulled up or left until they
    // do. The first valid layout is taken; when none is, the unmoved one if that is valid,
    // else the first (Mutter has the last word).
    const int oldRight = logical->x + oldSize.width, oldBottom = logical->y + oldSize.height;
    const int newRight = x + newSize.width, newBottom = y + newSize.height;
    // Neighbours move by the change of our right and bottom edges. For example, 1920x1080 at (0,0)
    // going to 1280x720 moves a monitor at x 1920 in shared rows to 1280, and one at y 1080 in
    // shared columns up by 360.
    auto follow = [&](bool touchingOnly) {
        Config moved = config;
        for (size_t i = 0; i < moved.logicalMonitors.size(); ++i) {
            if (i == ours) continue;
            AppliedLogicalMonitor& other = moved.logicalMonitors[i];
            // Positions are read from config, which the follow lambda leaves unchanged, so every
            // shift starts from the old place.
            const Rect before = RectOf(state, config.logicalMonitors[i], state.layoutMode);
            // A monitor whose mode is unknown cannot be placed and is left where it is.
            if (before.width == 0) continue;
            const bool sharesRows = before.y < oldBottom && before.y + before.height > logical->y;
            const bool sharesColumns = before.x < oldRight && before.x + before.width > logical->x;
            if (sharesRows && (touchingOnly ? before.x == oldRight : before.x >= oldRight))
                other.x += newRight - oldRight;
            if (sharesColumns && (touchingOnly ? before.y == oldBottom : before.y >= oldBottom))
                other.y += newBottom - oldBottom;
        }
        SettleOverlaps(state, moved, ours);
        CloseGaps(state, moved, ours);
        return moved;
    };
    // Both candidates are built before either is checked; touching-only comes first because it
    // moves fewer monitors.
    const Config candidates[] = {follow(true), follow(false)};
    for (const Config& candidate : candidates)
        if (LayoutIsValid(state, candidate)) {
            config = candidate;
            return true;
        }
    if (!LayoutIsValid(state, config)) config = candidates[0];
    return true;
}

// Fields stay at their defaults when the connector has no current mode or no logical monitor.
SavedOutputMode Describe(const State& state, const std::string& connector) {
    SavedOutputMode saved;
    saved.source = "mutter";
    saved.output = connector;
    const Monitor* monitor = FindMonitor(state, connector);
    const LogicalMonitor* logical = LogicalMonitorOf(state, connector);
    if (const Mode* mode = monitor ? CurrentMode(*monitor) : nullptr) {
        saved.modeId = mode->id;
        saved.width = mode->width;
        saved.height = mode->height;
        // The rate is kept in thousandths of a hertz: 59.94 becomes 59940.
        saved.refreshMilliHz = static_cast<int>(std::lround(mode->refreshHz * 1000));
    }
    if (logical) {
        saved.x = logical->x;
        saved.y = logical->y;
        saved.scale = logical->scale;
    }
    return saved;
}

}  // namespace platform::mutter
