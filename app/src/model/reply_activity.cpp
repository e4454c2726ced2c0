#include "model/reply_activity.h"

#include <QNetworkReply>

#include <qcoro/qcorosignal.h>

#include "model/loop_control.h"

namespace kesto {

QCoro::Task<> replyActivity(QNetworkReply& reply, LoopControl& control) {
    ReplyActivityRelay relay;
    QObject::connect(&reply, &QNetworkReply::metaDataChanged, &relay, &ReplyActivityRelay::activity,
                     Qt::QueuedConnection);
    QObject::connect(&reply, &QNetworkReply::readyRead, &relay, &ReplyActivityRelay::activity,
                     Qt::QueuedConnection);
    QObject::connect(&reply, &QNetworkReply::finished, &relay, &ReplyActivityRelay::activity,
                     Qt::QueuedConnection);
    QObject::connect(&reply, &QObject::destroyed, &relay, &ReplyActivityRelay::activity,
                     Qt::QueuedConnection);
    QObject::connect(&control, &LoopControl::stopRequested, &relay, &ReplyActivityRelay::activity,
                     Qt::QueuedConnection);
    co_await qCoro(&relay, &ReplyActivityRelay::activity);
}

}  // namespace kesto
