// Which tests run code on more than one thread. ctest gives every test of a file marked with
// THREADED_TESTS() the label "threaded", and the ThreadSanitizer run (scripts/sanitizers.sh
// tsan) runs exactly those. A test that starts a thread in a file without the mark fails,
// so a new threaded test cannot be left out of that run unnoticed.
#pragma once

namespace testsupport {

// Records that the tests of this source file are threaded; returns true.
bool MarkThreadedFile(const char* file);

// Watches each test for threads it starts; the suite's main installs it.
void WatchForUnmarkedThreads();

// Lists the full names of the tests in marked files, one a line ("--list-threaded-tests").
void ListThreadedTests();

// Nonzero when a test in an unmarked file started a thread; says which, and how to fix it.
int UnmarkedThreadsStatus();

// The threads started so far in this process, Qt's own workers left out.
unsigned long ThreadsStarted();

}  // namespace testsupport

// Put at file scope in a test file whose tests (any of them) start threads, directly or
// through the code under test (CreateThread, std::thread, a test screen's own thread).
#define THREADED_TESTS() \
    [[maybe_unused]] static const bool threadedTestsMarked_ = ::testsupport::MarkThreadedFile(__FILE__)
