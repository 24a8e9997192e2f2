// The watch for threaded tests: which threads it counts, and that a marked file's tests are
// the ones listed for the "threaded" label.
#include <gtest/gtest.h>

#include <QThread>

#include <string>
#include <thread>

#include "Platform.h"
#include "ThreadedTests.h"
#include "windows.h"

// Marks this file, so the first test's threads do not fail the run, and the second test can find
// itself in the list.
THREADED_TESTS();

namespace {

DWORD WINAPI DoNothing(LPVOID) { return 0; }

TEST(ThreadedTests, CountsTheThreadsOurCodeStartsButNotQtsOwn) {
    const unsigned long before = testsupport::ThreadsStarted();
    // The count rises inside pthread_create, before join; join is needed so the std::thread can be
    // destroyed.
    std::thread([] {}).join();
    EXPECT_EQ(testsupport::ThreadsStarted(), before + 1) << "std::thread";

    HANDLE thread = CreateThread(nullptr, 0, DoNothing, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    CloseHandle(thread);
    // The handle was closed without waiting, so JoinAllThreads is what lets the CreateThread
    // thread finish.
    platform::JoinAllThreads();
    EXPECT_EQ(testsupport::ThreadsStarted(), before + 2) << "CreateThread";

    // QThread calls pthread_create from inside libQt6Core, so the counter skips it and the count
    // stays at before + 2.
    QThread* worker = QThread::create([] {});
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_EQ(testsupport::ThreadsStarted(), before + 2) << "a QThread is Qt's own";
}

TEST(ThreadedTests, TheTestsOfAMarkedFileAreListed) {
    testing::internal::CaptureStdout();
    testsupport::ListThreadedTests();
    const std::string listed = testing::internal::GetCapturedStdout();
    EXPECT_NE(listed.find("ThreadedTests.TheTestsOfAMarkedFileAreListed\n"), std::string::npos) << listed;
    // The listing covers every registered test, so a marked test from another file of the suite
    // must appear too.
    EXPECT_NE(listed.find("MessageQueues.EachThreadHasItsOwnQueue\n"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("ShiftJis."), std::string::npos) << "a file without the mark";
}

}  // namespace
