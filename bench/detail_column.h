// What the benchmarks of the screens share: a clock's seconds, the main view's detail column as
// a window-sized scrolling area, its next frame, and a scroll through it a step at a time.
#pragma once

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <ctime>
#include <memory>

namespace kesto::bench {

inline double seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The main view's detail column: a window-sized scrolling area, shown.
inline std::unique_ptr<QScrollArea> detailColumn() {
    auto area = std::make_unique<QScrollArea>();
    area->setWidgetResizable(true);
    area->resize(776 + area->verticalScrollBar()->sizeHint().width(), 800);
    area->show();
    return area;
}

// Lays out and paints what the window shows now, as the platform's next frame would.
inline void paintFrame(QScrollArea& area) {
    QCoreApplication::processEvents();
    area.repaint();
}

// Scrolls `area` down a mouse wheel's notch (60 pixels) an iteration, back at the top past the
// end, each step painted; an iteration's time is the step's in the main thread's CPU time.
// Gives the slowest step's seconds.
inline double scrollThrough(benchmark::State& state, QScrollArea& area) {
    QScrollBar* bar = area.verticalScrollBar();
    double longest = 0;
    int position = 0;
    for (auto _ : state) {
        position = position + 60 > bar->maximum() ? 0 : position + 60;
        const double start = seconds(CLOCK_THREAD_CPUTIME_ID);
        bar->setValue(position);
        paintFrame(area);
        const double spent = seconds(CLOCK_THREAD_CPUTIME_ID) - start;
        state.SetIterationTime(spent);
        longest = std::max(longest, spent);
    }
    return longest;
}

}  // namespace kesto::bench
