#include <QApplication>

#include <memory>
#include <thread>

#include "shell/program.h"
#include "shell/single_instance.h"

int main(int argc, char** argv) {
#ifndef KESTO_SANITIZE
    // Sanitizer builds stay dumpable: LeakSanitizer attaches to the process at exit.
    kesto::makeProcessUndumpable();
#endif
    std::jthread fonts = kesto::readFontConfiguration();
    QApplication application(argc, argv);
    fonts.join();
    const std::unique_ptr<kesto::SingleInstance> instance = kesto::SingleInstance::claim();
    // Another program has these folders: its window comes forward, and nothing here is touched.
    if (!instance) return kesto::askToComeForward() ? 0 : kesto::tellAlreadyOpen();
    if (instance->holdsFolder()) kesto::removeLeftoverTemporaryFiles();
    kesto::setUpApplication();
    kesto::Program program;
    instance->onAskedToComeForward([&program] { kesto::bringToFront(program.window()); });
    return program.run();
}
