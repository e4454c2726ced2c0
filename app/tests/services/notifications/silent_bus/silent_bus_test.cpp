#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include "services/notifications.h"
#include "support/patience.h"

// A program of its own: the session bus is reached once per process, and here the first use
// of it must find a bus that takes the connection and never answers.

namespace kesto {
namespace {

TEST(SilentBus, TheStartUpQuestionHoldsUpNothingWhileTheBusKeepsSilent) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QLocalServer bus;
    ASSERT_TRUE(bus.listen(folder.filePath(QStringLiteral("bus"))));
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + bus.fullServerName().toUtf8());

    requestNotificationPermission();
    postNotification(QStringLiteral("Deposit credited"), QStringLiteral("0.5 LTC is on KESTO."));

    // This thread takes the connection and reads the client's first words while the client still
    // waits for an answer: a thread that waited for the bus would come here only once the client
    // had given up and hung up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus.hasPendingConnections(); }, test::patienceMs));
    QLocalSocket* const client = bus.nextPendingConnection();
    QByteArray heard;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            heard += client->readAll();
            return heard.contains("AUTH");
        },
        test::patienceMs));
    EXPECT_EQ(client->state(), QLocalSocket::ConnectedState);

    // The bus goes away unanswered: the question and the notice behind it are dropped, and
    // nothing fails, then or later.
    client->abort();
    bus.close();
    finishSendingNotifications();
    EXPECT_FALSE(QDBusConnection::sessionBus().isConnected());
    postNotification(QStringLiteral("Withdrawal paid"), QStringLiteral("0.2 LTC was paid."));
    requestNotificationPermission();
    finishSendingNotifications();
}

}  // namespace
}  // namespace kesto
