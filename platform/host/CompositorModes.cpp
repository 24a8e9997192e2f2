// The saved-mode description and its listener, shared by the compositors' mode sources,
// and the guardian's way back through it: every description also goes to the guardian.
#include "CompositorModes.h"

#include "DisplayGuardian.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <sstream>

namespace platform {

namespace {

// Guards savedModeListener, because SetSavedModeListener may replace it while another thread is in
// TellSavedModeListener.
std::mutex listenerMutex;
SavedModeListener savedModeListener;

// A word can be one field of the line only if the whitespace-split parse reads it back whole. It
// must be non-empty, at most 256 bytes, with no space, control byte or DEL. Bytes above 0x7f pass.
bool Writable(const std::string& word) {
    if (word.empty() || word.size() > 256) return false;
    for (unsigned char c : word)
        if (c <= ' ' || c == 0x7f) return false;
    return true;
}

// strtol leaves end at the first byte it did not use, so "12px" fails. errno is cleared first
// because strtol only sets it on overflow. The ±1e9 bound keeps the value inside int whatever the
// width of long.
bool ParseInt(const std::string& word, int& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(word.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < -1000000000L || parsed > 1000000000L) return false;
    value = static_cast<int>(parsed);
    return true;
}

}  // namespace

// Writing "-" for an empty modeId keeps the line at nine words. For example, {kde, DP-1, "", 1920,
// 1080, 60000, 0, 0, 1.0} becomes "kde DP-1 - 1920 1080 60000 0 0 1".
std::string SerialiseSavedOutputMode(const SavedOutputMode& saved) {
    const std::string modeId = saved.modeId.empty() ? "-" : saved.modeId;
    if (!Writable(saved.source) || !Writable(saved.output) || !Writable(modeId)) return {};
    if (!std::isfinite(saved.scale) || saved.scale <= 0) return {};
    std::ostringstream line;
    // The classic locale gives a '.' decimal point and no digit grouping, which the parse also
    // expects. A precision of 17 lets the double read back unchanged.
    line.imbue(std::locale::classic());
    line.precision(17);
    line << saved.source << ' ' << saved.output << ' ' << modeId << ' ' << saved.width << ' ' << saved.height << ' '
         << saved.refreshMilliHz << ' ' << saved.x << ' ' << saved.y << ' ' << saved.scale;
    return line.str();
}

// The line needs exactly nine words, and a tenth fails. Newline, CR and NUL are checked separately
// because >> treats them as white space. saved is written only on success.
bool ParseSavedOutputMode(const std::string& line, SavedOutputMode& saved) {
    std::istringstream in(line);
    in.imbue(std::locale::classic());
    std::string words[9];
    for (std::string& word : words)
        if (!(in >> word)) return false;
    std::string extra;
    if (in >> extra) return false;
    for (char c : line)
        if (c == '\n' || c == '\r' || c == '\0') return false;
    SavedOutputMode parsed;
    parsed.source = words[0];
    parsed.output = words[1];
    parsed.modeId = words[2] == "-" ? std::string() : words[2];
    if (!ParseInt(words[3], parsed.width) || !ParseInt(words[4], parsed.height) ||
        !ParseInt(words[5], parsed.refreshMilliHz) || !ParseInt(words[6], parsed.x) || !ParseInt(words[7], parsed.y))
        return false;
    // x and y may be negative, since an output can sit left of or above the origin. A refresh of 0
    // is accepted.
    if (parsed.width <= 0 || parsed.height <= 0 || parsed.refreshMilliHz < 0) return false;
    std::istringstream scaleIn(words[8]);
    scaleIn.imbue(std::locale::classic());
    // The eof check rejects trailing text such as "1.5x".
    if (!(scaleIn >> parsed.scale) || !scaleIn.eof() || !std::isfinite(parsed.scale) || parsed.scale <= 0) return false;
    saved = parsed;
    return true;
}

// An unknown source returns false without reaching any compositor.
bool RestoreSavedOutputMode(const SavedOutputMode& saved) {
    if (saved.source == "kde") return RestoreKdeOutputMode(saved);
    if (saved.source == "mutter") return RestoreMutterMode(saved);
    return false;
}

void SetSavedModeListener(SavedModeListener listener) {
    std::lock_guard<std::mutex> lock(listenerMutex);
    savedModeListener = std::move(listener);
}

// The guardian is skipped when the line is empty, but the listener still hears. It runs under
// listenerMutex, so calling SetSavedModeListener from it would deadlock.
void TellSavedModeListener(const SavedOutputMode& saved, bool changed) {
    const std::string line = SerialiseSavedOutputMode(saved);
    if (!line.empty()) TellDisplayGuardian(GuardianSource::CompositorLine, changed, line.data(), line.size());
    std::lock_guard<std::mutex> lock(listenerMutex);
    if (savedModeListener) savedModeListener(saved, changed);
}

// Runs in the guardian. A record that does not parse is ignored, and the restore's result is not
// used.
void RestoreCompositorOutputFromRecord(const void* data, size_t size) {
    SavedOutputMode saved;
    if (ParseSavedOutputMode(std::string(static_cast<const char*>(data), size), saved)) RestoreSavedOutputMode(saved);
}

}  // namespace platform
