#include <QApplication>

#include "shell/program.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    kesto::setUpApplication();
    kesto::Program program;
    return program.run();
}
