#pragma once

#include <QLocalServer>
#include <QString>

#include <functional>
#include <memory>

namespace kesto {

// One program per settings folder. Two programs on the same folders would each save their own
// copy of the payment lists over the other's; while one holds the folder, a second start only
// brings its window to the front and exits, touching nothing.
class SingleInstance {
  public:
    // Takes the folder at `settingsFolder` for this program: an exclusive flock on
    // "kesto-wallet.lock" in it (made 0600, and the folder 0700, when missing), which the system
    // lets go when the process ends, even when killed; then listens on "kesto-wallet.socket"
    // beside it, replacing the socket a killed program left. When the lock can't be made (a
    // folder that can't be written) the program runs unlocked: its writes then fail and say so.
    // Returns: nothing while another program holds the folder.
    static std::unique_ptr<SingleInstance> claim(const QString& settingsFolder);

    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Whether this program holds the folder's lock; only then is it the one writer of the files.
    bool holdsFolder() const { return lock_ >= 0; }

    // Calls `comeForward` on this thread each time another start asks for the window.
    void onAskedToComeForward(std::function<void()> comeForward);

  private:
    SingleInstance(int lock, const QString& socket);

    int lock_;
    QLocalServer server_;
    std::function<void()> comeForward_;
};

// Asks the program that holds `settingsFolder` to bring its window to the front: a connection
// to its socket, which the system queues for it even while its event loop is busy. Waits a few
// seconds at most.
// Returns: whether the request reached it.
bool askToComeForward(const QString& settingsFolder);

// A window brought to the front: shown, restored if minimized, raised and activated.
void bringToFront(QWidget& window);

}  // namespace kesto
