#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

struct x509_store_st;

namespace kesto {

// The environment variable that names a PEM file of certificate authorities trusted besides
// the system's; the local bridge and the tests use it for their own authority.
inline constexpr char extraCaFileVariable[] = "KESTO_EXTRA_CA_FILE";

// Every request trusts the system's certificate authorities and the extra ones the calls below
// install: both in one store, sharedTrustStore().

// Trusts the authorities of the file named by KESTO_EXTRA_CA_FILE besides the system's, at
// once; the system's alone when the variable is unset or empty. A trust still being read by
// startTrustingExtraCertificateAuthorities() is settled first, so that it can't land over this
// one.
// Throws: UserError when the file can't be read or holds no PEM certificate; the trust stays
// as it was.
void trustExtraCertificateAuthorities();

// The same trust without holding up start-up: the file is read on a worker thread, and the
// main thread installs what it holds once it is read. Until then every request waits in
// trustSettled(), so none goes out trusting less than both. When the file can't be read or holds no
// PEM certificate, the trust stays as it was and `refused` is called with the sentence that says
// so, from the main thread's event loop. With the variable unset or empty, the system's
// authorities alone are trusted, at once. Call it on the main thread, once the application
// object exists.
// In: gate: the worker waits for it before it reads; an empty future lets it start at once.
void startTrustingExtraCertificateAuthorities(std::function<void(const QString&)> refused,
                                              QFuture<void> gate = {});

// Completes once no trust started above is still being read: at once when none is, else as
// soon as it is installed or refused. Every request awaits it before it is sent.
QCoro::Task<> trustSettled();

// The store of authorities every connection trusts: the system's, from the bundle that libcurl
// names, and the extra ones installed, parsed once for all connections. Made on a worker while
// a request awaits trustSettled(); made here, on the caller's thread, only when the extra ones
// changed since and no request waited for it. Call it on the main thread.
x509_store_st* sharedTrustStore();

// The DER encodings of the extra authorities trusted now, in their file's order. Call it on the
// main thread.
QList<QByteArray> trustedExtraAuthorities();

// Settles a trust still being read right away, waiting for its worker if need be; nothing
// when none is pending. For the one place that must hand out a network connection now.
void settleTrustNow();

}  // namespace kesto
