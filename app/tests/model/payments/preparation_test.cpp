/*
 * Checks how a payment is prepared, from the bridge's terms and the coins held to a plan waiting
 * for review, and where a preparation is refused. Most tests fund some coins, which also scripts
 * the bridge's answer for their transaction, start the model with them, run a prepare call and
 * read m.review(). A sweep hands its payment back instead. Request counts show how far a refused
 * preparation got. Expected plans come from calling WalletCore directly with the same coins, and
 * the fixture's Litecoin rate of 3 is used unless a test scripts another.
 */
#include "model/bridge_terms.h"
#include "support/payment_test.h"

namespace kesto::test {
namespace {

class Preparation : public PaymentTest {};

// Gives "txid:vout", the form in which an Outgoing lists its spent coins. The two are matched as
// text, so they have to be written alike.
QString outpoint(const Utxo& coin) {
    return coin.txid + u':' + QString::number(coin.vout);
}

// The id is 7 padded with zeros to 64 characters, a well-formed txid that is the same for each
// payment made here. Payments differ by their network and spent coins.
Outgoing pending(Network network, std::vector<QString> spent) {
    return {QStringLiteral("%1").arg(7, 64, 10, QLatin1Char('0')),
            network,
            PaymentKind::send,
            QStringLiteral("somewhere"),
            Litoshis(1),
            Litoshis(),
            std::move(spent),
            QDateTime(QDate(2026, 3, 1), QTime(11, 0), Qt::UTC)};
}

TEST_F(Preparation, TheFeeRateFollowsTheBridgesRateWithinItsBounds) {
    struct Case {
        // Without a value the field is taken out of the terms altogether, which is a different
        // case from a rate of 0.
        std::optional<int> ltcFeeRate;
        bool withInfo;
        quint64 litecoin;
    };
    // A rate the bridge names is used as it is from 1 upwards, while 0 and -4 are raised to 1.
    // With no rate, or no terms at all, the fallback is 2.
    const Case cases[] = {
        {5, true, 5},
        {2, true, 2},
        {1, true, 1},
        {0, true, 1},
        {-4, true, 1},
        {std::nullopt, true, 2},
        {std::nullopt, false, 2},
    };
    AppModel& m = start();
    for (const Case& c : cases) {
        // A fresh copy for each case, because a case may erase the field.
        json terms = info;
        if (c.ltcFeeRate)
            terms["ltcFeeRate"] = *c.ltcFeeRate;
        else
            terms.erase("ltcFeeRate");
        // The terms go through fromJson as a bridge's answer would, so the reading of a missing or
        // negative rate is covered too.
        ModelAccess(m).setInfo(c.withInfo ? std::optional(BridgeInfo::fromJson(toQt(terms)))
                                          : std::nullopt);
        // In the failure message 99 marks a case without a rate, as no case uses that number.
        EXPECT_EQ(m.payments().feeRate(Network::litecoin), c.litecoin) << c.ltcFeeRate.value_or(99);
        // The KESTO rate is 0 whatever the bridge says about Litecoin.
        EXPECT_EQ(m.payments().feeRate(Network::kesto), 0u);
    }
}

TEST_F(Preparation, ASendOffersEveryConfirmedCoinNoPendingPaymentHolds) {
    // Two coins in one transaction, to show below that a shared transaction is fetched once.
    const FundingTransaction twoCoins = fund(Network::litecoin, {30'000'000, 40'000'000});
    // The last argument is the number of confirmations, and at 0 the coin must not be offered.
    const FundingTransaction unconfirmed = fund(Network::litecoin, {50'000'000}, 0);
    const FundingTransaction held = fund(Network::litecoin, {60'000'000});
    const FundingTransaction heldOnKesto = fund(Network::litecoin, {70'000'000});
    // The two coins of one transaction are placed apart, so the comparison below also shows that
    // the order of the list is kept.
    AppModel& m = startWithCoins({twoCoins.coins[0], unconfirmed.coins[0], held.coins[0],
                                  twoCoins.coins[1], heldOnKesto.coins[0]});
    // A pending payment holds coins of its own network. The second one names a Litecoin coin but
    // is a KESTO payment, so that coin stays free.
    ModelAccess(m).setOutgoing({pending(Network::litecoin, {outpoint(held.coins[0])}),
                                pending(Network::kesto, {outpoint(heldOnKesto.coins[0])})});

    resultOf(m.payments().prepareSend(Network::litecoin, payee, QStringLiteral("0.5")));

    ASSERT_TRUE(m.review());
    const PendingPayment& payment = *m.review();
    EXPECT_EQ(payment.kind, PendingPayment::Kind::send);
    EXPECT_EQ(payment.network, Network::litecoin);
    EXPECT_EQ(payment.to, payee);
    EXPECT_EQ(payment.litoshis.count(), 50'000'000u);
    // The instruction data and its address belong to a withdrawal, and the sweep part belongs to a
    // sweep, so a plain send carries none of them.
    EXPECT_FALSE(payment.data || payment.withdrawalTo || payment.sweep);
    // These are the coins offered and not the ones chosen: 0.3, 0.4 and 0.7 LTC stand here for a
    // payment of 0.5. The choice is made in the plan.
    EXPECT_EQ(payment.utxos,
              (std::vector<Utxo>{twoCoins.coins[0], twoCoins.coins[1], heldOnKesto.coins[0]}));
    EXPECT_EQ(payment.rawTxs, (WalletCore::RawTransactions{{twoCoins.txid, twoCoins.hex},
                                                           {heldOnKesto.txid, heldOnKesto.hex}}));
    EXPECT_EQ(count(rawTxPath(Network::litecoin, twoCoins.txid)), 1u);
    // Coins that are left out cost no request, since the selection comes before the fetching.
    EXPECT_EQ(count(rawTxPath(Network::litecoin, unconfirmed.txid)), 0u);
    EXPECT_EQ(count(rawTxPath(Network::litecoin, held.txid)), 0u);

    // The model's plan has to equal the wallet core's own for the same inputs, with no instruction
    // data and the rate of 3.
    const PaymentPlan expected = WalletCore::planPayment(
        address, payment.utxos,
        {{twoCoins.txid, twoCoins.hex}, {heldOnKesto.txid, heldOnKesto.hex}}, payee, 50'000'000,
        std::nullopt, 3);
    EXPECT_EQ(payment.plan, expected);
    ASSERT_FALSE(payment.plan.outputs.empty());
    EXPECT_EQ(payment.plan.outputs[0].address, payee);
}

TEST_F(Preparation, WithNoConfirmedCoinTheWalletCoreRefusesAnEmptyList) {
    const FundingTransaction unconfirmed = fund(Network::litecoin, {50'000'000}, 0);
    AppModel& m = startWithCoins({unconfirmed.coins[0]});
    const auto error = thrownBy<CoreError>(
        m.payments().prepareSend(Network::litecoin, payee, QStringLiteral("0.1")));
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->message().isEmpty());
    // The code shows that the refusal is the wallet core's. The model passes the empty list on and
    // doesn't invent a sentence of its own.
    EXPECT_EQ(error->code(), QStringLiteral("notEnoughFunds"));
    EXPECT_FALSE(m.review());
    EXPECT_EQ(count(rawTxPath(Network::litecoin, unconfirmed.txid)), 0u);
}

TEST_F(Preparation, ABalanceNotYetLoadedRefusesByItsNetwork) {
    AppModel& m = startWithCoins({});
    // No view means that the balance isn't loaded, while the empty view set by startWithCoins
    // means loaded with no coins. The two end in different errors.
    ModelAccess(m).setLtc(std::nullopt);
    auto error = thrownBy<CoreError>(
        m.payments().prepareSend(Network::litecoin, payee, QStringLiteral("1")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "Your Litecoin balance hasn't loaded yet.");
    ModelAccess(m).setVm(std::nullopt);
    // The Litecoin view is still missing here, yet the sentence names KESTO, because a withdrawal
    // spends KESTO coins.
    error = thrownBy<CoreError>(m.payments().prepareWithdraw(payee, QStringLiteral("1")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "Your KESTO balance hasn't loaded yet.");
}

TEST_F(Preparation, AnAddressOrAmountThatDoesNotReadEndsItBeforeAnyCoin) {
    const FundingTransaction funding = fund(Network::litecoin, {50'000'000});
    AppModel& m = startWithCoins(funding.coins);
    // Both texts are bad. The error is a CoreError about the address and not the UnitError below,
    // so the address is read first.
    EXPECT_TRUE(thrownBy<CoreError>(m.payments().prepareSend(
        Network::litecoin, QStringLiteral("ltc1qnotanaddress"), QStringLiteral("x"))));
    const auto unit = thrownBy<UnitError>(
        m.payments().prepareSend(Network::litecoin, payee, QStringLiteral("x")));
    EXPECT_TRUE(unit);
    EXPECT_EQ(count(rawTxPath(Network::litecoin, funding.txid)), 0u);
}

TEST_F(Preparation, AKestoPaymentTakesTheBridgesTransactionsAtRateZero) {
    const FundingTransaction funding = fund(Network::kesto, {90'000'000});
    // The second list holds the KESTO coins, and the first, for Litecoin, stays empty.
    AppModel& m = startWithCoins({}, funding.coins);
    resultOf(m.payments().prepareSend(Network::kesto, payee, QStringLiteral("0.25")));
    ASSERT_TRUE(m.review());
    EXPECT_EQ(m.review()->network, Network::kesto);
    EXPECT_EQ(count(rawTxPath(Network::kesto, funding.txid)), 1u);
    // At rate 0 the fee is a thousandth of the size, at least one litoshi.
    EXPECT_EQ(m.review()->plan.fee, 1u);
    EXPECT_EQ(m.review()->title(), "Send on KESTO");
}

TEST_F(Preparation, ALitecoinTransactionMustBeTheOneAskedFor) {
    const FundingTransaction wanted = fund(Network::litecoin, {1'000});
    const FundingTransaction other = fundingTransaction(script, {2'000}, 900);
    // The test server plays the explorer too, under a path of its own, so one request log covers
    // both.
    const std::string explorerPath = "/explorer/api/tx/" + text(wanted.txid) + "/hex";
    AppModel& m = start();

    // The bridge's answer is another transaction: the explorer's is taken.
    bridge.answer(rawTxPath(Network::litecoin, wanted.txid), ok({{"hex", text(other.hex)}}));
    // An explorer answers with bare text, here ending in a line break that has to be dropped
    // before the hex is used.
    bridge.answer(explorerPath, plain(text(wanted.hex) + "\n"));
    // A transaction's id follows from its bytes, so the wrong answer is found out by working out
    // the id, and the next source is asked.
    EXPECT_EQ(resultOf(m.payments().rawTransaction(wanted.txid)), wanted.hex);

    // The bridge fails: the explorer's.
    bridge.answer(rawTxPath(Network::litecoin, wanted.txid), refused(500));
    EXPECT_EQ(resultOf(m.payments().rawTransaction(wanted.txid)), wanted.hex);

    // Neither has it.
    bridge.answer(explorerPath, plain(text(other.hex)));
    auto error = thrownBy<CoreError>(m.payments().rawTransaction(wanted.txid));
    ASSERT_TRUE(error);
    // The sentence shows the first twelve characters of the id and not all 64.
    EXPECT_EQ(error->message(),
              QStringLiteral("Couldn't get transaction %1… from the bridge or the "
                             "public explorers. Try again later.")
                  .arg(wanted.txid.left(12)));
    // An explorer that refuses ends the same way as one that answers with the wrong transaction.
    bridge.answer(explorerPath, refused(404));
    EXPECT_TRUE(thrownBy<CoreError>(m.payments().rawTransaction(wanted.txid)));

    // The bridge's own answer, when it is the transaction, asks nobody else.
    bridge.answer(rawTxPath(Network::litecoin, wanted.txid), ok({{"hex", text(wanted.hex)}}));
    // The explorer was asked earlier in this test, so the check compares with the count so far and
    // not with zero.
    const std::size_t explorerAsked = count(explorerPath);
    EXPECT_EQ(resultOf(m.payments().rawTransaction(wanted.txid)), wanted.hex);
    EXPECT_EQ(count(explorerPath), explorerAsked);
}

TEST_F(Preparation, ATextThatIsNotATransactionIdIsRefusedWithoutARequest) {
    AppModel& m = start();
    // Too short, too long, a letter that isn't hex, nothing at all, and 63 good characters with a
    // space. The last has the right length, so counting characters isn't enough.
    for (const QString& txid : {QString(63, u'a'), QString(65, u'a'), QString(64, u'g'), QString(),
                                QString(63, u'a') + u' '}) {
        const auto error = thrownBy<CoreError>(m.payments().rawTransaction(txid));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), txid + QStringLiteral(" is not a transaction id."));
    }
    // The whole log is looked at and not one path, because a malformed id could end up in an
    // unexpected one.
    EXPECT_TRUE(bridge.requests().empty());
}

TEST_F(Preparation, AMoveToKestoKeepsWithinTheBridgesLimits) {
    struct Case {
        std::string maxDeposit;
        QString amount;
        QString refusal;  // empty: prepared
    };
    // Both limits are inclusive: 0.001 and 5 pass, while one litoshi less than the first or more
    // than the second is refused. A maximum of "0" means there is none, so 150 passes.
    const Case cases[] = {
        {"5", QStringLiteral("0.001"), {}},
        {"5", QStringLiteral("5"), {}},
        {"5", QStringLiteral("0.00099999"), QStringLiteral("The smallest deposit is 0.001 LTC.")},
        {"5", QStringLiteral("5.00000001"),
         QStringLiteral("During the beta a deposit can be at most 5 LTC; a larger one is held for "
                        "a refund.")},
        {"0", QStringLiteral("150"), {}},
    };
    // 20,000,000,000 litoshis are 200 LTC, enough for the case of 150 with its fee. No case can
    // fail for want of funds.
    const FundingTransaction funding = fund(Network::litecoin, {20'000'000'000});
    AppModel& m = startWithCoins(funding.coins);
    // The expected address is worked out here from the wallet's address and the signers, as the
    // model has to do for itself before it accepts the bridge's answer.
    const QString derived = WalletCore::depositAddress(address, 2, signers);
    bridge.answer("/api/deposit-address", ok({{"depositAddress", text(derived)}}));

    for (const Case& c : cases) {
        // A change to info reaches the bridge once scriptInfo has run, and each preparation then
        // reads the new limit.
        info["maxDeposit"] = c.maxDeposit;
        scriptInfo();
        // Cleared so that the review of an earlier case can't pass for this one's, and so that a
        // refused case can expect none.
        m.setReview(std::nullopt);
        // Either outcome is compared with the refusal of the case. A payment prepared against
        // expectation fails on a non-empty refusal, and one refused against expectation fails
        // because its sentence isn't empty.
        try {
            resultOf(m.payments().prepareMoveIn(c.amount));
            EXPECT_TRUE(c.refusal.isEmpty()) << c.amount.toStdString();
            ASSERT_TRUE(m.review());
            EXPECT_EQ(m.review()->kind, PendingPayment::Kind::moveIn);
            EXPECT_EQ(m.review()->network, Network::litecoin);
            EXPECT_EQ(m.review()->to, derived);
            EXPECT_EQ(m.review()->title(), "Move to KESTO");
            EXPECT_EQ(m.depositAddress(), derived);
        } catch (const CoreError& error) {
            EXPECT_EQ(error.message(), c.refusal) << c.amount.toStdString();
            EXPECT_FALSE(m.review());
        }
    }
}

TEST_F(Preparation, AMaximumThatDoesNotReadRefusesEveryMove) {
    // Set before the start, so these are the terms the model holds from the beginning.
    info["maxDeposit"] = "lots";
    const FundingTransaction funding = fund(Network::litecoin, {100'000'000});
    AppModel& m = startWithCoins(funding.coins);
    // 0.0001 LTC is also below the minimum, which lets the check below tell which limit is looked
    // at first.
    const auto error = thrownBy<CoreError>(m.payments().prepareMoveIn(QStringLiteral("0.0001")));
    ASSERT_TRUE(error);
    EXPECT_NE(error->message(), "The smallest deposit is 0.001 LTC.");
    // The limits are settled before a deposit address is asked for.
    EXPECT_EQ(count("/api/deposit-address"), 0u);
}

// The bridge's limits are read by the wallet core's parseLtc: a text that isn't an amount of at
// most eight places within the supply reads as no limit at all, never as a number.
TEST_F(Preparation, LimitsThatAreNotAmountsReadAsNothing) {
    // A word, a trailing letter, a sign, an exponent, one litoshi above 84,000,000 and a ninth
    // decimal place. Each breaks a different rule for reading an amount.
    for (const char* text : {"lots", "0.5x", "-1", "1e3", "84000000.00000001", "0.123456789"}) {
        SCOPED_TRACE(text);
        for (const char* key : {"minDeposit", "maxDeposit", "minPegOut"}) info[key] = text;
        const BridgeInfo read = BridgeInfo::fromJson(toQt(info));
        EXPECT_EQ(DepositTerms::of(read).minimum, std::nullopt);
        EXPECT_EQ(DepositTerms::of(read).maximum, std::nullopt);
        EXPECT_EQ(WithdrawalTerms::of(read).minimum, std::nullopt);
    }
    // The counterpart that does read: 0.025 LTC is 2,500,000 litoshis in all three fields, so the
    // nothing above comes from the texts and not from the field names.
    for (const char* key : {"minDeposit", "maxDeposit", "minPegOut"}) info[key] = "0.025";
    const BridgeInfo read = BridgeInfo::fromJson(toQt(info));
    EXPECT_EQ(DepositTerms::of(read).minimum, Litoshis(2'500'000));
    EXPECT_EQ(DepositTerms::of(read).maximum, Litoshis(2'500'000));
    EXPECT_EQ(WithdrawalTerms::of(read).minimum, Litoshis(2'500'000));
}

TEST_F(Preparation, ADepositAddressThatIsNotTheSignersIsRefused) {
    const FundingTransaction funding = fund(Network::litecoin, {100'000'000});
    AppModel& m = startWithCoins(funding.coins);
    const QString derived = WalletCore::depositAddress(address, 2, signers);
    // The right address in upper case. The comparison is of the exact text, so a difference in
    // case is enough for a refusal.
    bridge.answer("/api/deposit-address", ok({{"depositAddress", text(derived.toUpper())}}));
    const auto error = thrownBy<CoreError>(m.payments().prepareMoveIn(QStringLiteral("0.5")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(),
              "The bridge gave a deposit address that doesn't match the peg "
              "signers, so nothing was sent.");
    // The refused address must not be kept either, or it could be shown as a place to pay to.
    EXPECT_FALSE(m.depositAddress());
    EXPECT_FALSE(m.review());
    EXPECT_EQ(count(rawTxPath(Network::litecoin, funding.txid)), 0u);
}

TEST_F(Preparation, WithoutTheBridgeNothingMovesOrIsWithdrawn) {
    bridge.answer("/api/info", refused(503));
    holdKey();
    AppModel& m = start();
    auto error = thrownBy<CoreError>(m.payments().prepareMoveIn(QStringLiteral("0.5")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "The bridge isn't connected yet.");
    error = thrownBy<CoreError>(m.payments().prepareWithdraw(payee, QStringLiteral("0.5")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "The bridge isn't connected yet.");
    // Two preparations make two requests, so each one tries to read the terms for itself even
    // after the other has failed.
    EXPECT_EQ(count("/api/info"), 2u);

    // Without its own address the wallet has nothing to move either.
    scriptInfo();
    // The bridge answers again by now, so the missing address is the sole cause. It ends in the
    // same sentence as a missing bridge.
    ModelAccess(m).setAddress(std::nullopt);
    error = thrownBy<CoreError>(m.payments().prepareMoveIn(QStringLiteral("0.5")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "The bridge isn't connected yet.");
}

TEST_F(Preparation, AWithdrawalPaysTheReserveWithTheInstructionNamingItsAddress) {
    const FundingTransaction funding = fund(Network::kesto, {90'000'000});
    AppModel& m = startWithCoins({}, funding.coins);
    resultOf(m.payments().prepareWithdraw(payee, QStringLiteral("0.5")));
    ASSERT_TRUE(m.review());
    const PendingPayment& payment = *m.review();
    EXPECT_EQ(payment.kind, PendingPayment::Kind::withdraw);
    EXPECT_EQ(payment.network, Network::kesto);
    // The coins go to the reserve on KESTO. The person's Litecoin address travels in the
    // instruction data, so the two must not be mixed up.
    EXPECT_EQ(payment.to, reserveAddress);
    EXPECT_EQ(payment.data, WalletCore::pegOutData(payee));
    EXPECT_EQ(payment.withdrawalTo, payee);
    EXPECT_EQ(payment.title(), "Withdraw to Litecoin");
    // The instruction is looked up by its kind, so the test doesn't depend on its place among the
    // outputs.
    const auto instruction =
        std::find_if(payment.plan.outputs.begin(), payment.plan.outputs.end(),
                     [](const PlannedOutput& output) { return output.kind == u"data"; });
    ASSERT_NE(instruction, payment.plan.outputs.end());
    EXPECT_EQ(instruction->withdrawalTo, payee);

    // 999,999 litoshis, one below the minimum of 1,000,000.
    auto error =
        thrownBy<CoreError>(m.payments().prepareWithdraw(payee, QStringLiteral("0.00999999")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "The smallest withdrawal is 0.01 LTC.");
    // The address is looked at before the amount.
    error = thrownBy<CoreError>(
        m.payments().prepareWithdraw(QStringLiteral("Lnot"), QStringLiteral("x")));
    ASSERT_TRUE(error);
    // The amount "x" is bad as well, and this error is a CoreError that doesn't speak of the
    // minimum.
    EXPECT_NE(error->message(), "The smallest withdrawal is 0.01 LTC.");
}

// 1,465 coins of 0.001 LTC on each network: a payment that needs all of them is past the size a
// node relays. It is refused while it is planned, so nothing comes to review and no passphrase
// is asked; the sentence names the most that one transaction can pay.
TEST_F(Preparation, APaymentTooLargeToRelayIsRefusedBeforeAnyPassphrase) {
    // 1,465 coins of 100,000 litoshis are 146,500,000, which is the 1.465 LTC asked for below. No
    // coin can be left out.
    const std::vector<quint64> values(1'465, 100'000);
    const FundingTransaction litecoin = fund(Network::litecoin, values);
    const FundingTransaction kesto = fund(Network::kesto, values);
    AppModel& m = startWithCoins(litecoin.coins, kesto.coins);
    const QString tooMany =
        QStringLiteral("this payment needs more coins than one transaction can hold; ");

    auto error = thrownBy<CoreError>(
        m.payments().prepareSend(Network::litecoin, payee, QStringLiteral("1.465")));
    ASSERT_TRUE(error);
    // At Litecoin's rate of 3 the fee cap holds the payment to 1,219 coins.
    EXPECT_EQ(error->message(),
              tooMany + "at most 1.2165019 LTC can be sent in one transaction now");

    error = thrownBy<CoreError>(
        m.payments().prepareSend(Network::kesto, payee, QStringLiteral("1.465")));
    ASSERT_TRUE(error);
    // 1,464 coins hold 146,400,000 litoshis. Less a fee of 99 that is 146,399,901, the 1.46399901
    // LTC named here.
    EXPECT_EQ(error->message(),
              tooMany + "at most 1.46399901 LTC can be sent in one transaction now");

    error = thrownBy<CoreError>(m.payments().prepareWithdraw(payee, QStringLiteral("1.465")));
    ASSERT_TRUE(error);
    // A withdrawal has the instruction output as well, and only the opening of its sentence is
    // compared.
    EXPECT_TRUE(error->message().startsWith(tooMany)) << text(error->message());

    // What the sentence names does go to review.
    resultOf(m.payments().prepareSend(Network::litecoin, payee, QStringLiteral("1.2165019")));
    ASSERT_TRUE(m.review());
    // The numbers add up: 1,219 coins hold 121,900,000 litoshis, and less the fee of 249,810 that
    // leaves 121,650,190, the 1.2165019 LTC sent.
    EXPECT_EQ(m.review()->plan.fee, 249'810u);
    // Nothing above reached the prompt, neither the refusals nor the payment now under review.
    EXPECT_TRUE(prompt.reasonsAsked.empty());
}

TEST_F(Preparation, EveryPreparationReadsTheBridgesTermsAfresh) {
    const FundingTransaction litecoin = fund(Network::litecoin, {100'000'000});
    const FundingTransaction kesto = fund(Network::kesto, {100'000'000});
    AppModel& m = startWithCoins(litecoin.coins, kesto.coins);
    ASSERT_EQ(m.info()->ltcFeeRate, 3);

    // The address of a newly made key, so it can't be equal to the reserve address the model
    // already holds.
    const QString newReserve = WalletCore::keyInfo(WalletCore::newKey());
    info["ltcFeeRate"] = 9;
    info["reserveAddress"] = text(newReserve);
    scriptInfo();
    resultOf(m.payments().prepareSend(Network::litecoin, payee, QStringLiteral("0.5")));
    EXPECT_EQ(m.info()->ltcFeeRate, 9);
    // The expected plan is made at rate 9. A preparation that still used the held rate of 3 would
    // come to another fee.
    EXPECT_EQ(m.review()->plan,
              WalletCore::planPayment(address, litecoin.coins, {{litecoin.txid, litecoin.hex}},
                                      payee, 50'000'000, std::nullopt, 9));
    resultOf(m.payments().prepareWithdraw(payee, QStringLiteral("0.5")));
    EXPECT_EQ(m.review()->to, newReserve);

    // A read that fails keeps the terms held.
    bridge.answer("/api/info", refused(500));
    resultOf(m.payments().prepareSend(Network::litecoin, payee, QStringLiteral("0.25")));
    EXPECT_EQ(m.info()->ltcFeeRate, 9);
    // The preparation goes through on the held terms, so a bridge that fails for a moment doesn't
    // block a send.
    EXPECT_EQ(m.review()->litoshis.count(), 25'000'000u);
    // One request for each of the three preparations, the failed read among them.
    EXPECT_EQ(count("/api/info"), 3u);
}

TEST_F(Preparation, AFailedPreparationLeavesTheReviewAsItWas) {
    const FundingTransaction funding = fund(Network::litecoin, {100'000'000});
    AppModel& m = startWithCoins(funding.coins);
    resultOf(m.payments().prepareSend(Network::litecoin, payee, QStringLiteral("0.5")));
    // A copy, because the model's own review is replaced by the next preparation that succeeds.
    const PendingPayment reviewed = *m.review();
    // A coin came in whose transaction can't be had.
    const FundingTransaction later = fund(Network::litecoin, {100'000'000});
    bridge.answer(rawTxPath(Network::litecoin, later.txid), refused(500));
    ModelAccess(m).setLtc(view({funding.coins[0], later.coins[0]}));
    // The first coin alone would cover 0.2 LTC. The transactions of all offered coins are fetched
    // before the plan chooses, so a single one that can't be had ends the preparation.
    EXPECT_TRUE(thrownBy<CoreError>(
        m.payments().prepareSend(Network::litecoin, payee, QStringLiteral("0.2"))));
    EXPECT_EQ(m.review(), reviewed);

    // A new preparation is a new payment.
    bridge.answer(rawTxPath(Network::litecoin, later.txid), ok({{"hex", text(later.hex)}}));
    resultOf(m.payments().prepareSend(Network::litecoin, payee, QStringLiteral("0.5")));
    // Network, payee and amount are the same as in the first review, so the id is what tells the
    // two payments apart.
    EXPECT_NE(m.review()->id, reviewed.id);
}

TEST_F(Preparation, TheReviewIsTitledAndThePromptToldWhatTheKeyIsFor) {
    struct Case {
        PendingPayment::Kind kind;
        Network network;
        quint64 litoshis;
        QString title;
        QString reason;
    };
    // The amounts show how the reason writes them: 50,000,000 becomes 0.5 without trailing zeros,
    // 123,456,789,012 becomes 1,234.56789012 with a thousands comma, and a single litoshi is
    // written out to eight places.
    const Case cases[] = {
        {PendingPayment::Kind::send, Network::kesto, 50'000'000, QStringLiteral("Send on KESTO"),
         QStringLiteral("send 0.5 LTC on KESTO")},
        {PendingPayment::Kind::send, Network::litecoin, 123'456'789'012,
         QStringLiteral("Send on Litecoin"), QStringLiteral("send 1,234.56789012 LTC on Litecoin")},
        {PendingPayment::Kind::moveIn, Network::litecoin, 100'000'000,
         QStringLiteral("Move to KESTO"), QStringLiteral("move 1 LTC to KESTO")},
        {PendingPayment::Kind::withdraw, Network::kesto, 1, QStringLiteral("Withdraw to Litecoin"),
         QStringLiteral("withdraw 0.00000001 LTC to Litecoin")},
        {PendingPayment::Kind::sweep, Network::litecoin, 0,
         QStringLiteral("Sweep the imported wallet"),
         QStringLiteral("move 0 LTC from the imported wallet into this one")},
    };
    for (const Case& c : cases) {
        // No model is needed, as the title and the reason follow from the payment's own kind,
        // network and amount.
        PendingPayment payment;
        payment.kind = c.kind;
        payment.network = c.network;
        payment.litoshis = Litoshis(c.litoshis);
        EXPECT_EQ(payment.title(), c.title);
        EXPECT_EQ(payment.reason(), c.reason);
    }
}

TEST_F(Preparation, ASweepIsPlannedFromTheOpenWalletFilesCoins) {
    // A mainnet file: the core sweeps a file's coins only to an address of its network.
    const WalletDatSession session = WalletCore::openWalletDat(
        QStringLiteral(KESTO_APP_TEST_DATA_DIR "/wallets/ltc-mainnet-sweep-wallet.dat"),
        std::nullopt);
    ASSERT_GE(session.addresses.size(), 2u);
    const ScanAddress& first = session.addresses[0];
    const ScanAddress& second = session.addresses[1];
    // The coins are made up, but they pay scripts of addresses that the file holds, so its keys
    // fit them. The first transaction has two outputs and the second has one.
    const FundingTransaction a = fundingTransaction(first.script, {40'000'000, 1'000'000}, 801);
    const FundingTransaction b = fundingTransaction(second.script, {20'000'000}, 802);
    for (const FundingTransaction* funding : {&a, &b}) {
        bridge.answer(rawTxPath(Network::litecoin, funding->txid),
                      ok({{"hex", text(funding->hex)}}));
    }
    // Each coin carries the reference of the key that belongs to its script, because the session
    // holds several keys.
    const std::vector<SweepCoin> coins{
        {a.txid, 0, first.keyRef}, {a.txid, 1, first.keyRef}, {b.txid, 0, second.keyRef}};
    AppModel& m = startWithCoins({});

    // The session is shared and not copied, so that the payment can hold on to it for as long as
    // it needs the file's keys.
    const auto owner = std::make_shared<WalletFileSession>(session.id);
    const PendingPayment sweep = resultOf(m.payments().prepareSweep(owner, coins));
    EXPECT_EQ(sweep.kind, PendingPayment::Kind::sweep);
    EXPECT_EQ(sweep.network, Network::litecoin);
    EXPECT_EQ(sweep.to, address);
    // The coins belong to the file and not to this wallet, so they are listed in the sweep part
    // and this list stays empty.
    EXPECT_TRUE(sweep.utxos.empty());
    // Three coins come from two transactions, and the one they share is fetched once.
    EXPECT_EQ(sweep.rawTxs.size(), 2);
    EXPECT_EQ(count(rawTxPath(Network::litecoin, a.txid)), 1u);
    ASSERT_TRUE(sweep.sweep);
    EXPECT_EQ(sweep.sweep->session, owner);
    EXPECT_EQ(sweep.sweep->coins, coins);
    EXPECT_EQ(sweep.sweep->feeRate, 3u);
    // Planned through the same session id, so the session has to be open still. It is closed at
    // the end of the test.
    const SweepPlan expected = WalletCore::planSweepSession(
        session.id, coins, {{a.txid, a.hex}, {b.txid, b.hex}}, address, 3);
    EXPECT_EQ(sweep.plan, expected.plan);
    EXPECT_EQ(sweep.sweep->unsignedHex, expected.unsignedHex);
    ASSERT_FALSE(sweep.plan.outputs.empty());
    // Nobody types an amount for a sweep. It is taken from the plan's output: the 61,000,000
    // litoshis of the three coins less the fee.
    EXPECT_EQ(sweep.litoshis.count(), sweep.plan.outputs[0].value);
    EXPECT_EQ(sweep.plan.outputs[0].address, address);
    // prepareSweep returns the payment and leaves the review to its caller, unlike the other
    // preparations.
    EXPECT_FALSE(m.review());
    owner->close();
}

TEST_F(Preparation, ASweepTooLargeToRelayIsRefusedBeforeAnyPassphrase) {
    const WalletDatSession session = WalletCore::openWalletDat(
        QStringLiteral(KESTO_APP_TEST_DATA_DIR "/wallets/ltc-mainnet-sweep-wallet.dat"),
        std::nullopt);
    ASSERT_FALSE(session.addresses.empty());
    const ScanAddress& first = session.addresses[0];
    // All 1,465 coins are outputs of one transaction, so a single scripted answer serves them all.
    const FundingTransaction funding =
        fundingTransaction(first.script, std::vector<quint64>(1'465, 100'000), 803);
    bridge.answer(rawTxPath(Network::litecoin, funding.txid), ok({{"hex", text(funding.hex)}}));
    std::vector<SweepCoin> coins;
    // One entry for each output, with vout running from 0 to 1,464 and the same key throughout.
    for (qint64 vout = 0; vout < 1'465; ++vout) coins.push_back({funding.txid, vout, first.keyRef});
    AppModel& m = startWithCoins({});

    const auto owner = std::make_shared<WalletFileSession>(session.id);
    const auto error = thrownBy<CoreError>(m.payments().prepareSweep(owner, coins));
    ASSERT_TRUE(error);
    // The start and the end of the sentence are compared, and the size needed, which stands
    // between them, is left open.
    EXPECT_TRUE(error->message().startsWith(u"a sweep of 1,465 coins needs "))
        << text(error->message());
    EXPECT_TRUE(error->message().endsWith(u", more than the 100,000 one transaction can hold"))
        << text(error->message());
    EXPECT_TRUE(prompt.reasonsAsked.empty());
}

TEST_F(Preparation, ASweepNeedsTheWalletsOwnKey) {
    scriptInfo();
    AppModel& m = start();
    // The session id is made up and the coin list is empty. The refusal speaks of the wallet's
    // key, so that is looked at before either of them.
    const auto owner = std::make_shared<WalletFileSession>(QStringLiteral("made-up"));
    const auto error = thrownBy<CoreError>(m.payments().prepareSweep(owner, {}));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "Create or import this wallet's own key first.");
}

}  // namespace
}  // namespace kesto::test
