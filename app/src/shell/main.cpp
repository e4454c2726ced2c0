#include <QApplication>

#include "shell/program.h"

int main(int argc, char** argv) {
#ifndef KESTO_SANITIZE
    // Sanitizer builds stay dumpable: LeakSanitizer attaches to the process at exit.
    kesto::makeProcessUndumpable();
#endif
    QApplication application(argc, argv);
    kesto::setUpApplication();
    kesto::Program program;
    return program.run();
}
