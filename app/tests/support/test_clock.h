#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <chrono>
#include <functional>
#include <memory>

namespace kesto::test {

// A wall clock that moves only when the test moves it.
class TestClock {
  public:
    QDateTime now() const { return *now_; }
    void advance(std::chrono::milliseconds by) { *now_ = now_->addMSecs(by.count()); }
    std::function<QDateTime()> function() const {
        return [now = now_] { return *now; };
    }

  private:
    std::shared_ptr<QDateTime> now_ =
        std::make_shared<QDateTime>(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
};

}  // namespace kesto::test
