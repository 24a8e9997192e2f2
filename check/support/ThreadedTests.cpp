// Threads started during a test are counted at pthread_create, which every thread passes
// through: CreateThread, std::thread and Qt's own. The count is compared before and after
// each test. Qt's own workers (QThread, which our code never starts; Qt's painting splits
// large fills over a pool) are left out: they are Qt's business, and a test that only paints
// a large area is not threaded for it.
#include "ThreadedTests.h"

#include <dlfcn.h>
#include <pthread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

std::atomic<unsigned long> threadsStarted{0};

std::set<std::string>& MarkedFiles() {
    static std::set<std::string> files;
    return files;
}

std::vector<std::string>& Unmarked() {
    static std::vector<std::string> tests;
    return tests;
}

std::string FullName(const testing::TestInfo& test) { return std::string(test.test_suite_name()) + "." + test.name(); }

bool IsMarked(const testing::TestInfo& test) { return MarkedFiles().count(test.file()) != 0; }

class UnmarkedThreadWatcher : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { before_ = threadsStarted.load(); }
    void OnTestEnd(const testing::TestInfo& test) override {
        if (threadsStarted.load() != before_ && !IsMarked(test)) Unmarked().push_back(FullName(test));
    }

private:
    unsigned long before_ = 0;
};

}  // namespace

static bool CalledFromQtCore(const void* caller) {
    Dl_info where{};
    return dladdr(caller, &where) != 0 && where.dli_fname != nullptr &&
           std::strstr(where.dli_fname, "libQt6Core") != nullptr;
}

// Counts, then hands over to the next definition: the C library's, or a sanitizer's that
// wraps it.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (!CalledFromQtCore(__builtin_return_address(0))) threadsStarted.fetch_add(1);
    return next(thread, attributes, start, argument);
}

namespace testsupport {

bool MarkThreadedFile(const char* file) {
    MarkedFiles().insert(file);
    return true;
}

void WatchForUnmarkedThreads() { testing::UnitTest::GetInstance()->listeners().Append(new UnmarkedThreadWatcher); }

void ListThreadedTests() {
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t)
            if (IsMarked(*suite.GetTestInfo(t))) std::printf("%s\n", FullName(*suite.GetTestInfo(t)).c_str());
    }
}

int UnmarkedThreadsStatus() {
    if (Unmarked().empty()) return 0;
    for (const std::string& test : Unmarked())
        std::fprintf(stderr,
                     "%s started a thread, but its file is not marked threaded: add THREADED_TESTS() "
                     "(support/ThreadedTests.h) to it so the ThreadSanitizer run includes it\n",
                     test.c_str());
    return 1;
}

unsigned long ThreadsStarted() { return threadsStarted.load(); }

}  // namespace testsupport
