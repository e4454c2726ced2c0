#include "screens/form_preparation.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>

#include "components/action_result.h"
#include "components/result_line.h"
#include "screens/amount_field.h"
#include "services/user_error.h"

namespace kesto {

QCoro::Task<> prepareFromForm(QWidget& form, ResultLine& result, AmountField& amount,
                              std::function<void(bool)> setBusy,
                              std::function<QCoro::Task<>()> start) {
    const QPointer<QWidget> self(&form);
    setBusy(true);
    result.setResult(std::nullopt);
    std::optional<ActionResult> failure;
    try {
        co_await start();
    } catch (const UserError& error) {
        failure = ActionResult{false, error.message()};
    }
    if (!self) co_return;
    if (failure) {
        result.setResult(std::move(failure));
    } else {
        amount.setText(QString());
    }
    setBusy(false);
}

}  // namespace kesto
