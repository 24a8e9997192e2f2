// The one way onto the GUI thread: Qt objects (windows, widgets, the backing store) belong
// to the thread that runs the event loop, while dialog calls and presentation come from
// test threads.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <functional>
#include <utility>

namespace platform {

// True on the thread that runs Qt's event loop; false when there is no application.
inline bool OnGuiThread() {
    QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

// Runs task on the GUI thread without waiting for it: at once when already there, else
// queued to the event loop. Queued through context, the task is dropped when context is
// destroyed before it runs; without a context it goes through the application.
inline void PostToGuiThread(std::function<void()> task, QObject* context = nullptr) {
    if (OnGuiThread()) {
        task();
        return;
    }
    if (context == nullptr) context = QCoreApplication::instance();
    if (context == nullptr) return;  // no event loop to run it
    QMetaObject::invokeMethod(context, std::move(task), Qt::QueuedConnection);
}

// Runs f on the GUI thread and returns its result, waiting for it. Without an application
// (nothing else could run it) f runs on the calling thread.
template <typename F>
auto RunOnGuiThread(F f) -> decltype(f()) {
    if (QCoreApplication::instance() == nullptr || OnGuiThread()) return f();
    decltype(f()) result{};
    QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
}

}  // namespace platform
