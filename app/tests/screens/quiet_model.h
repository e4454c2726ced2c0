#pragma once

#include <QDateTime>

#include <memory>

#include "model/app_model.h"

// A model that starts none of its background loops, so that only the test changes it.
std::unique_ptr<kesto::AppModel> quietModel();

// A dollar price fetched `age` seconds ago by the wall clock.
kesto::LTCPrice priceAged(quint64 usdCents, qint64 ageSeconds);
