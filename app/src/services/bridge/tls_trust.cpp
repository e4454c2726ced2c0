#include "services/bridge/tls_trust.h"

#include <QCoreApplication>
#include <QFile>
#include <QFutureWatcher>
#include <QPointer>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <openssl/crypto.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <qcoro/qcorofuture.h>

#include <memory>
#include <optional>
#include <utility>

#include "services/bridge/curl_library.h"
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

using StoreHandle = std::shared_ptr<X509_STORE>;

// Where libcurl would read the system's authorities: its bundle, else its folder.
struct SystemAuthorities {
    QByteArray bundle;
    QByteArray folder;
};

// Opens libcurl on the first call; none when it can't be, and no request then goes out.
SystemAuthorities systemAuthorities() {
    static const SystemAuthorities named = [] {
        SystemAuthorities found;
        const CurlLibrary* curl = openCurl().library;
        if (!curl) return found;
        CURL* easy = curl->easyInit();
        char* bundle = nullptr;
        char* folder = nullptr;
        if (easy && curl->easyGetinfo(easy, CURLINFO_CAINFO, &bundle) == CURLE_OK && bundle) {
            found.bundle = bundle;
        }
        if (easy && curl->easyGetinfo(easy, CURLINFO_CAPATH, &folder) == CURLE_OK && folder) {
            found.folder = folder;
        }
        curl->easyCleanup(easy);
        return found;
    }();
    return named;
}

// The DER encodings of the certificates `store` holds.
QSet<QByteArray> encodingsIn(X509_STORE* store) {
    QSet<QByteArray> encodings;
    STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
    for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
        X509* held = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i));
        if (!held) continue;
        unsigned char* bytes = nullptr;
        const int size = i2d_X509(held, &bytes);
        if (size > 0) encodings.insert(QByteArray(reinterpret_cast<const char*>(bytes), size));
        OPENSSL_free(bytes);
    }
    return encodings;
}

// The system's authorities and `listed` in one store. Safe on any thread.
StoreHandle makeStore(const SystemAuthorities& system, const QList<QSslCertificate>& listed) {
    StoreHandle store(X509_STORE_new(), X509_STORE_free);
    if (!store) return store;
    // A bundle that can't be read leaves the system's authorities out, as curl would.
    if (!system.bundle.isEmpty()) {
        X509_STORE_load_file(store.get(), system.bundle.constData());
    } else if (!system.folder.isEmpty()) {
        X509_STORE_load_path(store.get(), system.folder.constData());
    }
    // Qt's list holds the system's authorities too: parsing each again only for its copy to be
    // refused was a third of the store's making.
    const QSet<QByteArray> loaded = encodingsIn(store.get());
    for (const QSslCertificate& authority : listed) {
        const QByteArray der = authority.toDer();
        if (loaded.contains(der)) continue;
        const auto* bytes = reinterpret_cast<const unsigned char*>(der.constData());
        if (X509* made = d2i_X509(nullptr, &bytes, der.size())) {
            // A second copy of one already there is refused, and harmless.
            X509_STORE_add_cert(store.get(), made);
            X509_free(made);
        }
    }
    return store;
}

// The shared store, and the one being made for a list that changed; only the main thread
// touches it.
struct TrustStore {
    QList<QSslCertificate> listed;
    StoreHandle store;
    QList<QSslCertificate> makingFor;
    QFuture<StoreHandle> making;
    quint64 makings = 0;
};

TrustStore& trustStore() {
    static TrustStore held;
    return held;
}

QThreadPool& workerPool();

// The store for Qt's current list, made on the worker while the caller waits.
QCoro::Task<> storeMade() {
    TrustStore& trust = trustStore();
    for (;;) {
        const QList<QSslCertificate> listed =
            QSslConfiguration::defaultConfiguration().caCertificates();
        if (trust.store && trust.listed == listed) co_return;
        if (!trust.making.isValid() || trust.makingFor != listed) {
            trust.makingFor = listed;
            ++trust.makings;
            // The first one opens libcurl there too, off the main thread.
            trust.making = QtConcurrent::run(
                &workerPool(), [listed] { return makeStore(systemAuthorities(), listed); });
        }
        // A copy: a change of list meanwhile starts another.
        QFuture<StoreHandle> making = trust.making;
        const quint64 number = trust.makings;
        co_await making;
        if (trust.makings == number && trust.making.isValid()) {
            trust.listed = trust.makingFor;
            trust.store = making.result();
            trust.making = {};
        }
        // Done for the list still trusted, even when no store could be made (out of memory):
        // the connection then makes its own or is refused, and the wait never spins.
        if (trust.listed == listed &&
            trust.listed == QSslConfiguration::defaultConfiguration().caCertificates()) {
            co_return;
        }
    }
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
    co_await storeMade();
}

x509_store_st* sharedTrustStore() {
    TrustStore& trust = trustStore();
    const QList<QSslCertificate> listed =
        QSslConfiguration::defaultConfiguration().caCertificates();
    if (!trust.store || trust.listed != listed) {
        trust.listed = listed;
        trust.store = makeStore(systemAuthorities(), listed);
    }
    return trust.store.get();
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
