#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>

#include "ctest_status.h"

// The threads' tests need no window: a QCoreApplication, with the XDG folders in a private
// temporary folder so that no vault of the user's is touched.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    if (!home.isValid()) return EXIT_FAILURE;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        qputenv(variable, QByteArray(home.path().toUtf8() + '/' + variable));
    }
    QCoreApplication application(argc, argv);
    return kesto::test::ctestStatus(RUN_ALL_TESTS());
}
