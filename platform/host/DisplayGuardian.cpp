// The display guardian: started once by the platform's main when a real mode source is
// in use, it waits on a socket for records of what to give back and, when the socket
// closes (the program ended, one way or another), gives back the last changed one
// through the source that sent it (XRandR, or a Wayland compositor's output management).
//
// Left out: more than one source at a time (the last record wins).
#include "DisplayGuardian.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "ModeSource.h"
#if QUORVALE_WAYLAND_MODES
#include "WlrOutputModes.h"
#endif

extern char** environ;

namespace platform {

const char DisplayGuardianName[] = "quorvale-display-guardian";

namespace {

constexpr int GuardianFd = 3;
constexpr uint32_t RecordMagic = 0x51564732;

// Plain data, because it crosses a socket.
struct Record {
    uint32_t magic = RecordMagic;
    uint32_t source = 0;
    uint32_t changed = 0;
    uint32_t size = 0;
    unsigned char data[GuardianRecordSize] = {};
};

struct GuardianState {
    std::mutex mutex;
    bool wanted = false;
    int socket = -1;  // our end of the guardian's socket
    bool haveRecord = false;
    Record last;

    void SendLocked() {
        if (socket < 0 || !haveRecord) return;
        // One small record is written whole; a dead guardian must not raise SIGPIPE here.
        if (send(socket, &last, sizeof(last), MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(last))) {
            close(socket);
            socket = -1;
        }
    }
};

GuardianState& Guardian() {
    static GuardianState* state = new GuardianState();  // never destroyed: used at exit
    return *state;
}

// Starts the guardian process with one end of a socket pair as its descriptor 3; gives
// back our end, or -1.
int SpawnGuardian() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    // dup2 onto the same number would keep close-on-exec set.
    if (ends[1] == GuardianFd) {
        const int moved = fcntl(ends[1], F_DUPFD_CLOEXEC, GuardianFd + 1);
        close(ends[1]);
        ends[1] = moved;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], GuardianFd);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // A session of its own: a signal to the program's whole process group (kill -9 -PGID,
    // a closed terminal) must not take the guardian with it. It still ends when the
    // program does, through the socket.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char* arguments[] = {const_cast<char*>(DisplayGuardianName), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (spawned != 0) {
        close(ends[0]);
        return -1;
    }
    return ends[0];
}

void RestoreFromRecord(const Record& record) {
    const size_t size = record.size < GuardianRecordSize ? record.size : GuardianRecordSize;
    switch (static_cast<GuardianSource>(record.source)) {
    case GuardianSource::XRandr: RestoreXRandrFromRecord(record.data, size); break;
    case GuardianSource::WlrOutput:
#if QUORVALE_WAYLAND_MODES
        RestoreWlrOutputFromRecord(record.data, size);
#endif
        break;
    case GuardianSource::CompositorLine: RestoreCompositorOutputFromRecord(record.data, size); break;
    }
}

}  // namespace

void WantDisplayGuardian() {
    std::lock_guard<std::mutex> lock(Guardian().mutex);
    Guardian().wanted = true;
}

void TellDisplayGuardian(GuardianSource source, bool changed, const void* data, size_t size) {
    GuardianState& state = Guardian();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.last = Record();
    state.last.source = static_cast<uint32_t>(source);
    state.last.changed = changed ? 1 : 0;
    state.last.size = static_cast<uint32_t>(size < GuardianRecordSize ? size : GuardianRecordSize);
    std::memcpy(state.last.data, data, state.last.size);
    state.haveRecord = true;
    state.SendLocked();
}

void StartDisplayGuardian() {
    GuardianState& state = Guardian();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.wanted || state.socket >= 0) return;
    state.socket = SpawnGuardian();
    state.SendLocked();
}

bool IsDisplayGuardian(int argc, char** argv) {
    return argc >= 1 && argv[0] && std::strcmp(argv[0], DisplayGuardianName) == 0 && fcntl(GuardianFd, F_GETFD) != -1;
}

int RunDisplayGuardian() {
    // The guardian has a session of its own, but a signal may still be sent to it by
    // name or by hand; it must outlive the program to do its work.
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    signal(SIGQUIT, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    prctl(PR_SET_NAME, "quorvale-guard", 0, 0, 0);

    static Record last;
    static Record incoming;
    size_t filled = 0;
    for (;;) {
        const ssize_t n = read(GuardianFd, reinterpret_cast<char*>(&incoming) + filled, sizeof(incoming) - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the program has ended, one way or another
        filled += static_cast<size_t>(n);
        if (filled == sizeof(incoming)) {
            if (incoming.magic == RecordMagic) last = incoming;
            filled = 0;
        }
    }
    if (last.magic == RecordMagic && last.changed) RestoreFromRecord(last);
    return 0;
}

}  // namespace platform
