// Real mode changes on GNOME's Wayland session, through Mutter's DisplayConfig interface on
// the session bus: GetCurrentState for the monitors, their modes and the layout, and
// ApplyMonitorsConfig with the temporary method, so nothing reaches the user's saved
// monitor configuration (monitors.xml).
//
// Only the launcher's monitor changes; every other logical monitor is applied again as it
// is, moved only to keep touching ours. The original mode, scale and position are given back
// by Restore, when the source is destroyed, and by the guardian through RestoreMutterMode.
//
// Left out: mirrored monitors (a logical monitor showing several) are not changed, and
// monitor properties other than underscanning are not carried over into the new layout.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <unistd.h>

#include <cmath>
#include <mutex>

#include "CompositorModes.h"
#include "DisplayGuardian.h"
#include "MutterDBusTypes.h"
#include "MutterLayout.h"

namespace platform::mutter_dbus {

void RegisterTypes() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        qDBusRegisterMetaType<MonitorIdentity>();
        qDBusRegisterMetaType<QList<MonitorIdentity>>();
        qDBusRegisterMetaType<ModeInfo>();
        qDBusRegisterMetaType<QList<ModeInfo>>();
        qDBusRegisterMetaType<MonitorInfo>();
        qDBusRegisterMetaType<QList<MonitorInfo>>();
        qDBusRegisterMetaType<LogicalMonitorInfo>();
        qDBusRegisterMetaType<QList<LogicalMonitorInfo>>();
        qDBusRegisterMetaType<MonitorChoice>();
        qDBusRegisterMetaType<QList<MonitorChoice>>();
        qDBusRegisterMetaType<LogicalMonitorChoice>();
        qDBusRegisterMetaType<QList<LogicalMonitorChoice>>();
        qDBusRegisterMetaType<QList<double>>();
    });
}

}  // namespace platform::mutter_dbus

namespace platform {

namespace {

using namespace mutter_dbus;

const char Service[] = "org.gnome.Mutter.DisplayConfig";
const char Path[] = "/org/gnome/Mutter/DisplayConfig";
const char Interface[] = "org.gnome.Mutter.DisplayConfig";
constexpr int CallTimeoutMs = 5000;
constexpr uint TemporaryMethod = 1;

// The session bus named by the environment now. Without an address, libdbus would try to
// start a bus of its own (X11 autolaunch); a session without a bus has no Mutter on it.
QString SessionBusAddress() {
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty()) return address;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && access((runtime + "/bus").constData(), F_OK) == 0)
        return QStringLiteral("unix:path=") + QString::fromLocal8Bit(runtime) + QStringLiteral("/bus");
    return {};
}

// One connection per address, opened on first use: the bus is the one the environment
// names at the time of the call, not whichever Qt's session bus connected to first.
QDBusConnection Bus() {
    RegisterTypes();
    const QString address = SessionBusAddress();
    if (address.isEmpty()) return QDBusConnection(QStringLiteral("quorvale-no-session-bus"));
    const QString name = QStringLiteral("quorvale-mutter ") + address;
    static std::mutex connecting;
    std::lock_guard<std::mutex> lock(connecting);
    QDBusConnection existing(name);
    if (existing.isConnected()) return existing;
    return QDBusConnection::connectToBus(address, name);
}

bool Flag(const QVariantMap& properties, const char* name) {
    const auto found = properties.find(QString::fromLatin1(name));
    return found != properties.end() && found->toBool();
}

bool FetchState(QDBusConnection bus, mutter::State& state) {
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("GetCurrentState"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, CallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage ||
        reply.signature() != QLatin1String("ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv}"))
        return false;
    const QList<QVariant> arguments = reply.arguments();
    state = mutter::State();
    state.serial = arguments[0].toUInt();
    for (const MonitorInfo& info : qdbus_cast<QList<MonitorInfo>>(arguments[1])) {
        mutter::Monitor monitor;
        monitor.connector = info.identity.connector.toStdString();
        monitor.underscanning = Flag(info.properties, "is-underscanning");
        for (const ModeInfo& modeInfo : info.modes) {
            mutter::Mode mode;
            mode.id = modeInfo.id.toStdString();
            mode.width = modeInfo.width;
            mode.height = modeInfo.height;
            mode.refreshHz = modeInfo.refresh;
            mode.preferredScale = modeInfo.preferredScale;
            mode.supportedScales.assign(modeInfo.scales.begin(), modeInfo.scales.end());
            mode.current = Flag(modeInfo.properties, "is-current");
            mode.preferred = Flag(modeInfo.properties, "is-preferred");
            mode.interlaced = Flag(modeInfo.properties, "is-interlaced");
            monitor.modes.push_back(mode);
        }
        state.monitors.push_back(monitor);
    }
    for (const LogicalMonitorInfo& info : qdbus_cast<QList<LogicalMonitorInfo>>(arguments[2])) {
        mutter::LogicalMonitor logical;
        logical.x = info.x;
        logical.y = info.y;
        logical.scale = info.scale;
        logical.transform = info.transform;
        logical.primary = info.primary;
        for (const MonitorIdentity& identity : info.monitors)
            logical.connectors.push_back(identity.connector.toStdString());
        state.logicalMonitors.push_back(logical);
    }
    const QVariantMap properties = qdbus_cast<QVariantMap>(arguments[3]);
    state.layoutMode = properties.value(QStringLiteral("layout-mode"), 1u).toUInt();
    state.canChangeLayoutMode = Flag(properties, "supports-changing-layout-mode");
    return true;
}

bool ApplyConfig(QDBusConnection bus, uint32_t serial, const mutter::Config& config) {
    QList<LogicalMonitorChoice> logicalMonitors;
    for (const mutter::AppliedLogicalMonitor& applied : config.logicalMonitors) {
        LogicalMonitorChoice logical;
        logical.x = applied.x;
        logical.y = applied.y;
        logical.scale = applied.scale;
        logical.transform = applied.transform;
        logical.primary = applied.primary;
        for (const mutter::AppliedMonitor& monitor : applied.monitors) {
            MonitorChoice choice;
            choice.connector = QString::fromStdString(monitor.connector);
            choice.modeId = QString::fromStdString(monitor.modeId);
            if (monitor.underscanning) choice.properties.insert(QStringLiteral("underscanning"), true);
            logical.monitors.append(choice);
        }
        logicalMonitors.append(logical);
    }
    QVariantMap properties;
    if (config.passLayoutMode) properties.insert(QStringLiteral("layout-mode"), QVariant::fromValue(config.layoutMode));
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("ApplyMonitorsConfig"));
    call << QVariant::fromValue(serial) << QVariant::fromValue(TemporaryMethod) << QVariant::fromValue(logicalMonitors)
         << QVariant::fromValue(properties);
    const QDBusMessage reply = bus.call(call, QDBus::Block, CallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool ChangesAllowed(QDBusConnection bus) {
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << QString::fromLatin1(Interface) << QStringLiteral("ApplyMonitorsConfigAllowed");
    const QDBusMessage reply = bus.call(call, QDBus::Block, CallTimeoutMs);
    // Older Mutters lack the property and always allow changes.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return true;
    return qvariant_cast<QDBusVariant>(reply.arguments().front()).variant().toBool();
}

// Puts connector into the saved mode, scale and position on the layout as it is now.
bool RestoreOn(QDBusConnection bus, const SavedOutputMode& saved) {
    mutter::State state;
    if (!FetchState(bus, state)) return false;
    const mutter::Monitor* monitor = mutter::FindMonitor(state, saved.output);
    const mutter::LogicalMonitor* logical = mutter::LogicalMonitorOf(state, saved.output);
    if (!monitor || !logical) return false;
    const mutter::Mode* mode = nullptr;
    for (const mutter::Mode& candidate : monitor->modes)
        if (!saved.modeId.empty() && candidate.id == saved.modeId) mode = &candidate;
    if (!mode) {
        // The compositor may have renamed its modes since (a hot-plug): the same size and rate.
        mode = mutter::ChooseMode(*monitor, 0, saved.width, saved.height, saved.refreshMilliHz / 1000.0);
    }
    if (!mode) return false;
    const mutter::Mode* current = mutter::CurrentMode(*monitor);
    if (current == mode && logical->x == saved.x && logical->y == saved.y &&
        std::fabs(logical->scale - saved.scale) < 1e-6)
        return true;
    mutter::Config config = mutter::CurrentConfig(state);
    if (!mutter::SetMonitorMode(state, config, saved.output, *mode, saved.scale, saved.x, saved.y)) return false;
    return ApplyConfig(bus, state.serial, config);
}

class MutterModes final : public ModeSource {
public:
    MutterModes(std::string connector, uint32_t transform, const mutter::State& state)
        : connector_(std::move(connector)), transform_(transform) {
        const mutter::Monitor* monitor = mutter::FindMonitor(state, connector_);
        modes_ = mutter::HostModes(*monitor, transform_);
        original_ = mutter::Describe(state, connector_);
        const mutter::Mode* mode = mutter::CurrentMode(*monitor);
        originalMode_ = mutter::HostModes(mutter::Monitor{connector_, {*mode}, false}, transform_).front();
        current_ = originalMode_;
    }

    ~MutterModes() override { Restore(); }

    std::vector<HostMode> Modes() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return modes_;
    }

    HostMode Current() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return current_;
    }

    bool Set(int width, int height) override {
        std::lock_guard<std::mutex> lock(mutex_);
        QDBusConnection bus = Bus();
        mutter::State state;
        if (!FetchState(bus, state)) return false;
        const mutter::Monitor* monitor = mutter::FindMonitor(state, connector_);
        const mutter::LogicalMonitor* logical = mutter::LogicalMonitorOf(state, connector_);
        if (!monitor || !logical) return false;
        const mutter::Mode* mode =
                mutter::ChooseMode(*monitor, logical->transform, width, height, original_.refreshMilliHz / 1000.0);
        if (!mode) return false;
        mutter::Config config = mutter::CurrentConfig(state);
        if (!mutter::SetMonitorMode(state, config, connector_, *mode, logical->scale, logical->x, logical->y))
            return false;
        if (!changed_) TellSavedModeListener(original_, true);  // before the monitor changes
        if (!ApplyConfig(bus, state.serial, config)) {
            if (!changed_) TellSavedModeListener(original_, false);
            return false;
        }
        changed_ = true;
        current_ = {width, height, std::max(1, static_cast<int>(std::lround(mode->refreshHz)))};
        return true;
    }

    void Restore() override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!changed_) return;
        // A refused restore is tried once more: the layout may have changed under us (a
        // hot-plug raises the serial), and RestoreOn reads it afresh.
        if (!RestoreOn(Bus(), original_)) RestoreOn(Bus(), original_);
        changed_ = false;
        current_ = originalMode_;
        TellSavedModeListener(original_, false);
    }

    bool Emulated() const override { return false; }

private:
    std::mutex mutex_;
    const std::string connector_;
    const uint32_t transform_;
    std::vector<HostMode> modes_;
    SavedOutputMode original_;
    HostMode originalMode_;
    HostMode current_;
    bool changed_ = false;
};

}  // namespace

namespace mutter {

bool FetchCurrentState(State& state) { return FetchState(Bus(), state); }

bool ApplyTemporary(uint32_t serial, const Config& config) { return ApplyConfig(Bus(), serial, config); }

}  // namespace mutter

bool RestoreMutterMode(const SavedOutputMode& saved) {
    if (saved.source != "mutter") return false;
    return RestoreOn(Bus(), saved);
}

std::unique_ptr<ModeSource> CreateMutterModes(const ScreenHint& launcher) {
    QDBusConnection bus = Bus();
    if (!bus.isConnected()) return nullptr;
    mutter::State state;
    if (!FetchState(bus, state) || !ChangesAllowed(bus)) return nullptr;
    const std::string connector = mutter::LauncherConnector(state, launcher);
    if (connector.empty()) return nullptr;
    const mutter::LogicalMonitor* logical = mutter::LogicalMonitorOf(state, connector);
    // A mirrored monitor cannot change alone, and one with a single size has nothing to
    // change to (a virtual monitor): emulate there.
    if (!logical || logical->connectors.size() != 1) return nullptr;
    const mutter::Monitor* monitor = mutter::FindMonitor(state, connector);
    bool severalSizes = false;
    for (const mutter::Mode& mode : monitor->modes)
        severalSizes = severalSizes || mode.width != monitor->modes.front().width ||
                       mode.height != monitor->modes.front().height;
    if (!severalSizes) return nullptr;
    WantDisplayGuardian();
    return std::make_unique<MutterModes>(connector, logical->transform, state);
}

}  // namespace platform
