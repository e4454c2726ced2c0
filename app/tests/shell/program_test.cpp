#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "model/stored_settings.h"
#include "services/bridge/http_exchange.h"
#include "services/bridge/tls_trust.h"
#include "shell/program.h"
#include "support/https_test_server.h"
#include "support/patience.h"
#include "support/private_home.h"

namespace kesto {
namespace {

// The start-up's names agree with the settings file the model opens, the window's icon is set,
// and an authority file that can't be read is told in a box once it has been read on its worker;
// start-up goes on meanwhile.
TEST(Program, AnUnreadableAuthorityFileIsToldAndStartUpGoesOn) {
    const QByteArray kept = qgetenv(extraCaFileVariable);
    qputenv(extraCaFileVariable, "/nonexistent/authorities.pem");
    QString told;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
                told = box->text();
                box->accept();
            }
        }
    });
    answer.start(10);

    setUpApplication();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }, test::patienceMs));

    qputenv(extraCaFileVariable, kept);
    if (!kept.isEmpty()) trustExtraCertificateAuthorities();
    EXPECT_EQ(told.toStdString(),
              "The certificate authorities in “/nonexistent/authorities.pem” can't be read.");
    EXPECT_EQ(QApplication::organizationName(), "kesto-wallet");
    EXPECT_EQ(QApplication::applicationName(), "kesto-wallet");
    EXPECT_EQ(QApplication::desktopFileName(), "org.kesto.Wallet");
    // Set once the window has painted, or, as here with no window, once that wait has ended.
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_EQ(QSettings(QSettings::IniFormat, QSettings::UserScope,
                        QApplication::organizationName(), QApplication::applicationName())
                  .fileName(),
              openSettings()->fileName());
}

// In a child, so that this test program keeps its own setting.
TEST(Program, MakesTheProcessUndumpable) {
    ASSERT_NE(::prctl(PR_GET_DUMPABLE), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        makeProcessUndumpable();
        ::_exit(::prctl(PR_GET_DUMPABLE) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Quitting while a pass waited for its answer and the stream for its lines left their frames
// for the sanitizer to report at exit, and one quit in four ended with status 1.
TEST(Program, AQuitWhileARequestAndTheStreamWaitLeavesNothingRunning) {
    using test::ScriptedAnswer;
    test::HttpsTestServer bridge;
    ScriptedAnswer hanging = ScriptedAnswer::json(200, "{}");
    hanging.delay = std::chrono::minutes(1);
    bridge.answer("/api/info", hanging);
    bridge.answer("/api/events", ScriptedAnswer::eventStream({": hello\n"}));
    ASSERT_TRUE(test::holdWallet(QStringLiteral("ltc1qg9stkxrszkdqsuj92lm4c7akvk36zvhqw7p6ck"),
                                 bridge.url().toString()));

    Program program;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (program.model().streaming() && !bridge.requests().empty()) QApplication::quit();
    });
    look.start(10);
    QTimer::singleShot(std::chrono::seconds(20), [] { QApplication::exit(2); });

    EXPECT_EQ(program.run(), 0);
    // Only the model holds the work's control now, and no request is left waiting.
    EXPECT_EQ(program.model().backgroundWork().use_count(), 1);
    EXPECT_EQ(exchangeCounters().inFlight, 0);
}

}  // namespace
}  // namespace kesto
