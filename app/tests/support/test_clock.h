#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <chrono>
#include <functional>
#include <memory>

namespace kesto::test {

// A wall clock and the program's own clock, which move only when the test moves them.
class TestClock {
  public:
    QDateTime now() const { return clocks_->wall; }
    // Time passes: both clocks move on by `by`, which is never negative.
    void advance(std::chrono::milliseconds by) {
        clocks_->wall = clocks_->wall.addMSecs(by.count());
        clocks_->steady += by;
    }
    // The wall clock alone is set, ahead or back by `by`, as a user or a time server sets it.
    void set(std::chrono::milliseconds by) { clocks_->wall = clocks_->wall.addMSecs(by.count()); }

    std::function<QDateTime()> function() const {
        return [clocks = clocks_] { return clocks->wall; };
    }
    std::function<std::chrono::steady_clock::time_point()> steadyFunction() const {
        return [clocks = clocks_] { return clocks->steady; };
    }

  private:
    struct Clocks {
        QDateTime wall{QDate(2026, 3, 1), QTime(12, 0), Qt::UTC};
        std::chrono::steady_clock::time_point steady;
    };
    std::shared_ptr<Clocks> clocks_ = std::make_shared<Clocks>();
};

}  // namespace kesto::test
