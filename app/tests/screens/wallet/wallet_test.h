#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

#include "components/amount_field.h"
#include "components/field.h"
#include "screens/wallet_view.h"
#include "support/patience.h"
#include "support/payment_test.h"

// The wallet view over a model of the wallet's own key, against a scripted HTTPS bridge.
namespace kesto::test {

class WalletScreenTest : public PaymentTest {
  protected:
    void TearDown() override {
        // The view goes before the model it reads.
        wallet.reset();
        PaymentTest::TearDown();
    }

    // The model with the bridge's terms and both balances, on the wall clock (the dollar price
    // is checked against it where amounts are drawn) unless a test moves its own, and the view
    // over it.
    AppModel& startWallet(
        const std::vector<Utxo>& litecoinCoins = {}, const std::vector<Utxo>& kestoCoins = {},
        std::function<QDateTime()> clockUsed = [] { return QDateTime::currentDateTimeUtc(); }) {
        holdKey();
        scriptInfo();
        AppModel::Options clocked = options();
        clocked.clock = std::move(clockUsed);
        AppModel& m = WalletTest::start(std::move(clocked));
        m.setUnit(AmountUnit::ltc);
        ModelAccess(m).setInfo(BridgeInfo::fromJson(toQt(info)));
        ModelAccess(m).setLtc(view(litecoinCoins));
        ModelAccess(m).setVm(view(kestoCoins));
        return m;
    }

    WalletView& showView() {
        wallet = std::make_unique<WalletView>(*model);
        wallet->resize(720, 1400);
        wallet->show();
        return *wallet;
    }

    void type(Field* field, const QString& text) {
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), text);
    }

    void typeAmount(const QString& text) { type(wallet->amountField()->field(), text); }

    // Presses "Review" and waits for the preparation to end.
    void pressReview() {
        QTest::mouseClick(wallet->reviewButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !wallet->sending(); }, test::patienceMs));
    }

    void usePrice(quint64 usdCents) {
        ModelAccess(*model).setPrice(LTCPrice{usdCents, QDateTime::currentDateTimeUtc()});
        ModelAccess(*model).setUsdReady(true);
    }

    std::unique_ptr<WalletView> wallet;
};

}  // namespace kesto::test
