#include "services/notifications.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>
#include <QVariantMap>

#include <atomic>

namespace kesto {
namespace {

QDBusMessage notificationsCall(const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                          QStringLiteral("/org/freedesktop/Notifications"),
                                          QStringLiteral("org.freedesktop.Notifications"), method);
}

// The worker's own pool. Its one thread sends in the order given, and the application waits
// for it before it ends.
QThreadPool& senderPool() {
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
    }
    return *pool;
}

// How many messages the worker holds and hasn't sent yet. Only the main thread adds to it.
std::atomic<int> unsent = 0;

// send() queues the call without waiting for its reply; an error reply is dropped. The
// connection is shared by every thread, and what one thread sends after another has sent
// goes out behind it.
void sendNow(const QDBusMessage& message) {
    QDBusConnection::sessionBus().send(message);
}

void sendFromWorker(QDBusMessage message) {
    unsent.fetch_add(1, std::memory_order_relaxed);
    senderPool().start([message = std::move(message)] {
        sendNow(message);
        unsent.fetch_sub(1, std::memory_order_release);
    });
}

void send(QDBusMessage message) {
    if (unsent.load(std::memory_order_acquire) > 0) {
        sendFromWorker(std::move(message));
        return;
    }
    sendNow(message);
}

}  // namespace

void postNotification(const QString& title, const QString& body) {
    QDBusMessage message = notificationsCall(QStringLiteral("Notify"));
    // "message-new-instant" is the sound theme's name for an arriving notice.
    const QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}};
    // replaces_id 0 asks for a new notice; expire_timeout -1 leaves the time to the server.
    message << QString::fromUtf16(notificationAppName) << 0u
            << QString::fromUtf16(notificationAppIcon) << title << body << QStringList() << hints
            << -1;
    send(std::move(message));
}

void requestNotificationPermission() {
    // The first use of the session bus connects to it, which blocks until the bus answers.
    sendFromWorker(notificationsCall(QStringLiteral("GetCapabilities")));
}

void finishSendingNotifications() {
    if (unsent.load(std::memory_order_acquire) == 0) return;
    senderPool().waitForDone();
}

}  // namespace kesto
