#include "support/notification_server.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>

#include "services/notifications.h"
#include "support/patience.h"

namespace kesto::test {
namespace {

const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString connectionName = QStringLiteral("kesto-test-notification-server");

// A private "dbus-daemon --session" for the whole program, set up before the first test so that
// no notice ever reaches the desktop of whoever runs the tests.
class NotificationBus : public ::testing::Environment {
  public:
    void SetUp() override {
        daemon_ = std::make_unique<QProcess>();
        // The daemon ends with the test program, however the program ends.
        daemon_->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        daemon_->start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        ASSERT_TRUE(daemon_->waitForStarted()) << "dbus-daemon didn't start";
        ASSERT_TRUE(daemon_->waitForReadyRead(10'000)) << "dbus-daemon gave no address";
        const QByteArray address = daemon_->readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);

        QDBusConnection connection =
            QDBusConnection::connectToBus(QString::fromUtf8(address), connectionName);
        ASSERT_TRUE(connection.isConnected());
        ASSERT_TRUE(connection.registerService(serviceName));
        ASSERT_TRUE(
            connection.registerObject(objectPath, &server(), QDBusConnection::ExportAllSlots));
    }

    void TearDown() override {
        QDBusConnection::disconnectFromBus(connectionName);
        daemon_->terminate();
        daemon_->waitForFinished();
    }

    static NotificationServer& server() {
        static NotificationServer* const instance = new NotificationServer;
        return *instance;
    }

  private:
    std::unique_ptr<QProcess> daemon_;
};

[[maybe_unused]] ::testing::Environment* const bus =
    ::testing::AddGlobalTestEnvironment(new NotificationBus);

// A call behind every call sent before it: once it is answered, the server has handled them.
// What the model's worker still holds goes out first.
void flush() {
    finishSendingNotifications();
    const QDBusPendingCall call =
        QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
            serviceName, objectPath, serviceName, QStringLiteral("GetCapabilities")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return call.isFinished(); }, test::patienceMs));
    --NotificationBus::server().capabilityQuestions;
}

}  // namespace

uint NotificationServer::Notify(const QString& appName, uint, const QString& icon,
                                const QString& summary, const QString& body, const QStringList&,
                                const QVariantMap& hints, int) {
    notices.push_back({appName, icon, summary, body, hints});
    return static_cast<uint>(notices.size());
}

QStringList NotificationServer::GetCapabilities() {
    ++capabilityQuestions;
    return {QStringLiteral("body"), QStringLiteral("sound")};
}

std::vector<Notice> takeNotices() {
    flush();
    return std::exchange(NotificationBus::server().notices, {});
}

int capabilityQuestions() {
    flush();
    return NotificationBus::server().capabilityQuestions;
}

}  // namespace kesto::test
