/*
 * Runs the desktop notification calls against a real but private D-Bus daemon, with a fake server
 * that records what reaches it. The environment starts the daemon and points the process at it
 * before the tests run, and each test then puts the fake server on a second connection when it
 * needs one. Client and server share one thread, so nothing arrives until the event loop turns:
 * tests post, check that nothing has come yet, then wait. The order of the recorded calls shows
 * whether notices stay behind the capabilities question.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QVariantMap>

#include <sys/prctl.h>

#include <csignal>
#include <vector>

#include "services/notifications.h"
#include "support/patience.h"

namespace kesto {
namespace {

// A private session bus for this program: a dbus-daemon of its own, which dies with it.
class PrivateSessionBus : public ::testing::Environment {
  public:
    // Set once the daemon has printed it; the fixtures open their own connection to the same bus
    // with it.
    static QString address;

    void SetUp() override {
        daemon_ = new QProcess;
        // Runs in the child before it becomes dbus-daemon. The kernel then ends the daemon even
        // when the test program crashes and TearDown never runs.
        daemon_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        daemon_->start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address")});
        ASSERT_TRUE(daemon_->waitForStarted(10000));
        while (!daemon_->canReadLine()) ASSERT_TRUE(daemon_->waitForReadyRead(10000));
        // The daemon prints its address as one line ending in a newline, which must be trimmed
        // before the text can serve as an address.
        address = QString::fromUtf8(daemon_->readLine().trimmed());
        // Must come before the first use of sessionBus(), since Qt opens that connection once per
        // process and keeps it; set later, the tests would talk to the desktop's real bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    }

    void TearDown() override {
        daemon_->kill();
        daemon_->waitForFinished(10000);
        delete daemon_;
    }

  private:
    QProcess* daemon_ = nullptr;
};

QString PrivateSessionBus::address;

// Registered during static initialisation, so it is in place before the tests run. GoogleTest
// takes ownership and deletes the environment.
const auto* const bus = ::testing::AddGlobalTestEnvironment(new PrivateSessionBus);

// Stands in for the desktop's notification server and keeps what it is sent.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

  public:
    struct Notice {
        QString appName;
        uint replacesId;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout;
    };

    std::vector<Notice> notices;
    int capabilityCalls = 0;
    // Every method called, in the order the calls arrived.
    QStringList calls;

  public slots:
    // The parameter types make up the D-Bus signature susssasa{sv}i, so changing one would keep
    // the client's call from matching this slot.
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout) {
        calls.append(QStringLiteral("Notify"));
        notices.push_back(
            {appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
        // The count after adding serves as the id: the first notice gets 1, never 0, which the
        // protocol keeps for "replaces nothing".
        return static_cast<uint>(notices.size());
    }

    QStringList GetCapabilities() {
        calls.append(QStringLiteral("GetCapabilities"));
        ++capabilityCalls;
        return {QStringLiteral("body"), QStringLiteral("sound")};
    }
};

const QString serverName = QStringLiteral("org.freedesktop.Notifications");

class Notifications : public ::testing::Test {
  protected:
    // Puts the fake server on the bus, on a connection of its own.
    void startServer() {
        ASSERT_TRUE(connection_.isConnected());
        // The object goes up before the name, so whoever sees the name on the bus finds something
        // to call behind it.
        ASSERT_TRUE(connection_.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                               &server_, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(connection_.registerService(serverName));
    }

    void TearDown() override {
        connection_.unregisterService(serverName);
        connection_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        // Closing by name lets the next fixture open a fresh connection under that name instead of
        // getting this one back.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notification-server"));
    }

    // Lets the bus deliver what is in flight.
    static void settle() { QTest::qWait(200); }

    FakeNotificationServer server_;
    // Evaluated for each fixture, after the environment has filled in the address. It is separate
    // from the session connection the code under test uses, so calls really travel through the
    // daemon.
    QDBusConnection connection_ = QDBusConnection::connectToBus(
        PrivateSessionBus::address, QStringLiteral("fake-notification-server"));
};

TEST_F(Notifications, AskForTheCapabilitiesOnceWithoutWaiting) {
    startServer();
    requestNotificationPermission();
    // The call is only queued: the server, served by this same thread, hasn't seen it yet.
    EXPECT_EQ(server_.capabilityCalls, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return server_.capabilityCalls == 1; }, test::patienceMs));
    // Leaves time for a second question to arrive, which the wait above would have missed by
    // ending at the first.
    settle();
    EXPECT_EQ(server_.capabilityCalls, 1);
    EXPECT_TRUE(server_.notices.empty());
}

TEST_F(Notifications, ANoticePostedWhileTheQuestionIsOnItsWayGoesOutBehindIt) {
    startServer();
    requestNotificationPermission();
    postNotification(QStringLiteral("Deposit credited"), QStringLiteral("0.5 LTC is on KESTO."));
    postNotification(QStringLiteral("Withdrawal paid"), QStringLiteral("0.2 LTC was paid."));
    // Counts all calls rather than notices, so the joined text below shows the complete order of
    // arrival.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.calls.size() == 3; }, test::patienceMs));
    EXPECT_EQ(server_.calls.join(u' '), "GetCapabilities Notify Notify");
    ASSERT_EQ(server_.notices.size(), 2u);
    EXPECT_EQ(server_.notices[0].summary, "Deposit credited");
    EXPECT_EQ(server_.notices[1].summary, "Withdrawal paid");

    // Once the question is out, the notices that follow arrive as well.
    finishSendingNotifications();
    postNotification(QStringLiteral("Withdrawal paid"), QStringLiteral("0.3 LTC was paid."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.notices.size() == 3; }, test::patienceMs));
    EXPECT_EQ(server_.notices[2].body, "0.3 LTC was paid.");
    EXPECT_EQ(server_.capabilityCalls, 1);
}

TEST_F(Notifications, PostEveryNoticeAtOnceWithTheAppsNameIconAndSound) {
    startServer();
    postNotification(QStringLiteral("Deposit credited"), QStringLiteral("0.5 LTC is on KESTO."));
    postNotification(QStringLiteral("Withdrawal paid"), QStringLiteral("0.2 LTC was paid."));
    // Repeats the notice before it word for word: equal notices must arrive as two, not be merged.
    postNotification(QStringLiteral("Withdrawal paid"), QStringLiteral("0.2 LTC was paid."));
    // Posting only queues the calls; the event loop hasn't run since, so the server can't have
    // seen any.
    EXPECT_TRUE(server_.notices.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.notices.size() == 3; }, test::patienceMs));

    const std::pair<const char*, const char*> expected[] = {
        {"Deposit credited", "0.5 LTC is on KESTO."},
        {"Withdrawal paid", "0.2 LTC was paid."},
        {"Withdrawal paid", "0.2 LTC was paid."},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const FakeNotificationServer::Notice& notice = server_.notices[i];
        EXPECT_EQ(notice.summary, expected[i].first);
        EXPECT_EQ(notice.body, expected[i].second);
        EXPECT_EQ(notice.appName, "KESTO Wallet");
        EXPECT_EQ(notice.appIcon, "kesto-wallet");
        // 0: a notice of its own, replacing none.
        EXPECT_EQ(notice.replacesId, 0u);
        EXPECT_TRUE(notice.actions.isEmpty());
        EXPECT_EQ(
            notice.hints,
            (QVariantMap{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}}));
        // -1 leaves it to the notification server how long the notice stays.
        EXPECT_EQ(notice.expireTimeout, -1);
    }
    // Posting alone never asks for the capabilities; only requestNotificationPermission does.
    EXPECT_EQ(server_.capabilityCalls, 0);
}

TEST_F(Notifications, WithoutAServerNothingIsPostedAndNothingFails) {
    // Holds only because each TearDown gives the name up; a server left from another test would
    // make this one meaningless.
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(serverName));
    requestNotificationPermission();
    postNotification(QStringLiteral("Deposit credited"), QStringLiteral("0.5 LTC is on KESTO."));
    finishSendingNotifications();
    settle();

    // What went out before the server came isn't delivered later.
    startServer();
    // A call held back for the missing server would be delivered now, so the empty list below
    // means it was dropped.
    settle();
    EXPECT_TRUE(server_.notices.empty());
    EXPECT_EQ(server_.capabilityCalls, 0);
    EXPECT_TRUE(QDBusConnection::sessionBus().isConnected());
    postNotification(QStringLiteral("Withdrawal paid"), QStringLiteral("0.2 LTC was paid."));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server_.notices.size() == 1; }, test::patienceMs));
}

}  // namespace
}  // namespace kesto

#include "notifications_test.moc"
