// A helper process for tests of what happens when the program is killed: a new copy of the
// test program runs one helper test, which makes its change, reports, and waits to be
// killed with SIGKILL. A new copy rather than a fork: Qt's D-Bus connection lives on a
// thread that a forked child does not have.
#pragma once

#include <functional>

namespace testsupport {

// Runs the helper test named helper (a full gtest name) in a new copy of this program.
// Once it reports that its change went through, whileAlive runs, then the helper is killed
// with SIGKILL. False when the change failed or the helper never reported.
bool RunHelperKilledAfterwards(const char* helper, const std::function<void()>& whileAlive = {});

// True in the helper copy.
bool IsHelper();
// In the helper copy: reports whether the change went through, then waits to be killed.
[[noreturn]] void ReportAndWaitToBeKilled(bool changed);

}  // namespace testsupport
