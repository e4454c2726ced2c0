#pragma once

#include <QSocketNotifier>
#include <QString>

#include <functional>
#include <memory>

#include "model/stored_settings.h"
#include "services/file_descriptor.h"

namespace kesto {

// The program that holds the settings folder (SettingsLock), and the way another start asks it
// for its window: while one holds the folder, a second start only brings its window to the
// front and exits, touching nothing.
class SingleInstance {
  public:
    // Takes the settings folder for this program (SettingsLock::claim), then listens on the
    // Unix socket "kesto-wallet.socket" in it, replacing the one a killed program left.
    // Returns: nothing while another program holds the folder.
    static std::unique_ptr<SingleInstance> claim();

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    // Stops listening and removes the socket, while the folder is still held.
    ~SingleInstance();

    // Whether this program holds the folder's lock; only then is it the one writer of the files.
    bool holdsFolder() const { return lock_->held(); }

    // Calls `comeForward` on this thread each time another start asks for the window.
    void onAskedToComeForward(std::function<void()> comeForward);

  private:
    explicit SingleInstance(std::unique_ptr<SettingsLock> lock);
    void takeRequests();

    // Before the socket, so that it goes after it: the next holder never finds this one's
    // socket still listening.
    std::unique_ptr<SettingsLock> lock_;
    FileDescriptor listening_;
    std::unique_ptr<QSocketNotifier> requests_;
    std::function<void()> comeForward_;
};

// Asks the program that holds the settings folder to bring its window to the front: a
// connection to its socket, which the system queues for it even while its event loop is busy.
// Waits a few seconds at most.
// Returns: whether the request reached it.
bool askToComeForward();

// A window brought to the front: shown, restored if minimized, raised and activated.
void bringToFront(QWidget& window);

}  // namespace kesto
