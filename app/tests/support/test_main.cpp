#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QTemporaryDir>

#include <cstdlib>

#include "screens/icon_theme.h"

// Every application test program starts here: a QApplication on the offscreen platform,
// with the XDG folders pointed at a private temporary folder so that no test reads or
// writes the user's real settings, vault or address book. The icons are set up as the program
// sets them up at start-up.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir home;
    if (!home.isValid()) return EXIT_FAILURE;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        qputenv(variable, QByteArray(home.path().toUtf8() + '/' + variable));
    }

    QApplication application(argc, argv);
    kesto::useIconTheme();
    return RUN_ALL_TESTS();
}
