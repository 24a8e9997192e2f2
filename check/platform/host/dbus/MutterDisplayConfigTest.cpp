// The Mutter mode source against a stand-in for Mutter's DisplayConfig on a private session
// bus, with the monitors and modes each test needs (mutter --headless's virtual monitors
// offer one mode each, so a real change cannot be made there). Like Mutter, the stand-in
// refuses a layout read from an older state, unknown modes, and monitors that overlap or
// do not touch.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QThread>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "CompositorModes.h"
#include "support/HelperProcess.h"
#include "ModeSource.h"
#include "MutterDBusTypes.h"
#include "MutterLayout.h"

namespace {

namespace mutter = platform::mutter;
using namespace platform::mutter_dbus;

mutter::Mode MutterMode(int width, int height, double hz, bool current = false) {
    mutter::Mode mode;
    mode.id = QString::asprintf("%dx%d@%.3f", width, height, hz).toStdString();
    mode.width = width;
    mode.height = height;
    mode.refreshHz = hz;
    mode.supportedScales = {1.0};
    mode.current = current;
    return mode;
}

// DP-1 (primary) at the left, HDMI-1 to its right, eDP-1 below DP-1.
mutter::State Desk() {
    mutter::State state;
    state.serial = 1;
    state.layoutMode = 2;
    // DP-1 offers 1280x1024 at two rates, so a test can check which rate is picked. eDP-1 offers
    // only one mode.
    state.monitors = {
            {"DP-1",
             {MutterMode(1920, 1080, 60.0, true), MutterMode(1280, 1024, 75.025), MutterMode(1280, 1024, 60.02),
              MutterMode(800, 600, 60.317)},
             false},
            {"HDMI-1", {MutterMode(1280, 1024, 60.02, true), MutterMode(1024, 768, 60.004)}, false},
            {"eDP-1", {MutterMode(1600, 900, 60.0, true)}, false},
    };
    // Fields are x, y, scale, transform, primary, connectors: DP-1 at (0,0) is primary, HDMI-1 is
    // at (1920,0) and eDP-1 is at (0,1080).
    state.logicalMonitors = {
            {0, 0, 1.0, 0, true, {"DP-1"}}, {1920, 0, 1.0, 0, false, {"HDMI-1"}}, {0, 1080, 1.0, 0, false, {"eDP-1"}}};
    return state;
}

// Serves GetCurrentState, ApplyMonitorsConfig and a property Get. Every member touches state only
// under mutex_, because the bus handler and the test's accessors can run at the same time.
class FakeDisplayConfig final : public QDBusVirtualObject {
public:
    explicit FakeDisplayConfig(mutter::State state) : state_(std::move(state)) {}

    // Each accessor returns a copy taken under the lock, so the caller never reads state while the
    // handler changes it.
    mutter::State State() {
        std::lock_guard<std::mutex> lock(mutex_);
        return state_;
    }
    int Applied() {
        std::lock_guard<std::mutex> lock(mutex_);
        return applied_;
    }
    int Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    std::vector<uint32_t> Methods() {
        std::lock_guard<std::mutex> lock(mutex_);
        return methods_;
    }
    // Makes Apply reject this mode id even though the monitor lists it.
    void Refuse(const std::string& modeId) {
        std::lock_guard<std::mutex> lock(mutex_);
        refused_ = modeId;
    }
    void ForbidChanges() {
        std::lock_guard<std::mutex> lock(mutex_);
        allowed_ = false;
    }
    // What a hot-plug does to the state's serial.
    void BumpSerial() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++state_.serial;
    }

    QString introspect(const QString&) const override { return {}; }

    // The property Get replies with allowed_ whatever property was asked for. Other members return
    // false, which leaves the message unhandled.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        std::lock_guard<std::mutex> lock(mutex_);
        QDBusMessage reply;
        if (message.member() == QLatin1String("GetCurrentState"))
            reply = CurrentState(message);
        else if (message.member() == QLatin1String("ApplyMonitorsConfig"))
            reply = Apply(message);
        else if (message.member() == QLatin1String("Get"))
            reply = message.createReply(QVariant::fromValue(QDBusVariant(allowed_)));
        else
            return false;
        connection.send(reply);
        return true;
    }

private:
    // Turns state_ into the wire structs. Only the current mode carries "is-current", and the
    // reply's four arguments are the serial, the monitors, the logical monitors, and a property
    // map holding layout-mode.
    QDBusMessage CurrentState(const QDBusMessage& message) const {
        QList<MonitorInfo> monitors;
        for (const mutter::Monitor& monitor : state_.monitors) {
            MonitorInfo info;
            info.identity = {QString::fromStdString(monitor.connector), "Quorvale", "Fake", "0"};
            for (const mutter::Mode& mode : monitor.modes) {
                ModeInfo modeInfo;
                modeInfo.id = QString::fromStdString(mode.id);
                modeInfo.width = mode.width;
                modeInfo.height = mode.height;
                modeInfo.refresh = mode.refreshHz;
                modeInfo.preferredScale = 1.0;
                modeInfo.scales = {1.0};
                if (mode.current) modeInfo.properties.insert("is-current", true);
                info.modes.append(modeInfo);
            }
            monitors.append(info);
        }
        QList<LogicalMonitorInfo> logicalMonitors;
        for (const mutter::LogicalMonitor& logical : state_.logicalMonitors) {
            LogicalMonitorInfo info;
            info.x = logical.x;
            info.y = logical.y;
            info.scale = logical.scale;
            info.transform = logical.transform;
            info.primary = logical.primary;
            for (const std::string& connector : logical.connectors)
                info.monitors.append({QString::fromStdString(connector), "Quorvale", "Fake", "0"});
            logicalMonitors.append(info);
        }
        QVariantMap properties;
        properties.insert("layout-mode", QVariant::fromValue(state_.layoutMode));
        return message.createReply({QVariant::fromValue(state_.serial), QVariant::fromValue(monitors),
                                    QVariant::fromValue(logicalMonitors), QVariant::fromValue(properties)});
    }

    // Every call is counted in requests_ before any check, so a refused request still counts. The
    // work is done on a copy, so any error leaves state_, the serial and applied_ unchanged.
    QDBusMessage Apply(const QDBusMessage& message) {
        ++requests_;
        const QList<QVariant> arguments = message.arguments();
        // Checks run in this order: argument count, serial, each mode, overlap, adjacency. The
        // first one that fails gives the error reply.
        if (arguments.size() != 4) return message.createErrorReply(QDBusError::InvalidArgs, "four arguments");
        if (arguments[0].toUInt() != state_.serial)
            return message.createErrorReply(QDBusError::AccessDenied, "stale serial");
        const uint32_t method = arguments[1].toUInt();
        const auto logicalMonitors = qdbus_cast<QList<LogicalMonitorChoice>>(arguments[2]);
        mutter::State next = state_;
        next.logicalMonitors.clear();
        // All current flags are cleared, so afterwards only modes named in the request are
        // current.
        for (mutter::Monitor& monitor : next.monitors)
            for (mutter::Mode& mode : monitor.modes) mode.current = false;
        struct Rect {
            int x, y, width, height;
        };
        std::vector<Rect> rects;
        for (const LogicalMonitorChoice& choice : logicalMonitors) {
            mutter::LogicalMonitor logical{choice.x, choice.y, choice.scale, choice.transform, choice.primary, {}};
            for (const MonitorChoice& monitorChoice : choice.monitors) {
                mutter::Mode* chosen = nullptr;
                for (mutter::Monitor& monitor : next.monitors)
                    if (monitor.connector == monitorChoice.connector.toStdString())
                        for (mutter::Mode& mode : monitor.modes)
                            if (mode.id == monitorChoice.modeId.toStdString()) chosen = &mode;
                if (!chosen || chosen->id == refused_)
                    return message.createErrorReply(QDBusError::InvalidArgs, "no such mode");
                chosen->current = true;
                logical.connectors.push_back(monitorChoice.connector.toStdString());
                rects.push_back({choice.x, choice.y, chosen->width, chosen->height});
            }
            next.logicalMonitors.push_back(logical);
        }
        // Every rectangle must overlap no other and must share an edge segment with at least one
        // other; a lone rectangle counts as touching. Strict comparisons mean that meeting only at
        // a corner is not touching. Example: with DP-1 at 800x600, HDMI-1 at x = 800 touches it
        // because their rows overlap.
        for (size_t i = 0; i < rects.size(); ++i) {
            bool touches = rects.size() == 1;
            for (size_t j = 0; j < rects.size(); ++j) {
                if (i == j) continue;
                const Rect &a = rects[i], &b = rects[j];
                const bool rowsOverlap = a.y < b.y + b.height && b.y < a.y + a.height;
                const bool columnsOverlap = a.x < b.x + b.width && b.x < a.x + a.width;
                if (rowsOverlap && columnsOverlap) return message.createErrorReply(QDBusError::InvalidArgs, "overlap");
                touches = touches || (rowsOverlap && (a.x + a.width == b.x || b.x + b.width == a.x)) ||
                          (columnsOverlap && (a.y + a.height == b.y || b.y + b.height == a.y));
            }
            if (!touches) return message.createErrorReply(QDBusError::InvalidArgs, "not adjacent");
        }
        // The serial advances on success, so a client still holding the previous serial is refused
        // next time.
        ++next.serial;
        state_ = next;
        // Records the method argument of each applied request for Methods().
        methods_.push_back(method);
        ++applied_;
        return message.createReply();
    }

    std::mutex mutex_;
    mutter::State state_;
    std::string refused_;
    bool allowed_ = true;
    int applied_ = 0, requests_ = 0;
    std::vector<uint32_t> methods_;
};

// A private session bus with the stand-in on it, named by DBUS_SESSION_BUS_ADDRESS for the
// life of the object.
class FakeMutter {
public:
    explicit FakeMutter(mutter::State state) : service_(new FakeDisplayConfig(std::move(state))) {
        RegisterTypes();
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000)) return;
        address_ = QString::fromLocal8Bit(daemon_.readLine()).trimmed();
        const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (old) oldAddress_ = old, hadOld_ = true;
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.toLocal8Bit().constData(), 1);
        thread_.start();
        service_->moveToThread(&thread_);
        // The connection name includes the bus address, so every FakeMutter has its own named
        // connection.
        QDBusConnection bus = QDBusConnection::connectToBus(address_, "quorvale-fake-mutter " + address_);
        ready_ = bus.isConnected() && bus.registerService("org.gnome.Mutter.DisplayConfig") &&
                 bus.registerVirtualObject("/org/gnome/Mutter/DisplayConfig", service_);
    }
    ~FakeMutter() {
        QDBusConnection::disconnectFromBus("quorvale-fake-mutter " + address_);
        // Also drops any connection named "quorvale-mutter " plus this address, so none outlives
        // the daemon killed below.
        QDBusConnection::disconnectFromBus("quorvale-mutter " + address_);
        // The thread is stopped before service_ is deleted, and the daemon is killed only after
        // both connections are dropped.
        thread_.quit();
        thread_.wait();
        delete service_;
        daemon_.kill();
        daemon_.waitForFinished(5000);
        if (hadOld_)
            setenv("DBUS_SESSION_BUS_ADDRESS", oldAddress_.c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    bool Ready() const { return ready_; }
    FakeDisplayConfig& operator*() { return *service_; }
    FakeDisplayConfig* operator->() { return service_; }

private:
    QProcess daemon_;
    QThread thread_;
    FakeDisplayConfig* service_;
    QString address_;
    std::string oldAddress_;
    bool hadOld_ = false, ready_ = false;
};

const mutter::LogicalMonitor& Shown(const mutter::State& state, const char* connector) {
    // When the connector is not shown, a static default-constructed logical monitor is returned,
    // so callers can read x and y without a null check.
    static const mutter::LogicalMonitor none;
    const mutter::LogicalMonitor* logical = mutter::LogicalMonitorOf(state, connector);
    return logical ? *logical : none;
}

// Gives an empty string when the monitor is unknown or has no current mode.
std::string CurrentId(const mutter::State& state, const char* connector) {
    const mutter::Monitor* monitor = mutter::FindMonitor(state, connector);
    const mutter::Mode* mode = monitor ? mutter::CurrentMode(*monitor) : nullptr;
    return mode ? mode->id : std::string();
}

class HostMutterModes : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fake.Ready()) << "no private session bus (dbus-daemon)";
        platform::SetSavedModeListener([this](const platform::SavedOutputMode& saved, bool changed) {
            std::lock_guard<std::mutex> lock(heardMutex);
            heard.emplace_back(platform::SerialiseSavedOutputMode(saved), changed);
            appliedWhenTold.push_back(fake->Applied());
        });
    }
    // The listener is cleared so it never runs with this fixture's members after the fixture is
    // gone.
    void TearDown() override { platform::SetSavedModeListener(nullptr); }

    // Each test gets a fresh daemon and a fresh Desk() layout.
    FakeMutter fake{Desk()};
    std::mutex heardMutex;
    std::vector<std::pair<std::string, bool>> heard;
    std::vector<int> appliedWhenTold;
};

TEST_F(HostMutterModes, ChangesOnlyTheLauncherMonitorWithTheTemporaryMethod) {
    auto modes = platform::CreateMutterModes({"DP-1", 0, 0});
    ASSERT_NE(nullptr, modes);
    EXPECT_FALSE(modes->Emulated());
    ASSERT_EQ(4u, modes->Modes().size());
    EXPECT_EQ(1920, modes->Current().width);

    ASSERT_TRUE(modes->Set(800, 600));
    EXPECT_EQ(800, modes->Current().width);
    mutter::State now = fake->State();
    EXPECT_EQ("800x600@60.317", CurrentId(now, "DP-1"));
    EXPECT_EQ("1280x1024@60.020", CurrentId(now, "HDMI-1")) << "other monitors keep their modes";
    EXPECT_EQ("1600x900@60.000", CurrentId(now, "eDP-1"));
    // DP-1's right edge moves from 1920 to 800, so HDMI-1 follows to x = 800 to keep touching.
    EXPECT_EQ(800, Shown(now, "HDMI-1").x) << "and move only to keep touching";
    // At y = 600, eDP-1 (0..1600) would overlap HDMI-1 (800..2080 wide, 0..1024 tall), so it is
    // pushed down to 1024.
    EXPECT_EQ(1024, Shown(now, "eDP-1").y) << "below HDMI-1, which it would overlap at 600";
    EXPECT_TRUE(Shown(now, "DP-1").primary);

    ASSERT_TRUE(modes->Set(1280, 1024));
    // DP-1 offers 1280x1024 at 75.025 and at 60.02. Because the original mode is 60.0, the 60.02
    // rate is chosen.
    EXPECT_EQ("1280x1024@60.020", CurrentId(fake->State(), "DP-1")) << "the rate closest to the original's";

    modes->Restore();
    now = fake->State();
    const mutter::State desk = Desk();
    for (const char* connector : {"DP-1", "HDMI-1", "eDP-1"}) {
        EXPECT_EQ(CurrentId(desk, connector), CurrentId(now, connector)) << connector;
        EXPECT_EQ(Shown(desk, connector).x, Shown(now, connector).x) << connector;
        EXPECT_EQ(Shown(desk, connector).y, Shown(now, connector).y) << connector;
    }
    // Two Sets and one Restore make three applies, each sent with method 1.
    EXPECT_EQ(std::vector<uint32_t>(3, 1u), fake->Methods()) << "temporary every time: nothing is saved";
}

TEST_F(HostMutterModes, TellsTheGuardianBeforeTheFirstChangeAndAfterTheRestore) {
    auto modes = platform::CreateMutterModes({"HDMI-1", 0, 0});
    ASSERT_NE(nullptr, modes);
    ASSERT_TRUE(modes->Set(1024, 768));
    modes->Restore();
    modes->Restore();
    std::lock_guard<std::mutex> lock(heardMutex);
    ASSERT_EQ(2u, heard.size());
    // The line shows the written field order, with 60.02 Hz stored as 60020 millihertz and
    // HDMI-1's x of 1920.
    EXPECT_EQ("mutter HDMI-1 1280x1024@60.020 1280 1024 60020 1920 0 1", heard[0].first);
    EXPECT_TRUE(heard[0].second);
    EXPECT_EQ(0, appliedWhenTold[0]) << "the guardian hears before the monitor changes";
    EXPECT_FALSE(heard[1].second);
    // The second Restore makes no further call. The end is reported after both applies, the change
    // and the restore.
    EXPECT_EQ(2, appliedWhenTold[1]);
}

TEST_F(HostMutterModes, ARefusedOrUnlistedSizeChangesNothing) {
    auto modes = platform::CreateMutterModes({"DP-1", 0, 0});
    ASSERT_NE(nullptr, modes);
    EXPECT_FALSE(modes->Set(1366, 768));
    EXPECT_EQ(0, fake->Requests()) << "an unlisted size is not even asked for";
    fake->Refuse("800x600@60.317");
    EXPECT_FALSE(modes->Set(800, 600));
    EXPECT_EQ(1, fake->Requests());
    EXPECT_EQ(0, fake->Applied());
    EXPECT_EQ(1920, modes->Current().width);
    {
        std::lock_guard<std::mutex> lock(heardMutex);
        ASSERT_EQ(2u, heard.size());
        EXPECT_TRUE(heard[0].second);
        EXPECT_FALSE(heard[1].second) << "a refused first change is over at once";
    }
    EXPECT_TRUE(modes->Set(1280, 1024));
}

TEST_F(HostMutterModes, TheSavedLineAloneGivesTheMonitorBackAfterTheLayoutMoved) {
    auto modes = platform::CreateMutterModes({"DP-1", 0, 0});
    ASSERT_NE(nullptr, modes);
    ASSERT_TRUE(modes->Set(800, 600));
    // A restore holding the earlier serial would now be refused, so restoring from the line alone
    // has to read the state again first.
    fake->BumpSerial();  // a hot-plug in between: the serial we read before is stale
    std::string line;
    {
        std::lock_guard<std::mutex> lock(heardMutex);
        ASSERT_FALSE(heard.empty());
        line = heard[0].first;
    }
    platform::SavedOutputMode saved;
    ASSERT_TRUE(platform::ParseSavedOutputMode(line, saved));
    ASSERT_TRUE(platform::RestoreSavedOutputMode(saved));
    const mutter::State now = fake->State();
    EXPECT_EQ("1920x1080@60.000", CurrentId(now, "DP-1"));
    EXPECT_EQ(1920, Shown(now, "HDMI-1").x);
    EXPECT_EQ(1080, Shown(now, "eDP-1").y);
    const int applied = fake->Applied();
    modes->Restore();
    // The source sees that the mode is already back and sends no further apply.
    EXPECT_EQ(applied, fake->Applied()) << "already given back: nothing more is asked";
}

TEST_F(HostMutterModes, DestroyingTheSourceGivesTheModeBack) {
    {
        auto modes = platform::CreateMutterModes({"DP-1", 0, 0});
        ASSERT_NE(nullptr, modes);
        ASSERT_TRUE(modes->Set(1280, 1024));
    }
    EXPECT_EQ("1920x1080@60.000", CurrentId(fake->State(), "DP-1"));
}

TEST_F(HostMutterModes, TheGuardianGivesTheModeBackAfterKill9) {
    bool changedWhileAlive = false;
    ASSERT_TRUE(testsupport::RunHelperKilledAfterwards("HostMutterModesHelper.ChangeUnderTheGuardian", [&] {
        changedWhileAlive = CurrentId(fake->State(), "DP-1") == "800x600@60.317";
    }));
    EXPECT_TRUE(changedWhileAlive) << "the helper had DP-1 at 800x600";
    bool back = false;
    // Polls up to 1000 times at 10 ms each, about ten seconds, for the guardian to apply the
    // original mode.
    for (int i = 0; i < 1000 && !back; ++i) {
        back = CurrentId(fake->State(), "DP-1") == "1920x1080@60.000";
        if (!back) usleep(10000);
    }
    EXPECT_TRUE(back) << "the guardian put DP-1 back after the program was killed";
    const mutter::State now = fake->State();
    EXPECT_EQ(1920, Shown(now, "HDMI-1").x);
    EXPECT_EQ(1080, Shown(now, "eDP-1").y);
}

// Run by TheGuardianGivesTheModeBackAfterKill9 only: the program's part, with the guardian
// started as the platform's main starts it.
TEST(HostMutterModesHelper, ChangeUnderTheGuardian) {
    // Runs only inside the helper process, which the parent test kills once the result is
    // reported.
    if (!testsupport::IsHelper()) GTEST_SKIP() << "run by TheGuardianGivesTheModeBackAfterKill9 only";
    auto modes = platform::CreateMutterModes({"DP-1", 0, 0});
    // The guardian is started after the source is created and before the first Set.
    platform::StartDisplayGuardian();
    testsupport::ReportAndWaitToBeKilled(modes && modes->Set(800, 600));
}

TEST(HostMutterModesOffered, NotWhereChangesAreForbiddenOrThereIsOneSize) {
    {
        FakeMutter fake(Desk());
        ASSERT_TRUE(fake.Ready());
        // With the allowed property false, no source is offered even though DP-1 has four modes.
        fake->ForbidChanges();
        EXPECT_EQ(nullptr, platform::CreateMutterModes({"DP-1", 0, 0}));
    }
    {
        FakeMutter fake(Desk());
        ASSERT_TRUE(fake.Ready());
        // eDP-1 has only one mode, so there is nothing to offer; HDMI-1 has two, so it gets a
        // source.
        EXPECT_EQ(nullptr, platform::CreateMutterModes({"eDP-1", 0, 0})) << "eDP-1 has one mode";
        EXPECT_NE(nullptr, platform::CreateMutterModes({"HDMI-1", 0, 0}));
    }
}

}  // namespace
