/*
 * Puts secrets on the clipboard and takes them off again after a delay or when the program quits.
 * `copy` keeps a pending entry with the secret's digest and its own copy of the text, and
 * schedules `expire` under that copy's number. Both `expire` and `clearIfStillCopied` compare
 * digests before they clear, so that text copied since then stays.
 */
#include "components/secret_clipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <algorithm>

#include "components/scheduler.h"
#include "services/secret_bytes.h"

namespace kesto {

namespace {

// The UTF-8 bytes are a further copy of the text, so they are wiped once hashed.
QByteArray digestOf(const QString& text) {
    QByteArray bytes = text.toUtf8();
    QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    wipeBytes(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return digest;
}

}  // namespace

SecretClipboard::SecretClipboard(Scheduler& scheduler, QObject* parent)
    : QObject(parent), scheduler_(scheduler) {
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            &SecretClipboard::clearIfStillCopied);
}

SecretClipboard& SecretClipboard::shared() {
    // The application owns the object; the pointer turns null when it is deleted, and a later call
    // makes a new one.
    static QPointer<SecretClipboard> clipboard;
    if (clipboard.isNull()) {
        clipboard = new SecretClipboard(Scheduler::eventLoop(), QCoreApplication::instance());
    }
    return *clipboard;
}

void SecretClipboard::wipe(Pending& entry) {
    // Through constData, which never detaches: the characters are wiped where they lie.
    if (!entry.text.isEmpty()) {
        wipeBytes(const_cast<QChar*>(entry.text.constData()),
                  static_cast<std::size_t>(entry.text.size()) * sizeof(QChar));
    }
    entry.text.clear();
}

void SecretClipboard::copy(const QString& secret) {
    QByteArray digest = digestOf(secret);
    std::vector<Pending> replaced;
    // A secret copied again replaces its entry. The timer of the earlier copy then finds no entry
    // with its number, and the secret gets the full delay anew.
    std::erase_if(pending_, [&](Pending& entry) {
        if (entry.digest != digest) return false;
        replaced.push_back(std::move(entry));
        return true;
    });
    const quint64 copy = ++copies_;
    // Built from the raw characters to get a buffer of its own: wiping a shared one would also
    // wipe the caller's string.
    pending_.push_back({std::move(digest), copy, QString(secret.constData(), secret.size())});

    auto* data = new QMimeData;
    data->setText(pending_.back().text);
    data->setData(QString::fromLatin1(passwordManagerHint), QByteArrayLiteral("secret"));
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setMimeData(data);
    // Only after the clipboard has its new data, since the old data may share these characters.
    for (Pending& entry : replaced) wipe(entry);

    scheduler_.schedule(clearDelay, *this, [this, copy] { expire(copy); });
}

void SecretClipboard::expire(quint64 copy) {
    const auto found = std::find_if(pending_.begin(), pending_.end(),
                                    [copy](const Pending& entry) { return entry.copy == copy; });
    if (found == pending_.end()) return;
    Pending entry = std::move(*found);
    pending_.erase(found);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (digestOf(clipboard->text()) == entry.digest) clipboard->clear();
    // Wiped even when the clipboard holds something else by now, as after copying a second secret.
    wipe(entry);
}

void SecretClipboard::clearIfStillCopied() {
    if (pending_.empty()) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QByteArray current = digestOf(clipboard->text());
    // Checks every pending secret, as an earlier one may be on the clipboard again.
    const bool ours = std::any_of(pending_.begin(), pending_.end(),
                                  [&](const Pending& entry) { return entry.digest == current; });
    if (ours) clipboard->clear();
    for (Pending& entry : pending_) wipe(entry);
    pending_.clear();
}

}  // namespace kesto
