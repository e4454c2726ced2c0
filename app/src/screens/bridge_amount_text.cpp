/*
 * Formats a decimal text from the bridge through the model, adding the minus sign itself, and only
 * when the parsed amount isn't zero.
 */
#include "screens/bridge_amount_text.h"

#include "model/app_model.h"
#include "services/amounts.h"

namespace kesto {

QString bridgeAmountText(const AppModel& model, QStringView decimal) {
    const SignedLitoshis amount = decimalLitoshis(decimal);
    const QString formatted = model.format(amount.litoshis);
    return amount.negative && amount.litoshis != 0 ? QStringLiteral("\u2212") + formatted
                                                   : formatted;
}

}  // namespace kesto
