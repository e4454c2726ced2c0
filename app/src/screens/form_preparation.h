#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

class QPushButton;
class QWidget;

namespace kesto {

class AmountField;
class AppModel;
class BalanceTile;
class ResultLine;

// What a bridge form's balance, amount and button do alike: `review` runs on the button's click
// and on Return in the amount, while the button is enabled; `updateButton` runs when the amount
// changes; a unit chosen on the tile becomes the model's, and both follow the model's amounts.
void connectAmountForm(QWidget& form, AppModel& model, BalanceTile& tile, AmountField& amount,
                       QPushButton& button, std::function<void()> review,
                       std::function<void()> updateButton);

// Has the model prepare what a bridge form asks for: `setBusy` holds the form while the task
// `start` returns runs; a failure is reported in `result`, a success empties `amount`. Nothing is
// touched once `form` is gone.
QCoro::Task<> prepareFromForm(QWidget& form, ResultLine& result, AmountField& amount,
                              std::function<void(bool)> setBusy,
                              std::function<QCoro::Task<>()> start);

}  // namespace kesto
