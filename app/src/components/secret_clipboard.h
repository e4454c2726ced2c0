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
// text. Only a digest of each secret is kept.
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
    };

    void expire(quint64 copy);

    Scheduler& scheduler_;
    std::vector<Pending> pending_;
    quint64 copies_ = 0;
};

}  // namespace kesto
