// The launcher's command line: --help and --version print and end before Qt needs a
// display; an option neither ours nor Qt's, or any other argument, is a usage error
// (status 2); with no display to reach, one line says so (status 1) instead of Qt's
// abort. Qt's own options (-platform, -display, -style, ...) are passed on, with one or
// two leading dashes as Qt takes them. Messages are in English, like the other programs
// of a terminal.
#include "CommandLine.h"

#include <QString>
#include <QtGlobal>

#include <X11/Xlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "QuorvaleVersion.h"

namespace platform {

namespace {

// Qt's options that take a value as the next argument, and those that take none.
constexpr std::string_view kQtValueOptions[] = {"platform",
                                                "platformpluginpath",
                                                "platformtheme",
                                                "plugin",
                                                "qwindowgeometry",
                                                "geometry",
                                                "qwindowtitle",
                                                "title",
                                                "qwindowicon",
                                                "icon",
                                                "session",
                                                "display",
                                                "name",
                                                "style",
                                                "stylesheet",
                                                "visual"};
// Flags are skipped without looking at the next argument. A value option (kQtValueOptions)
// consumes one argument after it.
constexpr std::string_view kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};
// Qt's options written as -name=value.
constexpr std::string_view kQtJoinedOptions[] = {"style=", "stylesheet=", "qmljsdebugger="};

// Looks for an exact match by a linear scan. N comes from the array, so each list keeps its own
// length.
template <size_t N>
bool OneOf(std::string_view name, const std::string_view (&list)[N]) {
    for (std::string_view entry : list)
        if (name == entry) return true;
    return false;
}

// Always returns at least one part. Empty text gives one empty string, "wayland;xcb" gives
// {"wayland", "xcb"}, and "xcb;" ends with an empty part. On the last part end is npos, so substr
// takes the rest of the text.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// The only sure test is a real connection. It is opened and closed at once, so Qt later opens its
// own.
bool CanOpenX(const std::string& name) {
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr) return false;
    XCloseDisplay(display);
    return true;
}

bool CanConnectUnixSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its terminating NUL must fit in sun_path. Both the memcpy below and the fixed
    // sizeof(address) rely on that.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // SOCK_CLOEXEC keeps this probe socket from being inherited by a child process. The socket is
    // closed whether or not connect succeeds.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return connected;
}

// Empty when the X server answers; otherwise why not.
std::string XProblem(const ParsedCommandLine& parsed, const EnvironmentLookup& environment) {
    // A -display value takes precedence over DISPLAY. DISPLAY is consulted only when no value was
    // given.
    std::string name = parsed.displayName;
    if (name.empty()) {
        const char* value = environment("DISPLAY");
        if (value == nullptr || *value == 0) return "DISPLAY is not set";
        name = value;
    }
    if (CanOpenX(name)) return std::string();
    return "cannot connect to the X server " + name;
}

// Empty when the Wayland compositor's socket answers; otherwise why not. Like the Wayland
// client library: WAYLAND_SOCKET is an inherited connection; WAYLAND_DISPLAY is a path or
// a name in XDG_RUNTIME_DIR, "wayland-0" when unset and the platform was asked for.
std::string WaylandProblem(const EnvironmentLookup& environment, bool explicitlyAsked) {
    const char* inherited = environment("WAYLAND_SOCKET");
    // An inherited, non-empty WAYLAND_SOCKET counts as reachable without any probe.
    if (inherited != nullptr && *inherited != 0) return std::string();
    const char* value = environment("WAYLAND_DISPLAY");
    std::string name = value != nullptr ? value : "";
    if (name.empty()) {
        if (!explicitlyAsked) return "WAYLAND_DISPLAY is not set";
        name = "wayland-0";
    }
    std::string path = name;
    // The name is not empty here, so name[0] exists. For example, "wayland-1" with XDG_RUNTIME_DIR
    // "/run/u" is probed at "/run/u/wayland-1".
    if (name[0] != '/') {
        const char* runtime = environment("XDG_RUNTIME_DIR");
        if (runtime == nullptr || *runtime == 0)
            return "XDG_RUNTIME_DIR is not set, so the Wayland socket " + name + " cannot be found";
        path = std::string(runtime) + "/" + name;
    }
    if (CanConnectUnixSocket(path)) return std::string();
    return "cannot connect to the Wayland compositor at " + path;
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
    ParsedCommandLine parsed;
    // Returns a copy of parsed with the error set, so each failure is written as one return
    // statement.
    auto fail = [&parsed](std::string message) {
        parsed.action = CommandLineAction::Error;
        parsed.error = std::move(message);
        return parsed;
    };
    // Arguments are taken in order and the first decisive one wins. "--help --bogus" prints help,
    // while "--bogus --help" is a usage error.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i] != nullptr ? argv[i] : "";
        if (argument == "--help" || argument == "-h") {
            parsed.action = CommandLineAction::Help;
            return parsed;
        }
        if (argument == "--version") {
            parsed.action = CommandLineAction::Version;
            return parsed;
        }
        // Catches a lone "-", an empty argument, and anything not starting with a dash.
        if (argument.size() < 2 || argument[0] != '-')
            return fail("unexpected argument '" + std::string(argument) + "': Quorvale takes none");
        // Exactly one or two dashes are stripped. "-platform" and "--platform" both become
        // "platform", and "---platform" becomes "-platform", an unknown option.
        std::string_view name = argument.substr(argument[1] == '-' ? 2 : 1);
        bool joined = false;
        for (std::string_view prefix : kQtJoinedOptions)
            joined = joined || (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix);
        if (joined || OneOf(name, kQtFlagOptions)) continue;
        if (!OneOf(name, kQtValueOptions)) return fail("unknown option '" + std::string(argument) + "'");
        if (i + 1 >= argc || argv[i + 1] == nullptr)
            return fail("option '" + std::string(argument) + "' needs a value");
        // The ++i skips the value, so a value that starts with a dash is never parsed as an
        // option. When -platform or -display repeats, the last value is kept.
        const std::string value = argv[++i];
        if (name == "platform") parsed.platformName = value;
        if (name == "display") parsed.displayName = value;
    }
    return parsed;
}

// -platform wins over QT_QPA_PLATFORM. An empty variable and an unset one both lead to the default
// branch.
std::string DisplayProblem(const ParsedCommandLine& parsed, const EnvironmentLookup& environment) {
    std::string platforms = parsed.platformName;
    if (platforms.empty()) {
        const char* chosen = environment("QT_QPA_PLATFORM");
        if (chosen != nullptr) platforms = chosen;
    }
    std::vector<std::string> reasons;
    // Keeps each reason once, so "xcb;xcb" with no server reports one line, not two.
    auto add = [&reasons](const std::string& reason) {
        for (const std::string& seen : reasons)
            if (seen == reason) return;
        reasons.push_back(reason);
    };
    // Either display being reachable is enough. When both fail, the X reason comes before the
    // Wayland one.
    if (platforms.empty()) {
        // Qt's default: the X server, or a Wayland compositor the session names.
        std::string x = XProblem(parsed, environment);
        if (x.empty()) return x;
        std::string wayland = WaylandProblem(environment, false);
        if (wayland.empty()) return wayland;
        add(x);
        add(wayland);
    } else {
        // Qt tries a list such as "wayland;xcb" in order; one that starts is enough.
        for (const std::string& entry : Split(platforms, ';')) {
            // Drops anything from the first ":" on, so "xcb:opt" is checked as "xcb".
            const std::string name = entry.substr(0, entry.find(':'));
            std::string problem;
            if (name == "xcb")
                problem = XProblem(parsed, environment);
            else if (name.rfind("wayland", 0) == 0)
                problem = WaylandProblem(environment, true);
            else if (!name.empty())
                return std::string();  // offscreen, minimal, vnc, ...: nothing to reach
            // An empty entry, as from ";;", also leaves problem empty. It must not count as a
            // success, so it is skipped.
            if (problem.empty() && !name.empty()) return problem;
            if (!problem.empty()) add(problem);
        }
        // A list of only empty entries, such as ";", yields no reasons and passes.
        if (reasons.empty()) return std::string();
    }
    std::string line = "quorvale: no display to show the window on: ";
    // Reasons are joined with "; ", for example "...: DISPLAY is not set; WAYLAND_DISPLAY is not
    // set".
    for (size_t i = 0; i < reasons.size(); ++i) line += (i > 0 ? "; " : "") + reasons[i];
    return line;
}

std::string UsageLine() { return "Usage: quorvale [--help] [--version] [Qt options]"; }

// The version is followed by a newline, because HandleCommandLine writes it with fputs, which adds
// none.
std::string VersionText() { return std::string("quorvale ") + QUORVALE_VERSION + "\n"; }

std::string HelpText() {
    return UsageLine() +
           "\n"
           "Judge a monitor by eye: motion smoothness, scaling and contrast, and brightness\n"
           "tests in full screen at a display mode you pick, and a questionnaire about what\n"
           "the computer is used for. The program's own texts are Japanese.\n"
           "\n"
           "Options:\n"
           "  -h, --help       print this help and exit\n"
           "      --version    print the version and exit\n"
           "\n"
           "Qt's own options are passed on, for example -platform NAME, -display NAME\n"
           "and -style NAME. The display is the X server in DISPLAY or the Wayland\n"
           "compositor in WAYLAND_DISPLAY; QT_QPA_PLATFORM chooses Qt's platform.\n"
           "\n"
           "Exit status: 0 when the launcher was closed, 1 when no display can be reached,\n"
           "2 for a bad option.\n";
}

int HandleCommandLine(int argc, char** argv, std::FILE* out, std::FILE* err) {
    // Parsing comes first, so --help, --version and bad options are answered without any display
    // connection being tried.
    const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
    switch (parsed.action) {
    case CommandLineAction::Help: std::fputs(HelpText().c_str(), out); return 0;
    case CommandLineAction::Version: std::fputs(VersionText().c_str(), out); return 0;
    case CommandLineAction::Error:
        // Three lines on err: the error, the usage line, and a pointer to --help.
        std::fprintf(err, "quorvale: %s\n%s\nTry 'quorvale --help' for more.\n", parsed.error.c_str(),
                     UsageLine().c_str());
        return 2;
    case CommandLineAction::Run: break;
    }
    // The lookup reads the process environment through getenv, which returns null for an unset
    // variable, as EnvironmentLookup requires.
    const std::string problem = DisplayProblem(parsed, [](const char* name) { return std::getenv(name); });
    if (!problem.empty()) {
        std::fprintf(err, "%s\n", problem.c_str());
        return 1;
    }
    // Any negative value tells main to go on and start Qt. It is distinct from the statuses 0, 1
    // and 2 above.
    return -1;
}

namespace {

// Holds the handler that qInstallMessageHandler replaced. Both FatalStartupMessage and
// ExitQuietlyOnFatalStartupMessages use it.
QtMessageHandler previousHandler = nullptr;

// Only fatal messages are handled here. Others go to the handler that was in place, when there was
// one.
void FatalStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (previousHandler != nullptr) previousHandler(type, context, message);
        return;
    }
    // Its first sentence; Qt's advice to reinstall does not help a user here.
    QString firstSentence = message.section(QLatin1Char('\n'), 0, 0);
    const int end = firstSentence.indexOf(QLatin1String(". "));
    if (end >= 0) firstSentence.truncate(end + 1);
    std::fprintf(stderr, "quorvale: cannot start: %s\n", firstSentence.toLocal8Bit().constData());
    std::fflush(stderr);
    // _Exit does not return to Qt, so the abort that follows a fatal message never happens. It
    // skips atexit handlers and does not flush stdio, which is why stderr is flushed just before.
    std::_Exit(1);
}

}  // namespace

// Calls are meant to come in pairs around QApplication's construction. With on false, the handler
// saved by the earlier call is reinstalled and then forgotten.
void ExitQuietlyOnFatalStartupMessages(bool on) {
    if (on) {
        previousHandler = qInstallMessageHandler(FatalStartupMessage);
    } else {
        qInstallMessageHandler(previousHandler);
        previousHandler = nullptr;
    }
}

}  // namespace platform
