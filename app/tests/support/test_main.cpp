#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#include "components/app_style.h"
#include "components/icon_theme.h"
#include "ctest_status.h"
#include "services/bridge/network_access.h"
#include "support/private_home.h"

// Every application test program starts here: a QApplication on the offscreen platform, on two
// screens, with the XDG folders pointed at a private temporary folder so that no test reads or
// writes the user's real settings, vault or address book. The icons and the style are set up as
// the program sets them up at start-up.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    if (!home.isValid()) return EXIT_FAILURE;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        // A screen with room for the window, and beside it one with less than the window's
        // smallest size, as a 1400 by 1000 panel at 200% gives.
        const QString screens = home.filePath(QStringLiteral("screens.json"));
        QFile file(screens);
        if (!file.open(QIODevice::WriteOnly) || file.write(R"({"screens": [
                {"name": "Roomy", "x": 0, "y": 0, "width": 1600, "height": 1200,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
                {"name": "Small", "x": 1600, "y": 0, "width": 700, "height": 500,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0) {
            return EXIT_FAILURE;
        }
        file.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens));
    }
    kesto::test::usePrivateFolders(home.path());

    QApplication application(argc, argv);
    kesto::useIconTheme();
    kesto::useAppStyle();
    const int status = RUN_ALL_TESTS();
    // As the program does at exit: the connections close while the application stands.
    kesto::forgetConnections();
    return kesto::test::ctestStatus(status);
}
