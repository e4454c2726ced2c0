#pragma once

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "services/bridge/http_transfer.h"

namespace kesto {

// The bridge client, the price fetch and the event stream all send through HttpTransfer, on the
// main thread, each after awaiting networkReady().

// Completes once a request may be sent: at once, unless the trust that start-up reads on a
// worker is still being read (startTrustingExtraCertificateAuthorities); then as soon as it is
// installed or refused. Await it before each request, so that none holds up the main thread.
QCoro::Task<> networkReady();

// Waits until `transfer` has finished or is gone, whichever comes first; resumes from the
// event loop, never inside one of the transfer's own signals.
QCoro::Task<> transferEnded(QPointer<HttpTransfer> transfer);

// Deletes every request still in flight, the event stream too, and closes the connections
// kept alive. For the end of the program's work; the code that awaits a request learns of it
// through transferEnded().
void dropEveryRequest();

}  // namespace kesto
