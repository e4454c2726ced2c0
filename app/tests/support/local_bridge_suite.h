#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <csignal>
#include <memory>

#include "local_bridge_process.h"
#include "services/bridge/tls_trust.h"
#include "support/https_test_server.h"

namespace kesto::test {

// The fixture `Base` (a ModelTest) against the local bridge and its two regtest nodes: one
// bridge serves the whole suite, its authority trusted and its address stored as the server.
// The tests are skipped where the machine can't run the bridge. Needs the program linked with
// kesto_local_bridge_launcher.
template <class Base>
class OnLocalBridge : public Base {
  protected:
    static void SetUpTestSuite() {
        // An HTTPS client that ends a connection early writes its TLS close to a closed socket.
        std::signal(SIGPIPE, SIG_IGN);
        if (localbridge::LocalBridgeProcess::unavailable_reason()) return;
        bridge_ = localbridge::LocalBridgeProcess::start();
        trustBridge();
    }

    static void TearDownTestSuite() {
        bridge_.reset();
        // Back to the scripted servers' authority, for suites that run after this one.
        qputenv(extraCaFileVariable, HttpsTestServer::trustedAuthorityFile().toUtf8());
        trustExtraCertificateAuthorities();
    }

    // A fixture with a SetUp of its own calls this first and returns when skipped().
    void SetUp() override {
        if (const auto reason = localbridge::LocalBridgeProcess::unavailable_reason()) {
            GTEST_SKIP() << *reason;
        }
        ASSERT_TRUE(bridge_);
        Base::SetUp();
        // A scripted server the fixture made first named its own authority.
        trustBridge();
        Base::store(QStringLiteral("server"), QString::fromStdString(bridge_->bridge_url()));
    }

    // Whether SetUp skipped the test or stopped it on a failure.
    bool skipped() const { return Base::IsSkipped() || Base::HasFatalFailure(); }

    static inline std::unique_ptr<localbridge::LocalBridgeProcess> bridge_;

  private:
    static void trustBridge() {
        qputenv(extraCaFileVariable, QByteArray::fromStdString(bridge_->ca_file()));
        trustExtraCertificateAuthorities();
    }
};

}  // namespace kesto::test
