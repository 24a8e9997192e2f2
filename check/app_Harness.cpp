/*
 * Test helpers that give each test its own configuration directory through XDG_CONFIG_HOME,
 * convert UTF-8 text to code page 932 bytes with iconv, pump the Qt event loop while waiting for a
 * condition, and drive modal dialogs. RunDialog schedules its script on a zero-delay timer and
 * then opens the dialog through RecordingProcedure, which binds each new dialog handle to the
 * procedure given to RunDialog and records that handle for the script.
 */
#include "app_Harness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <iconv.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "Platform.h"

namespace apptest {

// The earlier value is kept so the destructor can put it back, or remove the variable when there
// was none before.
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
    // A UTF-8 character takes one to four bytes and a CP932 character at most two, so twice the
    // input length plus slack leaves room for the whole result.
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
        if (clock.elapsed() > limitMs) return false;
        // Runs queued events for at most 5 ms, then sleeps briefly so the loop does not spin; the
        // time limit is checked only after the condition has failed again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

namespace {
// Each dialog opened through RunDialog keeps the procedure it was opened with, so that
// dialogs opened inside one another each reach their own.
std::map<HWND, DLGPROC> procedures;
DLGPROC pendingProcedure = nullptr;
HWND openedDialog = nullptr;

INT_PTR CALLBACK RecordingProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto known = procedures.find(dialog);
    if (known == procedures.end()) {
        // The first message seen for an unknown handle binds it to the procedure of the RunDialog
        // call now opening a dialog, and every later message for that handle goes straight to that
        // binding.
        known = procedures.emplace(dialog, pendingProcedure).first;
        openedDialog = dialog;
    }
    return known->second(dialog, message, wParam, lParam);
}
}  // namespace

INT_PTR RunDialog(const char* templateName, DLGPROC procedure, const std::function<void(HWND)>& script) {
    pendingProcedure = procedure;
    openedDialog = nullptr;
    // Capturing the address lets the script read openedDialog when the timer fires, not the null
    // it holds at this point.
    HWND* opened = &openedDialog;
    QTimer::singleShot(0, [script, opened] { script(*opened); });
    INT_PTR result = DialogBoxParamA(platform::ModuleInstance(), templateName, nullptr, RecordingProcedure, 0);
    // Drops entries for dialogs that no longer exist, so a later window with a reused handle is
    // bound afresh, while dialogs still open, such as an outer one, keep their binding.
    for (auto it = procedures.begin(); it != procedures.end();)
        it = IsWindow(it->first) ? std::next(it) : procedures.erase(it);
    return result;
}

std::string ComboText(HWND dialog, int id, int index) {
    char text[1024] = {};
    LRESULT length = SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                         reinterpret_cast<LPARAM>(text));
    if (length < 0) return "<CB_ERR>";
    return std::string(text);
}

}  // namespace apptest
