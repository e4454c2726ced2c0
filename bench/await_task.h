#pragma once

#include <QEventLoop>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <exception>
#include <utility>

namespace kesto::bench {

// Runs the event loop until `task` ends; aborts on a failure, which would make the figures lie.
template <class T>
void await(QCoro::Task<T> task) {
    QEventLoop loop;
    bool finished = false;
    auto run = [&]() -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (const std::exception& error) {
            qFatal("the step failed: %s", error.what());
        }
        finished = true;
        loop.quit();
    };
    QCoro::Task<> running = run();
    if (!finished) loop.exec();
}

}  // namespace kesto::bench
