#include "screens/form_preparation.h"

#include <QLineEdit>
#include <QWidget>

#include <optional>
#include <utility>

#include "components/action_result.h"
#include "components/amount_field.h"
#include "components/awaited_action.h"
#include "components/field.h"
#include "components/result_line.h"

namespace kesto {

QCoro::Task<> prepareFromForm(QWidget& form, ResultLine& result, AmountField& amount,
                              std::function<void(bool)> setBusy,
                              std::function<QCoro::Task<>()> start) {
    // The emptied amount turns the button off; once the sheet closes, the keyboard is back in
    // the amount for the next one.
    const auto emptyAmount = [&amount] {
        amount.field()->lineEdit()->setFocus();
        amount.setText(QString());
    };
    return awaitAction(form, std::move(start), emptyAmount,
                       {.begin =
                            [setBusy, &result] {
                                setBusy(true);
                                result.setResult(std::nullopt);
                            },
                        .showFailure =
                            [&result](const QString& failure) {
                                result.setResult(ActionResult{false, failure});
                            },
                        .end = [setBusy] { setBusy(false); }});
}

}  // namespace kesto
