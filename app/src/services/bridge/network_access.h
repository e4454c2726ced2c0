#pragma once

#include <QPointer>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;
class QNetworkReply;

namespace kesto {

// The one network access manager of the program: the bridge client, the price fetch and the
// event stream all send through it, on the main thread, each after awaiting networkReady().
// Made on first use as a child of the application object, so a QCoreApplication must exist
// by then. A trust of start-up still being read is settled first (see tls_trust.h), so no
// request sent through it trusts less than the system's and the extra authorities.
QNetworkAccessManager& networkAccess();

// Completes once a request may be sent: at once, unless the trust that start-up reads on a
// worker is still being read (startTrustingExtraCertificateAuthorities); then as soon as it is
// installed or refused. Await it before each request, so that none holds up the main thread.
QCoro::Task<> networkReady();

// Call after a failed TLS handshake: the manager's connections keep that verdict for their
// host, so a server whose certificate was mended would go on failing. Clears the connection
// cache as soon as no reply of the manager but the long-lived ones is in flight, since
// clearing it cuts every reply in flight, on every connection, without a word.
void clearConnectionCacheWhenIdle();

// Marks a reply that stays open for as long as its server talks (the event stream). A pending
// clear does not wait for it: it is aborted then, and its reader opens it again.
void markLongLived(QNetworkReply& reply);

// Waits until `reply` has finished or is gone, whichever comes first; resumes from the event
// loop, never inside one of the reply's own signals.
QCoro::Task<> replyEnded(QPointer<QNetworkReply> reply);

// A request the program no longer wants is deleted, which ends its transfer, rather than
// aborted: Qt 6.4 warns ("this method must only be called once") when a reply's own failure
// reaches it after an abort, and a reply still connecting may have one on its way. The code
// that awaits it learns of it through replyEnded().
//
// Deletes every request of the manager still in flight, the long-lived ones too. For the end
// of the program's work.
void dropEveryRequest();

}  // namespace kesto
