#pragma once

#include <QObject>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

namespace kesto {

// What the model's loops and refresh passes check after every wait. QCoro tasks can't be
// cancelled, so each task holds this by a shared pointer and ends at its next wake-up once
// the model is gone; it also counts the server and wallet changes, after which the answers of
// passes begun earlier are dropped.
class LoopControl : public QObject {
    Q_OBJECT

  public:
    bool stopped() const { return stopped_; }
    // Marks the model gone and wakes every sleep at once.
    void stop();

    quint64 generation() const { return generation_; }
    void advanceGeneration() { ++generation_; }

    // Waits `delay` on a Qt timer, or less when the model stops meanwhile.
    QCoro::Task<> sleep(std::chrono::milliseconds delay);
    // Waits `delay` on a Qt timer, or less when the model stops or hurry() is called meanwhile.
    QCoro::Task<> pause(std::chrono::milliseconds delay);
    // Ends the pause under way, if any.
    void hurry();

  signals:
    void stopRequested();
    void woken();

  private:
    bool stopped_ = false;
    quint64 generation_ = 0;
};

// A task's hold on the control, taken when it begins: keeps the control alive for the task's
// frame and remembers the generation it began under.
class PassScope {
  public:
    explicit PassScope(std::shared_ptr<LoopControl> control)
        : control_(std::move(control)), generation_(control_->generation()) {}

    // The model still exists.
    bool alive() const { return !control_->stopped(); }
    // The model still exists and neither its server nor its wallet changed since.
    bool current() const { return alive() && control_->generation() == generation_; }

    LoopControl& control() const { return *control_; }

  private:
    std::shared_ptr<LoopControl> control_;
    quint64 generation_;
};

}  // namespace kesto
