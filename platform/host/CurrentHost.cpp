// The host in use and the receiver of its reports, process-wide.
#include <atomic>
#include <mutex>

#include "VirtualHost.h"

namespace platform {

namespace {
std::mutex hostMutex;
std::atomic<DisplayHost*> currentHost{nullptr};
// Every host ever installed, never destroyed: a test thread may still be presenting on a
// host that a later SetHost replaced, and the real host must outlive static destruction.
std::vector<std::unique_ptr<DisplayHost>>& InstalledHosts() {
    static auto* hosts = new std::vector<std::unique_ptr<DisplayHost>>();
    return *hosts;
}
}  // namespace

DisplayHost& Host() {
    if (DisplayHost* host = currentHost.load(std::memory_order_acquire)) return *host;
    std::lock_guard<std::mutex> lock(hostMutex);
    if (currentHost.load() == nullptr) {
        InstalledHosts().push_back(
                std::make_unique<VirtualHost>(std::vector<HostMode>{{1024, 768, 60}, {800, 600, 60}, {640, 480, 60}}));
        currentHost.store(InstalledHosts().back().get(), std::memory_order_release);
    }
    return *currentHost.load();
}

void SetHost(std::unique_ptr<DisplayHost> host) {
    std::lock_guard<std::mutex> lock(hostMutex);
    InstalledHosts().push_back(std::move(host));
    currentHost.store(InstalledHosts().back().get(), std::memory_order_release);
}

namespace {
std::atomic<HostEvents*> installedEvents{nullptr};
}  // namespace

HostEvents& Events() {
    if (HostEvents* events = installedEvents.load(std::memory_order_acquire)) return *events;
    return PlatformHostEvents();
}

HostEvents* SetHostEvents(HostEvents* events) { return installedEvents.exchange(events, std::memory_order_acq_rel); }

}  // namespace platform
