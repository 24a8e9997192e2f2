// Helpers shared by the test suite.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "VirtualHost.h"

namespace testsupport {

// The modes the virtual display offers unless a test says otherwise.
std::vector<platform::HostMode> StandardModes();
// Installs a fresh virtual display with StandardModes() and returns it.
platform::VirtualHost& InstallStandardVirtualHost();
// The virtual display installed last.
platform::VirtualHost& CurrentVirtualHost();

// UTF-8 text as the Shift-JIS (code page 932) bytes the program's own literals become.
std::string ShiftJis(const std::string& utf8);

// Lets the GUI thread's events run until the condition holds; false when it never did
// within the generous limit (thread hand-offs, never a measure of speed).
bool WaitUntil(const std::function<bool()>& condition, int limitMs = 20000);

}  // namespace testsupport
