#include "services/bridge/tls_trust.h"

#include <QCoreApplication>
#include <QFile>
#include <QFutureWatcher>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <qcoro/qcorofuture.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "services/bridge/curl_library.h"
#include "services/bridge/http_transfer.h"
#include "services/user_error.h"

namespace kesto {
namespace {

// Far above any bundle of authorities; a larger file is refused rather than read whole.
constexpr qint64 largestAuthorityFile = 4 << 20;

using Authority = std::shared_ptr<X509>;
using Authorities = std::vector<Authority>;

// The authorities to trust, or the sentence that says why the file can't be used.
struct AuthorityReading {
    Authorities authorities;
    QString refusal;
};

// Every certificate of the PEM text, in its order; text around them is skipped.
Authorities pemCertificates(const QByteArray& pem) {
    Authorities found;
    const std::unique_ptr<BIO, decltype(&BIO_free)> text(
        BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())), BIO_free);
    if (!text) return found;
    while (X509* read = PEM_read_bio_X509(text.get(), nullptr, nullptr, nullptr)) {
        found.emplace_back(read, X509_free);
    }
    // The end of the text is told as an error.
    ERR_clear_error();
    return found;
}

// Safe on any thread: it only reads.
AuthorityReading readAuthorities(const QString& path) {
    QFile file(path);
    Authorities extra;
    if (file.open(QIODevice::ReadOnly) && file.size() <= largestAuthorityFile) {
        extra = pemCertificates(file.read(largestAuthorityFile));
    }
    if (extra.empty()) {
        return {{}, QStringLiteral("The certificate authorities in “%1” can't be read.").arg(path)};
    }
    return {std::move(extra), {}};
}

// The extra authorities trusted now, and how many times they were installed; only the main
// thread touches them.
struct InstalledTrust {
    Authorities extra;
    quint64 installs = 0;
};

InstalledTrust& installed() {
    static InstalledTrust trust;
    return trust;
}

void install(Authorities extra) {
    installed().extra = std::move(extra);
    ++installed().installs;
    // A connection kept from before was verified under the old trust.
    forgetConnections();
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

// The system's authorities and `extra` in one store. Safe on any thread.
StoreHandle makeStore(const SystemAuthorities& system, const Authorities& extra) {
    StoreHandle store(X509_STORE_new(), X509_STORE_free);
    if (!store) return store;
    // A bundle that can't be read leaves the system's authorities out, as curl would.
    if (!system.bundle.isEmpty()) {
        X509_STORE_load_file(store.get(), system.bundle.constData());
    } else if (!system.folder.isEmpty()) {
        X509_STORE_load_path(store.get(), system.folder.constData());
    }
    // One the system trusts already is refused, and harmless.
    for (const Authority& authority : extra) X509_STORE_add_cert(store.get(), authority.get());
    ERR_clear_error();
    return store;
}

// The shared store, made for the installs counted in `madeFor`, and the one being made for a
// later install; only the main thread touches it.
struct TrustStore {
    StoreHandle store;
    quint64 madeFor = 0;
    QFuture<StoreHandle> making;
    quint64 makingFor = 0;
    quint64 makings = 0;
};

TrustStore& trustStore() {
    static TrustStore held;
    return held;
}

QThreadPool& workerPool();

// The store for the authorities installed now, made on the worker while the caller waits.
QCoro::Task<> storeMade() {
    TrustStore& trust = trustStore();
    for (;;) {
        const quint64 wanted = installed().installs;
        if (trust.store && trust.madeFor == wanted) co_return;
        if (!trust.making.isValid() || trust.makingFor != wanted) {
            trust.makingFor = wanted;
            ++trust.makings;
            // The first one opens libcurl there too, off the main thread.
            trust.making = QtConcurrent::run(&workerPool(), [extra = installed().extra] {
                return makeStore(systemAuthorities(), extra);
            });
        }
        // A copy: an install meanwhile starts another.
        QFuture<StoreHandle> making = trust.making;
        const quint64 number = trust.makings;
        co_await making;
        if (trust.makings == number && trust.making.isValid()) {
            trust.madeFor = trust.makingFor;
            trust.store = making.result();
            trust.making = {};
        }
        // Done for the trust still installed, even when no store could be made (out of
        // memory): the connection then makes its own or is refused, and the wait never spins.
        if (trust.madeFor == wanted && wanted == installed().installs) co_return;
    }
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
    if (path.isEmpty()) {
        install({});
        return;
    }
    AuthorityReading reading = readAuthorities(path);
    if (!reading.refusal.isEmpty()) throw UserError(reading.refusal);
    install(std::move(reading.authorities));
}

void startTrustingExtraCertificateAuthorities(std::function<void(const QString&)> refused,
                                              QFuture<void> gate) {
    settleTrustNow();
    const QString path = qEnvironmentVariable(extraCaFileVariable);
    if (path.isEmpty()) {
        install({});
        return;
    }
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
    if (!trust.store || trust.madeFor != installed().installs) {
        trust.madeFor = installed().installs;
        trust.store = makeStore(systemAuthorities(), installed().extra);
    }
    return trust.store.get();
}

QList<QByteArray> trustedExtraAuthorities() {
    QList<QByteArray> encodings;
    for (const Authority& authority : installed().extra) {
        unsigned char* bytes = nullptr;
        const int size = i2d_X509(authority.get(), &bytes);
        if (size > 0) encodings.append(QByteArray(reinterpret_cast<const char*>(bytes), size));
        OPENSSL_free(bytes);
    }
    return encodings;
}

void settleTrustNow() {
    if (!pending) return;
    PendingTrust trust = std::move(*pending);
    pending.reset();
    AuthorityReading reading = trust.reading.result();
    if (reading.refusal.isEmpty()) {
        install(std::move(reading.authorities));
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
