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
    double width = mode.width, height = mode.height;
    if (layoutMode == 1 && scale > 0) {
        width /= scale;
        height /= scale;
    }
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

}  // namespace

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

const Mode* CurrentMode(const Monitor& monitor) {
    for (const Mode& mode : monitor.modes)
        if (mode.current) return &mode;
    return nullptr;
}

bool Rotated(uint32_t transform) { return transform % 2 == 1; }

std::string LauncherConnector(const State& state, const ScreenHint& hint) {
    auto shown = [&](const std::string& connector) {
        const Monitor* monitor = FindMonitor(state, connector);
        return monitor && CurrentMode(*monitor) && LogicalMonitorOf(state, connector);
    };
    if (!hint.name.empty() && shown(hint.name)) return hint.name;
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
        if (mode.width <= 0 || mode.height <= 0) continue;
        HostMode host;
        host.width = Rotated(transform) ? mode.height : mode.width;
        host.height = Rotated(transform) ? mode.width : mode.height;
        host.refreshHz = std::max(1, static_cast<int>(std::lround(mode.refreshHz)));
        modes.push_back(host);
    }
    return modes;
}

const Mode* ChooseMode(const Monitor& monitor, uint32_t transform, int width, int height, double preferredHz) {
    const Mode* chosen = nullptr;
    auto better = [&](const Mode& candidate) {
        if (!chosen) return true;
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
        if (!applied.monitors.empty()) config.logicalMonitors.push_back(applied);
    }
    return config;
}

bool SetMonitorMode(const State& state, Config& config, const std::string& connector, const Mode& mode,
                    double scale, int x, int y) {
    const Monitor* monitor = FindMonitor(state, connector);
    const LogicalMonitor* logical = LogicalMonitorOf(state, connector);
    const Mode* oldMode = monitor ? CurrentMode(*monitor) : nullptr;
    if (!monitor || !logical || !oldMode || logical->connectors.size() != 1) return false;

    AppliedLogicalMonitor* ours = nullptr;
    for (AppliedLogicalMonitor& applied : config.logicalMonitors)
        if (applied.monitors.size() == 1 && applied.monitors.front().connector == connector) ours = &applied;
    if (!ours) return false;

    const Size oldSize = LogicalSize(*oldMode, logical->scale, logical->transform, state.layoutMode);
    const double newScale = SupportedScale(mode, scale);
    const Size newSize = LogicalSize(mode, newScale, logical->transform, state.layoutMode);
    const int oldRight = logical->x + oldSize.width, oldBottom = logical->y + oldSize.height;
    const int newRight = x + newSize.width, newBottom = y + newSize.height;
    // Only monitors beside ours (sharing rows with it) or under it (sharing columns) move.
    const LogicalMonitor& old = *logical;
    for (size_t i = 0; i < config.logicalMonitors.size(); ++i) {
        AppliedLogicalMonitor& other = config.logicalMonitors[i];
        if (&other == ours) continue;
        const LogicalMonitor* before = LogicalMonitorOf(state, other.monitors.front().connector);
        const Mode* mode = before ? CurrentMode(*FindMonitor(state, other.monitors.front().connector)) : nullptr;
        if (!mode) continue;
        const Size size = LogicalSize(*mode, before->scale, before->transform, state.layoutMode);
        const bool sharesRows = before->y < oldBottom && before->y + size.height > old.y;
        const bool sharesColumns = before->x < oldRight && before->x + size.width > old.x;
        if (sharesRows && before->x >= oldRight) other.x += newRight - oldRight;
        if (sharesColumns && before->y >= oldBottom) other.y += newBottom - oldBottom;
    }
    ours->x = x;
    ours->y = y;
    ours->scale = newScale;
    ours->monitors.front().modeId = mode.id;
    return true;
}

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
