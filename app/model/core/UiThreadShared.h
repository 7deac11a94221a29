#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <memory>

namespace kc {

// Shares an object whose destructor must run on the UI thread, whichever thread drops the last
// reference. A connection is the case in point: tasks keep it across their waits, so the last
// reference may go on the connection's own queue, and its destructor joins that queue's thread.
// Dropped elsewhere, the object is handed to the UI thread's event loop to be destroyed there.
template <typename T>
std::shared_ptr<T> uiThreadShared(std::unique_ptr<T> object)
{
    return std::shared_ptr<T>(object.release(), [](T* released) {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application || QThread::currentThread() == application->thread()) {
            delete released;
            return;
        }
        QMetaObject::invokeMethod(application, [released] { delete released; }, Qt::QueuedConnection);
    });
}

} // namespace kc
