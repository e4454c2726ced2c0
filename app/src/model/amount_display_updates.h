#pragma once

#include <QObject>

#include <functional>

#include "services/amount_display.h"

namespace kesto {

class AppModel;

// Calls `show` with the model's amountDisplay each time the unit, the price, whether dollars
// are ready or the bridge's info change, while `receiver` lives. Not at once: a widget is
// built with the model's amount display of its moment.
void followAmountDisplay(const AppModel& model, QObject& receiver,
                         std::function<void(const AmountDisplay&)> show);

}  // namespace kesto
