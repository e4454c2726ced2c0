/*
 * Drives the withdraw screen with typed text and clicks and checks what it shows and what the
 * model then holds for review. A test first starts the model, with or without coins, and then
 * shows the view on it. Some tests go on through reviewWithdrawal(), which ends with either a
 * payment to review in the model or a refusal in the result line. Others set the model's balance,
 * terms or withdrawals through ModelAccess and check that the open view follows. Preparation is
 * asynchronous, so the tests wait for sending() to become false before they look at its outcome.
 */
#include <QLineEdit>

#include "address_book_views/picker_row.h"
#include "address_book_views/save_address_control.h"
#include "address_book_views/saved_address_picker.h"
#include "bridge_view_test.h"
#include "components/balance_amount.h"
#include "components/balance_tile.h"
#include "components/field.h"
#include "components/symbol_image.h"
#include "components/tx_link.h"
#include "screens/withdraw_view.h"
#include "screens/withdrawal_list.h"
#include "support/accessible_texts.h"
#include "support/amount_texts.h"
#include "support/patience.h"

// The withdraw screen and its withdrawal list, used as a user does.
namespace kesto::test {

namespace {

class Withdraw : public BridgeViewTest {
  protected:
    // The view is built on *model, so startModel() or startWithCoins() has to come first.
    WithdrawView& showView() { return show(std::make_unique<WithdrawView>(*model)); }

    // A wallet with 2 LTC on KESTO and the bridge's terms.
    WithdrawView& showFunded() {
        const FundingTransaction funding = fund(Network::kesto, {200'000'000});
        startWithCoins({}, funding.coins);
        return showView();
    }

    // Types `to` and `amount`, presses "Review withdrawal" and waits for the preparation to end.
    void reviewWithdrawal(WithdrawView& view, const QString& to, const QString& amount) {
        typeInto(*view.toField(), to);
        typeInto(*view.amountField()->field(), amount);
        // A failed assertion leaves only this helper, not the test that called it, so callers
        // check the outcome themselves.
        ASSERT_TRUE(view.reviewButton()->isEnabled());
        QTest::mouseClick(view.reviewButton(), Qt::LeftButton);
        // The preparation ends only while events are handled, and qWaitFor handles them. The wait
        // ends the same way for a success and for a refusal.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.sending(); }, test::patienceMs));
    }

    // The core's own sentence for an address it refuses, got by decoding that address here. The
    // tests compare with it, so they needn't repeat the core's wording. If the core accepts the
    // address, the test is marked as failed and an empty text returned.
    static QString coreRefusal(const QString& to) {
        try {
            Payments::decodeAddress(to);
        } catch (const CoreError& error) {
            return error.message();
        }
        ADD_FAILURE() << "the core took " << to.toStdString();
        return {};
    }
};

// The whole explanation as the view should show it. Both arguments are finished texts with their
// unit, such as "0.00002 LTC" or "$0.80", because the sentence adds none.
QString explanation(const QString& fee, const QString& minimum) {
    return QStringLiteral(
               "Withdraw LTC from KESTO to any Litecoin address. The bridge pays it seconds after "
               "the "
               "withdrawal is final on KESTO, less Litecoin's network fee, about ") +
           fee +
           QStringLiteral(
               " today. It confirms in the next Litecoin block, usually within a few minutes. The "
               "minimum is ") +
           minimum + QStringLiteral(".");
}

TEST_F(Withdraw, TheTermsShowWithAndWithoutTheBridgesInformationInEveryUnit) {
    startModel();
    WithdrawView& view = showView();
    // Without the bridge's information the fee is 0 and the minimum 0.001 LTC; with it the minimum
    // is 0.01 LTC, and a missing fee still shows as 0. The dollar rows follow from a price of $80:
    // 0.001 LTC is $0.08, 0.01 LTC is $0.80 and 0.5 LTC is $40.00. The fee "-0" reads as zero and
    // shows no sign.
    const struct {
        bool withInfo;
        std::optional<std::string> payoutFee;
        AmountUnit unit;
        QString fee;
        QString minimum;
    } cases[] = {
        {false, std::nullopt, AmountUnit::ltc, QStringLiteral("0 LTC"),
         QStringLiteral("0.001 LTC")},
        {false, std::nullopt, AmountUnit::litoshis, QStringLiteral("0 litoshis"),
         QStringLiteral("100,000 litoshis")},
        {false, std::nullopt, AmountUnit::usd, QStringLiteral("$0.00"), QStringLiteral("$0.08")},
        {true, std::nullopt, AmountUnit::ltc, QStringLiteral("0 LTC"), QStringLiteral("0.01 LTC")},
        {true, "0.00002", AmountUnit::ltc, QStringLiteral("0.00002 LTC"),
         QStringLiteral("0.01 LTC")},
        {true, "0.00002", AmountUnit::litoshis, QStringLiteral("2,000 litoshis"),
         QStringLiteral("1,000,000 litoshis")},
        {true, "-0", AmountUnit::litoshis, QStringLiteral("0 litoshis"),
         QStringLiteral("1,000,000 litoshis")},
        {true, "0.5", AmountUnit::usd, QStringLiteral("$40.00"), QStringLiteral("$0.80")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fee.toStdString() + " " + c.minimum.toStdString());
        if (c.payoutFee) {
            info["payoutFee"] = *c.payoutFee;
        } else {
            // `info` is shared by the cases, so the key itself must go; a value left in it would
            // count as a fee.
            info.erase("payoutFee");
        }
        useUnit(c.unit);
        // The view stays open through all the cases, so this also checks that it rewrites its text
        // when the unit or the terms change, and when the terms are cleared.
        ModelAccess(*model).setInfo(c.withInfo ? std::optional(BridgeInfo::fromJson(toQt(info)))
                                               : std::nullopt);
        EXPECT_EQ(view.explanation()->text(), explanation(c.fee, c.minimum));
    }
}

// A fee or a minimum that isn't an amount within the supply is said to be unusable, never
// shown as some other number, and no withdrawal can be reviewed under it.
TEST_F(Withdraw, TermsThatDontReadAreSaidAndNothingCanBeReviewed) {
    WithdrawView& view = showFunded();
    typeInto(*view.toField(), payee);
    typeInto(*view.amountField()->field(), QStringLiteral("0.5"));
    // With terms that read, the button is on for these two texts. That makes the bad terms the
    // only reason for it to be off in the cases below.
    ASSERT_TRUE(view.reviewButton()->isEnabled());
    const QString start = QStringLiteral(
        "Withdraw LTC from KESTO to any Litecoin address. The bridge pays it seconds after the "
        "withdrawal is final on KESTO, less Litecoin's network fee");
    const QString middle =
        QStringLiteral(". It confirms in the next Litecoin block, usually within a few minutes. ");
    const QString badLimits =
        QStringLiteral("The bridge's limits can't be read, so its terms can't be used.");
    const QString badFee =
        QStringLiteral("The bridge's fee can't be read, so its terms can't be used.");
    // A fee that can't be read loses its whole ", about … today" part, so the sentence before it
    // simply ends. A minimum that can't be read is replaced by the sentence about the limits.
    const QString feeRead = start + QStringLiteral(", about 0.0002 LTC today") + middle;
    const QString minimumRead = QStringLiteral("The minimum is 0.01 LTC. ");
    // 184467440737.09551615 LTC is 18446744073709551615 litoshis, the largest unsigned 64-bit
    // number. It fits the type but is far beyond the supply, so it must be refused like 1e30. In
    // the last case both terms are bad: the explanation says both, the refusal only the limits.
    const struct {
        std::string payoutFee;
        std::string minPegOut;
        QString explanation;
        QString refusal;  // the limits are checked first
    } cases[] = {
        {"1e30", "0.01", start + middle + minimumRead + badFee, badFee},
        {"-5", "0.01", start + middle + minimumRead + badFee, badFee},
        {"184467440737.09551615", "0.01", start + middle + minimumRead + badFee, badFee},
        {"0.0002", "-1", feeRead + badLimits, badLimits},
        {"0.0002", "1e30", feeRead + badLimits, badLimits},
        {"0.0002", "NaN", feeRead + badLimits, badLimits},
        {"NaN", "-3", start + middle + badLimits + u' ' + badFee, badLimits},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payoutFee + " " + c.minPegOut);
        info["payoutFee"] = c.payoutFee;
        info["minPegOut"] = c.minPegOut;
        scriptInfo();
        ModelAccess(*model).setInfo(BridgeInfo::fromJson(toQt(info)));
        EXPECT_EQ(view.explanation()->text(), c.explanation);
        // The real minus sign, U+2212. A negative term must not turn up in the text as an amount.
        EXPECT_FALSE(view.explanation()->text().contains(u'\u2212'));
        EXPECT_FALSE(view.reviewButton()->isEnabled());
        // The model refuses them too.
        const auto refusal =
            thrownBy<CoreError>(model->payments().prepareWithdraw(payee, QStringLiteral("0.5")));
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->message(), c.refusal);
        EXPECT_FALSE(model->review());
    }
    // A fee as large as the amount can't be used either.
    info["payoutFee"] = "0.5";
    // The last case left a minimum of -3, which would be refused before the fee is looked at.
    info["minPegOut"] = "0.01";
    scriptInfo();
    ModelAccess(*model).setInfo(BridgeInfo::fromJson(toQt(info)));
    // Both terms read by themselves, so the button is on. That the fee of 0.5 is as much as the
    // 0.5 typed at the start comes out only in the preparation.
    ASSERT_TRUE(view.reviewButton()->isEnabled());
    QTest::mouseClick(view.reviewButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.sending(); }, test::patienceMs));
    EXPECT_EQ(
        failureShown(*view.resultLine()),
        QStringLiteral(
            "The bridge's fee is as much as the amount or more, so its terms can't be used."));
    EXPECT_FALSE(model->review());
}

TEST_F(Withdraw, TheTileShowsTheKestoBalance) {
    startModel();
    WithdrawView& view = showView();
    const BalanceTile& tile = *view.balanceTile();
    // No balance is loaded yet, and the tile shows an ellipsis rather than a zero that could be
    // taken for an empty wallet.
    EXPECT_EQ(tile.amountView()->number(), QStringLiteral("\u2026"));
    EXPECT_EQ(tile.caption()->text(), QStringLiteral("Available to withdraw"));
    EXPECT_LE(tile.maximumWidth(), 360);
    ModelAccess(*model).setVm(AddressView{address, ltc(u"3.25"), QStringLiteral("0"), {}, {}});
    EXPECT_EQ(tile.amountView()->number(), QStringLiteral("3.25"));
    // A change of unit rewrites the loaded balance without a new one being set: 3.25 LTC is
    // 325,000,000 litoshis.
    useUnit(AmountUnit::litoshis);
    EXPECT_EQ(tile.amountView()->number(), QStringLiteral("325,000,000"));
}

TEST_F(Withdraw, CoinsHeldByAPaymentTheBridgeDoesNotShowAreSaidUnderTheBalance) {
    startModel();
    WithdrawView& view = showView();
    // The wallet's one coin, 0.9 LTC. The balance below lists it as unspent, and the payment set
    // afterwards spends it.
    const Utxo coin{QString(64, u'c'), 0, QStringLiteral("90000000"), QString(), 1};
    ModelAccess(*model).setVm(AddressView{address, ltc(u"0.9"), QStringLiteral("0"), {coin}, {}});
    EXPECT_EQ(view.balanceTile()->caption()->text(), QStringLiteral("Available to withdraw"));

    // The payment names the coin as "txid:index", here ":0". The balance still lists that coin,
    // which means the bridge doesn't show the payment yet, so its 90,000,000 litoshis are said to
    // be held. The payment is dated now, so its hour hasn't run out.
    ModelAccess(*model).setOutgoing({Outgoing{QString(64, u'e'),
                                              Network::kesto,
                                              PaymentKind::send,
                                              payee,
                                              Litoshis(90'000'000),
                                              Litoshis(),
                                              {coin.txid + QStringLiteral(":0")},
                                              clock.now()}});
    EXPECT_EQ(view.balanceTile()->caption()->text(),
              QStringLiteral("Available to withdraw. ") +
                  model->amountDisplay().format(90'000'000) +
                  QStringLiteral(" held by a payment the bridge doesn't show yet; released when "
                                 "it does or after an hour"));
}

TEST_F(Withdraw, TheButtonWaitsForAnAddressAndAnAmountAsTyped) {
    startModel();
    WithdrawView& view = showView();
    const TintedButton& button = *view.reviewButton();
    EXPECT_EQ(button.text(), QStringLiteral("Review withdrawal"));
    EXPECT_EQ(view.toField()->label(), QStringLiteral("To Litecoin address"));
    EXPECT_FALSE(button.isEnabled());
    // The spaces alone aren't enough because the amount is still empty.
    typeInto(*view.toField(), QStringLiteral("   "));
    EXPECT_FALSE(button.isEnabled());
    typeInto(*view.amountField()->field(), QStringLiteral(" "));
    EXPECT_TRUE(button.isEnabled()) << "spaces are not empty, and no balance is needed";
    // Emptying either field must turn the button off again; here it is the address, with the space
    // left in the amount.
    typeInto(*view.toField(), QString());
    EXPECT_FALSE(button.isEnabled());
}

TEST_F(Withdraw, TheOwnAddressAndASavedOneFillTheFieldUnchanged) {
    startModel();
    WithdrawView& view = showView();
    // The text shows that the button replaces what is there: without a wallet address it leaves
    // the field empty, not as it was.
    typeInto(*view.toField(), QStringLiteral("typed"));
    QTest::mouseClick(view.useOwnAddressButton(), Qt::LeftButton);
    EXPECT_EQ(view.toField()->text(), QString()) << "no wallet yet";

    ModelAccess(*model).setAddress(address);
    QTest::mouseClick(view.useOwnAddressButton(), Qt::LeftButton);
    EXPECT_EQ(view.toField()->text(), address);
    EXPECT_EQ(view.useOwnAddressButton()->text(), QStringLiteral("Use my Litecoin address"));

    // The entries are added to a copy, and the model knows them only after setAddressBook().
    AddressBook book = model->addressBook();
    book.add(QStringLiteral("Cold storage"), payee, Network::litecoin, clock.now(),
             Payments::decodeAddress);
    // An entry for the other network, which the picker must leave out.
    book.add(QStringLiteral("Bridge friend"), reserveAddress, Network::kesto, clock.now(),
             Payments::decodeAddress);
    book.save(AddressBook::fileURL());
    model->setAddressBook(book);
    QTest::mouseClick(view.picker(), Qt::LeftButton);
    ASSERT_TRUE(view.picker()->showing());
    ASSERT_EQ(view.picker()->rows().size(), 1u) << "Litecoin addresses only";
    QTest::mouseClick(view.picker()->rows()[0], Qt::LeftButton);
    EXPECT_EQ(view.toField()->text(), payee);
    // The address is now saved: the control says under which name.
    EXPECT_EQ(view.saveControl()->address(), payee);
    EXPECT_EQ(view.saveControl()->network(), Network::litecoin);
    EXPECT_TRUE(view.saveControl()->savedLabel()->isVisible());
    EXPECT_EQ(view.saveControl()->savedText()->text(),
              QStringLiteral("Saved as \u201cCold storage\u201d"));
    // Typing follows in the control at every keystroke.
    QTest::keyClick(view.toField()->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(view.saveControl()->address(), payee.chopped(1));
}

TEST_F(Withdraw, AnAmountInEveryUnitIsPreparedForTheTrimmedAddress) {
    WithdrawView& view = showFunded();
    // At $80 for 1 LTC, "80" in dollars is 100,000,000 litoshis. The commas in "1,000,000" are
    // accepted as grouping. Spaces, tabs and the em space U+2003 around the address are trimmed,
    // but the line break in the last case stays in the address that the review holds.
    const struct {
        AmountUnit unit;
        QString to;
        QString typed;
        quint64 litoshis;
        QString reached;
    } cases[] = {
        {AmountUnit::ltc, payee, QStringLiteral("0.5"), 50'000'000, payee},
        {AmountUnit::litoshis, QStringLiteral(" ") + payee + QStringLiteral("\t"),
         QStringLiteral("1,000,000"), 1'000'000, payee},
        {AmountUnit::usd, QStringLiteral("\u2003") + payee + QStringLiteral("  "),
         QStringLiteral("80"), 100'000'000, payee},
        // Line breaks are not trimmed here: the model gets them and decides.
        {AmountUnit::ltc, QStringLiteral("\t") + payee + QStringLiteral("\n"),
         QStringLiteral("0.5"), 50'000'000, payee + QStringLiteral("\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The last case's payment is dropped first, so that the review checked below belongs to
        // this case. The four amounts add up to 2.01 LTC, more than the 2 LTC in the wallet, so a
        // dropped payment must not keep its coins.
        model->setReview(std::nullopt);
        useUnit(c.unit);
        reviewWithdrawal(view, c.to, c.typed);
        ASSERT_TRUE(model->review());
        EXPECT_EQ(model->review()->kind, PendingPayment::Kind::withdraw);
        EXPECT_EQ(model->review()->network, Network::kesto);
        // A withdrawal is a payment on KESTO to the bridge's reserve. The Litecoin address goes
        // along separately, in withdrawalTo.
        EXPECT_EQ(model->review()->to, reserveAddress);
        EXPECT_EQ(model->review()->withdrawalTo, c.reached);
        EXPECT_EQ(model->review()->litoshis.count(), c.litoshis);
        // A success empties the amount only. After a refusal both texts stay, which
        // EveryRefusalIsShownInTheResultLineAndKeepsBothTexts checks.
        EXPECT_EQ(view.amountField()->text(), QString());
        EXPECT_EQ(view.toField()->text(), c.to) << "the destination stays as typed";
        EXPECT_FALSE(view.resultLine()->result());
        EXPECT_EQ(view.reviewButton()->text(), QStringLiteral("Review withdrawal"));
    }
}

TEST_F(Withdraw, WhilePreparingTheButtonSaysSoAndCannotBePressedAgain) {
    WithdrawView& view = showFunded();
    // "x" is no amount, so this leaves a refusal in the result line. The next press has to clear
    // it at once, not when the preparation ends.
    reviewWithdrawal(view, payee, QStringLiteral("x"));
    ASSERT_TRUE(view.resultLine()->result());

    typeInto(*view.amountField()->field(), QStringLiteral("0.5"));
    // Clicked directly because reviewWithdrawal() would wait for the end. No events are handled
    // between this click and the wait below, so the checks see the view while it is preparing.
    QTest::mouseClick(view.reviewButton(), Qt::LeftButton);
    EXPECT_TRUE(view.sending());
    EXPECT_EQ(view.reviewButton()->text(), QStringLiteral("Preparing\u2026"));
    EXPECT_FALSE(view.reviewButton()->isEnabled());
    EXPECT_FALSE(view.resultLine()->result());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.sending(); }, test::patienceMs));
    EXPECT_EQ(view.reviewButton()->text(), QStringLiteral("Review withdrawal"));
    EXPECT_TRUE(model->review());
}

TEST_F(Withdraw, ReturnInTheAmountIsTheReviewButton) {
    WithdrawView& view = showFunded();
    QLineEdit* amount = view.amountField()->field()->lineEdit();
    typeInto(*view.amountField()->field(), QStringLiteral("0.5"));
    // Without a destination the button is off, and so is Return.
    QTest::keyClick(amount, Qt::Key_Return);
    EXPECT_FALSE(view.sending());

    typeInto(*view.toField(), payee);
    // The preparation has to start within the key press itself, because sending() is checked
    // before any wait.
    QTest::keyClick(amount, Qt::Key_Return);
    EXPECT_TRUE(view.sending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.sending(); }, test::patienceMs));
    EXPECT_TRUE(model->review());
}

TEST_F(Withdraw, EveryRefusalIsShownInTheResultLineAndKeepsBothTexts) {
    WithdrawView& view = showFunded();
    // Each case arranges the model, types both texts and expects one sentence. The unit set by a
    // case stays for the next: the fourth changes to litoshis, the fifth relies on it and the
    // sixth goes back to LTC.
    const struct {
        QString to;
        QString typed;
        std::function<void()> arrange;
        QString sentence;
    } cases[] = {
        {QStringLiteral("   "), QStringLiteral("0.5"), [] {}, coreRefusal(QString())},
        {QStringLiteral("Lnot"), QStringLiteral("0.5"), [] {}, coreRefusal(QStringLiteral("Lnot"))},
        {payee, QStringLiteral(" "), [] {}, QStringLiteral("Enter an amount like 0.025.")},
        {payee, QStringLiteral("1.5"), [&] { useUnit(AmountUnit::litoshis); },
         QStringLiteral("Litoshis are whole numbers. Enter an amount like 10,000.")},
        {payee, QStringLiteral("100"), [&] { useUnit(AmountUnit::litoshis); },
         QStringLiteral("The smallest withdrawal is 1,000,000 litoshis.")},
        {payee, QStringLiteral("1"),
         [&] {
             useUnit(AmountUnit::ltc);
             ModelAccess(*model).setVm(std::nullopt);
         },
         QStringLiteral("Your KESTO balance hasn't loaded yet.")},
        {payee, QStringLiteral("0.5"),
         [&] {
             // The request is refused and the information already held is cleared, so no terms are
             // at hand. Nothing puts back what this case and the one before it take away, so they
             // have to stay at the end.
             bridge.answer("/api/info", refused(503));
             ModelAccess(*model).setInfo(std::nullopt);
         },
         QStringLiteral("The bridge isn't connected yet.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence.toStdString());
        model->setReview(std::nullopt);
        // Arranged before the typing, so that the amount is typed in the unit in which it will be
        // read.
        c.arrange();
        reviewWithdrawal(view, c.to, c.typed);
        EXPECT_EQ(failureShown(*view.resultLine()), c.sentence);
        EXPECT_EQ(view.toField()->text(), c.to);
        EXPECT_EQ(view.amountField()->text(), c.typed);
        EXPECT_FALSE(model->review());
    }
}

// A withdrawal of 1.5 LTC, 150,000,000 litoshis, without a payout amount or a payout transaction.
// Tests that need those add them through with().
Withdrawal withdrawal(const QString& status) {
    Withdrawal entry;
    entry.txid = QString(64, u'b');
    entry.to = QStringLiteral("ltc1qdestinationaddress");
    entry.amount = QStringLiteral("150000000");
    entry.time = QDateTime(QDate(2026, 3, 1), QTime(11, 0), Qt::UTC);
    entry.status = status;
    return entry;
}

// The entry is taken by value, so `change` works on a copy and the result can stand directly in a
// list of cases.
Withdrawal with(Withdrawal entry, std::function<void(Withdrawal&)> change) {
    change(entry);
    return entry;
}

TEST_F(Withdraw, EachWithdrawalShowsItsAmountDestinationLinksAndStatus) {
    startModel();
    WithdrawView& view = showView();
    const WithdrawalList& list = *view.withdrawalList();
    const QString payout(64, u'c');
    const struct {
        Withdrawal entry;
        QString summary;
        QString status;
        bool paid;
    } cases[] = {
        {withdrawal(QStringLiteral("sending")), QStringLiteral("1.5 LTC to ltc1qdes\u2026"),
         QStringLiteral("Waiting for a KESTO block"), false},
        {withdrawal(QStringLiteral("unknown")), QStringLiteral("1.5 LTC to ltc1qdes\u2026"),
         QStringLiteral("Waiting for a KESTO block"), false},
        {withdrawal(QStringLiteral("Paid")), QStringLiteral("1.5 LTC to ltc1qdes\u2026"),
         QStringLiteral("Waiting for a KESTO block"), false},
        {withdrawal(QStringLiteral("pending")), QStringLiteral("1.5 LTC to ltc1qdes\u2026"),
         QStringLiteral("Waiting for the bridge"), false},
        {with(withdrawal(QStringLiteral("paid")),
              [&](auto& e) {
                  e.pays = QStringLiteral("1.4999");
                  e.paymentTxid = payout;
              }),
         QStringLiteral("1.5 LTC to ltc1qdes\u2026"), QStringLiteral("Paid 1.4999 LTC on Litecoin"),
         true},
        {withdrawal(QStringLiteral("paid")), QStringLiteral("1.5 LTC to ltc1qdes\u2026"),
         QStringLiteral("Paid 0 LTC on Litecoin"), true},
        {with(withdrawal(QStringLiteral("sending")),
              [](auto& e) { e.amount = QStringLiteral("1.5"); }),
         QStringLiteral("0 LTC to ltc1qdes\u2026"), QStringLiteral("Waiting for a KESTO block"),
         false},
        {with(withdrawal(QStringLiteral("sending")),
              [](auto& e) { e.amount = QStringLiteral("-5"); }),
         QStringLiteral("0 LTC to ltc1qdes\u2026"), QStringLiteral("Waiting for a KESTO block"),
         false},
        {with(withdrawal(QStringLiteral("sending")),
              [](auto& e) { e.amount = QStringLiteral("99999999999999999999"); }),
         QStringLiteral("0 LTC to ltc1qdes\u2026"), QStringLiteral("Waiting for a KESTO block"),
         false},
        {with(withdrawal(QStringLiteral("sending")),
              [](auto& e) { e.to = QStringLiteral("Lshort"); }),
         QStringLiteral("1.5 LTC to Lshort\u2026"), QStringLiteral("Waiting for a KESTO block"),
         false},
        {with(withdrawal(QStringLiteral("sending")),
              [](auto& e) { e.to = QStringLiteral("ab\u0301cdefghij"); }),
         QStringLiteral("1.5 LTC to ab\u0301cdefgh\u2026"),
         QStringLiteral("Waiting for a KESTO block"), false},
    };
    std::vector<Withdrawal> entries;
    for (const auto& c : cases) {
        // The status is also asked for directly, before the entry is in the model, so it depends
        // on the entry passed in and not on a row.
        EXPECT_EQ(list.statusText(c.entry), c.status);
        entries.push_back(c.entry);
        // The entries come with the same id, so each gets its place in the list in hex, padded
        // with zeros to 64 digits: the first ends in 1, the eleventh in b. That lets the checks
        // below tell one row's link from another's.
        entries.back().txid = QStringLiteral("%1").arg(entries.size(), 64, 16, QLatin1Char('0'));
    }
    ModelAccess(*model).setWithdrawals(entries);
    ASSERT_EQ(list.rows().size(), std::size(cases));
    EXPECT_FALSE(list.emptyLine()->isVisible());
    // One divider for each row, the last or first row included; an empty list has none.
    EXPECT_EQ(dividers(list), static_cast<int>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].status.toStdString());
        const WithdrawalList::Row& row = list.rows()[i];
        EXPECT_EQ(row.summary->text(), cases[i].summary);
        EXPECT_EQ(row.status->text(), cases[i].status);
        // The tool tip holds the whole id, in the order in which the entries were set.
        EXPECT_EQ(row.transaction->toolTip(), entries[i].txid);
        ASSERT_TRUE(row.transaction->url());
        EXPECT_TRUE(
            row.transaction->url()->toString().endsWith(QStringLiteral("#/tx/") + entries[i].txid));
        // The arrow and the payout link depend on the payout transaction, not on the status. The
        // second paid entry has no such transaction, so it has neither of them.
        EXPECT_EQ(row.arrow != nullptr, entries[i].paymentTxid.has_value());
        EXPECT_EQ(row.payout != nullptr, entries[i].paymentTxid.has_value());
        if (row.payout) {
            EXPECT_EQ(row.payout->toolTip(), payout);
            EXPECT_TRUE(row.payout->url()->toString().endsWith(QStringLiteral("/tx/") + payout));
        }
        // Only the paid rows have the KESTO colour; the others have the secondary ink. Both are
        // compared as they look in the light appearance.
        EXPECT_EQ(row.status->palette().color(QPalette::WindowText),
                  (cases[i].paid ? Palette::kestoText : Palette::secondaryInk)
                      .resolved(Appearance::light));
    }

    // The rows follow the unit.
    useUnit(AmountUnit::litoshis);
    // Row 4 is the paid one with a payout, so both of its amounts must change: 1.5 LTC to
    // 150,000,000 litoshis and 1.4999 LTC to 149,990,000.
    EXPECT_EQ(list.rows()[4].summary->text(),
              QStringLiteral("150,000,000 litoshis to ltc1qdes\u2026"));
    EXPECT_EQ(list.rows()[4].status->text(),
              QStringLiteral("Paid 149,990,000 litoshis on Litecoin"));
}

// The fault mended: every poll rebuilt the rows, so that the link a keyboard user had reached
// went away under the focus.
TEST_F(Withdraw, TheBalanceWithdrawalsAndRefusalsReachTheAccessibilityTree) {
    WithdrawView& view = showFunded();
    const QString payout(64, u'c');
    ModelAccess(*model).setWithdrawals({with(withdrawal(QStringLiteral("paid")), [&](auto& e) {
        e.pays = QStringLiteral("1.4999");
        e.paymentTxid = payout;
    })});
    // The address is one the core refuses, so that the result line has a sentence to be read as
    // well.
    reviewWithdrawal(view, QStringLiteral("ltc1qnotanaddress"), QStringLiteral("0.5"));
    ASSERT_TRUE(view.resultLine()->result());
    QCoreApplication::processEvents();
    // The balance with its name, the withdrawal's two texts, both transaction ids in their short
    // form, and the refusal.
    for (const QString& text :
         {"KESTO balance: " + view.balanceTile()->amountView()->text(),
          QStringLiteral("1.5 LTC to ltc1qdes\u2026"),
          QStringLiteral("Paid 1.4999 LTC on Litecoin"), shortTxid(QString(64, u'b')),
          shortTxid(payout), coreRefusal(QStringLiteral("ltc1qnotanaddress"))}) {
        EXPECT_TRUE(readsAloud(view, text)) << text.toStdString();
    }
}

TEST_F(Withdraw, APollThatChangesNothingShownKeepsTheRows) {
    startModel();
    WithdrawView& view = showView();
    const WithdrawalList& list = *view.withdrawalList();
    Withdrawal paid = with(withdrawal(QStringLiteral("paid")), [](auto& e) {
        e.pays = QStringLiteral("1.4999");
        e.paymentTxid = QString(64, u'c');
    });
    ModelAccess(*model).setWithdrawals({paid});
    // A QPointer becomes null when its link is deleted, so it shows whether the row outlived the
    // next update.
    const QPointer<TxLink> payout = list.rows()[0].payout;
    ASSERT_TRUE(payout);

    paid.paymentConfirmations = 0;  // not shown
    ModelAccess(*model).setWithdrawals({paid});
    // A widget dropped with deleteLater() would still exist here, and the check below would pass
    // for a row that had been replaced. Sending the deferred deletions now removes it first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(payout);
    EXPECT_EQ(list.rows()[0].payout, payout);

    // This amount is shown, so the row must follow it. Whether that row is a new one or the old
    // one with a new text is left open.
    paid.pays = QStringLiteral("1.4998");
    ModelAccess(*model).setWithdrawals({paid});
    EXPECT_EQ(list.rows()[0].status->text(), QStringLiteral("Paid 1.4998 LTC on Litecoin"));
}

TEST_F(Withdraw, AnEmptyWithdrawalListSaysSo) {
    startModel();
    WithdrawView& view = showView();
    const WithdrawalList& list = *view.withdrawalList();
    EXPECT_TRUE(list.rows().empty());
    EXPECT_TRUE(list.emptyLine()->isVisible());
    EXPECT_EQ(list.emptyLine()->text(), QStringLiteral("None yet."));
    EXPECT_EQ(dividers(list), 0);
    // The view is already open, so the line has to give way to the row when the first withdrawal
    // arrives.
    ModelAccess(*model).setWithdrawals({withdrawal(QStringLiteral("sending"))});
    EXPECT_FALSE(list.emptyLine()->isVisible());
    EXPECT_EQ(dividers(list), 1);
}

}  // namespace
}  // namespace kesto::test
