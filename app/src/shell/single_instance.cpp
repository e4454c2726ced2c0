#include "shell/single_instance.h"

#include <QDir>
#include <QLocalSocket>
#include <QWidget>

#include "shell/shell_log.h"

namespace kesto {
namespace {

constexpr int connectWaitMs = 5000;

QString socketPath() {
    return QDir(settingsFolder()).filePath(QStringLiteral("kesto-wallet.socket"));
}

}  // namespace

std::unique_ptr<SingleInstance> SingleInstance::claim() {
    std::unique_ptr<SettingsLock> lock = SettingsLock::claim();
    if (!lock) return nullptr;
    return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(lock)));
}

SingleInstance::SingleInstance(std::unique_ptr<SettingsLock> lock) : lock_(std::move(lock)) {
    const QString socket = socketPath();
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

void SingleInstance::onAskedToComeForward(std::function<void()> comeForward) {
    comeForward_ = std::move(comeForward);
}

bool askToComeForward() {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    return socket.waitForConnected(connectWaitMs);
}

void bringToFront(QWidget& window) {
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace kesto
