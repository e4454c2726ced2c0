#include "shell/single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <optional>

#include "shell/shell_log.h"

namespace kesto {
namespace {

constexpr int connectWaitMs = 5000;

QString socketPath() {
    return QDir(settingsFolder()).filePath(QStringLiteral("kesto-wallet.socket"));
}

// The address of the socket at `path`; nothing for a path too long for one.
std::optional<sockaddr_un> socketAddress(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    if (encoded.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), static_cast<std::size_t>(encoded.size()));
    return address;
}

sockaddr* asGeneric(sockaddr_un& address) {
    return reinterpret_cast<sockaddr*>(&address);
}

// A listening socket at `address`, reachable by this user alone (the folder is too); errno
// says why there is none.
FileDescriptor listenAt(sockaddr_un& address) {
    FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.valid() && ::bind(socket.get(), asGeneric(address), sizeof address) == 0 &&
        ::chmod(address.sun_path, S_IRUSR | S_IWUSR) == 0 && ::listen(socket.get(), 8) == 0) {
        return socket;
    }
    const int failure = errno;
    socket = FileDescriptor(-1);
    errno = failure;
    return socket;
}

}  // namespace

std::unique_ptr<SingleInstance> SingleInstance::claim() {
    std::unique_ptr<SettingsLock> lock = SettingsLock::claim();
    if (!lock) return nullptr;
    return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(lock)));
}

SingleInstance::SingleInstance(std::unique_ptr<SettingsLock> lock)
    : lock_(std::move(lock)), listening_(-1) {
    std::optional<sockaddr_un> address = socketAddress(socketPath());
    if (address) {
        // With the lock held, a socket file left there is a dead program's. Without it the
        // folder couldn't be written, nor, then, a socket be removed or made in it.
        ::unlink(address->sun_path);
        listening_ = listenAt(*address);
    }
    if (!listening_.valid()) {
        // Another start then says the wallet is open instead of bringing it forward.
        qCDebug(lcShell) << "The window can't be asked for:"
                         << (address ? std::strerror(errno) : "the settings path is too long");
        return;
    }
    requests_ = std::make_unique<QSocketNotifier>(listening_.get(), QSocketNotifier::Read);
    QObject::connect(requests_.get(), &QSocketNotifier::activated, requests_.get(),
                     [this] { takeRequests(); });
}

SingleInstance::~SingleInstance() {
    if (!listening_.valid()) return;
    requests_.reset();
    listening_.close();
    QFile::remove(socketPath());
}

void SingleInstance::takeRequests() {
    for (;;) {
        // The connection is the request: nothing is read from it.
        const FileDescriptor asking(::accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!asking.valid()) {
            if (errno == EINTR) continue;
            return;
        }
        if (comeForward_) comeForward_();
    }
}

void SingleInstance::onAskedToComeForward(std::function<void()> comeForward) {
    comeForward_ = std::move(comeForward);
}

bool askToComeForward() {
    std::optional<sockaddr_un> address = socketAddress(socketPath());
    if (!address) return false;
    const FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.valid()) return false;
    // The connection waits while the holder's queue is full, this long at most.
    const timeval wait{connectWaitMs / 1000, 0};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    return ::connect(socket.get(), asGeneric(*address), sizeof *address) == 0;
}

void bringToFront(QWidget& window) {
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace kesto
