/*
 * Runs one gtest test in a fresh copy of this executable, which reports through a one-byte pipe
 * whether its change went through. The parent passes the pipe's write end by number in
 * QUORVALE_TEST_HELPER_FD. The helper writes 1 or 0 there, then sleeps until the parent kills it.
 */
#include "HelperProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace testsupport {

namespace {
const char HelperFdVariable[] = "QUORVALE_TEST_HELPER_FD";
}

bool RunHelperKilledAfterwards(const char* helper, const std::function<void()>& whileAlive) {
    int ends[2];
    if (pipe(ends) != 0) return false;  // no close-on-exec: the helper writes to ends[1]
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        close(ends[0]);
        const std::string fd = std::to_string(ends[1]);
        const std::string filter = std::string("--gtest_filter=") + helper;
        setenv(HelperFdVariable, fd.c_str(), 1);
        // /proc/self/exe re-executes the same binary, and the filter runs only the helper test;
        // _exit(127) is reached only if execl fails.
        execl("/proc/self/exe", "quorvale_check", filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Once the parent's own write end is closed, read sees end-of-file if the helper dies without
    // writing, instead of blocking.
    close(ends[1]);
    char result = 0;
    const bool reported = read(ends[0], &result, 1) == 1;
    close(ends[0]);
    if (reported && result == 1 && whileAlive) whileAlive();
    // The helper is killed whether or not it reported; waitpid then reaps it.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return reported && result == 1;
}

bool IsHelper() { return std::getenv(HelperFdVariable) != nullptr; }

void ReportAndWaitToBeKilled(bool changed) {
    const int fd = std::atoi(std::getenv(HelperFdVariable));
    const char result = changed ? 1 : 0;
    if (write(fd, &result, 1) != 1) _exit(1);
    for (;;) pause();
}

}  // namespace testsupport
