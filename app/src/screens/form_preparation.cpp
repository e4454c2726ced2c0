/*
 * Holds the wiring and the asynchronous run that bridge forms share. connectAmountForm joins the
 * amount, the button and the balance tile to the model once, when a form is set up.
 * prepareFromForm runs a form's task through awaitAction, with steps for its beginning, failure,
 * success and end that hold the form, report the result and empty the amount.
 */
#include "screens/form_preparation.h"

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <optional>
#include <utility>

#include "components/action_result.h"
#include "components/amount_field.h"
#include "components/awaited_action.h"
#include "components/balance_tile.h"
#include "components/field.h"
#include "components/result_line.h"
#include "model/amount_display_updates.h"
#include "model/app_model.h"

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
    // This function isn't a coroutine: it returns awaitAction's task, and its own parameters end
    // here. `setBusy` is therefore copied into the steps, while `result` and `amount` are held by
    // reference and have to live as long as the form.
    return awaitAction(form, std::move(start), emptyAmount,
                       {.begin =
                            [setBusy, &result] {
                                setBusy(true);
                                // An earlier failure doesn't stay on show during a new attempt.
                                result.setResult(std::nullopt);
                            },
                        .showFailure =
                            [&result](const QString& failure) {
                                result.setResult(ActionResult{false, failure});
                            },
                        .end = [setBusy] { setBusy(false); }});
}

void connectAmountForm(QWidget& form, AppModel& model, BalanceTile& tile, AmountField& amount,
                       QPushButton& button, std::function<void()> review,
                       std::function<void()> updateButton) {
    // In a dialog, Return also clicks an auto-default button, so `review` could run twice.
    button.setAutoDefault(false);
    // Copied here, because the last use below moves it away.
    QObject::connect(&button, &QPushButton::clicked, &form, review);
    // Not run here: the button's first state is left to the caller.
    QObject::connect(&amount, &AmountField::textChanged, &form, std::move(updateButton));
    // Return in the form's last field is its button's.
    QObject::connect(amount.field()->lineEdit(), &QLineEdit::returnPressed, &form,
                     [&button, review = std::move(review)] {
                         // The line edit reports Return whatever state the button is in.
                         if (button.isEnabled()) review();
                     });
    // The choice goes to the model first; the tile and the amount get it back through
    // followAmountDisplay.
    QObject::connect(&tile, &BalanceTile::unitChosen, &model, &AppModel::setUnit);
    followAmountDisplay(model, form, [&tile, &amount](const AmountDisplay& amounts) {
        tile.setAmountDisplay(amounts);
        amount.setAmountDisplay(amounts);
    });
}

}  // namespace kesto
