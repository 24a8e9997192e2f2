// The real path, as a user feels it: the program itself under a real X server (the Xorg
// dummy driver, real XRandR modes), the motion test started from the launcher at a real
// mode, and the frames that reach the server counted through the X Damage extension.
//
// For each size and frame interval it reports the frames per second that reached the
// server, the median and 99th percentile of the period between them, and the program's
// peak resident memory (VmHWM). Run it through bench/realpath.sh, which brings up the
// private server; figures from a shared machine are noisy, so it repeats each case and
// prints every run and the median of the runs.
//
//   quorvale_realpath_bench [--binary PATH] [--runs N] [--seconds S]
//                           [--sizes 640x480,1920x1080] [--intervals 1,16]
// Qt's headers (through the e2e support) come before Xlib's, whose macros break them.
#include "ModeRunSupport.h"
#include "ProgramUnderTest.h"
#include "XSession.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string binary = QUORVALE_BINARY;
    int runs = 3;
    double seconds = 4.0;
    std::vector<e2e::ModeSize> sizes = {{640, 480}, {1920, 1080}};
    std::vector<int> intervals = {1, 16};
};

struct Figures {
    double framesPerSecond = 0;
    double medianMs = 0;
    double p99Ms = 0;
    long peakKiB = 0;
};

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * (values.size() - 1) + 0.5));
    return values[index];
}

long PeakResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Frames that reach the server: damage to the root window (which includes its children's)
// whose rectangle starts at the screen's corner. Every presented frame repaints the whole
// exclusive window from there, however the client splits its upload.
class FrameCounter {
public:
    FrameCounter() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        int error = 0;
        if (!XDamageQueryExtension(display_, &eventBase_, &error)) {
            XCloseDisplay(display_);
            display_ = nullptr;
            return;
        }
        damage_ = XDamageCreate(display_, DefaultRootWindow(display_), XDamageReportRawRectangles);
        XSync(display_, False);
    }
    ~FrameCounter() {
        if (!display_) return;
        XDamageDestroy(display_, damage_);
        XCloseDisplay(display_);
    }
    bool Usable() const { return display_ != nullptr; }

    // The arrival times of full frames during the next `seconds`.
    std::vector<Clock::time_point> Record(double seconds) {
        Drain();
        std::vector<Clock::time_point> arrivals;
        const auto end =
                Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        const int fd = ConnectionNumber(display_);
        while (Clock::now() < end) {
            if (XPending(display_) == 0) {
                fd_set set;
                FD_ZERO(&set);
                FD_SET(fd, &set);
                timeval timeout{0, 20000};
                select(fd + 1, &set, nullptr, nullptr, &timeout);
                continue;
            }
            XEvent event;
            XNextEvent(display_, &event);
            const auto now = Clock::now();
            if (event.type != eventBase_ + XDamageNotify) continue;
            const auto* damage = reinterpret_cast<const XDamageNotifyEvent*>(&event);
            if (damage->area.x == 0 && damage->area.y == 0) arrivals.push_back(now);
        }
        return arrivals;
    }

private:
    void Drain() {
        XSync(display_, False);
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
        }
    }

    Display* display_ = nullptr;
    Damage damage_ = 0;
    int eventBase_ = 0;
};

// The index of a size in the launcher's list: the server's sizes of at least 640 x 480,
// each once, smallest first, as the platform enumerates them.
int LauncherIndex(e2e::XSession& x, const e2e::ModeSize& size) {
    std::vector<e2e::ModeSize> sizes;
    for (const e2e::ModeSize& m : x.OutputModes())
        if (m.width >= 640 && m.height >= 480 && e2e::IndexOf(sizes, m) < 0) sizes.push_back(m);
    std::sort(sizes.begin(), sizes.end(), [](const e2e::ModeSize& a, const e2e::ModeSize& b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    return e2e::IndexOf(sizes, size);
}

std::optional<Figures> RunOnce(const Options& options, e2e::XSession& x, FrameCounter& counter,
                               const e2e::ModeSize& size, int intervalMs, std::string& why) {
    const int index = LauncherIndex(x, size);
    if (index < 0) {
        why = "the server offers no " + e2e::ToString(size);
        return std::nullopt;
    }
    const std::string work = std::filesystem::temp_directory_path() / ("quorvale-realpath-" + std::to_string(getpid()));
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    e2e::ProgramUnderTest program(options.binary, work);
    program.WriteProfile("[WIZARD]\r\nRUN=1\r\n");
    if (!program.Start()) {
        why = "the program did not start";
        return std::nullopt;
    }
    const bool launcher = e2e::WaitUntil(
            [&] {
                for (const e2e::TopLevel& window : x.TopLevels())
                    if (window.title == "Quorvale Ver 1.30" && window.viewable && window.geometry.width > 0 &&
                        x.FocusWindow() == window.window)
                        return true;
                return false;
            },
            20000);
    if (!launcher) {
        why = "no launcher with the keyboard; " + program.LogTail(600);
        return std::nullopt;
    }
    e2e::SleepMs(300);
    e2e::LauncherKeys keys(x);
    keys.StartAt(e2e::MonitorTest::Motion, index);
    const bool shown = e2e::WaitUntil(
            [&] { return x.ScreenSize() == size && e2e::ExclusiveWindowShown(x, program.Pid()); }, 20000);
    if (!shown) {
        why = "the motion test did not cover the screen at " + e2e::ToString(size);
        program.Stop();
        return std::nullopt;
    }
    // The test starts at 1 ms between frames; Down adds one millisecond per press.
    for (int i = 1; i < intervalMs; ++i) {
        x.TapKey(XK_Down);
        e2e::SleepMs(40);
    }
    e2e::SleepMs(1000);  // past the start and the overlay's first measurement
    const std::vector<Clock::time_point> arrivals = counter.Record(options.seconds);
    Figures figures;
    figures.peakKiB = PeakResidentKiB(program.Pid());
    x.TapKey(XK_Escape);
    e2e::WaitUntil([&] { return !e2e::ExclusiveWindowShown(x, program.Pid()); }, 10000);
    program.Stop();
    program.KillLeftovers();
    std::filesystem::remove_all(work);

    if (arrivals.size() < 3) {
        why = "fewer than three frames reached the server";
        return std::nullopt;
    }
    std::vector<double> periods;
    for (size_t i = 1; i < arrivals.size(); ++i)
        periods.push_back(std::chrono::duration<double, std::milli>(arrivals[i] - arrivals[i - 1]).count());
    const double span = std::chrono::duration<double>(arrivals.back() - arrivals.front()).count();
    figures.framesPerSecond = (arrivals.size() - 1) / span;
    figures.medianMs = Percentile(periods, 0.5);
    figures.p99Ms = Percentile(periods, 0.99);
    return figures;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, ',')) parts.push_back(part);
    return parts;
}

bool Parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) return false;
        ++i;
        if (arg == "--binary") {
            options.binary = value;
        } else if (arg == "--runs") {
            options.runs = std::max(1, std::atoi(value));
        } else if (arg == "--seconds") {
            options.seconds = std::max(0.5, std::atof(value));
        } else if (arg == "--sizes") {
            options.sizes.clear();
            for (const std::string& s : Split(value)) {
                e2e::ModeSize size;
                if (std::sscanf(s.c_str(), "%dx%d", &size.width, &size.height) != 2) return false;
                options.sizes.push_back(size);
            }
        } else if (arg == "--intervals") {
            options.intervals.clear();
            for (const std::string& s : Split(value)) options.intervals.push_back(std::max(1, std::atoi(s.c_str())));
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--binary PATH] [--runs N] [--seconds S] [--sizes WxH,...] [--intervals MS,...]\n",
                     argv[0]);
        return 2;
    }
    e2e::XSession x;
    if (!x.Connected() || !x.HasRandr()) {
        std::fprintf(stderr, "realpath: needs $DISPLAY with XRandR (run it through bench/realpath.sh)\n");
        return 1;
    }
    FrameCounter counter;
    if (!counter.Usable()) {
        std::fprintf(stderr, "realpath: the X server has no Damage extension\n");
        return 1;
    }
    std::printf("program: %s\n%d runs of %.1f s each; frames counted at the X server (Damage)\n\n",
                options.binary.c_str(), options.runs, options.seconds);
    std::printf("%-10s %8s  %10s %10s %10s %10s\n", "size", "interval", "frames/s", "median ms", "p99 ms", "VmHWM MiB");
    int failures = 0;
    for (const e2e::ModeSize& size : options.sizes) {
        for (int interval : options.intervals) {
            std::vector<double> fps, median, p99, peak;
            for (int run = 0; run < options.runs; ++run) {
                std::string why;
                const std::optional<Figures> f = RunOnce(options, x, counter, size, interval, why);
                if (!f) {
                    std::printf("%-10s %6d ms  run %d failed: %s\n", e2e::ToString(size).c_str(), interval, run + 1,
                                why.c_str());
                    ++failures;
                    continue;
                }
                std::printf("%-10s %6d ms  %10.1f %10.2f %10.2f %10.1f   (run %d)\n", e2e::ToString(size).c_str(),
                            interval, f->framesPerSecond, f->medianMs, f->p99Ms, f->peakKiB / 1024.0, run + 1);
                std::fflush(stdout);
                fps.push_back(f->framesPerSecond);
                median.push_back(f->medianMs);
                p99.push_back(f->p99Ms);
                peak.push_back(f->peakKiB / 1024.0);
            }
            if (!fps.empty())
                std::printf("%-10s %6d ms  %10.1f %10.2f %10.2f %10.1f   median of %zu runs\n",
                            e2e::ToString(size).c_str(), interval, Percentile(fps, 0.5), Percentile(median, 0.5),
                            Percentile(p99, 0.5), Percentile(peak, 0.5), fps.size());
            std::fflush(stdout);
        }
    }
    return failures == 0 ? 0 : 1;
}
