#pragma once

#include <QByteArray>
#include <QFile>

#include <ctime>

// Clocks and memory of the running process, for the benchmarks that start programs.
namespace kesto::bench {

inline double secondsOf(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The monotonic clock, which every process of the machine shares.
inline double monotonicSeconds() {
    return secondsOf(CLOCK_MONOTONIC);
}

// The processor time of the calling thread.
inline double threadSeconds() {
    return secondsOf(CLOCK_THREAD_CPUTIME_ID);
}

// The resident memory of this process, in MiB.
inline double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ')[0].toDouble() / 1024;
    }
    return 0;
}

}  // namespace kesto::bench
