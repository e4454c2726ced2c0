#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "model/stored_settings.h"
#include "services/tls_trust.h"
#include "shell/program.h"

namespace kesto {
namespace {

// The start-up's names agree with the settings file the model opens, and an authority file
// that can't be read is told in a box, after which start-up goes on.
TEST(Program, AnUnreadableAuthorityFileIsToldAndStartUpGoesOn) {
    const QByteArray kept = qgetenv(extraCaFileVariable);
    qputenv(extraCaFileVariable, "/nonexistent/authorities.pem");
    QString told;
    QTimer::singleShot(0, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
                told = box->text();
                box->accept();
            }
        }
    });

    setUpApplication();

    qputenv(extraCaFileVariable, kept);
    if (!kept.isEmpty()) trustExtraCertificateAuthorities();
    EXPECT_EQ(told.toStdString(),
              "The certificate authorities in “/nonexistent/authorities.pem” can't be read.");
    EXPECT_EQ(QApplication::organizationName(), "kesto-wallet");
    EXPECT_EQ(QApplication::applicationName(), "kesto-wallet");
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

}  // namespace
}  // namespace kesto
