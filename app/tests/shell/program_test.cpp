#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include "model/stored_settings.h"
#include "services/tls_trust.h"
#include "shell/program.h"

namespace kesto {
namespace {

// The start-up's names agree with the settings file the model opens, and an authority file
// that can't be read is told in a box once it has been read on its worker; start-up goes on
// meanwhile.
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }, 20'000));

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

}  // namespace
}  // namespace kesto
