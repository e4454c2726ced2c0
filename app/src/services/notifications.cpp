#include "services/notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace kesto {
namespace {

QDBusMessage notificationsCall(const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                          QStringLiteral("/org/freedesktop/Notifications"),
                                          QStringLiteral("org.freedesktop.Notifications"), method);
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
    // send() queues the call without waiting for its reply; an error reply is dropped.
    QDBusConnection::sessionBus().send(message);
}

void requestNotificationPermission() {
    QDBusConnection::sessionBus().send(notificationsCall(QStringLiteral("GetCapabilities")));
}

}  // namespace kesto
