#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>
#include <vector>

#include "screens/in_flight_card.h"
#include "services/bridge/bridge_records.h"

namespace kesto {

class AppModel;

// The cards of everything under way, at `now`: the deposits the bridge hasn't credited or
// refunded, in its order; the withdrawals whose payout has no block yet, newest first; the
// Litecoin payments the model still tracks, newest first. Amounts in the model's unit.
std::vector<InFlightCard> inFlightCards(const AppModel& model, const QDateTime& now);

// About how long `blocks` Litecoin blocks take at 2.5 minutes each, at least one block:
// "About 3 minutes", "About an hour", "About 1.5 hours".
QString remainingTimeText(qint64 blocks);

// When the newest Litecoin block the bridge knows is 15 minutes old or more at `now`, and the
// program has seen its height stand still for `heightUnchanged`, 15 minutes or more too, the
// sentence that says Litecoin is late, with the smaller of the two ages; nothing otherwise. A
// wall clock set ahead can't raise it on its own.
std::optional<QString> blockStallNote(const std::optional<BridgeStatus>& status,
                                      const QDateTime& now,
                                      std::chrono::milliseconds heightUnchanged);

}  // namespace kesto
