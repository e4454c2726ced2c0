#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <vector>

namespace kesto {

class Scheduler;

// Copies secrets (a key's WIF) to the clipboard marked as secret for clipboard managers, and
// takes each off again 60 s later and when the program quits, if it is still the clipboard's
// text. The clipboard gets characters of its own, which are wiped when they are taken off: had it
// shared the caller's, the caller's wipe would only have detached a copy to wipe, and the
// characters the clipboard let go would have stayed in the heap.
class SecretClipboard : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::seconds clearDelay{60};

    // The MIME entry that tells clipboard managers not to keep the text.
    static constexpr const char* passwordManagerHint = "x-kde-passwordManagerHint";

    explicit SecretClipboard(Scheduler& scheduler, QObject* parent = nullptr);

    // The program's own, on the event loop's timers; lives as long as the application.
    static SecretClipboard& shared();

    // Replaces the clipboard's contents with `secret`. Copying the same secret again starts
    // its 60 s afresh.
    void copy(const QString& secret);

    // Empties the clipboard if its text is a secret copied here and not yet taken off.
    void clearIfStillCopied();

  private:
    struct Pending {
        QByteArray digest;
        quint64 copy = 0;
        QString text;  // the characters the clipboard was given
    };

    // Wipes the entry's characters in place, wherever they are shared.
    static void wipe(Pending& entry);

    void expire(quint64 copy);

    Scheduler& scheduler_;
    std::vector<Pending> pending_;
    quint64 copies_ = 0;
};

}  // namespace kesto
