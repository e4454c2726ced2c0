/*
 * Ties one callback to four model signals; it reads the amount display afresh on each, and Qt
 * drops the connections when the model or the receiver goes.
 */
#include "model/amount_display_updates.h"

#include "model/app_model.h"

namespace kesto {

void followAmountDisplay(const AppModel& model, QObject& receiver,
                         std::function<void(const AmountDisplay&)> show) {
    const auto update = [&model, show = std::move(show)] { show(model.amountDisplay()); };
    for (const auto changed : {&AppModel::unitChanged, &AppModel::priceChanged,
                               &AppModel::usdReadyChanged, &AppModel::infoChanged}) {
        QObject::connect(&model, changed, &receiver, update);
    }
}

}  // namespace kesto
