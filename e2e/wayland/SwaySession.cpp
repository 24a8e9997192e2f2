/*
 * Drives a running sway compositor through its command-line tools: each query or action runs
 * swaymsg, wtype or grim through the shell in RunCommand and reads what they print. Outputs and
 * Windows parse swaymsg's raw JSON with Qt, Output filters Outputs by name, and Command judges
 * success from the reply text. Nothing is cached, so each call sees the compositor as it is then.
 * A missing tool shows up only as an empty or failed result, which is why Unavailable names it.
 */
#include "SwaySession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace e2e {

std::optional<std::string> RunCommand(const std::string& command) {
    // Standard error is discarded.
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
    // The output is read to end of file before pclose, which waits for the command to exit. Any
    // nonzero status gives nullopt, even when output was read.
    if (pclose(pipe) != 0) return std::nullopt;
    return out;
}

std::string SwaySession::Unavailable() {
    if (!std::getenv("WAYLAND_DISPLAY") || !std::getenv("SWAYSOCK"))
        return "no sway session (run through scripts/sway.sh, as ./quorvale test does)";
    if (std::getenv("DISPLAY")) return "DISPLAY is set: the program must start without X";
    for (const char* tool : {"swaymsg -h", "wtype -h", "grim -h"}) {
        // The tool's name is the text before the first space, so "swaymsg -h" gives "swaymsg".
        // `command -v` succeeds only when the shell finds that name.
        const std::string name(tool, std::string(tool).find(' '));
        if (std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) != 0) return name + " is not installed";
    }
    return {};
}

std::vector<SwayOutput> SwaySession::Outputs() {
    std::vector<SwayOutput> outputs;
    const auto json = RunCommand("swaymsg -r -t get_outputs");
    if (!json) return outputs;
    // Invalid JSON, or a document that is not an array, gives an empty array, so the result is no
    // outputs rather than an error.
    for (const QJsonValue& value : QJsonDocument::fromJson(QByteArray::fromStdString(*json)).array()) {
        const QJsonObject o = value.toObject();
        SwayOutput output;
        output.name = o["name"].toString().toStdString();
        output.width = o["current_mode"].toObject()["width"].toInt();
        output.height = o["current_mode"].toObject()["height"].toInt();
        output.x = o["rect"].toObject()["x"].toInt();
        output.y = o["rect"].toObject()["y"].toInt();
        // A missing scale reads as 1; any other missing field reads as 0, empty or false.
        output.scale = o["scale"].toDouble(1);
        output.focused = o["focused"].toBool();
        outputs.push_back(output);
    }
    return outputs;
}

std::optional<SwayOutput> SwaySession::Output(const std::string& name) {
    for (const SwayOutput& output : Outputs())
        if (output.name == name) return output;
    return std::nullopt;
}

std::vector<SwayWindow> SwaySession::Windows() {
    std::vector<SwayWindow> windows;
    const auto json = RunCommand("swaymsg -r -t get_tree");
    if (!json) return windows;
    // Walks both tiled and floating children, carrying the name of the nearest enclosing output
    // down the tree. Only leaf containers with an app_id key count as windows.
    std::function<void(const QJsonObject&, const std::string&)> walk = [&](const QJsonObject& node,
                                                                           std::string output) {
        if (node["type"].toString() == "output") output = node["name"].toString().toStdString();
        if (node.contains("app_id") && (node["type"] == "con" || node["type"] == "floating_con") &&
            node["nodes"].toArray().isEmpty()) {
            SwayWindow window;
            window.title = node["name"].toString().toStdString();
            window.appId = node["app_id"].toString().toStdString();
            window.output = output;
            const QJsonObject rect = node["rect"].toObject();
            window.x = rect["x"].toInt();
            window.y = rect["y"].toInt();
            window.width = rect["width"].toInt();
            window.height = rect["height"].toInt();
            window.focused = node["focused"].toBool();
            window.fullscreen = node["fullscreen_mode"].toInt() != 0;
            windows.push_back(window);
        }
        for (const char* key : {"nodes", "floating_nodes"})
            for (const QJsonValue& child : node[key].toArray()) walk(child.toObject(), output);
    };
    walk(QJsonDocument::fromJson(QByteArray::fromStdString(*json)).object(), {});
    return windows;
}

bool SwaySession::Command(const std::string& args) {
    const auto json = RunCommand("swaymsg -r " + args);
    // Both spacings of the raw JSON are checked. Any false entry, or no reply at all, counts as
    // failure.
    return json && json->find("\"success\": false") == std::string::npos &&
           json->find("\"success\":false") == std::string::npos;
}

bool SwaySession::Type(const std::string& args) { return RunCommand("wtype " + args).has_value(); }

QImage SwaySession::Screenshot(const std::string& output, const std::string& savePath) {
    // Without a save path, a temporary file named after the process id is used and deleted once
    // loaded. An unreadable file stays a null image after conversion.
    const std::string path = savePath.empty() ? "/tmp/quorvale-grim-" + std::to_string(getpid()) + ".png" : savePath;
    if (!RunCommand("grim -o '" + output + "' '" + path + "'")) return QImage();
    QImage image(QString::fromStdString(path));
    if (savePath.empty()) std::remove(path.c_str());
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace e2e
