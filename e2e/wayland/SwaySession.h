// The sway session of the Wayland end-to-end tests (started by scripts/sway.sh): its
// outputs and windows through swaymsg, keys through wtype (virtual keyboard), and
// screenshots of one output through grim.
#pragma once

#include <QImage>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct SwayOutput {
    std::string name;
    int width = 0, height = 0;  // the current mode, in device pixels
    int x = 0, y = 0;           // place in the layout
    double scale = 1;
    bool focused = false;
};

struct SwayWindow {
    std::string title;
    std::string appId;
    std::string output;  // the output it is on
    int x = 0, y = 0, width = 0, height = 0;
    bool focused = false;
    bool fullscreen = false;
};

class SwaySession {
public:
    // Why the session cannot be used, or empty when it can.
    static std::string Unavailable();

    std::vector<SwayOutput> Outputs();
    std::optional<SwayOutput> Output(const std::string& name);
    std::vector<SwayWindow> Windows();  // on visible and hidden workspaces alike

    // Runs `swaymsg ARGS`; true when sway says it succeeded.
    bool Command(const std::string& args);
    // Runs `wtype ARGS` (for instance "-k Tab" or "-M shift -k Tab -m shift").
    bool Type(const std::string& args);
    // A screenshot of one output at its device resolution; null when grim failed.
    QImage Screenshot(const std::string& output, const std::string& savePath = {});
};

// Runs a shell command; its standard output, or nothing when it failed to start or
// exited non-zero.
std::optional<std::string> RunCommand(const std::string& command);

}  // namespace e2e
