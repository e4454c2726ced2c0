/*
 * Builds an app model with its loops off and its unit set to LTC, and prices dated back from now.
 */
#include "quiet_model.h"

std::unique_ptr<kesto::AppModel> quietModel() {
    kesto::AppModel::Options options;
    options.startLoops = false;
    auto model = std::make_unique<kesto::AppModel>(options);
    model->setUnit(kesto::AmountUnit::ltc);
    return model;
}

kesto::LTCPrice priceAged(quint64 usdCents, qint64 ageSeconds) {
    return {usdCents, QDateTime::currentDateTimeUtc().addSecs(-ageSeconds)};
}
