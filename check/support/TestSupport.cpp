#include "TestSupport.h"

#include <memory>

namespace testsupport {

namespace {
platform::VirtualHost* installed = nullptr;
}

std::vector<platform::HostMode> StandardModes() {
    return {{1920, 1080, 60}, {1280, 1024, 60}, {1024, 768, 60}, {800, 600, 60}, {640, 480, 60}};
}

platform::VirtualHost& InstallStandardVirtualHost() {
    auto host = std::make_unique<platform::VirtualHost>(StandardModes());
    installed = host.get();
    platform::SetHost(std::move(host));
    return *installed;
}

platform::VirtualHost& CurrentVirtualHost() { return *installed; }

}  // namespace testsupport
