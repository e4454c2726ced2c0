/*
 * Records chosen Qt messages by putting a handler in front of the installed one. The watch object
 * keeps its state in globals, because a Qt handler is a plain function, and one mutex guards them
 * against messages from other threads.
 */
#include "support/qt_message_watch.h"

#include <QtGlobal>

#include <mutex>
#include <stdexcept>

namespace kesto::test {
namespace {

// Qt's network thread may warn too.
std::mutex watchMutex;
std::vector<QString> watchedFragments;
std::vector<QString> kept;
QtMessageHandler previous = nullptr;
bool watching = false;

void keepWatched(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    QtMessageHandler next = nullptr;
    {
        const std::lock_guard lock(watchMutex);
        next = previous;
        for (const QString& fragment : watchedFragments) {
            if (message.contains(fragment)) {
                kept.push_back(message);
                break;
            }
        }
    }
    // Called after the lock is released: a handler that itself logs through Qt would otherwise
    // deadlock on the mutex.
    if (next) next(type, context, message);
}

}  // namespace

QtMessageWatch::QtMessageWatch(std::vector<QString> fragments) {
    const std::lock_guard lock(watchMutex);
    if (watching) throw std::logic_error("one Qt message watch at a time");
    watching = true;
    watchedFragments = std::move(fragments);
    kept.clear();
    // Installed under the lock, so a message arriving at once waits until previous is set.
    previous = qInstallMessageHandler(keepWatched);
}

QtMessageWatch::~QtMessageWatch() {
    qInstallMessageHandler(previous);
    const std::lock_guard lock(watchMutex);
    watching = false;
    watchedFragments.clear();
    previous = nullptr;
}

std::vector<QString> QtMessageWatch::seen() const {
    const std::lock_guard lock(watchMutex);
    return kept;
}

std::vector<QString> replyMisuseWarnings() {
    return {QStringLiteral("device not open"), QStringLiteral("must only be called once")};
}

}  // namespace kesto::test
