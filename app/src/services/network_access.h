#pragma once

class QNetworkAccessManager;
class QNetworkReply;

namespace kesto {

// The one network access manager of the program: the bridge client, the price fetch and the
// event stream all send through it, on the main thread. Made on first use as a child of the
// application object, so a QCoreApplication must exist by then.
QNetworkAccessManager& networkAccess();

// Call after a failed TLS handshake: the manager's connections keep that verdict for their
// host, so a server whose certificate was mended would go on failing. Clears the connection
// cache as soon as no reply of the manager but the long-lived ones is in flight, since
// clearing it cuts every reply in flight, on every connection, without a word.
void clearConnectionCacheWhenIdle();

// Marks a reply that stays open for as long as its server talks (the event stream). A pending
// clear does not wait for it: it is aborted then, and its reader opens it again.
void markLongLived(QNetworkReply& reply);

}  // namespace kesto
