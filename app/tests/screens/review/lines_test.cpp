/*
 * Checks what the review sheet tells the user before signing: its title, its lines, the names of
 * saved addresses, the note, the fee warning and the network's colours. A test prepares a payment
 * or builds one by hand, passes it to review() and compares the widgets with amounts worked out
 * from the plan's own fee. Several tests then change the model under the open sheet, through the
 * address book, the bridge's terms or the unit, and read the same labels again, so the sheet has
 * to follow the model without being made anew. The sweep tests at the end do the same for coins of
 * an imported wallet.
 */
#include "review_test.h"

#include "components/litecoin_coin_view.h"
#include "components/symbol_image.h"
#include "support/accessible_texts.h"

namespace kesto::test {
namespace {

class ReviewLines : public ReviewTest {};

const QString caption = QStringLiteral("Check every line. Your passphrase signs exactly this.");

// The label is found by its object name and used unchecked, so the sheet must have a QLabel named
// "title".
QString titleOf(const ReviewSheet& shown) {
    return shown.findChild<QLabel*>(QStringLiteral("title"))->text();
}

TEST_F(ReviewLines, ASendOnLitecoinShowsThePayeeTheChangeTheFeeAndWhatLeaves) {
    const PendingPayment payment = preparedSend();
    const quint64 fee = payment.plan.fee;
    // With a fee of 0 the lines below would read the same whether or not the sheet counted the
    // fee.
    ASSERT_GT(fee, 0u);
    ReviewSheet& shown = review(payment);

    EXPECT_EQ(titleOf(shown), "Send on Litecoin");
    EXPECT_EQ(shown.findChild<QLabel*>(QStringLiteral("caption"))->text(), caption);
    // The amounts add up to a coin of 1 LTC: 50,000,000 to the payee, 50,000,000 - fee back as
    // change, and the fee. What leaves is the payee's amount plus the fee, without the change.
    EXPECT_EQ(shownLines(shown),
              (std::vector<ShownLine>{{"To", payee, {}, "0.5 LTC"},
                                      {"Change, back to you", address, {}, ltc(50'000'000 - fee)},
                                      {"Network fee", {}, {}, ltc(fee)},
                                      {"Leaves your wallet", {}, {}, ltc(50'000'000 + fee)}}));
    // isVisibleTo tells whether the label would show along with the sheet, so it holds even while
    // the sheet itself is not on screen.
    EXPECT_FALSE(shown.noteLabel()->isVisibleTo(&shown));
    EXPECT_TRUE(shown.findChild<LitecoinCoinView*>());
    const QImage picture = grabbed(shown);
    // The background of the payment's network has to fill a real area and the other network's must
    // not occur at all, so a sheet drawn in the wrong colours fails both checks.
    EXPECT_GT(pixelsOf(picture, rgbOf(Palette::litecoinBackground, Appearance::light)), 1000);
    EXPECT_EQ(pixelsOf(picture, rgbOf(Palette::kestoBackground, Appearance::light)), 0);
}

TEST_F(ReviewLines, ASendOnKestoIsDrawnInKestoColours) {
    const PendingPayment payment = preparedSend(Network::kesto);
    ReviewSheet& shown = review(payment);
    EXPECT_EQ(titleOf(shown), "Send on KESTO");
    EXPECT_FALSE(shown.findChild<LitecoinCoinView*>());
    auto* picture = shown.findChild<SymbolImage*>(QStringLiteral("picture"));
    ASSERT_TRUE(picture);
    // fromTheme gives a null icon for a name the theme lacks, so this catches a picture that would
    // be drawn empty.
    EXPECT_FALSE(QIcon::fromTheme(picture->iconName()).isNull());
    const QImage image = grabbed(shown);
    EXPECT_GT(pixelsOf(image, rgbOf(Palette::kestoBackground, Appearance::light)), 1000);
    EXPECT_EQ(pixelsOf(image, rgbOf(Palette::litecoinBackground, Appearance::light)), 0);
    EXPECT_EQ(shownLines(shown).back(),
              (ShownLine{"Leaves your wallet", {}, {}, ltc(50'000'000 + payment.plan.fee)}));
}

// The payee here is the wallet's own address, which is also saved in the book. Being one's own
// wins over being saved: the line is labelled as change and carries no name, and the amount sent
// doesn't count as leaving.
TEST_F(ReviewLines, APaymentToTheOwnAddressIsChangeWithoutANameAndLeavesOnlyTheFee) {
    const PendingPayment payment = preparedSend(Network::litecoin, address);
    save(QStringLiteral("Me"), address, Network::litecoin);
    ReviewSheet& shown = review(payment);
    int own = 0;
    for (const ShownLine& line : shownLines(shown)) {
        if (line.detail != address) continue;
        ++own;
        EXPECT_EQ(line.label, "Change, back to you");
        EXPECT_EQ(line.saved, "");
    }
    // Without this count the loop would also pass on a sheet that has no line for the address.
    EXPECT_GE(own, 1);
    EXPECT_EQ(shownLines(shown).back(),
              (ShownLine{"Leaves your wallet", {}, {}, ltc(payment.plan.fee)}));
}

// One state of the address book and what the payee's line must say under it. The names in a case
// are all saved for the same address, the payee's, so a case can hold one address under two
// networks.
struct SavedCase {
    std::vector<std::pair<QString, Network>> saved;  // name and network, in book order
    QString shown;
    // The text colour of the name: that of the network when the name is saved for it, the danger
    // colour when it is saved for the other network alone.
    DynamicColor colour;
};

// The payment is on KESTO throughout. A name saved for KESTO is shown plainly, and one saved for
// Litecoin comes with a warning. In the last case Bob stands first in the book but for Litecoin,
// so Alice, saved for KESTO, is the one shown: the network counts before the book's order.
TEST_F(ReviewLines, ASendShowsTheNameItsAddressIsSavedUnder) {
    const std::vector<SavedCase> cases = {
        {{{"Alice", Network::kesto}}, "Saved as “Alice”", Palette::kestoText},
        {{{"Alice", Network::litecoin}},
         "Saved as “Alice”, but for Litecoin, not KESTO",
         Palette::danger},
        {{{"Bob", Network::litecoin}, {"Alice", Network::kesto}},
         "Saved as “Alice”",
         Palette::kestoText},
    };
    const PendingPayment payment = preparedSend(Network::kesto);
    for (const SavedCase& saved : cases) {
        // The cases share one model, so the names of the case before have to go first. The check
        // for no name below relies on it.
        model->setAddressBook({});
        ReviewSheet& shown = review(payment);
        EXPECT_EQ(savedNameOf(shown, "To"), nullptr);
        // The open sheet follows the book.
        for (const auto& [name, network] : saved.saved) save(name, payee, network);
        // Looked up after the names are saved, since until then the line has no such label.
        QLabel* name = savedNameOf(shown, "To");
        ASSERT_TRUE(name) << text(saved.shown);
        EXPECT_EQ(name->text(), saved.shown);
        // The mask drops the alpha byte, leaving red, green and blue to compare.
        EXPECT_EQ(name->palette().color(QPalette::WindowText).rgb() & RGB_MASK,
                  rgbOf(saved.colour, Appearance::light))
            << text(saved.shown);
    }
}

TEST_F(ReviewLines, AMoveToKestoNamesTheDepositAddressAndTheBridgesTerms) {
    const PendingPayment payment = preparedMoveIn();
    const quint64 fee = payment.plan.fee;
    ReviewSheet& shown = review(payment);

    EXPECT_EQ(titleOf(shown), "Move to KESTO");
    EXPECT_EQ(shownLines(shown),
              (std::vector<ShownLine>{{"To your deposit address", depositAddress, {}, "0.5 LTC"},
                                      {"Change, back to you", address, {}, ltc(50'000'000 - fee)},
                                      {"Network fee", {}, {}, ltc(fee)},
                                      {"Leaves your wallet", {}, {}, ltc(50'000'000 + fee)}}));

    // The part of the note that stays the same whatever the bridge's terms; the cases below differ
    // in the ending alone.
    const QString derived = QStringLiteral(
        "Your deposit address was derived on this computer from the signers' keys and matches the "
        "bridge's. It's credited to you on KESTO after ");
    // The amount moved is 0.5 LTC. A tier up to 1 covers it, so its 1 confirmation holds, worded
    // in the singular. With no tiers, or with one that stops at 0.1, the amount is in no tier and
    // the note says 6.
    const std::vector<std::pair<json, QString>> terms = {
        {json::array({{{"upTo", "1"}, {"confirmations", 1}}}),
         "1 Litecoin confirmation, less a 0.0001 LTC fee."},
        {json::array(), "6 Litecoin confirmations, less a 0.0001 LTC fee."},
        {json::array({{{"upTo", "0.1"}, {"confirmations", 2}}}),
         "6 Litecoin confirmations, less a 0.0001 LTC fee."},
    };
    for (const auto& [tiers, ending] : terms) {
        // Each case starts from a fresh copy of the terms, so a tier set for one case doesn't
        // reach the next.
        json changed = info;
        changed["confirmationTiers"] = tiers;
        // Set while the sheet is open: the note has to change without another call of review().
        ModelAccess(*model).setInfo(BridgeInfo::fromJson(toQt(changed)));
        EXPECT_EQ(shown.noteLabel()->text(), derived + ending);
    }
    // Without the bridge's terms the note falls back to 12 confirmations and a fee of 0.00001 LTC,
    // which is the 1,000 litoshis read below once the unit changes.
    ModelAccess(*model).setInfo(std::nullopt);
    EXPECT_EQ(shown.noteLabel()->text(),
              derived + "12 Litecoin confirmations, less a 0.00001 LTC fee.");
    model->setUnit(AmountUnit::litoshis);
    EXPECT_EQ(shown.noteLabel()->text(),
              derived + "12 Litecoin confirmations, less a 1,000 litoshis fee.");
    EXPECT_EQ(shownLines(shown)[0].amount, "50,000,000 litoshis");
}

TEST_F(ReviewLines, AWithdrawalShowsTheBridgeTheInstructionAndThePayout) {
    const PendingPayment payment = preparedWithdrawal();
    save(QStringLiteral("Exchange"), payee, Network::litecoin);
    ReviewSheet& shown = review(payment);

    EXPECT_EQ(titleOf(shown), "Withdraw to Litecoin");
    const QString instruction =
        QStringLiteral("Instruction to the bridge: pay ") + payee.left(8) + "… on Litecoin";
    std::vector<ShownLine> expected;
    // The expected lines are built in the plan's order of outputs, so the test doesn't fix where
    // the instruction, the bridge's output or the change stands, but the sheet must keep that
    // order.
    for (const PlannedOutput& output : payment.plan.outputs) {
        // Tested first, because the instruction is told by its withdrawalTo and not by an address.
        // Its line shows the payee and no amount.
        if (output.withdrawalTo) {
            expected.push_back({instruction, payee, "Saved as “Exchange”", {}});
        } else if (output.address == reserveAddress) {
            expected.push_back({"To the bridge", reserveAddress, {}, "0.5 LTC"});
        } else {
            expected.push_back({"Change, back to you", address, {}, ltc(output.value)});
        }
    }
    // One line was added for each output, so this also says that the plan has exactly three.
    ASSERT_EQ(expected.size(), 3u);
    expected.push_back({"Network fee", {}, {}, ltc(payment.plan.fee)});
    expected.push_back({"Leaves your wallet", {}, {}, ltc(50'000'000 + payment.plan.fee)});
    EXPECT_EQ(shownLines(shown), expected);
    // The payout is made on Litecoin, so a name saved for Litecoin matches here and gets
    // Litecoin's text colour rather than the danger colour.
    EXPECT_EQ(
        savedNameOf(shown, instruction)->palette().color(QPalette::WindowText).rgb() & RGB_MASK,
        rgbOf(Palette::litecoinText, Appearance::light));

    const QString pays = QStringLiteral("The bridge pays 0.5 LTC to ") + payee +
                         " once this is final on KESTO, less Litecoin's network fee at the rate "
                         "then: about ";
    EXPECT_EQ(shown.noteLabel()->text(), pays + "0 LTC today.");
    // Terms the bridge changes while the sheet is open to ones that can't be used take the
    // note's place, and can't be signed under.
    const QString unreadable =
        QStringLiteral("The bridge's fee can't be read, so its terms can't be used.");
    const QString takesAll = QStringLiteral(
        "The bridge's fee is as much as the amount or more, so its terms can't be used.");
    // The amount is 0.5 LTC. A fee of 0.5 leaves nothing to pay out and is refused, while
    // 0.49999999, one litoshi less, is accepted. "-0" counts as zero, but -0.000000001 must not be
    // rounded to zero although it is smaller than a litoshi. 184467440737.09551615 LTC is 2^64 - 1
    // litoshis, which fits an unsigned 64-bit number and still has to be refused.
    const std::vector<std::pair<std::string, QString>> payoutFees = {
        {"0.0002", pays + "0.0002 LTC today."},
        {"-0", pays + "0 LTC today."},
        {"-0.0002", unreadable},
        {"-0.000000001", unreadable},
        {"1e30", unreadable},
        {"184467440737.09551615", unreadable},
        {"0.5", takesAll},
        {"0.49999999", pays + "0.49999999 LTC today."},
    };
    for (const auto& [payoutFee, note] : payoutFees) {
        SCOPED_TRACE(payoutFee);
        json changed = info;
        changed["payoutFee"] = payoutFee;
        ModelAccess(*model).setInfo(BridgeInfo::fromJson(toQt(changed)));
        EXPECT_EQ(shown.noteLabel()->text(), note);
        // Ties the button to the note: signing is possible exactly when the note states a payout,
        // and not when it gives a reason for refusing the terms.
        EXPECT_EQ(shown.signButton()->isEnabled(), note.startsWith(pays));
    }
    // With no terms the payout fee counts as 0, and signing stays possible.
    ModelAccess(*model).setInfo(std::nullopt);
    EXPECT_EQ(shown.noteLabel()->text(), pays + "0 LTC today.");
    EXPECT_TRUE(shown.signButton()->isEnabled());
}

TEST_F(ReviewLines, AMoveUnderAFeeThatCantBeUsedCantBeSigned) {
    const PendingPayment payment = preparedMoveIn();
    ReviewSheet& shown = review(payment);
    // Shows that signing was possible under the first terms, so the fee is what disables it in the
    // loop.
    ASSERT_TRUE(shown.signButton()->isEnabled());
    for (const std::string vmFee : {"99999999999", "-5", "NaN", "0.5"}) {
        SCOPED_TRACE(vmFee);
        json changed = info;
        changed["vmFee"] = vmFee;
        ModelAccess(*model).setInfo(BridgeInfo::fromJson(toQt(changed)));
        // Only the ending is compared, so the test doesn't depend on which reason the sheet gives
        // for a fee.
        EXPECT_TRUE(
            shown.noteLabel()->text().endsWith(QStringLiteral("so its terms can't be used.")));
        EXPECT_FALSE(shown.signButton()->isEnabled());
        // Return, the default key, signs nothing either.
        QTest::keyClick(&shown, Qt::Key_Return);
        EXPECT_FALSE(shown.signing());
        EXPECT_EQ(broadcasts(), 0u);
    }
    // Refusing the terms is not final: usable ones make the same sheet ready to sign again.
    ModelAccess(*model).setInfo(BridgeInfo::fromJson(toQt(info)));
    EXPECT_TRUE(shown.signButton()->isEnabled());
}

// Where the network fee is more than a tenth of the amount, one line above the sign button
// says how much, as a share of the amount.
TEST_F(ReviewLines, AFeeOutOfProportionIsSaidAboveTheSignButton) {
    // Raised before the model starts and the send is prepared, so the plan's fee comes from this
    // rate. Against an amount of 50,000 litoshis it makes the fee larger than the amount.
    info["ltcFeeRate"] = 1'700;
    coin = fund(Network::litecoin, {100'000'000});
    AppModel& m = startWithCoins(coin.coins);
    resultOf(m.payments().prepareSend(Network::litecoin, payee, QStringLiteral("0.0005")));
    const PendingPayment payment = *m.review();
    ASSERT_GT(payment.plan.fee, 5'000u);
    // Rounds to the nearest whole percent: 25,000 is half of the amount, 50,000. A fee of 60,250
    // would be 120.5% and give 6,050,000 / 50,000 = 121.
    const quint64 percent = (payment.plan.fee * 100 + 25'000) / 50'000;
    ASSERT_GT(percent, 100u);

    ReviewSheet& shown = review(payment);
    const QString warning = QStringLiteral("The network fee is ") + QString::number(percent) +
                            QStringLiteral("% of the amount sent.");
    const QLabel& line = *shown.feeWarningLabel();
    EXPECT_TRUE(line.isVisibleTo(&shown));
    EXPECT_EQ(line.text(), warning);
    EXPECT_TRUE(readsAloud(shown, warning));
    // Both points are in the sheet's coordinates: the bottom of the warning may not lie below the
    // top of the button.
    EXPECT_LE(line.mapTo(&shown, QPoint(0, line.height())).y(),
              shown.signButton()->mapTo(&shown, QPoint(0, 0)).y());
    // The warning informs and doesn't block, unlike terms of the bridge that can't be used.
    EXPECT_TRUE(shown.signButton()->isEnabled());

    // A tenth is in proportion; a litoshi more is not.
    const struct {
        // Decides the last word of the warning: sent, moved or withdrawn.
        PendingPayment::Kind kind;
        quint64 litoshis;
        quint64 fee;
        QString said;  // empty: no line
    } cases[] = {
        {PendingPayment::Kind::send, 50'000, 5'000, {}},
        {PendingPayment::Kind::send, 50'000, 5'001, "The network fee is 10% of the amount sent."},
        {PendingPayment::Kind::moveIn, 1'000'000, 494'000,
         "The network fee is 49% of the amount moved."},
        {PendingPayment::Kind::withdraw, 100'000, 250'000,
         "The network fee is 250% of the amount withdrawn."},
        {PendingPayment::Kind::send, 0, 1, "The network fee is more than the amount sent."},
        {PendingPayment::Kind::send, 1, 250'000,
         "The network fee is 25,000,000% of the amount sent."},
    };
    // The share is rounded: 5,001 of 50,000 is 10.002% and reads 10%, although it is already over
    // the limit, and 494,000 of 1,000,000 is 49.4% and reads 49%. An amount of 0 has no share to
    // state, so the wording changes instead of dividing by it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said.toStdString());
        // A copy of the prepared payment with three values replaced; its outputs no longer fit
        // them, which doesn't matter to the warning.
        PendingPayment changed = payment;
        changed.kind = c.kind;
        changed.litoshis = Litoshis(c.litoshis);
        changed.plan.fee = c.fee;
        ReviewSheet& other = review(changed);
        EXPECT_EQ(other.feeWarningLabel()->isVisibleTo(&other), !c.said.isEmpty());
        if (!c.said.isEmpty()) {
            EXPECT_EQ(other.feeWarningLabel()->text(), c.said);
        }
    }
}

TEST_F(ReviewLines, ADataOutputShowsItsScriptAndNoAmount) {
    startModel();
    PendingPayment payment;
    payment.id = QUuid::createUuid();
    payment.to = payee;
    // The second output has no address, and its line stays without one although the payment names
    // a payee: the sheet reads the address from the output, not from `to`. Neither output is the
    // wallet's own, so all 1,000 litoshis of the inputs leave, 700 + 300.
    payment.plan.outputs = {
        {0, QStringLiteral("6a0401020304"), QStringLiteral("data"), std::nullopt, std::nullopt},
        {700, QStringLiteral("51"), QStringLiteral("other"), std::nullopt, std::nullopt}};
    payment.plan.fee = 300;
    payment.plan.totalIn = 1'000;
    ReviewSheet& shown = review(payment);
    EXPECT_EQ(shownLines(shown),
              (std::vector<ShownLine>{{"Data", "6a0401020304", {}, {}},
                                      {"To", {}, {}, ltc(700)},
                                      {"Network fee", {}, {}, ltc(300)},
                                      {"Leaves your wallet", {}, {}, ltc(1'000)}}));
}

TEST_F(ReviewLines, OwnOutputsWorthMoreThanTheInputsLeaveNothing) {
    startModel();
    ModelAccess(*model).setAddress(ownAddress);
    PendingPayment payment;
    payment.id = QUuid::createUuid();
    // In 64 bits the two outputs add up to 2^64 - 2, and 5 less that wraps round to 7. The sheet
    // must show 0 and not such a remainder.
    payment.plan.outputs = {
        {std::numeric_limits<quint64>::max(), "00", "address", ownAddress, std::nullopt},
        {std::numeric_limits<quint64>::max(), "00", "address", ownAddress, std::nullopt}};
    payment.plan.totalIn = 5;
    ReviewSheet& shown = review(payment);
    EXPECT_EQ(shownLines(shown).back(), (ShownLine{"Leaves your wallet", {}, {}, ltc(0)}));
}

class SweepLines : public SweepReviewTest {};

TEST_F(SweepLines, ASweepShowsItsCoinsWhatArrivesAndTheFeeRate) {
    const PendingPayment payment = preparedSweep();
    const quint64 fee = payment.plan.fee;
    ReviewSheet& shown = review(payment);

    EXPECT_EQ(titleOf(shown), "Sweep the imported wallet");
    // A sweep brings coins in, so the output to the own address is not called change, and the last
    // line says what arrives: the 42,000,000 litoshis of the coins less the fee.
    EXPECT_EQ(
        shownLines(shown),
        (std::vector<ShownLine>{{"From the imported wallet (2 coins)", {}, {}, ltc(42'000'000)},
                                {"Into your wallet", address, {}, ltc(42'000'000 - fee)},
                                {"Network fee", {}, {}, ltc(fee)},
                                {"Arrives in your wallet", {}, {}, ltc(42'000'000 - fee)}}));
    EXPECT_EQ(shown.noteLabel()->text(),
              "The fee is Litecoin's current rate from the bridge, 3 litoshis/vB. Nothing from the "
              "imported wallet is saved on this computer: its keys are wiped once this is sent or "
              "cancelled.");
    EXPECT_TRUE(shown.findChild<LitecoinCoinView*>());
    EXPECT_GT(pixelsOf(grabbed(shown), rgbOf(Palette::litecoinBackground, Appearance::light)),
              1000);
}

TEST_F(SweepLines, ASweepThatLosesMoreThanATenthToTheFeeSaysSo) {
    PendingPayment payment = preparedSweep();
    ASSERT_EQ(payment.plan.totalIn, 42'000'000u);
    EXPECT_FALSE(review(payment).feeWarningLabel()->isVisibleTo(sheet.get()));
    // 49.4% of the 42,000,000 swept, which reads 49%. Measured against the 21,252,000 that would
    // arrive it would be 98%, so this also settles what the share is taken of.
    payment.plan.fee = 20'748'000;
    ReviewSheet& shown = review(payment);
    EXPECT_TRUE(shown.feeWarningLabel()->isVisibleTo(&shown));
    EXPECT_EQ(shown.feeWarningLabel()->text(), "The network fee is 49% of the amount swept.");
}

TEST_F(SweepLines, ASweepOfOneCoinSaysCoin) {
    // Cut before the sweep is prepared, so the plan spends the first coin alone, worth 40,000,000.
    coins.resize(1);
    ReviewSheet& shown = review(preparedSweep());
    EXPECT_EQ(shownLines(shown)[0],
              (ShownLine{"From the imported wallet (1 coin)", {}, {}, ltc(40'000'000)}));
}

}  // namespace
}  // namespace kesto::test
