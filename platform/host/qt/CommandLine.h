// The launcher's command line on Linux: --help, --version, Qt's own options passed on, and
// a check that a display can be reached before Qt tries (and aborts) without one.
// The program itself takes no arguments.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace platform {

enum class CommandLineAction { Run, Help, Version, Error };

struct ParsedCommandLine {
    CommandLineAction action = CommandLineAction::Run;
    std::string error;         // for Error: what was wrong, one line
    std::string platformName;  // the value of Qt's -platform, if given
    std::string displayName;   // the value of Qt's -display, if given
};

// Reads the arguments without touching them; Qt reads its own options afterwards.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

// Looks up an environment variable; null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// Empty when the display Qt is going to use can be reached; otherwise one line that says
// why not. Platforms without a display server (offscreen, minimal, ...) always pass.
std::string DisplayProblem(const ParsedCommandLine& parsed, const EnvironmentLookup& environment);

std::string HelpText();
std::string VersionText();
std::string UsageLine();

// What main does before Qt starts: prints help, version or an error and returns the exit
// status (0, 1 for no display, 2 for a bad option), or returns -1 to go on.
int HandleCommandLine(int argc, char** argv, std::FILE* out, std::FILE* err);

// While Qt starts, a fatal message (a platform plugin that cannot start) becomes one line
// and exit status 1 instead of an abort and a core dump.
void ExitQuietlyOnFatalStartupMessages(bool on);

}  // namespace platform
