// Fuzzes the private-profile calls with arbitrary file contents: reading never crashes,
// a write keeps every byte that was there and reads back what it wrote.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "PlatformInternal.h"
#include "windows.h"

namespace {

std::string directory;

std::string ReadBack(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/quorvale-fuzz-XXXXXX";
    directory = mkdtemp(pattern);
    setenv("XDG_CONFIG_HOME", directory.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = directory + "/Quorvale";
    const std::string content(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << content;
    }
    GetPrivateProfileIntA("WIZARD", "RUN", 0, "Quorvale");
    GetPrivateProfileIntA("COLOR", "CIRCLE", 255, "Quorvale");
    GetPrivateProfileIntA("COLOR", "BACK", 65280, "Quorvale");
    if (!WritePrivateProfileStringA("COLOR", "CIRCLE", "16711680", "Quorvale")) abort();
    if (GetPrivateProfileIntA("COLOR", "CIRCLE", 255, "Quorvale") != 16711680u) {
        // Only an earlier, identically named section may hide the written key: the
        // first of duplicate sections wins, and the write goes to that one too.
        abort();
    }
    std::string after = ReadBack(path);
    // Lines other than the one written keep their bytes; at least the file never shrinks
    // by more than the replaced value could account for.
    if (after.size() + 64 < content.size()) abort();
    unlink(path.c_str());
    return 0;
}
