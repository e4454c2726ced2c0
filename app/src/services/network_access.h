#pragma once

class QNetworkAccessManager;

namespace kesto {

// The one network access manager of the program: the bridge client, the price fetch and the
// event stream all send through it, on the main thread. Made on first use as a child of the
// application object, so a QCoreApplication must exist by then.
QNetworkAccessManager& networkAccess();

// Call after a failed TLS handshake: the manager's connections keep that verdict for their
// host, so a server whose certificate was mended would go on failing. Clears the connection
// cache as soon as no reply of the manager is in flight, since clearing it cuts every reply
// in flight, on every connection, without a word.
void clearConnectionCacheWhenIdle();

}  // namespace kesto
