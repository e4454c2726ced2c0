#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

#include "components/app_style.h"
#include "components/icon_theme.h"
#include "services/bridge/network_access.h"
#include "support/private_home.h"

// Every application test program starts here: a QApplication on the offscreen platform,
// with the XDG folders pointed at a private temporary folder so that no test reads or
// writes the user's real settings, vault or address book. The icons and the style are set up as
// the program sets them up at start-up.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir home;
    if (!home.isValid()) return EXIT_FAILURE;
    kesto::test::usePrivateFolders(home.path());

    QApplication application(argc, argv);
    kesto::useIconTheme();
    kesto::useAppStyle();
    const int status = RUN_ALL_TESTS();
    // As the program does at exit: the connections close while the application stands.
    kesto::forgetConnections();
    return status;
}
