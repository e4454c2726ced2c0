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
    static QPointer<SecretClipboard> clipboard;
    if (clipboard.isNull()) {
        clipboard = new SecretClipboard(Scheduler::eventLoop(), QCoreApplication::instance());
    }
    return *clipboard;
}

void SecretClipboard::copy(const QString& secret) {
    QByteArray digest = digestOf(secret);
    std::erase_if(pending_, [&](const Pending& entry) { return entry.digest == digest; });
    const quint64 copy = ++copies_;
    pending_.push_back({std::move(digest), copy});

    auto* data = new QMimeData;
    data->setText(secret);
    data->setData(QString::fromLatin1(passwordManagerHint), QByteArrayLiteral("secret"));
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setMimeData(data);

    scheduler_.schedule(clearDelay, *this, [this, copy] { expire(copy); });
}

void SecretClipboard::expire(quint64 copy) {
    const auto found = std::find_if(pending_.begin(), pending_.end(),
                                    [copy](const Pending& entry) { return entry.copy == copy; });
    if (found == pending_.end()) return;
    const QByteArray digest = found->digest;
    pending_.erase(found);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (digestOf(clipboard->text()) == digest) clipboard->clear();
}

void SecretClipboard::clearIfStillCopied() {
    if (pending_.empty()) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QByteArray current = digestOf(clipboard->text());
    const bool ours = std::any_of(pending_.begin(), pending_.end(),
                                  [&](const Pending& entry) { return entry.digest == current; });
    pending_.clear();
    if (ours) clipboard->clear();
}

}  // namespace kesto
