#pragma once

#include <QTest>
#include <QUrl>

#include <string>

#include "support/local_bridge_suite.h"
#include "support/patience.h"
#include "support/payment_test.h"
#include "support/result_of.h"
#include "support/wait_for_task.h"

namespace kesto::test {

// `Base` (a WalletTest) against the local bridge: a wallet made through the model, funded on the
// bridge's regtest nodes, refreshed and paid from as the screens do.
template <class Base>
class WalletOnLocalBridge : public OnLocalBridge<Base> {
  protected:
    // The model started with the local bridge's explorer and a coin scan looked at every 100 ms,
    // and a wallet created in it under `passphrase`.
    AppModel& startWallet() {
        AppModel::Options on = this->options();
        on.explorer = QUrl(QString::fromStdString(this->bridge_->explorer_url()));
        on.timings.scanPoll = 100ms;
        AppModel& m = this->WalletTest::start(on);
        this->prompt.choose(passphrase);
        waitForTask(m.createWallet(SecretBytes::copyOf(this->key.span())));
        return m;
    }

    // A new wallet paid `litecoin` and `kesto` (nothing where empty), mined and refreshed.
    AppModel& startFunded(const std::string& litecoin = "10", const std::string& kesto = "10") {
        AppModel& m = startWallet();
        if (!litecoin.empty()) this->bridge_->pay("litecoin", text(this->address), litecoin);
        if (!kesto.empty()) this->bridge_->pay("kesto", text(this->address), kesto);
        this->bridge_->mine("", 1);
        refreshNow();
        return m;
    }

    // One whole refresh pass that begins now.
    void refreshNow() {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !this->model->refreshing(); }, test::patienceMs));
        resultOf(this->model->refresh());
    }

    // Signs the payment under review with the right passphrase and broadcasts it, as the review
    // sheet does; its transaction id.
    QString confirmReview() {
        this->prompt.passphrases.push_back(passphrase);
        return resultOf(this->model->payments().confirm(*this->model->review()));
    }
};

}  // namespace kesto::test
