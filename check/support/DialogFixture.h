// A fixture for driving modal dialogs in-process: a recording dialog procedure whose
// answers a test chooses, a script that runs once the dialog's modal loop runs, and a
// guard that ends a dialog a failing test left open.
#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform.h"
#include "support/TestSupport.h"
#include "WindowObjects.h"
#include "windows.h"

namespace dialogtest {

struct Message {
    HWND dialog;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

using testsupport::ShiftJis;
using testsupport::WaitUntil;

inline WPARAM CommandWParam(int id, int code) {
    return static_cast<WPARAM>((static_cast<DWORD>(code) << 16) | static_cast<WORD>(id));
}

inline QWidget* WidgetOf(HWND window) {
    platform::Window* object = platform::ToWindow(window);
    return object != nullptr ? object->widget : nullptr;
}

inline QWidget* ControlWidget(HWND dialog, int id) { return WidgetOf(GetDlgItem(dialog, id)); }

class DialogTest : public ::testing::Test {
public:
    using Handler = std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)>;

protected:
    void SetUp() override { current_ = this; }
    void TearDown() override {
        guard_.reset();
        current_ = nullptr;
    }

    // Opens the template modally with no owner. The script runs once the modal loop runs;
    // it (or the handler) must end the dialog. A dialog still open after a generous time is
    // ended with -2 so that a failing test cannot hang the suite.
    INT_PTR Run(const char* templateName, const std::function<void(HWND)>& script, LPARAM initParam = 0,
                HWND owner = nullptr) {
        HWND* opened = &lastDialog_;
        lastDialog_ = nullptr;
        QTimer::singleShot(0, guard_.get(), [script, opened] { script(*opened); });
        QTimer::singleShot(60000, guard_.get(), [opened] { EndDialog(*opened, -2); });
        return DialogBoxParamA(Instance(), templateName, owner, Procedure, initParam);
    }

    static HINSTANCE Instance() { return reinterpret_cast<HINSTANCE>(0x400000); }

    // Messages the procedure saw, of one kind.
    std::vector<Message> Seen(UINT message) const {
        std::vector<Message> out;
        for (const Message& m : messages_)
            if (m.message == message) out.push_back(m);
        return out;
    }
    std::vector<Message> Commands() const { return Seen(WM_COMMAND); }

    static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
        DialogTest* test = current_;
        if (test == nullptr) return FALSE;
        if (message == WM_INITDIALOG && test->lastDialog_ == nullptr) test->lastDialog_ = dialog;
        test->messages_.push_back({dialog, message, wParam, lParam});
        return test->handler ? test->handler(dialog, message, wParam, lParam) : FALSE;
    }

    Handler handler;  // what the procedure answers; FALSE for everything when empty
    std::vector<Message> messages_;
    HWND lastDialog_ = nullptr;
    std::unique_ptr<QObject> guard_ = std::make_unique<QObject>();
    static inline DialogTest* current_ = nullptr;
};

}  // namespace dialogtest
