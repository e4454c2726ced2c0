// Loaded into a program with LD_PRELOAD by app_first_paint_bench, so that the program itself
// is measured as it is built: once the application object exists it watches for the end of
// the first paint of the program's main window, writes the monotonic time of it, the number of
// shared objects loaded by then and the window's title to the file descriptor named by
// KESTO_PROBE_FD, with the process's resident memory then and again 3 s later, and quits the
// application.
#include <link.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <cstdio>

#include "process_figures.h"

namespace {

using kesto::bench::monotonicSeconds;
using kesto::bench::residentMiB;

// The shared objects loaded, the program itself and the probe included.
int loadedObjects() {
    int count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info*, std::size_t, void* counted) {
            ++*static_cast<int*>(counted);
            return 0;
        },
        &count);
    return count;
}

void report(const char* line) {
    const int fd = qEnvironmentVariableIntValue("KESTO_PROBE_FD");
    if (fd > 0) (void)!write(fd, line, std::char_traits<char>::length(line));
}

class FirstPaintProbe : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || seen_) return false;
        auto* window = qobject_cast<QMainWindow*>(watched);
        if (!window || !window->isWindow()) return false;
        seen_ = true;
        // After the paint of the whole window, which this event begins.
        QTimer::singleShot(0, this, [window = QPointer<QMainWindow>(window)] {
            char line[96];
            std::snprintf(line, sizeof line, "painted %.6f\nlibraries %d\npaint_resident %.3f\n",
                          monotonicSeconds(), loadedObjects(), residentMiB());
            report(line);
            // Which screen was painted: the caller checks it is the one it set up.
            const QByteArray title = window ? window->windowTitle().toUtf8() : QByteArray();
            report(("title " + title.simplified() + '\n').constData());
            QTimer::singleShot(3'000, QCoreApplication::instance(), [] {
                char resident[64];
                std::snprintf(resident, sizeof resident, "resident %.3f\n", residentMiB());
                report(resident);
                QCoreApplication::quit();
            });
        });
        return false;
    }

  private:
    bool seen_ = false;
};

void watchForFirstPaint() {
    auto* probe = new FirstPaintProbe;
    probe->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(probe);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForFirstPaint)
