/*
 * Follows the life of the review sheet under ReviewPresenter. The state they share is the model's
 * payment under review: setting one opens a sheet over the window, clearing it closes the sheet,
 * and closing the sheet clears it in turn. Payments are told apart by id, and a sheet that is
 * signing holds its place until the signing ends. The last tests follow the session of an imported
 * wallet, which has to be closed whichever way its sheet goes. Sheets are deleted through the
 * event loop, so tests that check for deletion first let those events run.
 */
#include "review_test.h"

#include <QMainWindow>

#include "screens/review_presenter.h"
#include "support/patience.h"

namespace kesto::test {
namespace {

// A payment to review that needs no bridge: a KESTO send of 700 litoshis.
PendingPayment handMadePayment() {
    PendingPayment payment;
    // A new id on each call, so two payments made here count as different ones to the presenter
    // although the rest is equal.
    payment.id = QUuid::createUuid();
    payment.to = ownAddress;
    payment.litoshis = Litoshis(700);
    payment.plan.outputs = {
        {700, QStringLiteral("51"), QStringLiteral("other"), std::nullopt, std::nullopt}};
    payment.plan.totalIn = 700;
    return payment;
}

class ReviewPresentation : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        // The presenter takes a reference to the model, so the model has to exist before it.
        startModel();
        window = std::make_unique<QMainWindow>();
        window->resize(860, 600);
        window->show();
        presenter = std::make_unique<ReviewPresenter>(*model, window.get());
    }

    void TearDown() override {
        // The presenter goes first, while the window and the model it was given still exist, and
        // the model goes last with the base class.
        presenter.reset();
        window.reset();
        ModelTest::TearDown();
    }

    // Lets the sheets that went away be deleted.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<ReviewPresenter> presenter;
};

TEST_F(ReviewPresentation, APaymentUnderReviewOpensASheetOverTheWindow) {
    EXPECT_EQ(presenter->sheet(), nullptr);
    const PendingPayment payment = handMadePayment();
    model->setReview(payment);

    ReviewSheet* sheet = presenter->sheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    // Window modality blocks the sheet's parent window and leaves other windows of the program
    // usable.
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), window.get());
    EXPECT_EQ(sheet->payment(), payment);
}

TEST_F(ReviewPresentation, APresenterMadeWhileAPaymentIsUnderReviewShowsIt) {
    // The presenter from SetUp has to go before the review is set, or it would open the sheet
    // itself. The new one must find the payment already in the model, with no change to tell it.
    presenter.reset();
    model->setReview(handMadePayment());
    presenter = std::make_unique<ReviewPresenter>(*model, window.get());
    ASSERT_TRUE(presenter->sheet());
    EXPECT_TRUE(presenter->sheet()->isVisible());
}

TEST_F(ReviewPresentation, APaymentWithAnotherIdReplacesTheSheetAndTheSameIdKeepsIt) {
    PendingPayment first = handMadePayment();
    model->setReview(first);
    // A QPointer turns null when its object is deleted, so it can still be asked after the sheet
    // has gone.
    const QPointer<ReviewSheet> shown = presenter->sheet();

    first.litoshis = Litoshis(800);
    model->setReview(first);
    EXPECT_EQ(presenter->sheet(), shown);
    // The sheet keeps the payment it was opened with: under the same id the new amount of 800
    // doesn't reach it, and what the user has read doesn't change underneath.
    EXPECT_EQ(shown->payment().litoshis, Litoshis(700));

    const PendingPayment second = handMadePayment();
    model->setReview(second);
    ASSERT_TRUE(presenter->sheet());
    EXPECT_NE(presenter->sheet(), shown);
    EXPECT_EQ(presenter->sheet()->payment(), second);
    EXPECT_TRUE(presenter->sheet()->isVisible());
    // Closing the first sheet must not clear the review, which by now belongs to the second
    // payment.
    EXPECT_EQ(model->review(), second);
    settle();
    EXPECT_TRUE(shown.isNull());
}

TEST_F(ReviewPresentation, NoPaymentUnderReviewClosesTheSheet) {
    model->setReview(handMadePayment());
    const QPointer<ReviewSheet> shown = presenter->sheet();
    model->setReview(std::nullopt);
    EXPECT_EQ(presenter->sheet(), nullptr);
    settle();
    EXPECT_TRUE(shown.isNull());
}

TEST_F(ReviewPresentation, HoweverTheUserClosesTheSheetNothingStaysUnderReview) {
    // Three different ways in: a button of the sheet, a key press and the window's own close. All
    // have to end in the same state, with no review, no sheet and the widget deleted.
    const std::vector<std::pair<const char*, std::function<void(ReviewSheet&)>>> closings = {
        {"Cancel",
         [](ReviewSheet& sheet) { QTest::mouseClick(sheet.cancelButton(), Qt::LeftButton); }},
        {"Escape", [](ReviewSheet& sheet) { QTest::keyClick(&sheet, Qt::Key_Escape); }},
        {"the close button", [](ReviewSheet& sheet) { sheet.close(); }},
    };
    for (const auto& [name, close] : closings) {
        model->setReview(handMadePayment());
        const QPointer<ReviewSheet> shown = presenter->sheet();
        ASSERT_TRUE(shown) << name;
        close(*shown);
        EXPECT_EQ(model->review(), std::nullopt) << name;
        EXPECT_EQ(presenter->sheet(), nullptr) << name;
        settle();
        EXPECT_TRUE(shown.isNull()) << name;
    }
}

TEST_F(ReviewPresentation, ThePresenterGoingAwayTakesTheSheetAndTheReview) {
    model->setReview(handMadePayment());
    const QPointer<ReviewSheet> shown = presenter->sheet();
    // Nobody could answer a review without its sheet, so the presenter's end clears the model too.
    presenter.reset();
    EXPECT_EQ(model->review(), std::nullopt);
    settle();
    EXPECT_TRUE(shown.isNull());
}

// The road of a payment through the presenter: prepared, signed, closed with Done.
class ReviewPresentationRoad : public ReviewTest {
  protected:
    void TearDown() override {
        presenter.reset();
        window.reset();
        ReviewTest::TearDown();
    }

    // A shown window and its presenter, over a wallet of one Litecoin coin of 1 LTC.
    ReviewPresenter& present() {
        window = std::make_unique<QMainWindow>();
        window->show();
        coin = fund(Network::litecoin, {100'000'000});
        startWithCoins(coin.coins);
        presenter = std::make_unique<ReviewPresenter>(*model, window.get());
        return *presenter;
    }

    // A Litecoin send prepared under `presenter`, its sheet signing until the bridge answers
    // the broadcast it has just received, a second later.
    QPointer<ReviewSheet> signSlowly(ReviewPresenter& presenter) {
        // The prepared payment goes under review, and that opens the sheet read in the next line.
        resultOf(model->payments().prepareSend(Network::litecoin, payee, QStringLiteral("0.5")));
        const QPointer<ReviewSheet> sheet = presenter.sheet();
        // A null sheet is handed back for the caller to assert on, since ASSERT macros can't be
        // used in a function that returns a value.
        if (!sheet) return sheet;
        // The answer and the passphrase are both in place before the click that needs them.
        answerBroadcast(sheet->payment(), 3, 1'000ms);
        prompt.passphrases.push_back(passphrase);
        QTest::mouseClick(sheet->signButton(), Qt::LeftButton);
        // Waits until the broadcast has reached the bridge. The caller then gets a sheet in the
        // middle of signing, with the answer up to a second away, and has to act within that time.
        EXPECT_TRUE(QTest::qWaitFor([&] { return count("/api/ltc/tx") == 1; }, test::patienceMs));
        return sheet;
    }

    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<ReviewPresenter> presenter;
};

TEST_F(ReviewPresentationRoad, APreparedPaymentIsSignedAndDoneLeavesNothingUnderReview) {
    ReviewPresenter& presenter = present();
    resultOf(model->payments().prepareSend(Network::litecoin, payee, QStringLiteral("0.5")));
    ReviewSheet* shown = presenter.sheet();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->payment(), model->review());
    // The answer depends on the payment, so it can be set up only once the sheet has one.
    answerBroadcast(shown->payment(), 3);
    prompt.passphrases.push_back(passphrase);

    signAndWait(*shown);
    EXPECT_EQ(shown->sentTxid(), sentTxid);
    // Sending leaves the review as it was: the user still reads the outcome.
    EXPECT_TRUE(model->review());
    EXPECT_EQ(presenter.sheet(), shown);

    QTest::keyClick(shown, Qt::Key_Return);
    EXPECT_EQ(model->review(), std::nullopt);
    EXPECT_EQ(presenter.sheet(), nullptr);
}

TEST_F(ReviewPresentationRoad, ASigningSheetStaysUnderReviewWhenEscapeIsPressed) {
    ReviewPresenter& presenter = present();
    const QPointer<ReviewSheet> shown = signSlowly(presenter);
    ASSERT_TRUE(shown);

    // Three attempts to leave, by key, button and closing the window. Each must be ignored while
    // the broadcast is unanswered, since the payment may already be on its way.
    QTest::keyClick(shown, Qt::Key_Escape);
    QTest::mouseClick(shown->cancelButton(), Qt::LeftButton);
    shown->close();
    ASSERT_EQ(presenter.sheet(), shown);
    EXPECT_TRUE(model->review());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown->signing(); }, test::patienceMs));
    EXPECT_EQ(shown->sentTxid(), sentTxid);
    EXPECT_TRUE(shown->isVisible());
}

// The fault mended: a payment that reached review while another was being signed closed the
// signing sheet, so that payment went out with no outcome shown.
TEST_F(ReviewPresentationRoad, APaymentUnderReviewWaitsForTheSheetThatIsSigning) {
    ReviewPresenter& presenter = present();
    const QPointer<ReviewSheet> signing = signSlowly(presenter);
    ASSERT_TRUE(signing);

    // The same payment under a new id, which is enough to make it another one to the presenter.
    PendingPayment next = signing->payment();
    next.id = QUuid::createUuid();
    model->setReview(next);
    // The model already holds the next payment while the presenter still shows the one being
    // signed. The two differ until the signing ends.
    EXPECT_EQ(presenter.sheet(), signing);
    EXPECT_TRUE(signing->isVisible());

    std::optional<QString> sent;
    // The outcome is taken when the signing ends, because the presenter then replaces the sheet
    // and it may be deleted before the wait below returns.
    QObject::connect(signing, &ReviewSheet::signingEnded, [&] { sent = signing->sentTxid(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter.sheet() != signing; }, test::patienceMs));
    EXPECT_EQ(sent, sentTxid);
    ASSERT_TRUE(presenter.sheet());
    EXPECT_EQ(presenter.sheet()->payment(), next);
    // The end of the first payment must not take the waiting one out of review.
    EXPECT_EQ(model->review(), next);
}

class SweepPresentation : public SweepReviewTest {};

TEST_F(SweepPresentation, TheSweepsSessionClosesWhenItsSheetGoes) {
    QMainWindow window;
    window.show();
    const PendingPayment sweep = preparedSweep();
    // Preparing the sweep opened a session of its own; each round below opens another, so this one
    // is closed first.
    owner->close();
    ReviewPresenter presenter(*model, &window);
    // The sheet is asked for when the step runs, not when the list is made, since each round has a
    // new one.
    const std::vector<std::pair<const char*, std::function<void()>>> goings = {
        {"Cancel", [&] { QTest::mouseClick(presenter.sheet()->cancelButton(), Qt::LeftButton); }},
        {"a payment with another id", [&] { model->setReview(handMadePayment()); }},
        {"no payment under review", [&] { model->setReview(std::nullopt); }},
    };
    for (const auto& [name, go] : goings) {
        // The round before closed its session, so each needs a newly opened one.
        session = WalletCore::openWalletDat(
            QStringLiteral(KESTO_APP_TEST_DATA_DIR "/wallets/ltc-mainnet-sweep-wallet.dat"),
            std::nullopt);
        owner = std::make_shared<WalletFileSession>(session.id);
        PendingPayment reviewed = sweep;
        // A new id makes the presenter open a new sheet for this round.
        reviewed.id = QUuid::createUuid();
        reviewed.sweep->session = owner;
        model->setReview(reviewed);
        // Without this check a session that never opened would pass for one that was closed.
        ASSERT_TRUE(sessionOpen()) << name;
        go();
        // The test still holds `owner` here, so the session can't have ended by its last reference
        // being dropped: it must have been closed outright.
        EXPECT_FALSE(sessionOpen()) << name;
        // Clears the payment that the round with another id leaves under review; after the other
        // two there is none left.
        model->setReview(std::nullopt);
    }
}

TEST_F(SweepPresentation, ASentSweepClosesItsSessionAgainQuietly) {
    QMainWindow window;
    window.show();
    const PendingPayment sweep = preparedSweep();
    ReviewPresenter presenter(*model, &window);
    // The same transaction is built ahead from the same coins, address and rate, to learn the txid
    // the bridge must answer with. It needs the session, so it comes before the sheet signs and
    // closes it.
    const SignedTransaction expected = WalletCore::buildSweepSession(
        session.id, coins, {{funding.txid, funding.hex}}, address, 3, sweep.sweep->unsignedHex);
    bridge.answer("/api/ltc/tx", ok({{"txid", text(expected.txid)}}));
    prompt.passphrases.push_back(passphrase);
    model->setReview(sweep);
    ReviewSheet* shown = presenter.sheet();
    ASSERT_TRUE(shown);

    signAndWait(*shown);
    EXPECT_EQ(shown->sentTxid(), expected.txid);
    // Sending alone closes the session, before the user presses Done. Done then closes the sheet
    // and meets a session that is already closed, which must do no harm.
    EXPECT_FALSE(sessionOpen());
    QTest::mouseClick(shown->doneButton(), Qt::LeftButton);
    EXPECT_EQ(model->review(), std::nullopt);
    EXPECT_FALSE(sessionOpen());
}

TEST_F(SweepPresentation, ASweepSheetDestroyedWithoutClosingClosesTheSession) {
    const PendingPayment sweep = preparedSweep();
    review(sweep);
    ASSERT_TRUE(sessionOpen());
    // No presenter is involved and close() is never called, so the sheet's destructor alone has to
    // end the session.
    sheet.reset();
    EXPECT_FALSE(sessionOpen());
}

}  // namespace
}  // namespace kesto::test
