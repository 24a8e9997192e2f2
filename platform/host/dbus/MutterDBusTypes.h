// The D-Bus shapes of the DisplayConfig calls we make, written from Mutter's documented
// method signatures, with their marshalling. Shared by the mode source and the tests'
// stand-in for Mutter.
#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace platform::mutter_dbus {

// The D-Bus shapes of the calls we make, written from DisplayConfig's documented signatures.
struct MonitorIdentity {  // (ssss): connector, vendor, product, serial
    // A monitor is named by these four strings together; LogicalMonitorInfo lists its monitors by
    // this identity.
    QString connector, vendor, product, serial;
};
// refresh is a double, so rates such as 59.94 survive; scales maps to ad and properties to a{sv}.
struct ModeInfo {  // (siiddada{sv}): id, width, height, refresh, preferred scale, scales, properties
    QString id;
    int width = 0, height = 0;
    double refresh = 0, preferredScale = 1;
    QList<double> scales;
    QVariantMap properties;
};
struct MonitorInfo {  // ((ssss)a(siiddada{sv})a{sv})
    MonitorIdentity identity;
    QList<ModeInfo> modes;
    QVariantMap properties;
};
// transform is unsigned to match the signature's u, and primary its b. Unlike the choice type
// below, it carries its own properties map.
struct LogicalMonitorInfo {  // (iiduba(ssss)a{sv}): x, y, scale, transform, primary, monitors, properties
    int x = 0, y = 0;
    double scale = 1;
    uint transform = 0;
    bool primary = false;
    QList<MonitorIdentity> monitors;
    QVariantMap properties;
};
struct MonitorChoice {  // (ssa{sv}): connector, mode id, properties
    QString connector, modeId;
    QVariantMap properties;
};
// It has the same leading fields as LogicalMonitorInfo but no properties map, so its signature
// ends at the monitor list.
struct LogicalMonitorChoice {  // (iiduba(ssa{sv}))
    int x = 0, y = 0;
    double scale = 1;
    uint transform = 0;
    bool primary = false;
    QList<MonitorChoice> monitors;
};

}  // namespace platform::mutter_dbus

// Q_DECLARE_METATYPE has to be used outside any namespace, so the namespace is closed and reopened
// around these lines. It lets the types travel in QVariant and be registered for D-Bus.
Q_DECLARE_METATYPE(platform::mutter_dbus::MonitorIdentity)
Q_DECLARE_METATYPE(platform::mutter_dbus::ModeInfo)
Q_DECLARE_METATYPE(platform::mutter_dbus::MonitorInfo)
Q_DECLARE_METATYPE(platform::mutter_dbus::LogicalMonitorInfo)
Q_DECLARE_METATYPE(platform::mutter_dbus::MonitorChoice)
Q_DECLARE_METATYPE(platform::mutter_dbus::LogicalMonitorChoice)

namespace platform::mutter_dbus {

// Every operator pair here writes and reads the fields in the signature's order, and the begin/end
// pair makes the parenthesised struct. Swapping two fields would still compile but would put the
// wrong D-Bus type in each slot.
inline QDBusArgument& operator<<(QDBusArgument& out, const MonitorIdentity& identity) {
    out.beginStructure();
    out << identity.connector << identity.vendor << identity.product << identity.serial;
    out.endStructure();
    return out;
}
inline const QDBusArgument& operator>>(const QDBusArgument& in, MonitorIdentity& identity) {
    in.beginStructure();
    in >> identity.connector >> identity.vendor >> identity.product >> identity.serial;
    in.endStructure();
    return in;
}
inline QDBusArgument& operator<<(QDBusArgument& out, const ModeInfo& mode) {
    out.beginStructure();
    // The QList members go out as D-Bus arrays of their element type, which is how scales becomes
    // ad.
    out << mode.id << mode.width << mode.height << mode.refresh << mode.preferredScale << mode.scales
        << mode.properties;
    out.endStructure();
    return out;
}
inline const QDBusArgument& operator>>(const QDBusArgument& in, ModeInfo& mode) {
    in.beginStructure();
    in >> mode.id >> mode.width >> mode.height >> mode.refresh >> mode.preferredScale >> mode.scales >> mode.properties;
    in.endStructure();
    return in;
}
inline QDBusArgument& operator<<(QDBusArgument& out, const MonitorInfo& monitor) {
    out.beginStructure();
    // The mode list uses ModeInfo's own operator for each element, giving a(siiddada{sv}).
    out << monitor.identity << monitor.modes << monitor.properties;
    out.endStructure();
    return out;
}
inline const QDBusArgument& operator>>(const QDBusArgument& in, MonitorInfo& monitor) {
    in.beginStructure();
    in >> monitor.identity >> monitor.modes >> monitor.properties;
    in.endStructure();
    return in;
}
inline QDBusArgument& operator<<(QDBusArgument& out, const LogicalMonitorInfo& logical) {
    out.beginStructure();
    // monitors is a list of identities, so it is written as a(ssss) through MonitorIdentity's
    // operator.
    out << logical.x << logical.y << logical.scale << logical.transform << logical.primary << logical.monitors
        << logical.properties;
    out.endStructure();
    return out;
}
inline const QDBusArgument& operator>>(const QDBusArgument& in, LogicalMonitorInfo& logical) {
    in.beginStructure();
    in >> logical.x >> logical.y >> logical.scale >> logical.transform >> logical.primary >> logical.monitors >>
            logical.properties;
    in.endStructure();
    return in;
}
inline QDBusArgument& operator<<(QDBusArgument& out, const MonitorChoice& choice) {
    out.beginStructure();
    // The properties map is marshalled as a{sv} from QVariantMap.
    out << choice.connector << choice.modeId << choice.properties;
    out.endStructure();
    return out;
}
inline const QDBusArgument& operator>>(const QDBusArgument& in, MonitorChoice& choice) {
    in.beginStructure();
    in >> choice.connector >> choice.modeId >> choice.properties;
    in.endStructure();
    return in;
}
inline QDBusArgument& operator<<(QDBusArgument& out, const LogicalMonitorChoice& logical) {
    out.beginStructure();
    // Each monitor choice goes through MonitorChoice's operator, giving a(ssa{sv}).
    out << logical.x << logical.y << logical.scale << logical.transform << logical.primary << logical.monitors;
    out.endStructure();
    return out;
}
// Reads back exactly what the writer above sends, in the same order.
inline const QDBusArgument& operator>>(const QDBusArgument& in, LogicalMonitorChoice& logical) {
    in.beginStructure();
    in >> logical.x >> logical.y >> logical.scale >> logical.transform >> logical.primary >> logical.monitors;
    in.endStructure();
    return in;
}

}  // namespace platform::mutter_dbus

namespace platform::mutter_dbus {

// Registers the types above with Qt's D-Bus marshalling (once).
void RegisterTypes();

}  // namespace platform::mutter_dbus
