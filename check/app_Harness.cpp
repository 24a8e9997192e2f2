#include "app_Harness.h"

#include <iconv.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace apptest {

ProfileSandbox::ProfileSandbox() {
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    if (previous != nullptr) {
        hadPrevious_ = true;
        previous_ = previous;
    }
    setenv("XDG_CONFIG_HOME", directory_.path().toStdString().c_str(), 1);
}

ProfileSandbox::~ProfileSandbox() {
    if (hadPrevious_)
        setenv("XDG_CONFIG_HOME", previous_.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

std::string ProfileSandbox::Path() const { return directory_.path().toStdString() + "/Quorvale"; }

std::string ProfileSandbox::Text() const {
    std::ifstream file(Path(), std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

void ProfileSandbox::Write(const std::string& text) const {
    std::ofstream file(Path(), std::ios::binary | std::ios::trunc);
    file << text;
}

std::string ShiftJis(const std::string& utf8) {
    iconv_t converter = iconv_open("CP932", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter");
    std::string out(utf8.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    size_t result = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(converter);
    if (result == static_cast<size_t>(-1)) throw std::runtime_error("text not representable in CP932: " + utf8);
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace apptest
