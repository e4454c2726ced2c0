#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace kesto {

class AmountField;
class ResultLine;

// Has the model prepare what a bridge form asks for: `setBusy` holds the form while the task
// `start` returns runs; a failure is reported in `result`, a success empties `amount`. Nothing is
// touched once `form` is gone.
QCoro::Task<> prepareFromForm(QWidget& form, ResultLine& result, AmountField& amount,
                              std::function<void(bool)> setBusy,
                              std::function<QCoro::Task<>()> start);

}  // namespace kesto
