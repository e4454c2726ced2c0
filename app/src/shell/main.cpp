#include <QApplication>
#include <QNetworkAccessManager>

#include "services/network_access.h"
#include "shell/program.h"

int main(int argc, char** argv) {
#ifndef KESTO_SANITIZE
    // Sanitizer builds stay dumpable: LeakSanitizer attaches to the process at exit.
    kesto::makeProcessUndumpable();
#endif
    QApplication application(argc, argv);
    kesto::setUpApplication();
    kesto::Program program;
    program.window().show();
    const int status = QApplication::exec();
    // The connections close while the application still stands; left to their thread's own
    // clean-up at exit, they would meet a TLS backend that is already gone.
    kesto::networkAccess().clearConnectionCache();
    return status;
}
