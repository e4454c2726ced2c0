#pragma once

#include <QString>

namespace kesto {

// The name of one try of a long wallet-core request (an inspection or an open of a wallet
// file), under which the try can be called off from any thread. A try that is still pending
// when its name goes is called off: nobody waits for its answer any more.
class CoreAttempt {
  public:
    // A new name, unlike any other.
    CoreAttempt();
    CoreAttempt(CoreAttempt&& other) noexcept;
    CoreAttempt& operator=(CoreAttempt&& other) noexcept;
    CoreAttempt(const CoreAttempt&) = delete;
    CoreAttempt& operator=(const CoreAttempt&) = delete;
    ~CoreAttempt();

    const QString& id() const noexcept { return id_; }

    // The try has answered: nothing is left to call off.
    void finished() noexcept { pending_ = false; }
    // Calls the try off now, unless it has answered.
    void cancel() noexcept;

  private:
    QString id_;
    bool pending_ = true;
};

}  // namespace kesto
