#include "ProgramUnderTest.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "XSession.h"

namespace e2e {

namespace fs = std::filesystem;

ProgramUnderTest::ProgramUnderTest(std::string binary, std::string workDirectory)
    : binary_(std::move(binary)), workDirectory_(std::move(workDirectory)), home_(workDirectory_ + "/home") {
    fs::create_directories(home_ + "/.config");
}

ProgramUnderTest::~ProgramUnderTest() {
    Stop();
    KillLeftovers();
}

std::string ProgramUnderTest::ProfilePath() const { return home_ + "/.config/Quorvale"; }

void ProgramUnderTest::WriteProfile(const std::string& contents) {
    std::ofstream out(ProfilePath(), std::ios::binary | std::ios::trunc);
    out << contents;
}

std::string ProgramUnderTest::ReadProfile() const {
    std::ifstream in(ProfilePath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ProgramUnderTest::LogPath() const { return workDirectory_ + "/program.log"; }

std::string ProgramUnderTest::LogTail(size_t bytes) const {
    std::ifstream in(LogPath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string all = text.str();
    return all.size() > bytes ? "..." + all.substr(all.size() - bytes) : all;
}

bool ProgramUnderTest::Start() {
    const std::string log = LogPath();
    const std::string configHome = home_ + "/.config";
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        setpgid(0, 0);
        // Should the test binary itself be killed (a ctest timeout), the program goes
        // with it; its own process group would otherwise keep it alive on the server.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() == 1) _exit(125);
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            close(out);
        }
        int in = open("/dev/null", O_RDONLY);
        if (in >= 0) {
            dup2(in, STDIN_FILENO);
            close(in);
        }
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
        // The real X platform, whatever the test runner's environment says.
        unsetenv("QT_QPA_PLATFORM");
        // Without a session bus (no desktop), Qt's accessibility bridge would have D-Bus
        // start one through X11 (dbus-launch), which outlives the program in its process
        // group. A bus address that answers nothing keeps that from happening.
        const char* bus = getenv("DBUS_SESSION_BUS_ADDRESS");
        if (bus == nullptr || bus[0] == '\0') {
            const std::string none = "unix:path=" + home_ + "/no-session-bus";
            setenv("DBUS_SESSION_BUS_ADDRESS", none.c_str(), 1);
        }
        if (chdir(home_.c_str()) != 0) _exit(126);
        execl(binary_.c_str(), binary_.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(pid_, pid_);
    status_.reset();
    return true;
}

bool ProgramUnderTest::Running() {
    if (pid_ <= 0 || status_) return false;
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
        status_ = status;
        return false;
    }
    return done == 0;
}

std::optional<int> ProgramUnderTest::WaitForExit(int timeoutMs) {
    if (pid_ <= 0) return std::nullopt;
    WaitUntil([&] { return !Running(); }, timeoutMs);
    return status_;
}

void ProgramUnderTest::Signal(int signalNumber) {
    if (Running()) kill(pid_, signalNumber);
}

void ProgramUnderTest::Stop() {
    if (!Running()) return;
    kill(pid_, SIGTERM);
    if (WaitForExit(10000)) return;
    kill(pid_, SIGKILL);
    WaitForExit(10000);
}

void ProgramUnderTest::KillLeftovers() {
    if (pid_ > 0) killpg(pid_, SIGKILL);
}

}  // namespace e2e
