#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include "services/bridge/http_transfer.h"

namespace kesto {

class LoopControl;

// Waits until `transfer` has news (its headers, more bytes, its end or its deletion) or the
// model stops. The waiting task resumes from the event loop, never inside one of the reply's own
// signals.
QCoro::Task<> transferActivity(HttpTransfer& transfer, LoopControl& control);

// Gathers the signals transferActivity waits for into one.
class ReplyActivityRelay : public QObject {
    Q_OBJECT

  signals:
    void activity();
};

}  // namespace kesto
