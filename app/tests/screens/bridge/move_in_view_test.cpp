#include <cmath>
#include <limits>

#include "bridge_view_test.h"
#include "components/balance_amount.h"
#include "components/balance_tile.h"
#include "components/tx_link.h"
#include "screens/deposit_list.h"
#include "screens/move_in_view.h"
#include "support/accessible_texts.h"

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
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.moving(); }, 30'000));
    }

    QString depositAddress;
};

const QString explanationStart =
    u"Move LTC from your Litecoin balance to KESTO. It's credited one for one once Litecoin has "
    "confirmed it enough for its size ("_s;

TEST_F(MoveIn, WithoutTheBridgesTermsTheFallbacksShowInEveryUnit) {
    startModel();
    MoveInView& view = showView();
    const struct {
        AmountUnit unit;
        QString fee;
    } cases[] = {
        {AmountUnit::ltc, u"0.00001 LTC"_s},
        {AmountUnit::litoshis, u"1,000 litoshis"_s},
        {AmountUnit::usd, u"< $0.01"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rawText(c.unit).toStdString());
        useUnit(c.unit);
        EXPECT_EQ(view.explanation()->text(),
                  explanationStart + u"12 confirmations, about 2.5 minutes each), less a "_s +
                      c.fee + u" fee."_s);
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
         u"1 confirmation, about 2.5 minutes each), less a 0.0001 LTC fee."_s,
         u"The minimum is 0.001 LTC. During the beta the maximum is 0.5 LTC per deposit."_s},
        {12, json::array(), "0.0001", "0", AmountUnit::ltc,
         u"12 confirmations, about 2.5 minutes each), less a 0.0001 LTC fee."_s,
         u"The minimum is 0.001 LTC."_s},
        {12, tiers, "0.0001", "5", AmountUnit::litoshis,
         u"3 confirmations for up to 0.1 LTC, 6 for up to 1 LTC, and 12 for anything larger, "
         "about 2.5 minutes each), less a 10,000 litoshis fee."_s,
         u"The minimum is 100,000 litoshis. During the beta the maximum is 500,000,000 "
         "litoshis per deposit."_s},
        {6, nullptr, "-0.0001", "0.000", AmountUnit::litoshis,
         u"6 confirmations, about 2.5 minutes each), less a \u221210,000 litoshis fee."_s,
         u"The minimum is 100,000 litoshis."_s},
        {6, nullptr, "-0", "5", AmountUnit::usd,
         u"6 confirmations, about 2.5 minutes each), less a $0.00 fee."_s,
         u"The minimum is $0.08. During the beta the maximum is $400.00 per deposit."_s},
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
    EXPECT_TRUE(view.explanation()->text().endsWith(u"less a < $0.01 fee."_s));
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
        {BridgeStatus::Sync{100, 0.873, true}, u"87"_s},
        {BridgeStatus::Sync{100, 0.999, true}, u"99"_s},
        {BridgeStatus::Sync{100, 0, true}, u"0"_s},
        {BridgeStatus::Sync{100, -0.015, true}, u"-1"_s},
        {BridgeStatus::Sync{100, nan, true}, u"0"_s},
        {BridgeStatus::Sync{100, infinity, true}, u"0"_s},
        {BridgeStatus::Sync{100, 1e300, true}, u"0"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent.value_or(u"no notice"_s).toStdString());
        BridgeStatus status;
        status.litecoinSync = c.sync;
        ModelAccess(*model).setStatus(status);
        EXPECT_EQ(view.syncNotice()->isVisible(), c.percent.has_value());
        if (c.percent) {
            EXPECT_EQ(view.syncText()->text(),
                      u"The bridge's Litecoin node is catching up ("_s + *c.percent +
                          u"%). Deposits are credited once it reaches the present."_s);
        }
    }
    ModelAccess(*model).setStatus(std::nullopt);
    EXPECT_FALSE(view.syncNotice()->isVisible());
}

TEST_F(MoveIn, TheTileShowsTheLitecoinBalanceAndWhyItIsMissing) {
    startModel();
    MoveInView& view = showView();
    const BalanceTile& tile = *view.balanceTile();
    EXPECT_EQ(tile.amountView()->number(), u"\u2026"_s);
    EXPECT_EQ(tile.caption()->text(), u"Available to move"_s);
    EXPECT_LE(tile.maximumWidth(), 360);

    ModelAccess(*model).setLtcNote(u"Starting to watch your Litecoin address\u2026"_s);
    EXPECT_EQ(tile.caption()->text(), u"Starting to watch your Litecoin address\u2026"_s);
    ModelAccess(*model).setLtcNote(std::nullopt);
    ModelAccess(*model).setLtc(AddressView{address, u"12.5"_s, u"0"_s, {}, {}});
    EXPECT_EQ(tile.amountView()->number(), u"12.5"_s);
    EXPECT_EQ(tile.caption()->text(), u"Available to move"_s);
}

TEST_F(MoveIn, TheButtonWaitsForAnAmountAndTheLitecoinBalance) {
    startModel();
    MoveInView& view = showView();
    const TintedButton& button = *view.reviewButton();
    EXPECT_EQ(button.text(), u"Review move"_s);
    EXPECT_FALSE(button.isEnabled());
    typeInto(*view.amountField()->field(), u"0.5"_s);
    EXPECT_FALSE(button.isEnabled()) << "no Litecoin balance yet";
    ModelAccess(*model).setLtc(AddressView{address, u"1"_s, u"0"_s, {}, {}});
    EXPECT_TRUE(button.isEnabled());
    typeInto(*view.amountField()->field(), QString());
    EXPECT_FALSE(button.isEnabled());
    typeInto(*view.amountField()->field(), u" "_s);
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
        {AmountUnit::ltc, u"0.5"_s, 50'000'000},
        {AmountUnit::litoshis, u"1,250,000"_s, 1'250'000},
        {AmountUnit::usd, u"40"_s, 50'000'000},
        {AmountUnit::ltc, u" 150 "_s, 15'000'000'000},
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
        EXPECT_EQ(model->review()->litoshis, c.litoshis);
        EXPECT_EQ(view.amountField()->text(), QString());
        EXPECT_FALSE(view.resultLine()->result());
        EXPECT_FALSE(view.resultLine()->isVisible());
        EXPECT_EQ(view.reviewButton()->text(), u"Review move"_s);
    }
}

TEST_F(MoveIn, WhilePreparingTheButtonSaysSoAndCannotBePressedAgain) {
    MoveInView& view = showFunded();
    // A failure shown before is cleared when the next preparation starts.
    reviewMove(view, u"x"_s);
    ASSERT_TRUE(view.resultLine()->result());

    typeInto(*view.amountField()->field(), u"0.5"_s);
    QTest::mouseClick(view.reviewButton(), Qt::LeftButton);
    EXPECT_TRUE(view.moving());
    EXPECT_EQ(view.reviewButton()->text(), u"Preparing\u2026"_s);
    EXPECT_FALSE(view.reviewButton()->isEnabled());
    EXPECT_FALSE(view.resultLine()->result());
    QTest::mouseClick(view.reviewButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.moving(); }, 30'000));
    EXPECT_EQ(view.reviewButton()->text(), u"Review move"_s);
    EXPECT_FALSE(view.reviewButton()->isEnabled()) << "the amount was cleared";
    EXPECT_EQ(count("/api/deposit-address"), 1u);
    EXPECT_TRUE(model->review());
}

TEST_F(MoveIn, EveryRefusalIsShownInTheResultLineAndKeepsTheAmount) {
    MoveInView& view = showFunded();
    const struct {
        QString typed;
        std::function<void()> arrange;
        QString sentence;
    } cases[] = {
        {u" "_s, [] {}, u"Enter an amount like 0.025."_s},
        {u"0.123456789"_s, [] {}, u"LTC has at most 8 decimal places."_s},
        {u"0.00099999"_s, [] {}, u"The smallest deposit is 0.001 LTC."_s},
        {u"5.00000001"_s, [] {},
         u"During the beta a deposit can be at most 5 LTC; a larger one is held for a refund."_s},
        {u"0.5"_s,
         [&] {
             bridge.answer("/api/deposit-address",
                           ok({{"depositAddress", text(depositAddress.toUpper())}}));
         },
         u"The bridge gave a deposit address that doesn't match the peg signers, so nothing was "
         "sent."_s},
        {u"0.5"_s,
         [&] {
             bridge.answer("/api/info", refused(503));
             ModelAccess(*model).setInfo(std::nullopt);
         },
         u"The bridge isn't connected yet."_s},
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
    typeInto(*view.amountField()->field(), u"0.5"_s);
    QTest::mouseClick(view.reviewButton(), Qt::LeftButton);
    shown.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->review().has_value(); }, 30'000));
    EXPECT_EQ(model->review()->litoshis, 50'000'000u);
}

DepositEntry deposit(const QString& status, qint64 confirmations = 0, qint64 required = 6) {
    DepositEntry entry;
    entry.txid = QString(64, u'a');
    entry.vout = 1;
    entry.amount = u"0.5"_s;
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
        {deposit(u"confirming"_s, 2, 6), u"2 of 6 confirmations"_s, false},
        {deposit(u"seen"_s, 15, 12), u"12 of 12 confirmations"_s, false},
        {deposit(u"pending"_s, 0, 1), u"0 of 1 confirmations"_s, false},
        {deposit(u"Credited"_s, 3, 3), u"3 of 3 confirmations"_s, false},
        {with(deposit(u"credited"_s), [](auto& e) { e.credited = u"0.4999"_s; }),
         u"Credited 0.4999 LTC"_s, true},
        {deposit(u"credited"_s), u"Credited 0.5 LTC"_s, true},
        {deposit(u"refunded"_s), u"Refunded"_s, false},
        {with(deposit(u"held"_s), [](auto& e) { e.reason = u"above the beta limit"_s; }),
         u"Held for a refund: above the beta limit"_s, false},
        {deposit(u"held"_s), u"Held for a refund: "_s, false},
        {deposit(u"waiting_for_capacity"_s), u"Waiting for room under the beta limit"_s, false},
        {deposit(u"crediting"_s), u"Crediting now"_s, false},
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
        EXPECT_EQ(row.amount->text(), u"0.5 LTC"_s);
        const TxLink* link = row.row->findChild<TxLink*>();
        ASSERT_TRUE(link);
        EXPECT_EQ(link->toolTip(), entries[i].txid);
        ASSERT_TRUE(link->url());
        EXPECT_TRUE(link->url()->toString().endsWith(u"/tx/"_s + entries[i].txid));
        EXPECT_EQ(row.status->palette().color(QPalette::WindowText),
                  (cases[i].credited ? Palette::kestoText : Palette::secondaryInk)
                      .resolved(Appearance::light));
    }

    // The rows follow the unit.
    useUnit(AmountUnit::litoshis);
    EXPECT_EQ(list.rows()[0].amount->text(), u"50,000,000 litoshis"_s);
    EXPECT_EQ(list.rows()[4].status->text(), u"Credited 49,990,000 litoshis"_s);
}

TEST_F(MoveIn, TheBalanceDepositsAndRefusalsReachTheAccessibilityTree) {
    MoveInView& view = showFunded();
    ModelAccess(*model).setDeposits(
        {with(deposit(u"credited"_s), [](auto& e) { e.credited = u"0.4999"_s; })});
    reviewMove(view, u"0.00099999"_s);
    ASSERT_TRUE(view.resultLine()->result());
    QCoreApplication::processEvents();
    for (const QString& text :
         {view.balanceTile()->amountView()->text(), u"0.5 LTC"_s, u"Credited 0.4999 LTC"_s,
          QString(64, u'a'), u"The smallest deposit is 0.001 LTC."_s}) {
        EXPECT_TRUE(readsAloud(view, text)) << text.toStdString();
    }
}

TEST_F(MoveIn, ItsColoursFollowTheAppearance) {
    startModel();
    setInfo();
    ModelAccess(*model).setDeposits({deposit(u"credited"_s), deposit(u"confirming"_s)});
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
    DepositEntry entry = deposit(u"confirming"_s, 2, 6);
    ModelAccess(*model).setDeposits({entry});
    const QPointer<QWidget> row = list.rows()[0].row;

    ModelAccess(*model).setDeposits({entry});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(row);
    EXPECT_EQ(list.rows()[0].row, row);

    entry.confirmations = 3;
    ModelAccess(*model).setDeposits({entry});
    EXPECT_EQ(list.rows()[0].status->text(), u"3 of 6 confirmations"_s);
}

TEST_F(MoveIn, AnEmptyDepositListSaysSo) {
    startModel();
    MoveInView& view = showView();
    const DepositList& list = *view.depositList();
    EXPECT_TRUE(list.rows().empty());
    EXPECT_TRUE(list.emptyLine()->isVisible());
    EXPECT_EQ(list.emptyLine()->text(), u"None yet. They show up here once Litecoin sees them."_s);
    EXPECT_EQ(dividers(list), 0);
    ModelAccess(*model).setDeposits({deposit(u"credited"_s)});
    EXPECT_FALSE(list.emptyLine()->isVisible());
    EXPECT_EQ(dividers(list), 1);
    ModelAccess(*model).setDeposits({});
    EXPECT_TRUE(list.emptyLine()->isVisible());
    EXPECT_TRUE(list.rows().empty());
}

}  // namespace
}  // namespace kesto::test
