#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <memory>

#include "components/action_result.h"
#include "components/amount_field.h"
#include "components/field.h"
#include "components/keyed_rows.h"
#include "components/result_line.h"
#include "components/tinted_button.h"
#include "screens/record_list.h"
#include "support/appearance.h"
#include "support/payment_test.h"

// The move-in and withdraw screens against the model over a scripted bridge, with the real
// wallet core.
namespace kesto::test {

// Dollars at $80 per LTC, fetched now by the test's clock.
inline constexpr quint64 usdCentsPerLtc = 8000;

class BridgeViewTest : public PaymentTest {
  protected:
    void TearDown() override {
        // Screens go before the model they read.
        shown.reset();
        PaymentTest::TearDown();
    }

    // `view` shown at a desktop width, held until the test ends.
    template <class View>
    View& show(std::unique_ptr<View> view) {
        View& held = *view;
        held.resize(640, held.sizeHint().height());
        held.show();
        shown = std::move(view);
        return held;
    }

    void useUnit(AmountUnit unit) {
        const bool dollars = unit == AmountUnit::usd;
        ModelAccess(*model).setPrice(dollars ? std::optional(LTCPrice{usdCentsPerLtc, clock.now()})
                                             : std::nullopt);
        ModelAccess(*model).setUsdReady(dollars);
        model->setUnit(unit);
    }

    // Types `text` into `field` as a user would, replacing what was there. Tabs, line breaks and
    // other characters no key gives are pasted.
    static void typeInto(Field& field, const QString& text) {
        QLineEdit& edit = *field.lineEdit();
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Backspace);
        const bool typeable =
            std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u' ' && c <= u'~'; });
        if (typeable) {
            QTest::keyClicks(&edit, text);
        } else {
            edit.insert(text);
        }
    }

    static std::optional<QString> failureShown(const ResultLine& line) {
        if (!line.result()) return std::nullopt;
        EXPECT_FALSE(line.result()->ok);
        EXPECT_TRUE(line.isVisibleTo(line.parentWidget()));
        EXPECT_EQ(line.messageLabel()->text(), line.result()->message);
        return line.result()->message;
    }

    // The divider lines drawn under the rows of `list`.
    static int dividers(const RecordList& list) { return list.column()->dividerCount(); }

    AppearanceTest appearance;
    std::unique_ptr<QWidget> shown;
};

}  // namespace kesto::test
