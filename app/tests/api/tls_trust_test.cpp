/*
 * Checks what a call to `trustExtraCertificateAuthorities` does to Qt's default TLS configuration,
 * with the file named by an environment variable. Each test sets the variable, makes the call and
 * compares the whole list of authorities. Both the variable and the configuration belong to the
 * process, so they outlive a test and are put back after each one.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include "services/tls_trust.h"
#include "services/user_error.h"
#include "support/https_test_server.h"

// The extra certificate authorities join the system's in Qt's default TLS configuration.

namespace kesto {
namespace {

using test::HttpsTestServer;

class TlsTrust : public ::testing::Test {
  protected:
    // Trusts the test servers' authority again, as the rest of the program expects.
    void TearDown() override {
        qputenv(extraCaFileVariable, HttpsTestServer::trustedAuthorityFile().toUtf8());
        trustExtraCertificateAuthorities();
    }

    static QList<QSslCertificate> trusted() {
        return QSslConfiguration::defaultConfiguration().caCertificates();
    }
};

TEST_F(TlsTrust, AddsTheFilesAuthoritiesToTheSystems) {
    HttpsTestServer server;
    const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
    QFile file(HttpsTestServer::trustedAuthorityFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QSslCertificate> extra = QSslCertificate::fromData(file.readAll());
    // Data that holds no certificate gives an empty list, and the comparison below would then pass
    // with nothing added.
    ASSERT_EQ(extra.size(), 1);

    qputenv(extraCaFileVariable, HttpsTestServer::trustedAuthorityFile().toUtf8());
    trustExtraCertificateAuthorities();
    // Lists compare by order and length too: the system's authorities come first and the extra one
    // follows once, even if the configuration already held it before the call.
    EXPECT_EQ(trusted(), system + extra);
}

TEST_F(TlsTrust, LeavesTheConfigurationAloneWithoutAFile) {
    HttpsTestServer server;
    const QList<QSslCertificate> before = trusted();
    qputenv(extraCaFileVariable, "");
    trustExtraCertificateAuthorities();
    EXPECT_EQ(trusted(), before);
}

TEST_F(TlsTrust, RefusesAFileItCantRead) {
    HttpsTestServer server;
    QTemporaryDir folder;
    const QString missing = folder.filePath("missing.pem");
    const QString notPem = folder.filePath("not.pem");
    QFile file(notPem);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a certificate\n");
    file.close();

    const QList<QSslCertificate> before = trusted();
    // One path was never created, the other opens but holds no certificate; both must give the
    // same message.
    for (const QString& path : {missing, notPem}) {
        qputenv(extraCaFileVariable, path.toUtf8());
        try {
            trustExtraCertificateAuthorities();
            ADD_FAILURE() << "accepted " << path.toStdString();
        } catch (const UserError& error) {
            EXPECT_EQ(
                error.message(),
                QStringLiteral("The certificate authorities in “%1” can't be read.").arg(path));
        }
        // A refused file leaves the earlier list whole, with nothing dropped or half added.
        EXPECT_EQ(trusted(), before);
    }
}

}  // namespace
}  // namespace kesto
