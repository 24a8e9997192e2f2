// The platform's receiver of what a host reports up: keys go to the async key state and the
// focused window's queue (KeyInput), the exclusive window's loss of activation to whatever
// DirectDraw set as the session's loss handler.
#include <functional>
#include <mutex>

#include "DisplayHost.h"
#include "WindowObjects.h"

namespace platform {
namespace {

std::mutex lossMutex;
std::function<void()> lossHandler;

class PlatformEvents final : public HostEvents {
public:
    void KeyDown(int virtualKey) override { KeyInput(virtualKey, true); }
    void KeyUp(int virtualKey) override { KeyInput(virtualKey, false); }
    void ExclusiveDeactivated() override {
        std::function<void()> handler;
        {
            std::lock_guard<std::mutex> lock(lossMutex);
            handler = std::move(lossHandler);
            lossHandler = nullptr;
        }
        // Outside the lock: the handler may post to queues and take other locks.
        if (handler) handler();
    }
};

}  // namespace

void SetExclusiveLossHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> lock(lossMutex);
    lossHandler = std::move(handler);
}

HostEvents& PlatformHostEvents() {
    static PlatformEvents* events = new PlatformEvents();  // outlives static destruction
    return *events;
}

}  // namespace platform
