#include <gtest/gtest.h>

#include <QFile>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/x509.h>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "services/bridge/http_exchange.h"
#include "services/bridge/http_transfer.h"
#include "services/bridge/network_access.h"
#include "services/bridge/tls_trust.h"
#include "services/bridge/transport_error.h"
#include "services/user_error.h"
#include "support/https_test_server.h"
#include "support/patience.h"
#include "support/test_certificates.h"

// The extra certificate authorities join the system's in the store every connection trusts, at
// once or read on a worker while requests wait for them.

namespace kesto {
namespace {

using test::HttpsTestServer;
using test::ScriptedAnswer;

class TlsTrust : public ::testing::Test {
  protected:
    // Trusts the test servers' authority again, as the rest of the program expects.
    void TearDown() override {
        qputenv(extraCaFileVariable, HttpsTestServer::trustedAuthorityFile().toUtf8());
        trustExtraCertificateAuthorities();
    }

    static QList<QByteArray> trusted() { return trustedExtraAuthorities(); }

    // The test servers' authority, in DER form.
    static QList<QByteArray> extraAuthorities() {
        QFile file(HttpsTestServer::trustedAuthorityFile());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QList<QByteArray> found;
        for (const std::string& der : test::derCertificates(file.readAll().toStdString())) {
            found.append(QByteArray::fromStdString(der));
        }
        return found;
    }

    // Trusts the system's authorities alone, as a program without the variable does.
    static void trustTheSystemAlone() {
        qputenv(extraCaFileVariable, "");
        trustExtraCertificateAuthorities();
    }
};

// Two files that hold no authority: one missing, one not PEM.
std::vector<QString> unreadableFiles(const QTemporaryDir& folder) {
    const QString notPem = folder.filePath("not.pem");
    QFile file(notPem);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a certificate\n");
    return {folder.filePath("missing.pem"), notPem};
}

// The trust of the file that KESTO_EXTRA_CA_FILE names, started with its worker held back
// until release(), and the refusals it told.
struct HeldTrust {
    QPromise<void> worker;
    std::vector<QString> refusals;

    HeldTrust() {
        worker.start();
        startTrustingExtraCertificateAuthorities(
            [this](const QString& refusal) { refusals.push_back(refusal); }, worker.future());
    }
    void release() { worker.finish(); }
};

// What became of a request through exchange(), once it ended.
struct Exchanged {
    bool ended = false;
    std::optional<int> status;
    std::optional<TransportFailure> failure;
};

QCoro::Task<> exchangeInto(QUrl url, Exchanged& into) {
    try {
        const TransferLimits limits{1024, std::chrono::seconds(30), std::chrono::seconds(120)};
        into.status = (co_await exchange(url, limits)).status;
    } catch (const TransportError& error) {
        into.failure = error.failure();
    }
    into.ended = true;
}

TEST_F(TlsTrust, AddsTheFilesAuthoritiesToTheSystems) {
    HttpsTestServer server;
    const QList<QByteArray> extra = extraAuthorities();
    ASSERT_EQ(extra.size(), 1);
    trustTheSystemAlone();
    EXPECT_TRUE(trusted().isEmpty());

    qputenv(extraCaFileVariable, HttpsTestServer::trustedAuthorityFile().toUtf8());
    trustExtraCertificateAuthorities();
    EXPECT_EQ(trusted(), extra);
}

TEST_F(TlsTrust, RefusesAFileItCantRead) {
    HttpsTestServer server;
    QTemporaryDir folder;
    const QList<QByteArray> before = trusted();
    for (const QString& path : unreadableFiles(folder)) {
        qputenv(extraCaFileVariable, path.toUtf8());
        try {
            trustExtraCertificateAuthorities();
            ADD_FAILURE() << "accepted " << path.toStdString();
        } catch (const UserError& error) {
            EXPECT_EQ(
                error.message(),
                QStringLiteral("The certificate authorities in “%1” can't be read.").arg(path));
        }
        EXPECT_EQ(trusted(), before);
    }
}

TEST_F(TlsTrust, ARequestMadeWhileTheAuthoritiesAreReadWaitsForThem) {
    HttpsTestServer server;
    server.answer("/q", ScriptedAnswer::json(200, "{}"));
    const QList<QByteArray> extra = extraAuthorities();
    trustTheSystemAlone();
    qputenv(extraCaFileVariable, HttpsTestServer::trustedAuthorityFile().toUtf8());

    HeldTrust trust;
    Exchanged early;
    exchangeInto(server.url("q"), early);
    QTest::qWait(100);
    // Held back with the worker: sent now, it would trust the system's authorities alone.
    EXPECT_FALSE(early.ended);
    EXPECT_TRUE(server.requests().empty());

    trust.release();
    // However long the reading takes beside other work; only the request has a bound.
    QCoro::waitFor(trustSettled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return early.ended; }, test::patienceMs));
    EXPECT_EQ(early.status, 200) << "failed with " << testing::PrintToString(early.failure);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(trusted(), extra);
    QTest::qWait(0);
    EXPECT_TRUE(trust.refusals.empty());
}

// The program holds its requests while its window makes its first paint.
TEST_F(TlsTrust, AHeldRequestGoesOnceTheHoldEnds) {
    HttpsTestServer server;
    server.answer("/q", ScriptedAnswer::json(200, "{}"));
    QPromise<void> painted;
    painted.start();
    holdRequestsUntil(painted.future());
    Exchanged early;
    exchangeInto(server.url("q"), early);
    QTest::qWait(50);
    EXPECT_FALSE(early.ended);
    EXPECT_TRUE(server.requests().empty());

    painted.finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return early.ended; }, test::patienceMs));
    EXPECT_EQ(early.status, 200);
    EXPECT_EQ(server.requests().size(), 1u);
    holdRequestsUntil({});
}

TEST_F(TlsTrust, ARequestThatDoesntWaitIsSentOnlyOnceTheAuthoritiesAreIn) {
    HttpsTestServer server;
    server.answer("/q", ScriptedAnswer::json(200, "{}"));
    trustTheSystemAlone();
    qputenv(extraCaFileVariable, HttpsTestServer::trustedAuthorityFile().toUtf8());

    startTrustingExtraCertificateAuthorities([](const QString&) {});
    // Before the event loop turns, straight through a transfer as the stream is sent.
    HttpTransfer transfer(TransferRequest::get(server.url("q")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return transfer.isFinished(); }, test::patienceMs));
    EXPECT_FALSE(transfer.failure()) << transfer.failure()->message().toStdString();
    EXPECT_EQ(transfer.status(), 200);
}

TEST_F(TlsTrust, AnUnreadableFileIsToldOnceReadAndTheSystemsAuthoritiesStay) {
    HttpsTestServer server;
    server.answer("/q", ScriptedAnswer::json(200, "{}"));
    QTemporaryDir folder;
    for (const QString& path : unreadableFiles(folder)) {
        SCOPED_TRACE(path.toStdString());
        trustTheSystemAlone();
        const QList<QByteArray> before = trusted();
        qputenv(extraCaFileVariable, path.toUtf8());
        HeldTrust trust;
        Exchanged early;
        exchangeInto(server.url("q"), early);
        QTest::qWait(50);
        EXPECT_FALSE(early.ended);
        EXPECT_TRUE(trust.refusals.empty());

        trust.release();
        QCoro::waitFor(trustSettled());
        ASSERT_TRUE(QTest::qWaitFor([&] { return early.ended && !trust.refusals.empty(); },
                                    test::patienceMs));
        EXPECT_EQ(
            trust.refusals,
            std::vector<QString>{
                QStringLiteral("The certificate authorities in “%1” can't be read.").arg(path)});
        // It went out trusting the system's authorities, which don't know the test server's.
        EXPECT_EQ(early.failure, TransportFailure::handshakeFailed);
        EXPECT_EQ(trusted(), before);
    }
}

TEST_F(TlsTrust, EveryConnectionSharesOneStoreMadeAgainOnlyForNewAuthorities) {
    HttpsTestServer server;
    server.answer("/q", ScriptedAnswer::json(200, "{}"));
    QCoro::waitFor(trustSettled());
    x509_store_st* const store = sharedTrustStore();
    ASSERT_TRUE(store);
    // The system's authorities, each once, and the test servers'.
    EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(store)), test::systemAuthorityCount() + 1);

    for (int connection = 0; connection < 2; ++connection) {
        forgetConnections();
        Exchanged exchanged;
        exchangeInto(server.url("q"), exchanged);
        ASSERT_TRUE(QTest::qWaitFor([&] { return exchanged.ended; }, test::patienceMs));
        EXPECT_EQ(exchanged.status, 200);
        EXPECT_EQ(sharedTrustStore(), store);
    }

    // Without the test servers' authority the next connection refuses the server.
    trustTheSystemAlone();
    Exchanged refused;
    exchangeInto(server.url("q"), refused);
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.ended; }, test::patienceMs));
    EXPECT_EQ(refused.failure, TransportFailure::handshakeFailed);
    EXPECT_NE(sharedTrustStore(), store);
}

}  // namespace
}  // namespace kesto
