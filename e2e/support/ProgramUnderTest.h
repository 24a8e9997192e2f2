// Runs the real Quorvale binary for one test: a private home and settings profile,
// its output in a log file, its own process group so nothing it starts outlives the test.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace e2e {

class ProgramUnderTest {
public:
    // workDirectory holds the private HOME (with .config/Quorvale) and program.log.
    ProgramUnderTest(std::string binary, std::string workDirectory);
    ~ProgramUnderTest();
    ProgramUnderTest(const ProgramUnderTest&) = delete;
    ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

    // The settings profile the program will read, written before Start.
    void WriteProfile(const std::string& contents);
    std::string ProfilePath() const;
    std::string ReadProfile() const;

    bool Start();
    pid_t Pid() const { return pid_; }
    bool Running();
    // Polls for the exit; the exit status as waitpid reports it, or nothing on timeout.
    std::optional<int> WaitForExit(int timeoutMs);
    // Sends a signal to the program itself (not its helpers).
    void Signal(int signalNumber);
    // Ends the program whatever state it is in: SIGTERM, then SIGKILL.
    void Stop();
    // Kills whatever is left in the program's process group (helpers it started).
    void KillLeftovers();

    std::string LogPath() const;
    std::string LogTail(size_t bytes = 4000) const;

private:
    std::string binary_;
    std::string workDirectory_;
    std::string home_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

}  // namespace e2e
