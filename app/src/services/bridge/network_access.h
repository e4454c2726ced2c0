#pragma once

#include <QFuture>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "services/bridge/http_transfer.h"

namespace kesto {

// The bridge client, the price fetch and the event stream all send through HttpTransfer, on the
// main thread, each after awaiting networkReady().

// Completes once a request may be sent: at once, unless requests are held (below) or the trust
// that start-up reads on a worker is still being read (startTrustingExtraCertificateAuthorities);
// then as soon as the hold ends and the trust is installed or refused. Await it before each
// request, so that none holds up the main thread.
QCoro::Task<> networkReady();

// Holds every request back in networkReady() until `released` has finished; an empty future
// holds nothing. The program holds them until its window's first paint, which opening libcurl
// and the first requests' own work on the main thread would otherwise delay.
void holdRequestsUntil(QFuture<void> released);

// Waits until `transfer` has finished or is gone, whichever comes first; resumes from the
// event loop, never inside one of the transfer's own signals.
QCoro::Task<> transferEnded(QPointer<HttpTransfer> transfer);

// Deletes every request still in flight, the event stream too, and closes the connections
// kept alive. For the end of the program's work; the code that awaits a request learns of it
// through transferEnded().
void dropEveryRequest();

}  // namespace kesto
