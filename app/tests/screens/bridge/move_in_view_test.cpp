#include <QLineEdit>

#include <cmath>
#include <limits>

#include "bridge_view_test.h"
#include "components/balance_amount.h"
#include "components/balance_tile.h"
#include "components/field.h"
#include "components/tx_link.h"
#include "screens/deposit_list.h"
#include "screens/move_in_view.h"
#include "support/accessible_texts.h"
#include "support/amount_texts.h"
#include "support/patience.h"

// The move-in screen and its deposit list, used as a user does.
namespace kesto::test {

namespace {

class MoveIn : public BridgeViewTest {
  protected:
    MoveInView& showView() { return show(std::make_unique<MoveInView>(*model)); }

    // A wallet with 200 LTC on Litecoin, the bridge's terms and its matching deposit address.
    MoveInView& showFunded() {
        const FundingTransaction funding = fund(Network::litecoin, {20'000'000'000});
        startWithCoins(funding.coins);
        depositAddress = WalletCore::depositAddress(address, 2, signers);
        bridge.answer("/api/deposit-address", ok({{"depositAddress", text(depositAddress)}}));
        return showView();
    }

    void setInfo() { ModelAccess(*model).setInfo(BridgeInfo::fromJson(toQt(info))); }

    // Types `amount`, presses "Review move" and waits for the preparation to end.
    void reviewMove(MoveInView& view, const QString& amount) {
        typeInto(*view.amountField()->field(), amount);
        ASSERT_TRUE(view.reviewButton()->isEnabled());
        QTest::mouseClick(view.reviewButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.moving(); }, test::patienceMs));
    }

    QString depositAddress;
};

const QString explanationStart = QStringLiteral(
    "Move LTC from your Litecoin balance to KESTO. It's credited one for one once Litecoin has "
    "confirmed it enough for its size (");

TEST_F(MoveIn, WithoutTheBridgesTermsTheFallbacksShowInEveryUnit) {
    startModel();
    MoveInView& view = showView();
    const struct {
        AmountUnit unit;
        QString fee;
    } cases[] = {
        {AmountUnit::ltc, QStringLiteral("0.00001 LTC")},
        {AmountUnit::litoshis, QStringLiteral("1,000 litoshis")},
        {AmountUnit::usd, QStringLiteral("< $0.01")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rawText(c.unit).toStdString());
        useUnit(c.unit);
        EXPECT_EQ(view.explanation()->text(),
                  explanationStart +
                      QStringLiteral("12 confirmations, about 2.5 minutes each), less a ") + c.fee +
                      QStringLiteral(" fee."));
        EXPECT_FALSE(view.limitsLine()->isVisible());
        EXPECT_FALSE(view.syncNotice()->isVisible());
    }
}

TEST_F(MoveIn, TheBridgesTermsShowInTheUnitAmountsAreShownIn) {
    startModel();
    MoveInView& view = showView();
    const auto tiers = json::array(
        {{{"upTo", "0.1"}, {"confirmations", 3}}, {{"upTo", "1"}, {"confirmations", 6}}});
    const struct {
        json depositConfirmations;
        json tiers;
        std::string vmFee;
        std::string maxDeposit;
        AmountUnit unit;
        QString terms;
        QString limits;
    } cases[] = {
        {1, nullptr, "0.0001", "0.5", AmountUnit::ltc,
         QStringLiteral("1 confirmation, about 2.5 minutes each), less a 0.0001 LTC fee."),
         QStringLiteral(
             "The minimum is 0.001 LTC. During the beta the maximum is 0.5 LTC per deposit.")},
        {12, json::array(), "0.0001", "0", AmountUnit::ltc,
         QStringLiteral("12 confirmations, about 2.5 minutes each), less a 0.0001 LTC fee."),
         QStringLiteral("The minimum is 0.001 LTC.")},
        {12, tiers, "0.0001", "5", AmountUnit::litoshis,
         QStringLiteral(
             "3 confirmations for up to 0.1 LTC, 6 for up to 1 LTC, and 12 for anything larger, "
             "about 2.5 minutes each), less a 10,000 litoshis fee."),
         QStringLiteral(
             "The minimum is 100,000 litoshis. During the beta the maximum is 500,000,000 "
             "litoshis per deposit.")},
        {6, nullptr, "0.0001", "0.000", AmountUnit::litoshis,
         QStringLiteral("6 confirmations, about 2.5 minutes each), less a 10,000 litoshis fee."),
         QStringLiteral("The minimum is 100,000 litoshis.")},
        {6, nullptr, "-0", "5", AmountUnit::usd,
         QStringLiteral("6 confirmations, about 2.5 minutes each), less a $0.00 fee."),
         QStringLiteral(
             "The minimum is $0.08. During the beta the maximum is $400.00 per deposit.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.terms.toStdString());
        info["depositConfirmations"] = c.depositConfirmations;
        if (c.tiers.is_null()) {
            info.erase("confirmationTiers");
        } else {
            info["confirmationTiers"] = c.tiers;
        }
        info["vmFee"] = c.vmFee;
        info["maxDeposit"] = c.maxDeposit;
        useUnit(c.unit);
        setInfo();
        EXPECT_EQ(view.explanation()->text(), explanationStart + c.terms);
        EXPECT_TRUE(view.limitsLine()->isVisible());
        EXPECT_EQ(view.limitsLine()->text(), c.limits);
        EXPECT_EQ(view.limitsText(*model->info()), c.limits);
    }
    // Back to no information: back to the fallbacks.
    ModelAccess(*model).setInfo(std::nullopt);
    EXPECT_FALSE(view.limitsLine()->isVisible());
    EXPECT_TRUE(view.explanation()->text().endsWith(QStringLiteral("less a < $0.01 fee.")));
}

// A fee or a limit that isn't an amount within the supply is said to be unusable, never shown
// as some other number, and no deposit can be reviewed under it.
TEST_F(MoveIn, TermsThatDontReadAreSaidAndNothingCanBeReviewed) {
    MoveInView& view = showFunded();
    typeInto(*view.amountField()->field(), QStringLiteral("0.5"));
    ASSERT_TRUE(view.reviewButton()->isEnabled());
    const QString goodLimits = QStringLiteral(
        "The minimum is 0.001 LTC. During the beta the maximum is 5 LTC per deposit.");
    const QString badLimits =
        QStringLiteral("The bridge's limits can't be read, so its terms can't be used.");
    const QString badFee =
        QStringLiteral("The bridge's fee can't be read, so its terms can't be used.");
    const struct {
        std::string vmFee;
        std::string minDeposit;
        std::string maxDeposit;
        bool feeRead;
        bool limitsRead;
    } cases[] = {
        {"99999999999", "0.001", "5", false, true}, {"1e30", "0.001", "5", false, true},
        {"-5", "0.001", "5", false, true},          {"NaN", "0.001", "5", false, true},
        {"0.0001", "-1", "5", true, false},         {"0.0001", "1e30", "5", true, false},
        {"0.0001", "NaN", "-3", true, false},       {"0.0001", "0.001", "99999999999", true, false},
        {"-1", "-1", "-3", false, false},
    };
    const std::size_t asked = count("/api/deposit-address");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vmFee + " " + c.minDeposit + " " + c.maxDeposit);
        info["vmFee"] = c.vmFee;
        info["minDeposit"] = c.minDeposit;
        info["maxDeposit"] = c.maxDeposit;
        scriptInfo();
        setInfo();
        const QString shown = view.explanation()->text() + view.limitsLine()->text();
        EXPECT_EQ(view.explanation()->text(),
                  explanationStart + QStringLiteral("6 confirmations, about 2.5 minutes each)") +
                      (c.feeRead ? QStringLiteral(", less a 0.0001 LTC fee.")
                                 : QStringLiteral(". ") + badFee));
        EXPECT_EQ(view.limitsLine()->text(), c.limitsRead ? goodLimits : badLimits);
        EXPECT_FALSE(shown.contains(u'\u2212'));
        EXPECT_FALSE(shown.contains(QStringLiteral("184,467")));
        EXPECT_FALSE(view.reviewButton()->isEnabled());
        // The model refuses them too, before it asks for the deposit address.
        const auto refusal =
            thrownBy<CoreError>(model->payments().prepareMoveIn(QStringLiteral("0.5")));
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->message(), c.limitsRead ? badFee : badLimits);
        EXPECT_FALSE(model->review());
        EXPECT_EQ(count("/api/deposit-address"), asked);
    }
    // Terms that read again can be used again.
    info["vmFee"] = "0.0001";
    info["minDeposit"] = "0.001";
    info["maxDeposit"] = "5";
    scriptInfo();
    setInfo();
    EXPECT_EQ(view.limitsLine()->text(), goodLimits);
    EXPECT_TRUE(view.reviewButton()->isEnabled());
}

TEST_F(MoveIn, TheSyncNoticeShowsWhileTheLitecoinNodeCatchesUp) {
    startModel();
    MoveInView& view = showView();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        std::optional<BridgeStatus::Sync> sync;
        std::optional<QString> percent;  // none: no notice
    } cases[] = {
        {std::nullopt, std::nullopt},
        {BridgeStatus::Sync{100, 0.5, false}, std::nullopt},
        {BridgeStatus::Sync{100, 0.873, true}, QStringLiteral("87")},
        {BridgeStatus::Sync{100, 0.999, true}, QStringLiteral("99")},
        {BridgeStatus::Sync{100, 0, true}, QStringLiteral("0")},
        {BridgeStatus::Sync{100, -0.015, true}, QStringLiteral("-1")},
        {BridgeStatus::Sync{100, nan, true}, QStringLiteral("0")},
        {BridgeStatus::Sync{100, infinity, true}, QStringLiteral("0")},
        {BridgeStatus::Sync{100, 1e300, true}, QStringLiteral("0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent.value_or(QStringLiteral("no notice")).toStdString());
        BridgeStatus status;
        status.litecoinSync = c.sync;
        ModelAccess(*model).setStatus(status);
        EXPECT_EQ(view.syncNotice()->isVisible(), c.percent.has_value());
        if (c.percent) {
            EXPECT_EQ(view.syncText()->text(),
                      QStringLiteral("The bridge's Litecoin node is catching up (") + *c.percent +
                          QStringLiteral("%). Deposits are credited once it reaches the present."));
        }
    }
    ModelAccess(*model).setStatus(std::nullopt);
    EXPECT_FALSE(view.syncNotice()->isVisible());
}

TEST_F(MoveIn, TheTileShowsTheLitecoinBalanceAndWhyItIsMissing) {
    startModel();
    MoveInView& view = showView();
    const BalanceTile& tile = *view.balanceTile();
    EXPECT_EQ(tile.amountView()->number(), QStringLiteral("\u2026"));
    EXPECT_EQ(tile.caption()->text(), QStringLiteral("Available to move"));
    EXPECT_LE(tile.maximumWidth(), 360);

    ModelAccess(*model).setLtcNote(QStringLiteral("Starting to watch your Litecoin address\u2026"));
    EXPECT_EQ(tile.caption()->text(),
              QStringLiteral("Starting to watch your Litecoin address\u2026"));
    ModelAccess(*model).setLtcNote(std::nullopt);
    ModelAccess(*model).setLtc(AddressView{address, ltc(u"12.5"), QStringLiteral("0"), {}, {}});
    EXPECT_EQ(tile.amountView()->number(), QStringLiteral("12.5"));
    EXPECT_EQ(tile.caption()->text(), QStringLiteral("Available to move"));
}

TEST_F(MoveIn, TheButtonWaitsForAnAmountAndTheLitecoinBalance) {
    startModel();
    MoveInView& view = showView();
    const TintedButton& button = *view.reviewButton();
    EXPECT_EQ(button.text(), QStringLiteral("Review move"));
    EXPECT_FALSE(button.isEnabled());
    typeInto(*view.amountField()->field(), QStringLiteral("0.5"));
    EXPECT_FALSE(button.isEnabled()) << "no Litecoin balance yet";
    ModelAccess(*model).setLtc(AddressView{address, ltc(u"1"), QStringLiteral("0"), {}, {}});
    EXPECT_TRUE(button.isEnabled());
    typeInto(*view.amountField()->field(), QString());
    EXPECT_FALSE(button.isEnabled());
    typeInto(*view.amountField()->field(), QStringLiteral(" "));
    EXPECT_TRUE(button.isEnabled()) << "spaces are not empty";
    ModelAccess(*model).setLtc(std::nullopt);
    EXPECT_FALSE(button.isEnabled());
}

TEST_F(MoveIn, AnAmountInEveryUnitIsPreparedForReview) {
    MoveInView& view = showFunded();
    const struct {
        AmountUnit unit;
        QString typed;
        quint64 litoshis;
    } cases[] = {
        {AmountUnit::ltc, QStringLiteral("0.5"), 50'000'000},
        {AmountUnit::litoshis, QStringLiteral("1,250,000"), 1'250'000},
        {AmountUnit::usd, QStringLiteral("40"), 50'000'000},
        {AmountUnit::ltc, QStringLiteral(" 150 "), 15'000'000'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        info["maxDeposit"] = c.litoshis > 500'000'000 ? "0" : "5";
        scriptInfo();
        model->setReview(std::nullopt);
        useUnit(c.unit);
        reviewMove(view, c.typed);
        ASSERT_TRUE(model->review());
        EXPECT_EQ(model->review()->kind, PendingPayment::Kind::moveIn);
        EXPECT_EQ(model->review()->network, Network::litecoin);
        EXPECT_EQ(model->review()->to, depositAddress);
        EXPECT_EQ(model->review()->litoshis.count(), c.litoshis);
        EXPECT_EQ(view.amountField()->text(), QString());
        EXPECT_FALSE(view.resultLine()->result());
        EXPECT_FALSE(view.resultLine()->isVisible());
        EXPECT_EQ(view.reviewButton()->text(), QStringLiteral("Review move"));
    }
}

TEST_F(MoveIn, WhilePreparingTheButtonSaysSoAndCannotBePressedAgain) {
    MoveInView& view = showFunded();
    // A failure shown before is cleared when the next preparation starts.
    reviewMove(view, QStringLiteral("x"));
    ASSERT_TRUE(view.resultLine()->result());

    typeInto(*view.amountField()->field(), QStringLiteral("0.5"));
    QTest::mouseClick(view.reviewButton(), Qt::LeftButton);
    EXPECT_TRUE(view.moving());
    EXPECT_EQ(view.reviewButton()->text(), QStringLiteral("Preparing\u2026"));
    EXPECT_FALSE(view.reviewButton()->isEnabled());
    EXPECT_FALSE(view.resultLine()->result());
    QTest::mouseClick(view.reviewButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.moving(); }, test::patienceMs));
    EXPECT_EQ(view.reviewButton()->text(), QStringLiteral("Review move"));
    EXPECT_FALSE(view.reviewButton()->isEnabled()) << "the amount was cleared";
    EXPECT_EQ(count("/api/deposit-address"), 1u);
    EXPECT_TRUE(model->review());
}

TEST_F(MoveIn, ReturnInTheAmountIsTheReviewButton) {
    MoveInView& view = showFunded();
    QLineEdit* amount = view.amountField()->field()->lineEdit();
    // With nothing typed the button is off, and so is Return.
    QTest::keyClick(amount, Qt::Key_Return);
    EXPECT_FALSE(view.moving());

    typeInto(*view.amountField()->field(), QStringLiteral("0.5"));
    QTest::keyClick(amount, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(view.moving());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.moving(); }, test::patienceMs));
    EXPECT_TRUE(model->review());
}

TEST_F(MoveIn, EveryRefusalIsShownInTheResultLineAndKeepsTheAmount) {
    MoveInView& view = showFunded();
    const struct {
        QString typed;
        std::function<void()> arrange;
        QString sentence;
    } cases[] = {
        {QStringLiteral(" "), [] {}, QStringLiteral("Enter an amount like 0.025.")},
        {QStringLiteral("0.123456789"), [] {}, QStringLiteral("LTC has at most 8 decimal places.")},
        {QStringLiteral("0.00099999"), [] {}, QStringLiteral("The smallest deposit is 0.001 LTC.")},
        {QStringLiteral("5.00000001"), [] {},
         QStringLiteral(
             "During the beta a deposit can be at most 5 LTC; a larger one is held for a refund.")},
        {QStringLiteral("0.5"),
         [&] {
             bridge.answer("/api/deposit-address",
                           ok({{"depositAddress", text(depositAddress.toUpper())}}));
         },
         QStringLiteral(
             "The bridge gave a deposit address that doesn't match the peg signers, so nothing was "
             "sent.")},
        {QStringLiteral("0.5"),
         [&] {
             bridge.answer("/api/deposit-address", ok({{"depositAddress", text(depositAddress)}}));
             info["vmFee"] = "0.5";
             scriptInfo();
         },
         QStringLiteral(
             "The bridge's fee is as much as the amount or more, so its terms can't be used.")},
        {QStringLiteral("0.5"),
         [&] {
             bridge.answer("/api/info", refused(503));
             ModelAccess(*model).setInfo(std::nullopt);
         },
         QStringLiteral("The bridge isn't connected yet.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence.toStdString());
        c.arrange();
        reviewMove(view, c.typed);
        EXPECT_EQ(failureShown(*view.resultLine()), c.sentence);
        EXPECT_EQ(view.amountField()->text(), c.typed);
        EXPECT_FALSE(model->review());
        EXPECT_TRUE(view.reviewButton()->isEnabled());
    }
}

TEST_F(MoveIn, APreparationOutlivesTheScreenThatStartedIt) {
    MoveInView& view = showFunded();
    typeInto(*view.amountField()->field(), QStringLiteral("0.5"));
    QTest::mouseClick(view.reviewButton(), Qt::LeftButton);
    shown.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->review().has_value(); }, test::patienceMs));
    EXPECT_EQ(model->review()->litoshis.count(), 50'000'000u);
}

DepositEntry deposit(const QString& status, qint64 confirmations = 0, qint64 required = 6) {
    DepositEntry entry;
    entry.txid = QString(64, u'a');
    entry.vout = 1;
    entry.amount = LenientDecimalLtc::readSigned(u"0.5");
    entry.confirmations = confirmations;
    entry.required = required;
    entry.status = status;
    return entry;
}

DepositEntry with(DepositEntry entry, std::function<void(DepositEntry&)> change) {
    change(entry);
    return entry;
}

TEST_F(MoveIn, EachDepositShowsItsLinkAmountAndStatus) {
    startModel();
    MoveInView& view = showView();
    const DepositList& list = *view.depositList();
    const struct {
        DepositEntry entry;
        QString status;
        bool credited;  // in the KESTO text colour
    } cases[] = {
        {deposit(QStringLiteral("confirming"), 2, 6), QStringLiteral("2 of 6 confirmations"),
         false},
        {deposit(QStringLiteral("seen"), 15, 12), QStringLiteral("12 of 12 confirmations"), false},
        {deposit(QStringLiteral("pending"), 0, 1), QStringLiteral("0 of 1 confirmations"), false},
        {deposit(QStringLiteral("Credited"), 3, 3), QStringLiteral("3 of 3 confirmations"), false},
        {with(deposit(QStringLiteral("credited")),
              [](auto& e) { e.credited = LenientDecimalLtc::readSigned(u"0.4999"); }),
         QStringLiteral("Credited 0.4999 LTC"), true},
        {deposit(QStringLiteral("credited")), QStringLiteral("Credited 0.5 LTC"), true},
        {deposit(QStringLiteral("refunded")), QStringLiteral("Refunded"), false},
        {with(deposit(QStringLiteral("held")),
              [](auto& e) { e.reason = QStringLiteral("above the beta limit"); }),
         QStringLiteral("Held for a refund: above the beta limit"), false},
        {deposit(QStringLiteral("held")), QStringLiteral("Held for a refund: "), false},
        {deposit(QStringLiteral("waiting_for_capacity")),
         QStringLiteral("Waiting for room under the beta limit"), false},
        {deposit(QStringLiteral("crediting")), QStringLiteral("Crediting now"), false},
    };
    std::vector<DepositEntry> entries;
    for (const auto& c : cases) {
        EXPECT_EQ(list.statusText(c.entry), c.status);
        entries.push_back(c.entry);
        entries.back().txid = QStringLiteral("%1").arg(entries.size(), 64, 16, QLatin1Char('0'));
    }
    ModelAccess(*model).setDeposits(entries);
    ASSERT_EQ(list.rows().size(), std::size(cases));
    EXPECT_FALSE(list.emptyLine()->isVisible());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].status.toStdString());
        const DepositList::Row& row = list.rows()[i];
        EXPECT_EQ(row.status->text(), cases[i].status);
        EXPECT_EQ(row.amount->text(), QStringLiteral("0.5 LTC"));
        const TxLink* link = row.row->findChild<TxLink*>();
        ASSERT_TRUE(link);
        EXPECT_EQ(link->toolTip(), entries[i].txid);
        ASSERT_TRUE(link->url());
        EXPECT_TRUE(link->url()->toString().endsWith(QStringLiteral("/tx/") + entries[i].txid));
        EXPECT_EQ(row.status->palette().color(QPalette::WindowText),
                  (cases[i].credited ? Palette::kestoText : Palette::secondaryInk)
                      .resolved(Appearance::light));
    }

    // The rows follow the unit.
    useUnit(AmountUnit::litoshis);
    EXPECT_EQ(list.rows()[0].amount->text(), QStringLiteral("50,000,000 litoshis"));
    EXPECT_EQ(list.rows()[4].status->text(), QStringLiteral("Credited 49,990,000 litoshis"));
}

TEST_F(MoveIn, TheBalanceDepositsAndRefusalsReachTheAccessibilityTree) {
    MoveInView& view = showFunded();
    ModelAccess(*model).setDeposits({with(deposit(QStringLiteral("credited")), [](auto& e) {
        e.credited = LenientDecimalLtc::readSigned(u"0.4999");
    })});
    reviewMove(view, QStringLiteral("0.00099999"));
    ASSERT_TRUE(view.resultLine()->result());
    QCoreApplication::processEvents();
    for (const QString& text :
         {"Litecoin balance: " + view.balanceTile()->amountView()->text(),
          QStringLiteral("0.5 LTC"), QStringLiteral("Credited 0.4999 LTC"),
          shortTxid(QString(64, u'a')), QStringLiteral("The smallest deposit is 0.001 LTC.")}) {
        EXPECT_TRUE(readsAloud(view, text)) << text.toStdString();
    }
}

TEST_F(MoveIn, ItsColoursFollowTheAppearance) {
    startModel();
    setInfo();
    ModelAccess(*model).setDeposits(
        {deposit(QStringLiteral("credited")), deposit(QStringLiteral("confirming"))});
    MoveInView& view = showView();
    const auto colour = [](const QWidget& widget, QPalette::ColorRole role) {
        return widget.palette().color(QPalette::Active, role).rgb();
    };
    for (const Appearance appearance : {Appearance::dark, Appearance::light}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        useAppearance(appearance);
        const DepositList& list = *view.depositList();
        EXPECT_EQ(colour(*list.rows()[0].status, QPalette::WindowText),
                  rgbOf(Palette::kestoText, appearance) | 0xFF000000);
        EXPECT_EQ(colour(*list.rows()[1].status, QPalette::WindowText),
                  rgbOf(Palette::secondaryInk, appearance) | 0xFF000000);
        EXPECT_EQ(colour(*view.limitsLine(), QPalette::WindowText),
                  rgbOf(Palette::secondaryInk, appearance) | 0xFF000000);
        EXPECT_EQ(colour(*view.reviewButton(), QPalette::Button),
                  rgbOf(Palette::kestoAccent, appearance) | 0xFF000000);
        EXPECT_EQ(colour(*view.reviewButton(), QPalette::ButtonText),
                  rgbOf(Palette::textOnFill, appearance) | 0xFF000000);
    }
}

// The fault mended: every poll rebuilt the rows, so that the link a keyboard user had reached
// went away under the focus.
TEST_F(MoveIn, APollThatChangesNothingShownKeepsTheRows) {
    startModel();
    MoveInView& view = showView();
    const DepositList& list = *view.depositList();
    DepositEntry entry = deposit(QStringLiteral("confirming"), 2, 6);
    ModelAccess(*model).setDeposits({entry});
    const QPointer<QWidget> row = list.rows()[0].row;

    ModelAccess(*model).setDeposits({entry});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(row);
    EXPECT_EQ(list.rows()[0].row, row);

    entry.confirmations = 3;
    ModelAccess(*model).setDeposits({entry});
    EXPECT_EQ(list.rows()[0].status->text(), QStringLiteral("3 of 6 confirmations"));
}

TEST_F(MoveIn, AnEmptyDepositListSaysSo) {
    startModel();
    MoveInView& view = showView();
    const DepositList& list = *view.depositList();
    EXPECT_TRUE(list.rows().empty());
    EXPECT_TRUE(list.emptyLine()->isVisible());
    EXPECT_EQ(list.emptyLine()->text(),
              QStringLiteral("None yet. They show up here once Litecoin sees them."));
    EXPECT_EQ(dividers(list), 0);
    ModelAccess(*model).setDeposits({deposit(QStringLiteral("credited"))});
    EXPECT_FALSE(list.emptyLine()->isVisible());
    EXPECT_EQ(dividers(list), 1);
    ModelAccess(*model).setDeposits({});
    EXPECT_TRUE(list.emptyLine()->isVisible());
    EXPECT_TRUE(list.rows().empty());
}

}  // namespace
}  // namespace kesto::test
