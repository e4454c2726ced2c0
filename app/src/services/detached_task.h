#pragma once

#include <QLoggingCategory>

#include <qcoro/qcorotask.h>

namespace kesto {

// Lets `task`, already running, go on to its end with no one awaiting it. A dropped task's
// failure goes nowhere, so one that `task` throws is written to `log` as "<doing> failed: " and
// what the failure says (`loggableFailure`), and the program goes on. `doing` names the work,
// never a secret or an address. A task a user waits on must also end what the user sees
// (awaitAction does).
void runDetached(QCoro::Task<> task, const QLoggingCategory& log, const char* doing);

}  // namespace kesto
