#include "model/core_work.h"

#include <QCoreApplication>
#include <QPointer>

namespace kesto {

QThreadPool& coreWorkPool() {
    // Two threads: a preparation's decoding may still run while a signing waits.
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(2);
    }
    return *pool;
}

}  // namespace kesto
