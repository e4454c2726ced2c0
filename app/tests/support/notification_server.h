#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace kesto::test {

// One notice as the notification server received it.
struct Notice {
    QString appName;
    QString icon;
    QString title;
    QString body;
    QVariantMap hints;
};

// A notification server that records what it is sent, on the test program's private bus.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

  public:
    std::vector<Notice> notices;
    int capabilityQuestions = 0;

  public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeout);
    QStringList GetCapabilities();
};

// The notices posted so far, taken out of the server once it has handled every call sent to
// it before this one.
std::vector<Notice> takeNotices();

// How often the model asked the server what it supports.
int capabilityQuestions();

}  // namespace kesto::test
