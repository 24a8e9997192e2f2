// The test suite's main: a Qt application on the offscreen platform, the IPA fonts in
// place of the MS font names, and a virtual display with the usual modes.
// "--list-threaded-tests" lists the tests of files marked threaded and runs none (ctest
// labels them so).
#include <QApplication>
#include <gtest/gtest.h>

#include <cstring>

#include "DisplayHost.h"
#include "ModeSource.h"
#include "Platform.h"
#include "TestSupport.h"
#include "ThreadedTests.h"

int main(int argc, char** argv) {
    // Tests of the guardian start this program as the guardian, as the real one starts itself.
    if (platform::IsDisplayGuardian(argc, argv)) return platform::RunDisplayGuardian();
    testing::InitGoogleTest(&argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--list-threaded-tests") == 0) {
        testsupport::ListThreadedTests();
        return 0;
    }
    testsupport::WatchForUnmarkedThreads();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    platform::InstallFontSubstitutes();
    testsupport::InstallStandardVirtualHost();
    const int result = RUN_ALL_TESTS();
    platform::JoinAllThreads();
    return result != 0 ? result : testsupport::UnmarkedThreadsStatus();
}
