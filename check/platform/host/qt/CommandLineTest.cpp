// The launcher's command line: which arguments run, print or fail, and when a display
// counts as reachable. The real binary's exit codes are checked by
// e2e/commandline/commandline_check.py.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "CommandLine.h"

namespace {

using platform::CommandLineAction;

// Puts a program name in front, so each case lists only what would follow argv[0] and the count
// handed to ParseCommandLine includes that first entry.
platform::ParsedCommandLine Parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "quorvale");
    // The vector is taken by value, so the insert changes only this copy and its pointers stay
    // valid for the whole call.
    return platform::ParseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLine, OwnOptionsQtOptionsAndMistakes) {
    struct Case {
        std::vector<const char*> arguments;
        CommandLineAction action;
        // A piece of text the error must contain; null for the cases whose action is not Error,
        // where the error text is not checked.
        const char* errorMentions;  // for Error
    };
    const Case cases[] = {
            {{}, CommandLineAction::Run, nullptr},
            {{"--help"}, CommandLineAction::Help, nullptr},
            {{"-h"}, CommandLineAction::Help, nullptr},
            {{"--version"}, CommandLineAction::Version, nullptr},
            // The first of our own options decides, wherever it stands among Qt's.
            {{"-style", "fusion", "--version", "--bogus"}, CommandLineAction::Version, nullptr},
            // Qt's options, with one or two dashes, their values not taken for arguments.
            {{"-platform", "xcb", "-display", ":3", "-reverse"}, CommandLineAction::Run, nullptr},
            {{"--platform", "offscreen", "-style=fusion", "-qmljsdebugger=port:1"}, CommandLineAction::Run, nullptr},
            {{"-qwindowtitle", "--help"}, CommandLineAction::Run, nullptr},  // "--help" is the title
            {{"--bogus"}, CommandLineAction::Error, "unknown option '--bogus'"},
            {{"-v"}, CommandLineAction::Error, "unknown option '-v'"},
            {{"-"}, CommandLineAction::Error, "unexpected argument '-'"},
            {{"file.ini"}, CommandLineAction::Error, "unexpected argument 'file.ini'"},
            {{"-platform"}, CommandLineAction::Error, "'-platform' needs a value"},
            {{"-style="}, CommandLineAction::Error, "unknown option '-style='"},
    };
    for (const Case& c : cases) {
        std::string shown;
        // The arguments joined with spaces name the case in any failure message.
        for (const char* argument : c.arguments) shown += std::string(argument) + " ";
        SCOPED_TRACE(shown);
        const platform::ParsedCommandLine parsed = Parse(c.arguments);
        // Both actions are compared as ints so gtest can print them without a printer for the
        // enum.
        EXPECT_EQ(static_cast<int>(c.action), static_cast<int>(parsed.action));
        // Only the fragment is looked for, so the wording around it may change without breaking
        // the case.
        if (c.errorMentions != nullptr)
            EXPECT_NE(std::string::npos, parsed.error.find(c.errorMentions)) << parsed.error;
    }
    // The values of -platform and -display are kept, not just skipped, because DisplayProblem
    // later checks the display they name; a semicolon list stays one string.
    const platform::ParsedCommandLine qt = Parse({"-platform", "wayland;xcb", "-display", ":7"});
    EXPECT_EQ("wayland;xcb", qt.platformName);
    EXPECT_EQ(":7", qt.displayName);
}

// A listening Unix socket standing in for a Wayland compositor.
class FakeCompositor {
public:
    // Binds and listens on the path so a client connecting there succeeds; ok_ stays false if the
    // socket, bind or listen fails.
    explicit FakeCompositor(const std::string& path) {
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The zeroed address and the copy of at most sizeof(sun_path) - 1 bytes keep the path
        // null-terminated; a longer path would be cut.
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        // Nothing ever accepts: connections wait in the backlog of 4, which is enough for the
        // reachability checks to see the compositor answer.
        ok_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(fd_, 4) == 0;
    }
    // Closing the descriptor leaves the socket file; it goes away with the temporary directory.
    ~FakeCompositor() { close(fd_); }
    bool ok() const { return ok_; }

private:
    int fd_ = -1;
    bool ok_ = false;
};

TEST(CommandLine, ADisplayIsReachableOnlyWhenItAnswers) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const std::string runtimeDir = runtime.path().toStdString();
    // The socket is named wayland-test inside the runtime directory, so WAYLAND_DISPLAY set to
    // that name together with XDG_RUNTIME_DIR set to the directory reaches it.
    FakeCompositor compositor(runtimeDir + "/wayland-test");
    ASSERT_TRUE(compositor.ok());
    // No X server listens on this display number.
    const char* deadX = ":59997";

    struct Case {
        const char* name;
        std::vector<const char*> arguments;
        // The only variables the lookup sees: a name missing from the map reads as unset, so the
        // test's own environment never changes a case.
        std::map<std::string, std::string> environment;
        const char* problemMentions;  // null: reachable
    };
    const Case cases[] = {
            {"nothing set", {}, {}, "DISPLAY is not set; WAYLAND_DISPLAY is not set"},
            {"dead X server", {}, {{"DISPLAY", deadX}}, "cannot connect to the X server :59997"},
            {"Wayland answers",
             {},
             {{"DISPLAY", deadX}, {"WAYLAND_DISPLAY", "wayland-test"}, {"XDG_RUNTIME_DIR", runtimeDir}},
             nullptr},
            {"Wayland socket missing",
             {},
             {{"WAYLAND_DISPLAY", "wayland-gone"}, {"XDG_RUNTIME_DIR", runtimeDir}},
             "cannot connect to the Wayland compositor at "},
            {"Wayland path absolute", {}, {{"WAYLAND_DISPLAY", runtimeDir + "/wayland-test"}}, nullptr},
            {"Wayland without runtime dir", {}, {{"WAYLAND_DISPLAY", "wayland-test"}}, "XDG_RUNTIME_DIR is not set"},
            {"inherited Wayland connection", {}, {{"WAYLAND_SOCKET", "5"}}, nullptr},
            // Platforms that need no display server pass at once.
            {"offscreen by environment", {}, {{"QT_QPA_PLATFORM", "offscreen"}}, nullptr},
            {"minimal by option", {"-platform", "minimal"}, {{"QT_QPA_PLATFORM", "xcb"}}, nullptr},
            // The option outranks the environment, and a list passes when one entry answers.
            {"xcb by option",
             {"-platform", "xcb"},
             {{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", deadX}},
             "cannot connect to the X server"},
            {"list with Wayland up",
             {},
             {{"QT_QPA_PLATFORM", "xcb;wayland"}, {"WAYLAND_DISPLAY", "wayland-test"}, {"XDG_RUNTIME_DIR", runtimeDir}},
             nullptr},
            {"explicit Wayland defaults to wayland-0",
             {},
             {{"QT_QPA_PLATFORM", "wayland"}, {"XDG_RUNTIME_DIR", runtimeDir}},
             "wayland-0"},
            {"-display outranks DISPLAY", {"-display", deadX}, {{"DISPLAY", ":0"}}, "X server :59997"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::ParsedCommandLine parsed = Parse(c.arguments);
        // DisplayProblem reads every variable through this callback, which returns null for a
        // variable that is not set.
        const std::string problem = platform::DisplayProblem(parsed, [&c](const char* name) -> const char* {
            auto found = c.environment.find(name);
            // The pointer stays valid because the map lives in the case, which outlives the call.
            return found != c.environment.end() ? found->second.c_str() : nullptr;
        });
        if (c.problemMentions == nullptr) {
            EXPECT_EQ("", problem);
        } else {
            // rfind at position 0 tests a prefix: each problem begins with the same text.
            EXPECT_EQ(0u, problem.rfind("quorvale: no display", 0)) << problem;
            EXPECT_NE(std::string::npos, problem.find(c.problemMentions)) << problem;
            // The problem must fit on one line.
            EXPECT_EQ(std::string::npos, problem.find('\n')) << "one line";
        }
    }
}

TEST(CommandLine, HelpAndVersionTellTheVersionAndTheUsage) {
    // The number itself comes from CMake; the binary's check compares it.
    const std::string version = platform::VersionText();
    EXPECT_EQ(0u, version.rfind("quorvale ", 0)) << version;
    ASSERT_EQ('\n', version.back());
    // Drops the 9 characters of the prefix and the final newline: a text of 14 characters gives
    // substr(9, 4), the four characters of the number.
    const std::string number = version.substr(9, version.size() - 10);
    EXPECT_FALSE(number.empty());
    // The number may hold only digits and dots.
    EXPECT_EQ(std::string::npos, number.find_first_not_of("0123456789.")) << version;
    const std::string help = platform::HelpText();
    // The help begins with the usage line, word for word.
    EXPECT_EQ(0u, help.rfind(platform::UsageLine(), 0));
    for (const char* mentioned : {"--help", "--version", "-platform", "Exit status"})
        EXPECT_NE(std::string::npos, help.find(mentioned)) << mentioned;
}

}  // namespace
