#pragma once

#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <vector>

#include "components/scheduler.h"

// A scheduler whose time moves only when a test advances it.
class ManualScheduler : public kesto::Scheduler {
  public:
    void schedule(std::chrono::milliseconds delay, QObject& context,
                  std::function<void()> call) override;

    // Moves time on by `step`, running every call that falls due on the way, in time order.
    void advance(std::chrono::milliseconds step);

    std::size_t waiting() const { return entries_.size(); }

  private:
    struct Entry {
        std::chrono::milliseconds due;
        quint64 order;
        QPointer<QObject> context;
        std::function<void()> call;
    };

    std::vector<Entry> entries_;
    std::chrono::milliseconds now_{0};
    quint64 scheduled_ = 0;
};
