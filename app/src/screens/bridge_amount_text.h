#pragma once

#include <QString>
#include <QStringView>

namespace kesto {

class AppModel;

// A decimal LTC text from the bridge in the unit amounts are shown in: "−" (U+2212) before a
// negative amount that isn't zero, then the model's format of its litoshis. A part that doesn't
// read counts as 0.
QString bridgeAmountText(const AppModel& model, QStringView decimal);

}  // namespace kesto
