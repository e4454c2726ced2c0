#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <string>
#include <thread>
#include <vector>

#include "services/bridge/tls_trust.h"
#include "support/patience.h"
#include "support/test_certificates.h"

// The TLS authorities are read on a worker of their own while the main thread goes on; what
// it read is installed on the main thread, once, however the two meet.

namespace kesto {
namespace {

QList<QByteArray> trusted() {
    return trustedExtraAuthorities();
}

class TrustReading : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        const std::string pem = test::pemText(
            test::makeCertificateAuthority("KESTO threads authority").certificate.get());
        QFile file(authorityFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(pem.data(), static_cast<qint64>(pem.size())),
                  static_cast<qint64>(pem.size()));
        file.close();
        for (const std::string& der : test::derCertificates(pem)) {
            extra.append(QByteArray::fromStdString(der));
        }
        ASSERT_EQ(extra.size(), 1);
        qputenv(extraCaFileVariable, authorityFile.toUtf8());
    }
    void TearDown() override { settleTrustNow(); }

    // Starts reading the file, its worker held until `gate` finishes.
    void startHeld(QPromise<void>& gate) {
        gate.start();
        startTrustingExtraCertificateAuthorities(
            [this](const QString& refusal) { refusals.push_back(refusal); }, gate.future());
    }

    QTemporaryDir folder;
    QString authorityFile = folder.filePath(QStringLiteral("authority.pem"));
    QList<QByteArray> extra;
    std::vector<QString> refusals;
};

QCoro::Task<> settleInto(int& settled) {
    co_await trustSettled();
    ++settled;
}

TEST_F(TrustReading, EveryWaiterGoesOnOnceTheReadingIsIn) {
    QPromise<void> gate;
    startHeld(gate);
    int settled = 0;
    std::vector<QCoro::Task<>> waiters;
    for (int i = 0; i < 8; ++i) waiters.push_back(settleInto(settled));
    EXPECT_EQ(settled, 0);
    // Released from another thread than the one that waits.
    std::thread releasing([&] { gate.finish(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled == 8; }, test::patienceMs));
    releasing.join();
    EXPECT_EQ(trusted(), extra);
    EXPECT_TRUE(refusals.empty());
}

TEST_F(TrustReading, SettlingAtOnceWaitsForTheWorker) {
    QPromise<void> gate;
    startHeld(gate);
    std::thread releasing([&] { gate.finish(); });
    settleTrustNow();
    releasing.join();
    EXPECT_EQ(trusted(), extra);
}

// Each start settles the one before it; the refusals are told once each, from the event
// loop, and the last file read is the one trusted.
TEST_F(TrustReading, ReadingsStartedOneAfterAnotherLeaveTheLast) {
    const QString missing = folder.filePath(QStringLiteral("missing.pem"));
    constexpr int rounds = 12;
    for (int round = 0; round < rounds; ++round) {
        qputenv(extraCaFileVariable, (round % 2 == 0 ? missing : authorityFile).toUtf8());
        startTrustingExtraCertificateAuthorities(
            [this](const QString& refusal) { refusals.push_back(refusal); });
    }
    // Queued after every refusal that the starts told.
    bool marked = false;
    QTimer::singleShot(0, QCoreApplication::instance(), [&] { marked = true; });
    int settled = 0;
    QCoro::Task<> waiter = settleInto(settled);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled == 1 && marked; }, test::patienceMs));
    EXPECT_EQ(refusals.size(), static_cast<std::size_t>(rounds / 2));
    EXPECT_EQ(trusted(), extra);
    for (const QString& refusal : refusals) {
        EXPECT_EQ(
            refusal,
            QStringLiteral("The certificate authorities in “%1” can't be read.").arg(missing));
    }
}

}  // namespace
}  // namespace kesto
