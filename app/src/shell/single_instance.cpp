#include "shell/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QWidget>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "services/private_files.h"
#include "shell/shell_log.h"

namespace kesto {
namespace {

constexpr int connectWaitMs = 5000;

QString lockPath(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("kesto-wallet.lock"));
}

QString socketPath(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("kesto-wallet.socket"));
}

}  // namespace

std::unique_ptr<SingleInstance> SingleInstance::claim(const QString& settingsFolder) {
    createPrivateFolder(settingsFolder);
    const QByteArray native = QFile::encodeName(lockPath(settingsFolder));
    const int lock = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0) {
        qCDebug(lcShell) << "The settings folder's lock couldn't be opened:" << errno;
        return std::unique_ptr<SingleInstance>(new SingleInstance(-1, socketPath(settingsFolder)));
    }
    int locked = 0;
    do {
        locked = ::flock(lock, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        ::close(lock);
        if (error == EWOULDBLOCK) return nullptr;
        qCDebug(lcShell) << "The settings folder couldn't be locked:" << error;
        return std::unique_ptr<SingleInstance>(new SingleInstance(-1, socketPath(settingsFolder)));
    }
    return std::unique_ptr<SingleInstance>(new SingleInstance(lock, socketPath(settingsFolder)));
}

SingleInstance::SingleInstance(int lock, const QString& socket) : lock_(lock) {
    // With the lock held, a socket file left there is a dead program's. Without it the folder
    // couldn't be written, nor, then, a socket be removed or made in it.
    QLocalServer::removeServer(socket);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(socket)) {
        // Another start then says the wallet is open instead of bringing it forward.
        qCDebug(lcShell) << "The window can't be asked for:" << server_.errorString();
    }
    QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] {
        while (QLocalSocket* asking = server_.nextPendingConnection()) {
            // The connection is the request: nothing is read from it.
            QObject::connect(asking, &QLocalSocket::disconnected, asking,
                             &QLocalSocket::deleteLater);
            asking->disconnectFromServer();
            if (comeForward_) comeForward_();
        }
    });
}

SingleInstance::~SingleInstance() {
    server_.close();
    if (lock_ >= 0) ::close(lock_);
}

void SingleInstance::onAskedToComeForward(std::function<void()> comeForward) {
    comeForward_ = std::move(comeForward);
}

bool askToComeForward(const QString& settingsFolder) {
    QLocalSocket socket;
    socket.connectToServer(socketPath(settingsFolder));
    return socket.waitForConnected(connectWaitMs);
}

void bringToFront(QWidget& window) {
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace kesto
