#include "services/bridge/tls_trust.h"

#include <sys/resource.h>
#include <unistd.h>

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

// The worker's own pool. Its thread runs below the usual priority, so that on a machine of
// few cores the reading yields to the window being made; the global pool's threads keep
// theirs.
QThreadPool& workerPool() {
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
    }
    return *pool;
}

constexpr int workerNiceness = 10;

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
        // A thread's own niceness; should it fail, the reading only runs at the usual one.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), workerNiceness);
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
