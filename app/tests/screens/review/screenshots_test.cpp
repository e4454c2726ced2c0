/*
 * Renders the review sheet for different kinds of payment and states, and stores a named picture
 * of it in light and dark. A test prepares a payment, which also starts the model, then changes
 * what the sheet depends on, such as saved names, the unit or the font, and then hands the payment
 * to shoot(), which builds the sheet. The sent and failed states instead sign on a live sheet
 * first and shoot that one. The pictures are checked for having content and for differing between
 * appearances, not against stored references.
 */
#include "review_test.h"

#include "support/screenshots.h"

namespace kesto::test {
namespace {

// A sweep's session is open in every test, for the sweep's sheet.
class Screenshots : public SweepReviewTest {
  protected:
    // Builds the sheet at this point, so names, unit and font have to be set before the call.
    void shoot(const PendingPayment& payment, const QString& name) { shoot(review(payment), name); }

    // Takes a sheet already in the state to be pictured. A blank rendering fails showsSomething(),
    // which wants more than 8 colours among every second pixel, and equal pictures mean the sheet
    // ignored the change of appearance.
    static void shoot(ReviewSheet& shown, const QString& name) {
        // The leading :: is needed: inside this fixture the plain name means the fixture itself.
        const ::Screenshots shots = takeScreenshots(shown, name);
        EXPECT_TRUE(showsSomething(shots.light)) << text(name);
        EXPECT_TRUE(showsSomething(shots.dark)) << text(name);
        EXPECT_NE(shots.light, shots.dark) << text(name);
    }
};

TEST_F(Screenshots, ReviewSheetSendOnLitecoin) {
    const PendingPayment payment = preparedSend();
    save(QStringLiteral("Alice"), payee, Network::litecoin);
    shoot(payment, QStringLiteral("review-sheet-send-litecoin"));
}

TEST_F(Screenshots, ReviewSheetSendOnKesto) {
    const PendingPayment payment = preparedSend(Network::kesto);
    // The payee is saved for Litecoin while the payment runs on Kesto, so the sheet meets a name
    // from the other network.
    save(QStringLiteral("Alice"), payee, Network::litecoin);
    shoot(payment, QStringLiteral("review-sheet-send-kesto"));
}

TEST_F(Screenshots, ReviewSheetMoveToKesto) {
    shoot(preparedMoveIn(), QStringLiteral("review-sheet-move-in"));
}

TEST_F(Screenshots, ReviewSheetWithdrawal) {
    const PendingPayment payment = preparedWithdrawal();
    save(QStringLiteral("Exchange"), payee, Network::litecoin);
    shoot(payment, QStringLiteral("review-sheet-withdraw"));
}

TEST_F(Screenshots, ReviewSheetSent) {
    const PendingPayment payment = preparedSend();
    answerBroadcast(payment, 3);
    ReviewSheet& shown = review(payment);
    prompt.passphrases.push_back(passphrase);
    signAndWait(shown);
    ASSERT_TRUE(shown.sentTxid());
    shoot(shown, QStringLiteral("review-sheet-sent"));
}

TEST_F(Screenshots, ReviewSheetFailed) {
    const PendingPayment payment = preparedSend();
    ReviewSheet& shown = review(payment);
    prompt.passphrases.push_back(std::nullopt);
    signAndWait(shown);
    ASSERT_TRUE(shown.error());
    shoot(shown, QStringLiteral("review-sheet-failed"));
}

TEST_F(Screenshots, ReviewSheetSweep) {
    shoot(preparedSweep(), QStringLiteral("review-sheet-sweep"));
}

TEST_F(Screenshots, ReviewSheetMoveToKestoInDollars) {
    const PendingPayment payment = preparedMoveIn();
    // Switched after preparing, because the amount "0.5" is meant in LTC.
    useDollars();
    shoot(payment, QStringLiteral("review-sheet-move-in-dollars"));
}

TEST_F(Screenshots, ReviewSheetLongNameSavedForTheOtherNetwork) {
    const PendingPayment payment = preparedSend(Network::kesto);
    // Sixty of a very wide letter put the saved name's layout under strain.
    save(QString(60, u'W'), payee, Network::litecoin);
    shoot(payment, QStringLiteral("review-sheet-long-name"));
}

// A desktop with large text: the addresses break into lines of equal length.
TEST_F(Screenshots, ReviewSheetWithLargeText) {
    const PendingPayment payment = preparedMoveIn();
    useDollars();
    const DesktopFont large(20);
    shoot(payment, QStringLiteral("review-sheet-large-text"));
}

}  // namespace
}  // namespace kesto::test
