// Helpers shared by the test suite.
#pragma once

#include <vector>

#include "DisplayHost.h"

namespace testsupport {

// The modes the virtual display offers unless a test says otherwise.
std::vector<platform::HostMode> StandardModes();
// Installs a fresh virtual display with StandardModes() and returns it.
platform::VirtualHost& InstallStandardVirtualHost();
// The virtual display installed last.
platform::VirtualHost& CurrentVirtualHost();

}  // namespace testsupport
