/*
 * Builds numbered sample records for the model tests and the text they are stored as. The same
 * number gives the same transaction id everywhere, so a test can seed a stored record and script a
 * bridge answer that refers to it.
 */
#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

#include <optional>

#include "model/app_model.h"

namespace kesto::test {

// A transaction id made of one repeated hex digit pair, numbered.
inline QString sampleTxid(int number) {
    // The number is written in hex and padded with zeros to 64 digits, so 10 gives 63 zeros and an
    // "a".
    return QStringLiteral("%1").arg(number, 64, 16, QLatin1Char('0'));
}

inline Outgoing sampleOutgoing(int number, const QDateTime& time,
                               Network network = Network::kesto) {
    Outgoing record;
    record.txid = sampleTxid(number);
    record.network = network;
    record.kind = PaymentKind::send;
    record.to = QStringLiteral("ltc1qrecipient%1").arg(number);
    record.amount = Litoshis(100'000 + static_cast<quint64>(number));
    record.change = Litoshis(5'000);
    // The spent coin's id is offset by 1000, so record 1 spends output 0 of transaction 1001 and
    // not of itself.
    record.spent = {sampleTxid(1000 + number) + QStringLiteral(":0")};
    record.time = time;
    return record;
}

inline Withdrawal sampleWithdrawal(int number, const QDateTime& time,
                                   const QString& status = QStringLiteral("sending")) {
    Withdrawal record;
    record.txid = sampleTxid(number);
    record.to = QStringLiteral("ltc1qpayout%1").arg(number);
    record.amount = QStringLiteral("10000000");
    record.time = time;
    record.status = WithdrawalState(status);
    return record;
}

// A list as the settings file stores it.
template <class Record>
QByteArray storedText(const std::vector<Record>& records) {
    QJsonArray array;
    for (const Record& record : records) array.append(record.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

}  // namespace kesto::test
