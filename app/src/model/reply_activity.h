#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

class QNetworkReply;

namespace kesto {

class LoopControl;

// Waits until `reply` has news (its headers, more bytes, its end or its deletion) or the model
// stops. The waiting task resumes from the event loop, never inside one of the reply's own
// signals.
QCoro::Task<> replyActivity(QNetworkReply& reply, LoopControl& control);

// Gathers the signals replyActivity waits for into one.
class ReplyActivityRelay : public QObject {
    Q_OBJECT

  signals:
    void activity();
};

}  // namespace kesto
