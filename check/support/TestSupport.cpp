/*
 * Installs the virtual display host that tests use, converts UTF-8 test text to CP932 bytes with
 * iconv, and pumps Qt events while waiting for a condition. installed is a raw pointer kept beside
 * the owning host handed to platform::SetHost. CurrentVirtualHost is therefore usable only after
 * InstallStandardVirtualHost, and it refers to the latest install.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <iconv.h>

#include <stdexcept>

#include <memory>

namespace testsupport {

namespace {
platform::VirtualHost* installed = nullptr;
}

std::vector<platform::HostMode> StandardModes() {
    return {{1920, 1080, 60}, {1280, 1024, 60}, {1024, 768, 60}, {800, 600, 60}, {640, 480, 60}};
}

platform::VirtualHost& InstallStandardVirtualHost() {
    auto host = std::make_unique<platform::VirtualHost>(StandardModes());
    // The pointer is taken before the move, which leaves host empty.
    installed = host.get();
    platform::SetHost(std::move(host));
    return *installed;
}

platform::VirtualHost& CurrentVirtualHost() { return *installed; }

std::string ShiftJis(const std::string& utf8) {
    iconv_t converter = iconv_open("CP932", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter");
    // Twice the input is enough: CP932 uses one or two bytes per character, and UTF-8 uses at
    // least one. For "あ" (3 bytes) the buffer is 22 bytes, 2 are used, outLeft is 20, and the
    // resize keeps 2.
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

bool WaitUntil(const std::function<bool()>& condition, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        // The limit is checked only after a failed try, so the condition is always tried at least
        // once.
        if (clock.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Inside a queued call (the tests' scripts run in one), events posted meanwhile,
        // such as repaint requests, wait for the outer pass unless sent explicitly.
        QCoreApplication::sendPostedEvents();
        QThread::msleep(2);
    }
    return true;
}

}  // namespace testsupport
