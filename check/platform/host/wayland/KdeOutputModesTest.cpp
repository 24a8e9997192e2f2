// The KDE mode source against a small compositor of our own that serves KDE's
// output-management protocol with the outputs and modes each test needs (kwin_wayland's
// virtual outputs offer one mode each, so a real change cannot be made there).
#ifdef QUORVALE_KDE_OUTPUT_MANAGEMENT

#include <gtest/gtest.h>
#include <poll.h>
#include <wayland-server.h>

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <memory>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CompositorModes.h"
#include "support/HelperProcess.h"
#include "ModeSource.h"
#include "kde-output-device-v2-server-protocol.h"
#include "kde-output-management-v2-server-protocol.h"
#include "support/ThreadedTests.h"

THREADED_TESTS();

namespace {

struct FakeMode {
    int width, height, refreshMilliHz;
};

struct FakeOutput {
    std::string name;
    int x = 0, y = 0;
    double scale = 1;
    std::vector<FakeMode> modes;
    int current = 0;
};

// Serves the outputs on a socket of its own in a private runtime directory, on a thread of
// its own; everything it holds is guarded by one lock.
class FakeKdeCompositor {
public:
    // The environment is pointed at the private runtime directory and socket name before the
    // display is made, so Wayland clients that connect from this process after construction reach
    // this server. One management global is made, then one version 2 device global per output; the
    // serving thread starts last, once every global exists.
    explicit FakeKdeCompositor(std::vector<FakeOutput> outputs) : outputs_(std::move(outputs)) {
        runtime_ = runtimeDir_.path().toStdString();
        // Get and Restore keep each variable's earlier value so the destructor can put it back,
        // including unsetting it if it was unset.
        oldRuntime_ = Get("XDG_RUNTIME_DIR");
        oldWayland_ = Get("WAYLAND_DISPLAY");
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        setenv("WAYLAND_DISPLAY", "quorvale-fake-kde", 1);
        display_ = wl_display_create();
        wl_display_add_socket(display_, "quorvale-fake-kde");
        // The compositor itself is the global's data; BindManagement hands it on to each
        // management resource, which the create-configuration handler reads back.
        wl_global_create(display_, &kde_output_management_v2_interface, 1, this, BindManagement);
        for (size_t i = 0; i < outputs_.size(); ++i) {
            // Tags are held by unique_ptr so the address given to wl_global_create stays valid
            // when tags_ grows, as it does when Apply plugs in outputs.
            tags_.push_back(std::make_unique<OutputTag>(OutputTag{this, i}));
            wl_global_create(display_, &kde_output_device_v2_interface, 2, tags_.back().get(), BindDevice);
        }
        thread_ = std::thread([this] { Serve(); });
    }

    // The serving loop is stopped and joined before clients are destroyed, so nothing dispatches
    // on a display being torn down. Destroying clients runs the resource destructors, which delete
    // Binding, ModeTag and Pending objects and edit bindings_, while the display still exists. The
    // poll timeout of 10 ms bounds how long the join waits.
    ~FakeKdeCompositor() {
        stop_ = true;
        thread_.join();
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
        Restore("XDG_RUNTIME_DIR", oldRuntime_);
        Restore("WAYLAND_DISPLAY", oldWayland_);
    }

    // Returns a copy taken under the lock, so the test reads a state the serving thread is not
    // halfway through changing.
    std::vector<FakeOutput> Outputs() {
        std::lock_guard<std::mutex> lock(mutex_);
        return outputs_;
    }
    int Applied() {
        std::lock_guard<std::mutex> lock(mutex_);
        return applied_;
    }
    // Counts every apply request, refused ones too, while applied_ counts only those answered with
    // applied.
    int Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    // The outputs the last applied configuration named.
    std::vector<size_t> LastNamed() {
        std::lock_guard<std::mutex> lock(mutex_);
        // Cleared and refilled only by an apply that passes the refusal check, so a refused apply
        // leaves the previous list.
        return lastNamed_;
    }
    // Only one size is refused at a time; each call replaces the last. The refresh rate is ignored
    // when matching.
    void RefuseSize(int width, int height) {
        std::lock_guard<std::mutex> lock(mutex_);
        refused_ = {width, height, 0};
    }
    // A hot-plug: the next applied configuration is answered after a new output appears.
    void PlugInOnNextApply(FakeOutput output) {
        // Queued outputs become new device globals during the next apply that passes the refusal
        // check, before its applied event is sent; a refused apply leaves them queued.
        std::lock_guard<std::mutex> lock(mutex_);
        plugIn_.push_back(std::move(output));
    }
    // The withdrawal is recorded so clients that bind later are told too, and is sent at once to
    // every current binding of that output. The flush here sends it without waiting for the
    // serving loop's next pass.
    void Withdraw(size_t output, size_t mode) {
        std::lock_guard<std::mutex> lock(mutex_);
        withdrawn_.push_back({output, mode});
        for (Binding* binding : bindings_)
            if (binding->output == output) kde_output_device_mode_v2_send_removed(binding->modes[mode]);
        wl_display_flush_clients(display_);
    }

private:
    // User data of one device global: which entry of outputs_ a bind of that global describes.
    struct OutputTag {
        FakeKdeCompositor* server;
        size_t output;
    };
    // One per client bind of a device global. modes holds that client's mode resources in the
    // output's mode order, so mode index m is modes[m]; the resource's destructor removes the
    // binding from bindings_ and frees it.
    struct Binding {
        FakeKdeCompositor* server;
        size_t output;
        wl_resource* resource;
        std::vector<wl_resource*> modes;
    };
    // User data of a mode resource, so a configuration's mode request can be turned back into an
    // index into FakeOutput::modes.
    struct ModeTag {
        size_t output, mode;
    };
    // User data of one configuration object: the changes its requests collect until apply.
    struct Pending {
        FakeKdeCompositor* server;
        struct Change {
            size_t output;
            // -1 means no mode was requested for this output, which Apply skips both when checking
            // for a refusal and when committing.
            int mode = -1;
            // Set by a position or a scale request; Apply then copies x, y and scale together, so
            // a position request alone also sets the scale to this default of 1.
            bool place = false;
            int x = 0, y = 0;
            double scale = 1;
        };
        std::vector<Change> changes;
        // Finds or appends the change for the device's output, so several requests for one output
        // merge into one entry: a mode and then a position for DP-1 give one Change with both.
        Change& For(wl_resource* device) {
            const size_t output = static_cast<Binding*>(wl_resource_get_user_data(device))->output;
            for (Change& change : changes)
                if (change.output == output) return change;
            changes.push_back({output});
            return changes.back();
        }
    };

    // Returns the marker "\x01" for an unset variable, so an unset variable and one set to an
    // empty string are told apart.
    static std::string Get(const char* name) { return std::getenv(name) ? std::getenv(name) : std::string("\x01"); }
    static void Restore(const char* name, const std::string& value) {
        if (value == "\x01")
            unsetenv(name);
        else
            setenv(name, value.c_str(), 1);
    }

    // Polling for at most 10 ms means stop_ is checked at least that often. Dispatch with a zero
    // timeout runs under the lock, so the test thread's accessors and Withdraw never run alongside
    // a request handler; the flush sends whatever events the handlers queued.
    void Serve() {
        wl_event_loop* loop = wl_display_get_event_loop(display_);
        while (!stop_) {
            pollfd fd{wl_event_loop_get_fd(loop), POLLIN, 0};
            poll(&fd, 1, 10);
            std::lock_guard<std::mutex> lock(mutex_);
            wl_event_loop_dispatch(loop, 0);
            wl_display_flush_clients(display_);
        }
    }

    // Sends the output's present state to one client, ending with done so the client can take the
    // batch as one change. The current mode is named by this binding's own mode resource, so
    // binding.modes must already be filled.
    void SendOutput(Binding& binding) {
        const FakeOutput& output = outputs_[binding.output];
        kde_output_device_v2_send_geometry(binding.resource, output.x, output.y, 300, 200, 0, "Quorvale", "Fake", 0);
        kde_output_device_v2_send_current_mode(binding.resource, binding.modes[output.current]);
        kde_output_device_v2_send_scale(binding.resource, wl_fixed_from_double(output.scale));
        kde_output_device_v2_send_done(binding.resource);
    }

    // Creates the device resource, registers the binding, then creates and announces each mode
    // with its size, refresh and, for the first, preferred. Enabled, uuid, name (version 2 only)
    // and any withdrawals follow; SendOutput comes last, so its current mode names a mode already
    // announced. Mode resources use id 0 because the server creates them.
    static void BindDevice(wl_client* client, void* data, uint32_t version, uint32_t id) {
        auto* tag = static_cast<OutputTag*>(data);
        FakeKdeCompositor* server = tag->server;
        auto* binding = new Binding{server, tag->output, nullptr, {}};
        binding->resource = wl_resource_create(client, &kde_output_device_v2_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(binding->resource, nullptr, binding, [](wl_resource* resource) {
            auto* gone = static_cast<Binding*>(wl_resource_get_user_data(resource));
            auto& list = gone->server->bindings_;
            list.erase(std::remove(list.begin(), list.end(), gone), list.end());
            delete gone;
        });
        server->bindings_.push_back(binding);
        const FakeOutput& output = server->outputs_[tag->output];
        for (size_t m = 0; m < output.modes.size(); ++m) {
            wl_resource* mode = wl_resource_create(client, &kde_output_device_mode_v2_interface, 1, 0);
            wl_resource_set_implementation(mode, nullptr, new ModeTag{tag->output, m}, [](wl_resource* resource) {
                delete static_cast<ModeTag*>(wl_resource_get_user_data(resource));
            });
            kde_output_device_v2_send_mode(binding->resource, mode);
            kde_output_device_mode_v2_send_size(mode, output.modes[m].width, output.modes[m].height);
            kde_output_device_mode_v2_send_refresh(mode, output.modes[m].refreshMilliHz);
            // The first listed mode is the preferred one; in Desk that is 1920x1080 on DP-1 and
            // 1280x1024 on HDMI-A-1.
            if (m == 0) kde_output_device_mode_v2_send_preferred(mode);
            binding->modes.push_back(mode);
        }
        kde_output_device_v2_send_enabled(binding->resource, 1);
        kde_output_device_v2_send_uuid(binding->resource, ("uuid-" + output.name).c_str());
        // A version 1 client gets no name event and knows the output by its uuid alone.
        if (version >= 2) kde_output_device_v2_send_name(binding->resource, output.name.c_str());
        // Withdrawals made before this bind are replayed, so a client that binds late sees the
        // same modes as one bound earlier.
        for (const auto& withdrawn : server->withdrawn_)
            if (withdrawn.first == tag->output)
                kde_output_device_mode_v2_send_removed(binding->modes[withdrawn.second]);
        server->SendOutput(*binding);
    }

    static Pending& PendingOf(wl_resource* resource) {
        return *static_cast<Pending*>(wl_resource_get_user_data(resource));
    }

    // enable and transform are accepted and ignored. mode stores the ModeTag index, which is the
    // mode's place in FakeOutput::modes and not its size; position and scale mark the change as a
    // placement; apply forwards to Apply; destroy destroys the resource, whose destructor deletes
    // the Pending.
    static struct kde_output_configuration_v2_interface MakeConfigurationImplementation() {
        struct kde_output_configuration_v2_interface implementation {};
        implementation.enable = [](wl_client*, wl_resource*, wl_resource*, int32_t) {};
        implementation.mode = [](wl_client*, wl_resource* resource, wl_resource* device, wl_resource* mode) {
            PendingOf(resource).For(device).mode =
                    static_cast<int>(static_cast<ModeTag*>(wl_resource_get_user_data(mode))->mode);
        };
        implementation.transform = [](wl_client*, wl_resource*, wl_resource*, int32_t) {};
        implementation.position = [](wl_client*, wl_resource* resource, wl_resource* device, int32_t x, int32_t y) {
            Pending::Change& change = PendingOf(resource).For(device);
            change.place = true;
            change.x = x;
            change.y = y;
        };
        implementation.scale = [](wl_client*, wl_resource* resource, wl_resource* device, wl_fixed_t scale) {
            Pending::Change& change = PendingOf(resource).For(device);
            change.place = true;
            change.scale = wl_fixed_to_double(scale);
        };
        // Requests are dispatched on the serving thread under the lock, so Apply reads and writes
        // shared state without taking the lock itself.
        implementation.apply = [](wl_client*, wl_resource* resource) { PendingOf(resource).server->Apply(resource); };
        implementation.destroy = [](wl_client*, wl_resource* resource) { wl_resource_destroy(resource); };
        return implementation;
    }

    // Two passes: the first checks every requested mode against the refused size and fails the
    // whole configuration before anything is touched, the second commits. For example, after
    // RefuseSize(800, 600), a request for 800x600 on DP-1 leaves requests_ at 1, applied_ at 0 and
    // DP-1's current at 0.
    void Apply(wl_resource* resource) {
        ++requests_;
        Pending& pending = PendingOf(resource);
        for (const Pending::Change& change : pending.changes) {
            if (change.mode < 0) continue;
            const FakeMode& mode = outputs_[change.output].modes[change.mode];
            if (mode.width == refused_.width && mode.height == refused_.height) {
                kde_output_configuration_v2_send_failed(resource);
                return;
            }
        }
        lastNamed_.clear();
        for (const Pending::Change& change : pending.changes) {
            FakeOutput& output = outputs_[change.output];
            if (change.mode >= 0) output.current = change.mode;
            if (change.place) {
                output.x = change.x;
                output.y = change.y;
                output.scale = change.scale;
            }
            // Every output the configuration named is listed, place-only ones too, in the order of
            // each output's first request.
            lastNamed_.push_back(change.output);
            for (Binding* binding : bindings_)
                if (binding->output == change.output) SendOutput(*binding);
        }
        // Plugged-in outputs become globals after the named outputs are updated and before applied
        // is sent, so a client hears of the new outputs ahead of the applied event.
        for (FakeOutput& output : plugIn_) {
            outputs_.push_back(std::move(output));
            tags_.push_back(std::make_unique<OutputTag>(OutputTag{this, outputs_.size() - 1}));
            wl_global_create(display_, &kde_output_device_v2_interface, 2, tags_.back().get(), BindDevice);
        }
        plugIn_.clear();
        // Counted before applied is sent; as this runs under the lock, a test that reads Applied
        // after its request succeeded sees the new count.
        ++applied_;
        kde_output_configuration_v2_send_applied(resource);
    }

    // The management table has one handler, which makes a configuration at the management
    // resource's version with a fresh Pending owned by the configuration's destructor. Both tables
    // are function statics, so they outlive every resource that points at them.
    static void BindManagement(wl_client* client, void* data, uint32_t version, uint32_t id) {
        static const struct kde_output_management_v2_interface management = {[](wl_client* client,
                                                                                wl_resource* resource, uint32_t id) {
            static const struct kde_output_configuration_v2_interface configuration = MakeConfigurationImplementation();
            wl_resource* created = wl_resource_create(client, &kde_output_configuration_v2_interface,
                                                      wl_resource_get_version(resource), id);
            auto* server = static_cast<FakeKdeCompositor*>(wl_resource_get_user_data(resource));
            wl_resource_set_implementation(created, &configuration, new Pending{server, {}},
                                           [](wl_resource* r) { delete &PendingOf(r); });
        }};
        wl_resource* resource =
                wl_resource_create(client, &kde_output_management_v2_interface, static_cast<int>(version), id);
        // No destructor, since the data is the compositor itself and not owned by the resource.
        wl_resource_set_implementation(resource, &management, data, nullptr);
    }

    // Declared first, so the directory exists before the constructor body reads its path and is
    // removed only after the display and thread members are gone.
    QTemporaryDir runtimeDir_;
    std::string runtime_, oldRuntime_, oldWayland_;
    wl_display* display_ = nullptr;
    std::thread thread_;
    // Atomic because the serving thread reads it without the lock.
    std::atomic<bool> stop_{false};
    // Guards every member below it.
    std::mutex mutex_;
    std::vector<FakeOutput> outputs_;
    std::vector<Binding*> bindings_;
    std::vector<std::unique_ptr<OutputTag>> tags_;
    std::vector<FakeOutput> plugIn_;
    // Pairs of output index and mode index.
    std::vector<std::pair<size_t, size_t>> withdrawn_;
    // 0x0 matches no listed mode, so nothing is refused until RefuseSize is called.
    FakeMode refused_{0, 0, 0};
    int applied_ = 0, requests_ = 0;
    std::vector<size_t> lastNamed_;
};

// DP-1 at the left with several modes, HDMI-A-1 to its right.
std::vector<FakeOutput> Desk() {
    // DP-1 offers two rates at 1280x1024 and two at 800x600, so the rate-choosing tests have a
    // choice; mode 0 is both preferred and current.
    FakeOutput dp1{
            "DP-1",
            0,
            0,
            1.0,
            {{1920, 1080, 60000}, {1280, 1024, 75025}, {1280, 1024, 60020}, {800, 600, 60317}, {800, 600, 56250}},
            0};
    // Placed at x 1920, the right edge of DP-1's 1920 wide current mode.
    FakeOutput hdmi{"HDMI-A-1", 1920, 0, 1.0, {{1280, 1024, 60020}, {1024, 768, 60004}}, 0};
    return {dp1, hdmi};
}

// Hears what the guardian would be told.
struct Heard {
    // The tests take this lock before reading what was heard.
    std::mutex mutex;
    // Each entry is the serialised saved mode and the changed flag the listener got.
    std::vector<std::pair<std::string, bool>> lines;
    // The compositor's applied count at each call, which shows whether the listener heard before
    // or after an output changed.
    std::vector<int> appliedWhenTold;
};

// server is a member constructed before SetUp runs, so the environment already points at the fake
// compositor when a test creates a mode source.
class HostKdeOutputModes : public testing::Test {
protected:
    void SetUp() override {
        platform::SetSavedModeListener([this](const platform::SavedOutputMode& saved, bool changed) {
            std::lock_guard<std::mutex> lock(heard.mutex);
            heard.lines.emplace_back(platform::SerialiseSavedOutputMode(saved), changed);
            heard.appliedWhenTold.push_back(server.Applied());
        });
    }
    // Clears the listener so it cannot be called with this fixture gone.
    void TearDown() override { platform::SetSavedModeListener(nullptr); }

    FakeKdeCompositor server{Desk()};
    Heard heard;
};

TEST_F(HostKdeOutputModes, ListsTheLauncherOutputAndChangesOnlyIt) {
    // The hint names HDMI-A-1, so its two modes are listed in the server's order and it alone is
    // changed.
    auto modes = platform::CreateKdeOutputModes({"HDMI-A-1", 0, 0});
    ASSERT_NE(nullptr, modes);
    EXPECT_FALSE(modes->Emulated());
    const std::vector<platform::HostMode> listed = modes->Modes();
    ASSERT_EQ(2u, listed.size());
    EXPECT_EQ(1280, listed[0].width);
    EXPECT_EQ(1024, listed[1].width);
    EXPECT_EQ(1280, modes->Current().width);

    ASSERT_TRUE(modes->Set(1024, 768));
    EXPECT_EQ(1024, modes->Current().width);
    EXPECT_EQ(768, modes->Current().height);
    std::vector<FakeOutput> now = server.Outputs();
    EXPECT_EQ(1, now[1].current);
    EXPECT_EQ(0, now[0].current);
    // Setting 1024x768 selects mode 1 of output 1, and the configuration names no other output.
    EXPECT_EQ(std::vector<size_t>{1}, server.LastNamed()) << "only the launcher's output is named";

    modes->Restore();
    now = server.Outputs();
    EXPECT_EQ(0, now[1].current);
    // The restore leaves the position where it was.
    EXPECT_EQ(1920, now[1].x);
    EXPECT_EQ(1280, modes->Current().width);
}

TEST_F(HostKdeOutputModes, ChoosesTheRateClosestToTheOriginalOne) {
    // With no name, the corner 0,0 is DP-1's, so its five modes are listed.
    auto modes = platform::CreateKdeOutputModes({"", 0, 0});
    ASSERT_NE(nullptr, modes);
    ASSERT_EQ(5u, modes->Modes().size());
    ASSERT_TRUE(modes->Set(1280, 1024));
    // The original rate is 60000 mHz: 75025 is 15025 away while 60020 is 20 away, so index 2 wins.
    EXPECT_EQ(2, server.Outputs()[0].current) << "60.020 Hz, not 75.025 Hz";
    EXPECT_EQ(60, modes->Current().refreshHz);
    // A withdrawn mode is not chosen: 800x600 at 56.25 Hz is all that is left.
    server.Withdraw(0, 3);
    ASSERT_TRUE(modes->Set(800, 600));
    EXPECT_EQ(4, server.Outputs()[0].current);
}

// Expects two notifications: one with changed true while the applied count is still 0, and one
// with changed false after three applies (two changes and one restore); the second Restore adds
// none.
TEST_F(HostKdeOutputModes, TellsTheGuardianBeforeTheFirstChangeAndAfterTheRestore) {
    auto modes = platform::CreateKdeOutputModes({"DP-1", 0, 0});
    ASSERT_NE(nullptr, modes);
    ASSERT_TRUE(modes->Set(800, 600));
    ASSERT_TRUE(modes->Set(1280, 1024));
    modes->Restore();
    modes->Restore();  // harmless: nothing is changed any more
    std::lock_guard<std::mutex> lock(heard.mutex);
    ASSERT_EQ(2u, heard.lines.size());
    // The line describes DP-1's mode before any change, not the one being set.
    EXPECT_EQ("kde DP-1 - 1920 1080 60000 0 0 1", heard.lines[0].first);
    EXPECT_TRUE(heard.lines[0].second);
    EXPECT_EQ(0, heard.appliedWhenTold[0]) << "the guardian hears before the output changes";
    EXPECT_FALSE(heard.lines[1].second);
    EXPECT_EQ(3, heard.appliedWhenTold[1]) << "and that it is over once it has been given back";
}

// 1366x768 is not among DP-1's modes, so the test expects it turned down before any request
// reaches the server.
TEST_F(HostKdeOutputModes, ARefusedOrUnlistedSizeChangesNothing) {
    auto modes = platform::CreateKdeOutputModes({"DP-1", 0, 0});
    ASSERT_NE(nullptr, modes);
    EXPECT_FALSE(modes->Set(1366, 768));
    EXPECT_EQ(0, server.Requests()) << "an unlisted size is not even asked for";
    server.RefuseSize(800, 600);
    EXPECT_FALSE(modes->Set(800, 600));
    EXPECT_EQ(1, server.Requests());
    EXPECT_EQ(0, server.Outputs()[0].current);
    EXPECT_EQ(1920, modes->Current().width);
    {
        std::lock_guard<std::mutex> lock(heard.mutex);
        // Each entry checks the size first, so building this vector is harmless even if fewer
        // lines were heard than the assert below demands.
        const std::vector<bool> told = {heard.lines.size() > 0 && heard.lines[0].second,
                                        heard.lines.size() > 1 && heard.lines[1].second};
        ASSERT_EQ(2u, heard.lines.size());
        EXPECT_TRUE(told[0]);
        EXPECT_FALSE(told[1]) << "a refused first change is over at once";
    }
    // A refusal does not spoil later changes.
    EXPECT_TRUE(modes->Set(1280, 1024));
}

// Takes the first line the listener heard and restores from it alone, as the guardian would, then
// checks that the source's own Restore asks the server for nothing more.
TEST_F(HostKdeOutputModes, TheSavedLineAloneGivesTheOutputBack) {
    auto modes = platform::CreateKdeOutputModes({"DP-1", 0, 0});
    ASSERT_NE(nullptr, modes);
    ASSERT_TRUE(modes->Set(800, 600));
    std::string line;
    {
        std::lock_guard<std::mutex> lock(heard.mutex);
        ASSERT_FALSE(heard.lines.empty());
        line = heard.lines[0].first;
    }
    // What the guardian does once the program is gone, on a connection of its own.
    platform::SavedOutputMode saved;
    ASSERT_TRUE(platform::ParseSavedOutputMode(line, saved));
    ASSERT_TRUE(platform::RestoreSavedOutputMode(saved));
    EXPECT_EQ(0, server.Outputs()[0].current);
    EXPECT_EQ(0, server.Outputs()[1].current);
    const int applied = server.Applied();
    // The source's own restore finds the output as it was and asks for nothing more.
    modes->Restore();
    EXPECT_EQ(applied, server.Applied());
}

TEST_F(HostKdeOutputModes, OutputsPluggedInMeanwhileDisturbNothing) {
    auto modes = platform::CreateKdeOutputModes({"DP-1", 0, 0});
    ASSERT_NE(nullptr, modes);
    for (int i = 0; i < 4; ++i)
        server.PlugInOnNextApply({"DP-" + std::to_string(i + 3), 3200 + 1024 * i, 0, 1.0, {{1024, 768, 60004}}, 0});
    ASSERT_TRUE(modes->Set(800, 600));
    EXPECT_EQ(800, modes->Current().width);
    // 800x600 at 60317 mHz is 317 away from the original 60000, nearer than 56250, and is listed
    // as 60 Hz.
    EXPECT_EQ(60, modes->Current().refreshHz);
    ASSERT_TRUE(modes->Set(1280, 1024));
    modes->Restore();
    const std::vector<FakeOutput> now = server.Outputs();
    ASSERT_EQ(6u, now.size());
    EXPECT_EQ(0, now[0].current);
    // Six outputs now exist, yet the restore named only DP-1.
    EXPECT_EQ(std::vector<size_t>{0}, server.LastNamed()) << "still only the launcher's output";
}

// Leaving the inner scope destroys the source, and the test expects DP-1 back at mode 0 without a
// call to Restore.
TEST_F(HostKdeOutputModes, DestroyingTheSourceGivesTheModeBack) {
    {
        auto modes = platform::CreateKdeOutputModes({"DP-1", 0, 0});
        ASSERT_NE(nullptr, modes);
        ASSERT_TRUE(modes->Set(800, 600));
        EXPECT_EQ(3, server.Outputs()[0].current);
    }
    EXPECT_EQ(0, server.Outputs()[0].current);
}

// Polls until done() holds or ten seconds have passed.
template <typename Done>
bool Eventually(Done done) {
    // 1000 tries 10 ms apart give the ten seconds, and one last check follows the last sleep.
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        usleep(10000);
    }
    return done();
}

TEST_F(HostKdeOutputModes, TheGuardianGivesTheModeBackAfterKill9) {
    bool changedWhileAlive = false;
    ASSERT_TRUE(testsupport::RunHelperKilledAfterwards("HostKdeOutputModesHelper.ChangeUnderTheGuardian",
                                                       [&] { changedWhileAlive = server.Outputs()[0].current == 3; }));
    EXPECT_TRUE(changedWhileAlive) << "the helper had DP-1 at 800x600";
    // Waits for the guardian, since the helper's process is gone and cannot restore anything
    // itself.
    EXPECT_TRUE(Eventually([&] { return server.Outputs()[0].current == 0; }))
            << "the guardian put DP-1 back after the program was killed";
    EXPECT_EQ(0, server.Outputs()[1].current);
}

// Run by TheGuardianGivesTheModeBackAfterKill9 only: the program's part, with the guardian
// started as the platform's main starts it.
TEST(HostKdeOutputModesHelper, ChangeUnderTheGuardian) {
    if (!testsupport::IsHelper()) GTEST_SKIP() << "run by TheGuardianGivesTheModeBackAfterKill9 only";
    auto modes = platform::CreateKdeOutputModes({"DP-1", 0, 0});
    // The source is created first, then the guardian is started, then the change is made.
    platform::StartDisplayGuardian();
    testsupport::ReportAndWaitToBeKilled(modes && modes->Set(800, 600));
}

TEST(HostKdeOutputModesSingle, AnOutputWithOneSizeIsLeftToEmulation) {
    // A local server is enough, since constructing it sets the environment the source connects
    // through.
    FakeKdeCompositor server({{"Virtual-1", 0, 0, 1.0, {{1280, 1024, 60000}}, 0}});
    EXPECT_EQ(nullptr, platform::CreateKdeOutputModes({"Virtual-1", 0, 0}));
}

}  // namespace

#endif
