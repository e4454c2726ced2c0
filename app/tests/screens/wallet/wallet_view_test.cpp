/*
 * Drives the wallet view with clicks and keys over a model fed by hand and a scripted bridge, and
 * checks both what the user sees and what the model ends up holding. The send form's tests fund a
 * network, type a payment, press "Review" and wait until the view stops sending; a success leaves
 * a payment in the model's review, a failure a sentence in the view's result. The other tests set
 * balances, histories or outgoing payments on the model and read the tiles, rows and cards that
 * follow. New rows and cards need the event loop to run before their visibility or position means
 * anything.
 */
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QRadioButton>

#include <limits>

#include "address_book_views/picker_row.h"
#include "address_book_views/save_address_control.h"
#include "address_book_views/saved_address_picker.h"
#include "components/activity_row.h"
#include "components/address_text.h"
#include "components/balance_tile.h"
#include "components/copy_button.h"
#include "components/popover.h"
#include "components/result_line.h"
#include "components/tx_link.h"
#include "screens/activity.h"
#include "screens/in_flight_view.h"
#include "services/explorer.h"
#include "support/accessible_events.h"
#include "support/accessible_texts.h"
#include "support/amount_texts.h"
#include "support/appearance.h"
#include "support/patience.h"
#include "wallet_test.h"

// The wallet view driven as a user does: the send form up to the payment under review, its
// failures, the balances' notes and the activity of both networks.

namespace kesto::test {
namespace {

class WalletScreen : public WalletScreenTest {};

// The id is the number in hex, padded to 64 digits, so entry 100 ends in 64. Calling again with
// the same number and an empty amount is enough to get the id back, which later checks do. With
// the default of 3 confirmations an entry doesn't count as pending.
HistoryEntry entry(int number, const QString& net, qint64 confirmations = 3) {
    return {QStringLiteral("%1").arg(number, 64, 16, QLatin1Char('0')),
            LenientDecimalLtc::readSigned(net),
            confirmations,
            {}};
}

// What a row shows of a transaction.
ActivityEntry rowOf(const HistoryEntry& entry) {
    return {entry.txid, entry.net, entry.confirmations, entry.time};
}

// The pending amount is given as text, not as a number, because the tiles' notes depend on how it
// is written, as with "0" and "-0".
AddressView addressView(const QString& pending, std::vector<HistoryEntry> history = {}) {
    return {ownAddress, ltc(u"1.25"), pending, {}, std::move(history)};
}

TEST_F(WalletScreen, ReviewPutsTheTypedPaymentUnderReviewInEveryUnitOnEitherNetwork) {
    const FundingTransaction litecoin = fund(Network::litecoin, {100'000'000});
    // One coin of 1 LTC on each network has to do for all three of its cases, each asking for half
    // of it.
    const FundingTransaction kesto = fund(Network::kesto, {100'000'000});
    AppModel& m = startWallet(litecoin.coins, kesto.coins);
    WalletView& view = showView();
    EXPECT_EQ(view.network(), Network::kesto);
    EXPECT_TRUE(view.networkOption(Network::kesto)->isChecked());

    // Six ways of typing the same 50,000,000 litoshis. At the price of 8000 cents for one LTC, $40
    // is 40 / 80 = 0.5 LTC. Digits may be grouped with commas, and dollars may come with or
    // without cents.
    const struct {
        Network network;
        AmountUnit unit;
        QString typed;
    } cases[] = {
        {Network::kesto, AmountUnit::ltc, "0.5"},
        {Network::kesto, AmountUnit::litoshis, "50,000,000"},
        {Network::kesto, AmountUnit::usd, "40.00"},
        {Network::litecoin, AmountUnit::ltc, "0.5"},
        {Network::litecoin, AmountUnit::litoshis, "50000000"},
        {Network::litecoin, AmountUnit::usd, "40"},
    };
    usePrice(8000);
    for (const auto& c : cases) {
        SCOPED_TRACE(rawText(c.network).toStdString() + " " + c.typed.toStdString());
        // Takes away the payment of the case before, so that a review found further down can only
        // come from this press of the button.
        m.setReview(std::nullopt);
        // The unit is set before typing, as the same digits mean another amount in another unit.
        m.setUnit(c.unit);
        QTest::mouseClick(view.networkOption(c.network), Qt::LeftButton);
        EXPECT_EQ(view.network(), c.network);
        type(view.toField(), payee);
        typeAmount(c.typed);
        pressReview();

        ASSERT_TRUE(m.review());
        EXPECT_EQ(m.review()->kind, PendingPayment::Kind::send);
        EXPECT_EQ(m.review()->network, c.network);
        EXPECT_EQ(m.review()->to, payee);
        EXPECT_EQ(m.review()->litoshis.count(), 50'000'000u);
        // A success empties the form and leaves no result line: what was typed now lives in the
        // review.
        EXPECT_EQ(view.toField()->text(), "");
        EXPECT_EQ(view.amountField()->text(), "");
        EXPECT_FALSE(view.resultLine()->isVisible());
        EXPECT_FALSE(view.result());
    }
}

TEST_F(WalletScreen, SpacesAndTabsAroundTheAddressAreDropped) {
    const FundingTransaction kesto = fund(Network::kesto, {100'000'000});
    AppModel& m = startWallet({}, kesto.coins);
    WalletView& view = showView();
    // Set in one go, as a tab sent as a key press would move the focus instead of landing in the
    // text. The no-break space in front shows that more than the plain space is dropped.
    view.toField()->setText(QStringLiteral(" \u00a0") + payee + u'\t');
    typeAmount(QStringLiteral("0.1"));
    pressReview();
    ASSERT_TRUE(m.review());
    EXPECT_EQ(m.review()->to, payee);
}

TEST_F(WalletScreen, APickedSavedAddressFillsTheFieldAndOnlyTheChosenNetworksAreOffered) {
    const FundingTransaction litecoin = fund(Network::litecoin, {100'000'000});
    AppModel& m = startWallet(litecoin.coins);
    AddressBook book = m.addressBook();
    // A fresh key gives a second valid address that differs from the payee's, so the two contacts
    // can't be mistaken for each other.
    const QString kestoFriend = WalletCore::keyInfo(WalletCore::newKey());
    book.add(QStringLiteral("Shop"), payee, Network::litecoin, QDateTime::currentDateTimeUtc(),
             Payments::decodeAddress);
    book.add(QStringLiteral("Friend"), kestoFriend, Network::kesto, QDateTime::currentDateTimeUtc(),
             Payments::decodeAddress);
    // Saved while the book still has its entries: the next line moves them into the model, and the
    // local book can't be relied on after that.
    book.save(AddressBook::fileURL());
    m.setAddressBook(std::move(book));
    WalletView& view = showView();

    // Opens the picker's list and leaves it open, so that a caller can go on to click one of its
    // rows. The picker is asked of the view anew each time, because switching the network puts
    // another in its place and a kept pointer would be to the old one.
    const auto offered = [&] {
        QTest::mouseClick(view.picker(), Qt::LeftButton);
        std::vector<QString> names;
        for (const PickerRow* row : view.picker()->rows()) names.push_back(row->entry().name);
        return names;
    };
    // Tab has to lead from the address straight to the picker. This is checked again after the
    // switch, since a widget made later would by default come at the end of the focus chain.
    EXPECT_EQ(view.toField()->lineEdit()->nextInFocusChain(), view.picker());
    EXPECT_EQ(offered(), std::vector<QString>{"Friend"});
    view.picker()->popover()->close();

    QTest::mouseClick(view.networkOption(Network::litecoin), Qt::LeftButton);
    // The new network's picker takes the old one's place, after the address field for Tab too.
    EXPECT_EQ(view.toField()->lineEdit()->nextInFocusChain(), view.picker());
    EXPECT_EQ(offered(), std::vector<QString>{"Shop"});
    QTest::mouseClick(view.picker()->rows().front(), Qt::LeftButton);
    EXPECT_EQ(view.toField()->text(), payee);
    EXPECT_EQ(view.network(), Network::litecoin);
    // The control for saving an address follows both the field's text and the chosen network, also
    // when the address came from the picker rather than the keyboard.
    EXPECT_EQ(view.saveControl()->address(), payee);
    EXPECT_EQ(view.saveControl()->network(), Network::litecoin);

    typeAmount(QStringLiteral("0.25"));
    pressReview();
    ASSERT_TRUE(m.review());
    EXPECT_EQ(m.review()->network, Network::litecoin);
    EXPECT_EQ(m.review()->to, payee);
    EXPECT_EQ(m.review()->litoshis.count(), 25'000'000u);
}

TEST_F(WalletScreen, TheButtonWaitsForBothTextsAndIsBusyWhileTheModelPrepares) {
    const FundingTransaction kesto = fund(Network::kesto, {100'000'000});
    AppModel& m = startWallet({}, kesto.coins);
    WalletView& view = showView();
    QPushButton* button = view.reviewButton();
    EXPECT_EQ(button->text(), "Review");
    EXPECT_FALSE(button->isEnabled());
    type(view.toField(), payee);
    EXPECT_FALSE(button->isEnabled());
    typeAmount(QStringLiteral("0.5"));
    EXPECT_TRUE(button->isEnabled());
    type(view.toField(), QString());
    EXPECT_FALSE(button->isEnabled());
    // Three spaces count as text for the button. They are refused later, when the address is
    // decoded, with a sentence the user can read.
    type(view.toField(), QStringLiteral("   "));
    EXPECT_TRUE(button->isEnabled());

    type(view.toField(), payee);
    ScriptedAnswer slow = ok({{"hex", text(kesto.hex)}});
    // Preparing a payment fetches the coin's transaction from the bridge. Holding that answer back
    // for half a second keeps the view in its busy state long enough for the checks below.
    slow.delay = 500ms;
    bridge.answer(rawTxPath(Network::kesto, kesto.txid), slow);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(view.sending());
    EXPECT_EQ(button->text(), "Preparing\u2026");
    EXPECT_FALSE(button->isEnabled());
    // The fields stay editable, and what is typed meanwhile goes with the success.
    EXPECT_TRUE(view.toField()->lineEdit()->isEnabled());
    // Typed after the press: the field reads 0.51, yet the review further down holds 50,000,000
    // litoshis, so the amount was taken when the button was pressed.
    QTest::keyClicks(view.amountField()->field()->lineEdit(), QStringLiteral("1"));
    EXPECT_EQ(view.amountField()->text(), "0.51");
    // A click on the disabled button must start nothing. The count of requests at the end, 1,
    // shows that no second preparation ran.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.sending(); }, test::patienceMs));

    EXPECT_EQ(button->text(), "Review");
    ASSERT_TRUE(m.review());
    EXPECT_EQ(m.review()->litoshis.count(), 50'000'000u);
    EXPECT_EQ(view.toField()->text(), "");
    EXPECT_EQ(view.amountField()->text(), "");
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(count(rawTxPath(Network::kesto, kesto.txid)), 1u);
}

// "Review" pressed from the keyboard turns off while the model prepares, and the keyboard
// stays with it rather than moving on down the form: nothing else takes the focus until the
// outcome is in, and a failure gives the keyboard back to "Review".
TEST_F(WalletScreen, TheKeyboardStaysWhereTheUserActedWhileThePaymentIsPrepared) {
    const FundingTransaction kesto = fund(Network::kesto, {100'000'000});
    startWallet({}, kesto.coins);
    WalletView& view = showView();
    // A window that isn't active has no focus widget, which would make the focus checks below
    // fail, or pass, for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    type(view.toField(), payee);
    typeAmount(QStringLiteral("5"));
    ScriptedAnswer slow = ok({{"hex", text(kesto.hex)}});
    slow.delay = 200ms;
    bridge.answer(rawTxPath(Network::kesto, kesto.txid), slow);
    QPushButton* button = view.reviewButton();
    // The focus is set before the recording starts, so that what is recorded comes from the press
    // and its outcome alone.
    button->setFocus(Qt::TabFocusReason);
    AccessibleEvents events;

    QTest::keyClick(button, Qt::Key_Space);
    ASSERT_TRUE(view.sending());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.sending(); }, test::patienceMs));
    // Five LTC is more than the wallet holds.
    ASSERT_TRUE(view.resultLine()->result());
    EXPECT_EQ(QApplication::focusWidget(), button);
    // The recorded list must hold something, or the loop after it would pass without checking
    // anything. The loop finds a field that had the focus just for a moment, which a look at the
    // focus at the end would miss.
    ASSERT_FALSE(events.focused().empty());
    for (QObject* focused : events.focused()) EXPECT_EQ(focused, button);
}

TEST_F(WalletScreen, EveryFailureOfThePreparationShowsItsSentenceAndKeepsTheForm) {
    const FundingTransaction litecoin = fund(Network::litecoin, {100'000'000});
    const FundingTransaction kesto = fund(Network::kesto, {100'000'000});
    AppModel& m = startWallet(litecoin.coins, kesto.coins);
    showView();
    const QString unreadable = QStringLiteral("ltc1qnotanaddress");
    // Asks the decoder itself for its sentence, so the expected text follows its wording. An
    // address that decodes without an error gives an empty string, which the loop refuses, so a
    // case can't pass by expecting nothing.
    const auto coreSentence = [](const QString& address) {
        try {
            Payments::decodeAddress(address);
        } catch (const UserError& error) {
            return error.message();
        }
        return QString();
    };
    // These set-ups change the model after the loop has filled it for a case. Balances and unit
    // are set again for each case; the price is not, so the dollar case after the one without a
    // price brings its own.
    const auto noLitecoin = [&] { ModelAccess(m).setLtc(std::nullopt); };
    const auto noKesto = [&] { ModelAccess(m).setVm(std::nullopt); };
    const auto noPrice = [&] {
        ModelAccess(m).setPrice(std::nullopt);
        ModelAccess(m).setUsdReady(false);
    };
    // Both sources have to refuse: with just the bridge failing, the transaction could still come
    // from the explorer. Nothing in the loop takes these answers back, so a case put after this
    // one would get them too.
    const auto litecoinCoinUnreachable = [&] {
        bridge.answer(rawTxPath(Network::litecoin, litecoin.txid), refused(500));
        bridge.answer("/explorer/api/tx/" + text(litecoin.txid) + "/hex", refused(404));
    };
    const std::function<void()> nothing = [] {};

    // The amounts sit just past their limits: 0.123456789 has nine decimals where eight are
    // allowed, and 84000000.00000001 is a single litoshi over the maximum. An address of spaces is
    // expected to give the sentence of an empty one, as the spaces are dropped before decoding.
    const struct {
        std::function<void()> setUp;
        Network network;
        QString to;
        AmountUnit unit;
        QString amount;
        QString sentence;
    } cases[] = {
        {noLitecoin, Network::litecoin, payee, AmountUnit::ltc, "0.1",
         "Your Litecoin balance hasn't loaded yet."},
        {noKesto, Network::kesto, payee, AmountUnit::ltc, "0.1",
         "Your KESTO balance hasn't loaded yet."},
        {nothing, Network::kesto, unreadable, AmountUnit::ltc, "0.1", coreSentence(unreadable)},
        {nothing, Network::kesto, "   ", AmountUnit::ltc, "0.1", coreSentence(QString())},
        {nothing, Network::kesto, payee, AmountUnit::ltc, "abc", "Enter an amount like 0.025."},
        {nothing, Network::kesto, payee, AmountUnit::ltc, "0.123456789",
         "LTC has at most 8 decimal places."},
        {nothing, Network::kesto, payee, AmountUnit::ltc, "84000000.00000001",
         "That's more than 84 million LTC."},
        {nothing, Network::kesto, payee, AmountUnit::litoshis, "1.5",
         "Litoshis are whole numbers. Enter an amount like 10,000."},
        {nothing, Network::kesto, payee, AmountUnit::litoshis, "ten",
         "Enter an amount like 10,000."},
        {noPrice, Network::kesto, payee, AmountUnit::usd, "5",
         "The LTC price isn't available right now, so nothing can be sent in USD. Switch to LTC "
         "or litoshis."},
        {[&] { usePrice(8000); }, Network::kesto, payee, AmountUnit::usd, "five",
         "Enter a dollar amount like 6.42."},
        {litecoinCoinUnreachable, Network::litecoin, payee, AmountUnit::ltc, "0.1",
         QStringLiteral("Couldn't get transaction %1\u2026 from the bridge or the public "
                        "explorers. Try again later.")
             .arg(litecoin.txid.left(12))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence.toStdString());
        // The order matters: full balances first, then the unit, then the case's own set-up, which
        // may take a balance away again. The other way round the refill would undo it.
        ModelAccess(m).setLtc(view(litecoin.coins));
        ModelAccess(m).setVm(view(kesto.coins));
        m.setUnit(c.unit);
        c.setUp();
        WalletView& shown = *wallet;
        QTest::mouseClick(shown.networkOption(c.network), Qt::LeftButton);
        type(shown.toField(), c.to);
        typeAmount(c.amount);
        pressReview();

        EXPECT_FALSE(m.review());
        ASSERT_TRUE(shown.result());
        EXPECT_FALSE(shown.result()->ok);
        EXPECT_FALSE(c.sentence.isEmpty());
        EXPECT_EQ(shown.result()->message, c.sentence);
        EXPECT_TRUE(shown.resultLine()->isVisible());
        EXPECT_EQ(shown.resultLine()->messageLabel()->text(), c.sentence);
        // The mask drops the alpha bits, so that just red, green and blue are compared.
        EXPECT_EQ(shown.resultLine()->messageLabel()->palette().color(QPalette::WindowText).rgb() &
                      RGB_MASK,
                  rgbOf(Palette::danger, Appearance::light));
        // The form keeps what was typed, to be corrected. The next case isn't disturbed by it,
        // since typing clears a field first.
        EXPECT_EQ(shown.toField()->text(), c.to);
        EXPECT_EQ(shown.amountField()->text(), c.amount);
        EXPECT_EQ(shown.reviewButton()->text(), "Review");
    }
}

TEST_F(WalletScreen, TheNextReviewClearsTheLastFailure) {
    const FundingTransaction kesto = fund(Network::kesto, {100'000'000});
    AppModel& m = startWallet({}, kesto.coins);
    WalletView& view = showView();
    type(view.toField(), payee);
    typeAmount(QStringLiteral("abc"));
    pressReview();
    ASSERT_TRUE(view.result());
    // The amount alone is typed again. The address is still in its field from the failed attempt,
    // and the second review works with it.
    typeAmount(QStringLiteral("0.2"));
    pressReview();
    EXPECT_FALSE(view.result());
    EXPECT_FALSE(view.resultLine()->isVisible());
    EXPECT_TRUE(m.review());
}

TEST_F(WalletScreen, ShowsTheOwnAddressToCopy) {
    startWallet();
    WalletView& view = showView();
    EXPECT_EQ(view.addressText()->address(), address);
    QTest::mouseClick(view.copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), address);
    // With no address in the model the text becomes empty rather than keeping the old one on show.
    ModelAccess(*model).setAddress(std::nullopt);
    EXPECT_EQ(view.addressText()->address(), "");
}

TEST_F(WalletScreen, TheOwnAddressIsReadOutWithItsRoleAndFollowsANewOne) {
    startWallet();
    WalletView& view = showView();
    // The interface is fetched once and asked again after the address has changed, as a screen
    // reader holding on to it would do. The name has to be read from the widget at that time,
    // while the description with its role stays.
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(view.addressText());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text(QAccessible::Name), address);
    EXPECT_EQ(shown->text(QAccessible::Description), "Your address");
    ModelAccess(*model).setAddress(ownAddress);
    EXPECT_EQ(shown->text(QAccessible::Name), ownAddress);
    EXPECT_EQ(shown->text(QAccessible::Description), "Your address");
}

TEST_F(WalletScreen, EveryAmountTransactionAndResultReachesTheAccessibilityTree) {
    startWallet();
    ModelAccess(*model).setVm(
        addressView(QStringLiteral("-0.5"), {entry(1, QStringLiteral("-0.5"), 0)}));
    ModelAccess(*model).setLtc(addressView(QStringLiteral("0"), {entry(2, QStringLiteral("1.5"))}));
    WalletView& view = showView();
    // An address that can't be decoded is typed to get a failure, whose sentence must be readable
    // like the rest.
    type(view.toField(), QStringLiteral("ltc1qnotanaddress"));
    typeAmount(QStringLiteral("0.1"));
    pressReview();
    ASSERT_TRUE(view.result());
    QCoreApplication::processEvents();

    // Negative amounts are written with the minus sign U+2212, not a hyphen, so the expected texts
    // spell it out. KESTO's amount is there twice, in the tile's note and in its row.
    for (const QString& text :
         {address, QStringLiteral("Litecoin balance: 1.25 LTC"),
          QStringLiteral("KESTO balance: 1.25 LTC"),
          QStringLiteral("\u22120.5 LTC leaving when it confirms"), QStringLiteral("\u22120.5 LTC"),
          QStringLiteral("+1.5 LTC"), shortTxid(entry(1, {}).txid), shortTxid(entry(2, {}).txid),
          view.result()->message}) {
        EXPECT_TRUE(readsAloud(view, text)) << text.toStdString();
    }
}

TEST_F(WalletScreen, TheTilesTellWhatIsArrivingAndWhatIsLeaving) {
    startWallet();
    WalletView& view = showView();
    // The amount sent, 1 litoshi, plays no part in the notes; the change does. KESTO's two changes
    // add up to 0.1 + 0.2 = 0.3 LTC, and Litecoin's 0.4 must stay out of KESTO's note.
    Outgoing kestoChange{QString(64, u'a'),
                         Network::kesto,
                         PaymentKind::send,
                         payee,
                         Litoshis(1),
                         Litoshis(10'000'000),
                         {},
                         {}};
    Outgoing moreKestoChange = kestoChange;
    moreKestoChange.txid = QString(64, u'b');
    moreKestoChange.change = Litoshis(20'000'000);
    Outgoing litecoinChange = kestoChange;
    litecoinChange.txid = QString(64, u'c');
    litecoinChange.network = Network::litecoin;
    litecoinChange.change = Litoshis(40'000'000);
    // Stored records are read as they are: their change adds up past 64 bits.
    std::vector<Outgoing> hugeChange(3, kestoChange);
    for (std::size_t i = 0; i < hugeChange.size(); ++i) {
        hugeChange[i].txid = QString(64, QChar(char16_t(u'd' + i)));
        hugeChange[i].change = Litoshis(std::numeric_limits<qint64>::max());
    }

    // Whether anything is pending, and which way it goes, depends on the text. "0" and
    // "0.00000000" mean nothing is pending, but "0.000" is taken as arriving and "-0" as leaving,
    // both with an amount of zero. A payment with change on the other network leaves the plain
    // leaving note.
    const struct {
        QString pending;
        std::vector<Outgoing> outgoing;
        QString kestoNote;
    } cases[] = {
        {"0.00000000", {}, "Final in seconds"},
        {"0", {}, "Final in seconds"},
        {"0.5", {}, "+0.5 LTC arriving, waiting for a block"},
        {"-0.5",
         {kestoChange, moreKestoChange, litecoinChange},
         "\u22120.5 LTC leaving; 0.3 LTC change comes back when it confirms"},
        {"-0.5", {litecoinChange}, "\u22120.5 LTC leaving when it confirms"},
        {"-0.5", hugeChange,
         "\u22120.5 LTC leaving; 184,467,440,737.09551615 LTC change comes back when it confirms"},
        {"-0", {}, "0 LTC leaving when it confirms"},
        {"0.000", {}, "+0 LTC arriving, waiting for a block"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pending.toStdString());
        ModelAccess(*model).setOutgoing(c.outgoing);
        ModelAccess(*model).setVm(addressView(c.pending));
        EXPECT_EQ(view.kestoTile()->caption()->text(), c.kestoNote);
    }

    ModelAccess(*model).setLtc(addressView(QStringLiteral("0.5")));
    EXPECT_EQ(view.litecoinTile()->caption()->text(), "+0.5 LTC arriving, waiting for a block");
    // The note is written anew when the unit changes, with no new balance coming in: 0.5 LTC
    // becomes 50,000,000 litoshis.
    model->setUnit(AmountUnit::litoshis);
    EXPECT_EQ(view.litecoinTile()->caption()->text(),
              "+50,000,000 litoshis arriving, waiting for a block");

    // The model's Litecoin note takes the place of the tile's, and of the empty activity.
    const QString note = QStringLiteral("Shows once the bridge's Litecoin node has caught up.");
    ModelAccess(*model).setLtcNote(note);
    EXPECT_EQ(view.litecoinTile()->caption()->text(), note);
    EXPECT_EQ(view.litecoinActivity()->emptyLine()->text(), note);
    EXPECT_TRUE(view.litecoinActivity()->emptyLine()->isVisible());
    // With the note gone and no Litecoin balance at all, both places fall back to their standing
    // texts.
    ModelAccess(*model).setLtcNote(std::nullopt);
    ModelAccess(*model).setLtc(std::nullopt);
    EXPECT_EQ(view.litecoinTile()->caption()->text(), "A block about every 2.5 minutes");
    EXPECT_EQ(view.litecoinActivity()->emptyLine()->text(),
              "Nothing yet. Send LTC to your address from any Litecoin wallet.");
}

TEST_F(WalletScreen, TheActivityListsTheFirstFifteenTransactionsWithTheirLinks) {
    startWallet();
    // Starts without a balance. The empty line has to show in this state and also for a loaded
    // balance whose history is empty.
    ModelAccess(*model).setVm(std::nullopt);
    WalletView& view = showView();
    Activity* kesto = view.kestoActivity();
    EXPECT_EQ(kesto->header()->text(), "On KESTO");
    EXPECT_EQ(view.litecoinActivity()->header()->text(), "On Litecoin");
    EXPECT_TRUE(kesto->emptyLine()->isVisible());
    EXPECT_EQ(kesto->emptyLine()->text(), "Nothing yet. Move LTC over from Litecoin.");
    ModelAccess(*model).setVm(addressView(QStringLiteral("0")));
    EXPECT_TRUE(kesto->emptyLine()->isVisible());
    EXPECT_TRUE(kesto->rows().empty());

    std::vector<HistoryEntry> history;
    // Twenty entries, five more than the list shows. The first four are then replaced by the
    // special cases: a pending gain, a loss, a negative zero and a single litoshi.
    for (int i = 0; i < 20; ++i) history.push_back(entry(100 + i, QStringLiteral("0.01")));
    history[0] = entry(100, QStringLiteral("0.25"), 0);
    history[1] = entry(101, QStringLiteral("-0.5"), 1);
    history[2] = entry(102, QStringLiteral("-0"), 2);
    history[3] = entry(103, QStringLiteral("0.00000001"), 0);
    ModelAccess(*model).setVm(addressView(QStringLiteral("0"), history));
    // New rows show once the layout has placed them.
    QCoreApplication::processEvents();
    ASSERT_EQ(kesto->rows().size(), 15u);
    EXPECT_FALSE(kesto->emptyLine()->isVisible());
    for (std::size_t i = 0; i < kesto->rows().size(); ++i) {
        const ActivityRow* row = kesto->rows()[i];
        EXPECT_EQ(row->entry(), rowOf(history[i]));
        EXPECT_EQ(row->link()->url(),
                  TxLink::pageUrl(history[i].txid, Network::kesto, model->server(), explorerUrl()));
        // The pending mark belongs to entries with no confirmations, here the first and the
        // fourth. One confirmation is enough to hide it.
        EXPECT_EQ(row->pending()->isVisible(), history[i].confirmations == 0) << i;
    }
    EXPECT_EQ(kesto->rows()[0]->amount()->text(), "+0.25 LTC");
    EXPECT_EQ(kesto->rows()[0]->pending()->text(), "pending");
    EXPECT_EQ(kesto->rows()[1]->amount()->text(), "\u22120.5 LTC");
    // A negative zero is shown without any sign.
    EXPECT_EQ(kesto->rows()[2]->amount()->text(), "0 LTC");

    // A refresh with one more transaction on top keeps the rows of the others.
    const ActivityRow* second = kesto->rows()[1];
    history.insert(history.begin(), entry(99, QStringLiteral("1")));
    history[2].confirmations = 7;
    ModelAccess(*model).setVm(addressView(QStringLiteral("0"), history));
    ASSERT_EQ(kesto->rows().size(), 15u);
    EXPECT_EQ(kesto->rows()[0]->entry().txid, history[0].txid);
    EXPECT_EQ(kesto->rows()[2], second);
    EXPECT_EQ(kesto->rows()[2]->entry().confirmations, 7);
    EXPECT_EQ(kesto->rows()[14]->entry(), rowOf(history[14]));

    // The amounts follow the unit; under half a cent reads as such.
    usePrice(8000);
    model->setUnit(AmountUnit::usd);
    EXPECT_EQ(kesto->rows()[0]->amount()->text(), "+$80.00");
    EXPECT_EQ(kesto->rows()[4]->amount()->text(), "+< $0.01");
    model->setUnit(AmountUnit::litoshis);
    EXPECT_EQ(kesto->rows()[4]->amount()->text(), "+1 litoshi");

    // Litecoin's links go to the explorer.
    ModelAccess(*model).setLtc(
        addressView(QStringLiteral("0"), {entry(7, QStringLiteral("-0.1"))}));
    ASSERT_EQ(view.litecoinActivity()->rows().size(), 1u);
    EXPECT_EQ(
        view.litecoinActivity()->rows()[0]->link()->url(),
        TxLink::pageUrl(entry(7, {}).txid, Network::litecoin, model->server(), explorerUrl()));
}

// Tab goes down the links as the rows stand, KESTO's then Litecoin's, also after a refresh put
// a new transaction on top, and Shift+Tab goes back up and out of the list.
TEST_F(WalletScreen, TabGoesDownTheActivityAndShiftTabBackUp) {
    startWallet();
    WalletView& view = showView();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ModelAccess(*model).setVm(
        addressView(QStringLiteral("0"),
                    {entry(101, QStringLiteral("0.1")), entry(102, QStringLiteral("0.2"))}));
    ModelAccess(*model).setLtc(
        addressView(QStringLiteral("0"), {entry(7, QStringLiteral("-0.1"))}));
    // Entry 100 gets its row after those of 101, 102 and Litecoin's 7, yet stands above them. A
    // focus order left as the rows were made would reach it last, so the list has to put its link
    // first.
    ModelAccess(*model).setVm(addressView(
        QStringLiteral("0"), {entry(100, QStringLiteral("1")), entry(101, QStringLiteral("0.1")),
                              entry(102, QStringLiteral("0.2"))}));
    QCoreApplication::processEvents();
    std::vector<QWidget*> links;
    // Gathers the links in the order they are seen: 100, 101 and 102 on KESTO, then 7 on Litecoin.
    for (Activity* activity : {view.kestoActivity(), view.litecoinActivity()}) {
        for (ActivityRow* row : activity->rows()) links.push_back(row->link());
    }
    ASSERT_EQ(links.size(), 4u);
    EXPECT_EQ(view.kestoActivity()->rows()[0]->entry().txid, entry(100, {}).txid);

    links[0]->setFocus(Qt::TabFocusReason);
    // Each key goes to whatever has the focus at that time, so one wrong stop shows at once and
    // isn't covered up by the next press.
    for (std::size_t i = 1; i < links.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), links[i]) << "Tab to link " << i;
    }
    // The decrement sits in the condition because the index is unsigned: starting from 3 the body
    // runs for 2, 1 and 0, and the loop ends before 0 could be lowered and used.
    for (std::size_t i = links.size() - 1; i-- > 0;) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), links[i]) << "Shift+Tab to link " << i;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    // It doesn't matter here which widget comes before the list, just that the focus has left the
    // links.
    EXPECT_TRUE(std::find(links.begin(), links.end(), QApplication::focusWidget()) == links.end());
}

TEST_F(WalletScreen, TheCardsSitBetweenTheTilesAndTheFormAndTakeNoRoomWhenNone) {
    startWallet();
    WalletView& view = showView();
    EXPECT_FALSE(view.inFlight()->isVisible());
    // The address field stands for the form. Its position is mapped to the view's coordinates, so
    // it can be compared over time however deeply the field is nested.
    const int formWithoutCards = view.toField()->mapTo(&view, QPoint()).y();

    ModelAccess(*model).setOutgoing({{QString(64, u'd'),
                                      Network::litecoin,
                                      PaymentKind::send,
                                      payee,
                                      Litoshis(10'000'000),
                                      Litoshis(),
                                      {},
                                      {}}});
    // The layout moves the form down when the event loop runs; measured before that, the field
    // would still be at its old height.
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.inFlight()->isVisible());
    ASSERT_EQ(view.inFlight()->cardViews().size(), 1u);
    EXPECT_GT(view.toField()->mapTo(&view, QPoint()).y(), formWithoutCards);
    EXPECT_GT(view.inFlight()->y(), view.kestoTile()->geometry().bottom());

    ModelAccess(*model).setOutgoing({});
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.inFlight()->isVisible());
    // Exactly the first position again: a hidden list that left its spacing behind would keep the
    // form a few pixels lower.
    EXPECT_EQ(view.toField()->mapTo(&view, QPoint()).y(), formWithoutCards);
}

}  // namespace
}  // namespace kesto::test
