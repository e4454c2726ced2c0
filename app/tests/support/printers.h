#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

#include "model/payment_records.h"
#include "services/amount_unit.h"
#include "services/bridge/bridge_records.h"
#include "services/bridge/transport_error.h"
#include "services/network.h"

// How a failing test prints the application's values: as their text or their stored word, not
// as the bytes of the object. Every application test program sees these, through its
// precompiled header.

void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QByteArray& bytes, std::ostream* out);

namespace kesto {

void PrintTo(AmountUnit unit, std::ostream* out);
void PrintTo(Network network, std::ostream* out);
void PrintTo(PaymentKind kind, std::ostream* out);
void PrintTo(DepositStatus status, std::ostream* out);
void PrintTo(WithdrawalStatus status, std::ostream* out);
void PrintTo(ScanStatusWord status, std::ostream* out);
void PrintTo(TransportFailure failure, std::ostream* out);

template <typename Case>
void PrintTo(const StateWord<Case>& state, std::ostream* out) {
    PrintTo(state.text(), out);
}

}  // namespace kesto
