#include "services/bridge/tls_trust.h"

#include <QCoreApplication>
#include <QFile>
#include <QFutureWatcher>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <optional>
#include <utility>

#include "services/bridge/http_transfer.h"
#include "services/user_error.h"

namespace kesto {
namespace {

// The authorities to trust, or the sentence that says why the file can't be used.
struct AuthorityReading {
    QList<QSslCertificate> authorities;
    QString refusal;
};

// Safe on any thread: it only reads, and leaves the default configuration alone.
AuthorityReading readAuthorities(const QString& path) {
    QFile file(path);
    const QList<QSslCertificate> extra = file.open(QIODevice::ReadOnly)
                                             ? QSslCertificate::fromData(file.readAll(), QSsl::Pem)
                                             : QList<QSslCertificate>();
    if (extra.isEmpty()) {
        return {{}, QStringLiteral("The certificate authorities in “%1” can't be read.").arg(path)};
    }
    // The default list is empty and stands for the system's authorities: adding to it alone
    // would drop them.
    return {QSslConfiguration::systemCaCertificates() + extra, {}};
}

void install(const AuthorityReading& reading) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(reading.authorities);
    QSslConfiguration::setDefaultConfiguration(configuration);
    // A connection kept from before was verified under the old trust.
    forgetConnections();
}

// The worker's own pool, so that a reading held at its gate takes no thread of the global
// pool. It runs at the usual priority: the first request waits for it, and beside other work
// a lowered priority made that wait many times longer than the reading itself.
QThreadPool& workerPool() {
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
    }
    return *pool;
}

// The trust being read on a worker; only the main thread touches it.
struct PendingTrust {
    QFuture<AuthorityReading> reading;
    std::function<void(const QString&)> refused;
    quint64 number = 0;
};

std::optional<PendingTrust> pending;
quint64 trustsStarted = 0;

// Settles the pending trust when it is the one numbered `number`.
void settleIfStill(quint64 number) {
    if (pending && pending->number == number) settleTrustNow();
}

}  // namespace

void trustExtraCertificateAuthorities() {
    settleTrustNow();
    const QString path = qEnvironmentVariable(extraCaFileVariable);
    if (path.isEmpty()) return;
    const AuthorityReading reading = readAuthorities(path);
    if (!reading.refusal.isEmpty()) throw UserError(reading.refusal);
    install(reading);
}

void startTrustingExtraCertificateAuthorities(std::function<void(const QString&)> refused,
                                              QFuture<void> gate) {
    settleTrustNow();
    const QString path = qEnvironmentVariable(extraCaFileVariable);
    if (path.isEmpty()) return;
    PendingTrust& trust = pending.emplace();
    trust.number = ++trustsStarted;
    trust.refused = std::move(refused);
    trust.reading = QtConcurrent::run(&workerPool(), [path, gate]() mutable {
        gate.waitForFinished();
        return readAuthorities(path);
    });
    // Installed as soon as it is read, whether or not a request waits for it by then.
    auto* watcher = new QFutureWatcher<AuthorityReading>(QCoreApplication::instance());
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, number = trust.number] {
                         watcher->deleteLater();
                         settleIfStill(number);
                     });
    watcher->setFuture(trust.reading);
}

QCoro::Task<> trustSettled() {
    while (pending) {
        // A copy: settling the trust meanwhile drops the pending one.
        QFuture<AuthorityReading> reading = pending->reading;
        const quint64 number = pending->number;
        co_await reading;
        settleIfStill(number);
    }
}

void settleTrustNow() {
    if (!pending) return;
    PendingTrust trust = std::move(*pending);
    pending.reset();
    const AuthorityReading reading = trust.reading.result();
    if (reading.refusal.isEmpty()) {
        install(reading);
        return;
    }
    // From the event loop: the caller may be about to send a request, not to show a box.
    if (trust.refused) {
        QTimer::singleShot(
            0, QCoreApplication::instance(),
            [refused = std::move(trust.refused), refusal = reading.refusal] { refused(refusal); });
    }
}

}  // namespace kesto
