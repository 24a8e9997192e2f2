// kernel32 private profiles: GetPrivateProfileIntA and WritePrivateProfileStringA over an
// INI file. Section and key names are matched without regard to case; the first of
// duplicate sections or keys wins; a missing or unreadable file reads as empty. A write
// keeps every other line as it was (CR LF endings, byte-order mark, unknown bytes) and
// replaces the file atomically, so a failed write never leaves a half-written profile.
// Left out: GetPrivateProfileStringA, section listings, the registry mapping of .ini files.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "PlatformInternal.h"
#include "windows.h"

namespace {

std::mutex profileMutex;

std::string Trim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) --end;
    return text.substr(begin, end - begin);
}

bool SameName(const std::string& a, const char* b) {
    size_t length = std::strlen(b);
    if (a.size() != length) return false;
    for (size_t i = 0; i < length; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x < 0x80 && y < 0x80) {
            if (std::tolower(x) != std::tolower(y)) return false;
        } else if (x != y) {
            return false;
        }
    }
    return true;
}

// One line of the file as it stands, with the line break it had.
struct Line {
    std::string text;     // without the line break
    std::string newline;  // "\n", "\r\n" or "" for a last line without one
};

std::vector<Line> SplitLines(const std::string& content) {
    std::vector<Line> lines;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back({content.substr(start), ""});
            break;
        }
        if (end > start && content[end - 1] == '\r')
            lines.push_back({content.substr(start, end - 1 - start), "\r\n"});
        else
            lines.push_back({content.substr(start, end - start), "\n"});
        start = end + 1;
    }
    return lines;
}

// The text of a line as the parser sees it: a byte-order mark on the first line is not part of it.
std::string Visible(const std::vector<Line>& lines, size_t index) {
    const std::string& text = lines[index].text;
    if (index == 0 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) return Trim(text.substr(3));
    return Trim(text);
}

bool IsSectionHeader(const std::string& visible, std::string* name) {
    if (visible.empty() || visible[0] != '[') return false;
    size_t close = visible.find(']');
    if (close == std::string::npos) return false;
    *name = Trim(visible.substr(1, close - 1));
    return true;
}

bool IsKeyLine(const std::string& visible, std::string* key, std::string* value) {
    if (visible.empty() || visible[0] == ';') return false;
    size_t equals = visible.find('=');
    if (equals == std::string::npos) return false;
    *key = Trim(visible.substr(0, equals));
    *value = Trim(visible.substr(equals + 1));
    return true;
}

bool ReadWholeFile(const std::string& path, std::string* content) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream buffer;
    buffer << file.rdbuf();
    if (file.bad()) return false;
    *content = buffer.str();
    return true;
}

// Index range [begin, end) of the first section with that name, begin being its header line.
bool FindSection(const std::vector<Line>& lines, const char* section, size_t* begin, size_t* end) {
    std::string name;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (IsSectionHeader(Visible(lines, i), &name) && SameName(name, section)) {
            size_t j = i + 1;
            std::string other;
            while (j < lines.size() && !IsSectionHeader(Visible(lines, j), &other)) ++j;
            *begin = i;
            *end = j;
            return true;
        }
    }
    return false;
}

bool FindKey(const std::vector<Line>& lines, size_t begin, size_t end, const char* key, size_t* index,
             std::string* value) {
    std::string name;
    std::string text;
    for (size_t i = begin + 1; i < end; ++i) {
        if (IsKeyLine(Visible(lines, i), &name, &text) && SameName(name, key)) {
            *index = i;
            if (value != nullptr) *value = text;
            return true;
        }
    }
    return false;
}

bool EnsureDirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return true;
    std::string directory = path.substr(0, slash);
    struct stat info;
    if (stat(directory.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    if (!EnsureDirectoryOf(directory)) return false;
    return mkdir(directory.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteAtomically(const std::string& path, const std::string& content) {
    if (!EnsureDirectoryOf(path)) return false;
    std::string temporary = path + ".XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    int descriptor = mkstemp(name.data());
    if (descriptor < 0) return false;
    size_t written = 0;
    while (written < content.size()) {
        ssize_t count = write(descriptor, content.data() + written, content.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            break;
        }
        written += static_cast<size_t>(count);
    }
    bool complete = written == content.size() && fsync(descriptor) == 0;
    struct stat original;
    if (complete && stat(path.c_str(), &original) == 0)
        fchmod(descriptor, original.st_mode & 07777);
    else if (complete)
        fchmod(descriptor, 0644);
    if (close(descriptor) != 0) complete = false;
    if (!complete || rename(name.data(), path.c_str()) != 0) {
        unlink(name.data());
        return false;
    }
    return true;
}

int32_t LeadingInteger(const std::string& text) {
    // The system reads an optional sign and the decimal digits that follow; anything
    // else ends the number. Wider values wrap to 32 bits.
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    uint32_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        value = value * 10u + static_cast<uint32_t>(text[i++] - '0');
    return static_cast<int32_t>(negative ? 0u - value : value);
}

}  // namespace

namespace platform {

std::string ResolveProfilePath(const char* fileName) {
    std::string name = fileName;
    if (name.find('/') != std::string::npos) return name;
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/') return std::string(configHome) + "/" + name;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        passwd* entry = getpwuid(getuid());
        home = entry != nullptr ? entry->pw_dir : "/tmp";
    }
    return std::string(home) + "/.config/" + name;
}

}  // namespace platform

UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
    if (section == nullptr || key == nullptr || fileName == nullptr || fileName[0] == '\0')
        return static_cast<UINT>(defaultValue);
    std::lock_guard<std::mutex> lock(profileMutex);
    std::string content;
    if (!ReadWholeFile(platform::ResolveProfilePath(fileName), &content)) return static_cast<UINT>(defaultValue);
    std::vector<Line> lines = SplitLines(content);
    size_t begin = 0;
    size_t end = 0;
    size_t index = 0;
    std::string value;
    if (!FindSection(lines, section, &begin, &end) || !FindKey(lines, begin, end, key, &index, &value))
        return static_cast<UINT>(defaultValue);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return static_cast<UINT>(LeadingInteger(value));
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    if (section == nullptr || fileName == nullptr || fileName[0] == '\0') return FALSE;
    std::lock_guard<std::mutex> lock(profileMutex);
    std::string path = platform::ResolveProfilePath(fileName);
    std::string content;
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        // An existing file that cannot be read is left alone rather than replaced by
        // one that would lose its contents.
        if (!S_ISREG(info.st_mode) || !ReadWholeFile(path, &content)) return FALSE;
    }
    std::vector<Line> lines = SplitLines(content);
    // New lines follow the file's own line breaks.
    std::string newline = (!lines.empty() && lines.front().newline == "\r\n") ? "\r\n" : "\n";
    if (!lines.empty() && lines.back().newline.empty()) lines.back().newline = newline;

    size_t begin = 0;
    size_t end = 0;
    bool haveSection = FindSection(lines, section, &begin, &end);
    if (key == nullptr) {
        // No key: the whole section goes.
        if (haveSection) lines.erase(lines.begin() + static_cast<long>(begin), lines.begin() + static_cast<long>(end));
    } else {
        size_t index = 0;
        bool haveKey = haveSection && FindKey(lines, begin, end, key, &index, nullptr);
        if (value == nullptr) {
            if (haveKey) lines.erase(lines.begin() + static_cast<long>(index));
        } else if (haveKey) {
            lines[index].text = std::string(key) + "=" + value;
        } else if (haveSection) {
            // After the section's last non-blank line.
            size_t at = end;
            while (at > begin + 1 && Visible(lines, at - 1).empty()) --at;
            lines.insert(lines.begin() + static_cast<long>(at), Line{std::string(key) + "=" + value, newline});
        } else {
            lines.push_back(Line{std::string("[") + section + "]", newline});
            lines.push_back(Line{std::string(key) + "=" + value, newline});
        }
    }
    std::string output;
    output.reserve(content.size() + 64);
    for (const Line& line : lines) output += line.text + line.newline;
    return WriteAtomically(path, output) ? TRUE : FALSE;
}
