/*
 * Drives the review sheet from the sign button to the outcome: sent, refused, unknown or never
 * sent. A test prepares a payment, scripts the bridge's broadcast answer, shows the sheet, queues
 * what the passphrase prompt will return and then signs. Results are read on both sides, from the
 * sheet's lines and buttons and from the model's outgoing list, the prompt's recorded reasons and
 * the count of broadcast requests. What decides the sheet's next step is whether the transaction
 * could have left: Sign comes back after a cancelled passphrase, a 400 or a refused connection,
 * but not after a 500 or a dropped one.
 */
#include "review_test.h"
#include "support/patience.h"

#include <QCloseEvent>
#include <QSignalSpy>

namespace kesto::test {
namespace {

// Compared with both error() and the visible error line, so the stored sentence and the shown one
// can't drift apart.
const QString refusedPassphrase =
    QStringLiteral("The passphrase was cancelled or didn't match, so nothing was signed.");

class ReviewSigning : public ReviewTest {
  protected:
    // The sheet of a Litecoin send, its broadcast answered after `delay`.
    ReviewSheet& reviewedSend(std::chrono::milliseconds delay = {}) {
        const PendingPayment payment = preparedSend();
        // The answer needs the prepared payment: its txid comes from signing that payment at the
        // same fee rate of 3.
        answerBroadcast(payment, 3, delay);
        return review(payment);
    }
};

TEST_F(ReviewSigning, ASignedPaymentShowsItsTransactionAndOnlyDone) {
    ReviewSheet& shown = reviewedSend();
    EXPECT_EQ(shown.signButton()->text(), "Sign with passphrase");
    EXPECT_FALSE(shown.signButton()->icon().isNull());
    prompt.passphrases.push_back(passphrase);
    // Counts the dialog's endings, to tell a sheet that merely shows its outcome from one that has
    // closed.
    QSignalSpy finished(&shown, &QDialog::finished);

    signAndWait(shown);

    // Comparing the whole list also proves that the passphrase was asked for just once.
    EXPECT_EQ(prompt.reasonsAsked, std::vector<QString>{"send 0.5 LTC on Litecoin"});
    EXPECT_EQ(shown.sentTxid(), sentTxid);
    // The line shortens the txid to its first 12 characters, while sentTxid() keeps it whole.
    EXPECT_EQ(shownText(*shown.sentLine()),
              QStringLiteral("Sent. Transaction ") + sentTxid.left(12) + "…");
    EXPECT_TRUE(shown.sentLine()->messageLabel()->textInteractionFlags() &
                Qt::TextSelectableByMouse);
    EXPECT_EQ(shownText(*shown.errorLine()), "");
    EXPECT_FALSE(shown.cancelButton()->isVisible());
    EXPECT_FALSE(shown.signButton()->isVisible());
    EXPECT_TRUE(shown.doneButton()->isVisible());
    EXPECT_EQ(broadcasts(), 1u);
    // The sheet stays until the user closes it, and Return is "Done".
    EXPECT_TRUE(shown.isVisible());
    EXPECT_TRUE(finished.isEmpty());
    QTest::keyClick(&shown, Qt::Key_Return);
    EXPECT_FALSE(shown.isVisible());
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(ReviewSigning, ACancelledPassphraseSendsNothingAndTheSignButtonWorksAgain) {
    ReviewSheet& shown = reviewedSend();
    // A nullopt from the prompt plays the user cancelling it.
    prompt.passphrases.push_back(std::nullopt);

    signAndWait(shown);

    EXPECT_EQ(shown.error(), refusedPassphrase);
    EXPECT_EQ(shownText(*shown.errorLine()), refusedPassphrase);
    EXPECT_EQ(shownText(*shown.sentLine()), "");
    EXPECT_EQ(broadcasts(), 0u);
    // Nothing was signed, so no outgoing entry may hold the payment's coins.
    EXPECT_TRUE(model->outgoing().empty());
    EXPECT_TRUE(shown.signButton()->isEnabled());
    EXPECT_TRUE(shown.cancelButton()->isEnabled());

    // Signing again takes the error line away at once.
    bool errorShownWhileAsked = true;
    // The flag starts as true, so the test also fails if the hook never runs. The line is read
    // during the prompt, because afterwards a success would have cleared it anyway.
    hookedPrompt.onAsk = [&] { errorShownWhileAsked = !shownText(*shown.errorLine()).isEmpty(); };
    prompt.passphrases.push_back(passphrase);
    signAndWait(shown);
    EXPECT_FALSE(errorShownWhileAsked);
    EXPECT_EQ(shown.sentTxid(), sentTxid);
    EXPECT_EQ(shownText(*shown.errorLine()), "");
}

TEST_F(ReviewSigning, AFailedBroadcastShowsTheBridgesSentence) {
    const PendingPayment payment = preparedSend();
    // A 400 is a definite refusal, so the payment stays in review and may be signed again, unlike
    // the 500 further down.
    bridge.answer("/api/ltc/tx", refused(400, "bad-txns-inputs-missingorspent"));
    ReviewSheet& shown = review(payment);
    prompt.passphrases.push_back(passphrase);

    signAndWait(shown);

    EXPECT_EQ(shownText(*shown.errorLine()), "bad-txns-inputs-missingorspent");
    EXPECT_FALSE(shown.sentTxid());
    EXPECT_TRUE(shown.signButton()->isVisible());
    EXPECT_TRUE(shown.signButton()->isEnabled());
    EXPECT_EQ(model->review(), payment);
}

// The bridge's words come on one line, however it wrote them.
TEST_F(ReviewSigning, ARefusalShowsTheBridgesWordsInTheirOrderOnOneLine) {
    const PendingPayment payment = preparedSend();
    // The two direction marks and the bell vanish, the newline becomes a space and the tab at the
    // end leaves nothing behind: "pay live now".
    bridge.answer("/api/ltc/tx", refused(400, "pay \u202Elive\u202C\nnow\t\a"));
    ReviewSheet& shown = review(payment);
    prompt.passphrases.push_back(passphrase);

    signAndWait(shown);

    EXPECT_EQ(shownText(*shown.errorLine()), "pay live now");
    EXPECT_TRUE(shown.signButton()->isEnabled());
}

// After a 500, or a connection dropped, the transaction may well be out: the sheet offered to
// sign it again. Its coins stay held, and Cancel still closes the sheet.
class ReviewOfUnknownOutcome : public ReviewSigning, public ::testing::WithParamInterface<int> {};

// The parameter picks the failure: 0 drops the connection before a whole answer, 1 answers with a
// 500. In both cases the bridge may already have passed the transaction on.
TEST_P(ReviewOfUnknownOutcome, SaysThePaymentMayHaveGoneOutAndSignsItNoMore) {
    const bool dropped = GetParam() == 0;
    const PendingPayment payment = preparedSend();
    bridge.answer("/api/ltc/tx", dropped ? ScriptedAnswer::rawBytes("", "", 1)
                                         : refused(500, "the node didn't answer"));
    ReviewSheet& shown = review(payment);
    prompt.passphrases.push_back(passphrase);

    signAndWait(shown);

    const QString words = dropped ? QStringLiteral(
                                        "Can't reach the bridge: the connection closed before "
                                        "the answer was whole")
                                  : QStringLiteral("the node didn't answer");
    // The failure's own words come first and the warning about held coins is joined to them after
    // a full stop.
    EXPECT_EQ(shownText(*shown.errorLine()),
              words + QStringLiteral(". It may have gone out: its coins stay held until the "
                                     "bridge shows it, or for an hour."));
    EXPECT_FALSE(shown.sentTxid());
    EXPECT_FALSE(shown.signButton()->isEnabled());
    EXPECT_EQ(model->review(), payment);
    // The entry in the outgoing list stays, in contrast to a broadcast that never left, where the
    // list is empty.
    EXPECT_EQ(model->outgoing().size(), 1u);

    // Return signs nothing more; Cancel closes the sheet.
    QTest::keyClick(&shown, Qt::Key_Return);
    EXPECT_FALSE(shown.signing());
    // Still the one prompt from the first signing: Return must not get round the disabled button.
    EXPECT_EQ(prompt.reasonsAsked.size(), 1u);
    ASSERT_TRUE(shown.cancelButton()->isEnabled());
    QTest::mouseClick(shown.cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(shown.isVisible());
}

INSTANTIATE_TEST_SUITE_P(DroppedOr500, ReviewOfUnknownOutcome, ::testing::Values(0, 1));

// Signed with the bridge gone, the sheet said "It may have gone out", the card ticked "Sent" and
// the coin was held for an hour. A connection that never opened sent nothing: the sheet says
// so, and Sign works again.
TEST_F(ReviewSigning, ABroadcastThatNeverLeftSaysSoAndCanBeSignedAgain) {
    ReviewSheet& shown = reviewedSend();
    // Stopped between preparing and signing, so the broadcast meets a refused connection and the
    // scripted answer is never given.
    bridge.stop();
    prompt.passphrases.push_back(passphrase);

    signAndWait(shown);

    const QString notSent = QStringLiteral(
        "Can't reach the bridge: Connection refused. It wasn't sent, so its coins are free "
        "again.");
    EXPECT_EQ(shownText(*shown.errorLine()), notSent);
    EXPECT_FALSE(shown.sentTxid());
    // No entry stays behind, which matches the sentence that the coins are free again.
    EXPECT_TRUE(model->outgoing().empty());
    ASSERT_TRUE(shown.signButton()->isEnabled());
    // A widget that is disabled loses the focus in Qt, and Sign is disabled during signing, so the
    // sheet has to give the focus back.
    EXPECT_EQ(QApplication::focusWidget(), shown.signButton());

    // Return signs it again.
    prompt.passphrases.push_back(passphrase);
    QTest::keyClick(&shown, Qt::Key_Return);
    // signAndWait() would click the button, and this attempt has to start from the key. The wait
    // relies on signing() being true as soon as the key is handled; otherwise it would end at
    // once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.signing(); }, test::patienceMs));
    EXPECT_EQ(prompt.reasonsAsked.size(), 2u);
    EXPECT_EQ(shownText(*shown.errorLine()), notSent);
}

TEST_F(ReviewSigning, ReturnSignsAndEscapeCancels) {
    ReviewSheet& shown = reviewedSend();
    QSignalSpy finished(&shown, &QDialog::finished);
    // Return signs wherever the focus is, Cancel included.
    prompt.passphrases.push_back(std::nullopt);
    // In a QDialog a focused auto-default button takes Return for itself. Here the key goes to
    // Cancel and must still start signing; the queued nullopt ends that without a broadcast.
    QTest::keyClick(shown.cancelButton(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.signing(); }));
    EXPECT_EQ(prompt.reasonsAsked.size(), 1u);
    // Had Return pressed Cancel, the dialog would have finished here.
    EXPECT_TRUE(finished.isEmpty());

    // Sent to an address field, so the key has to get from the child to the dialog.
    QTest::keyClick(shown.findChild<AddressText*>(), Qt::Key_Escape);
    EXPECT_FALSE(shown.isVisible());
    ASSERT_EQ(finished.size(), 1);
    // The signal's argument is the dialog's result code.
    EXPECT_EQ(finished[0][0].toInt(), QDialog::Rejected);
    EXPECT_EQ(prompt.reasonsAsked.size(), 1u);
    EXPECT_EQ(broadcasts(), 0u);
}

TEST_F(ReviewSigning, CancelClosesTheSheetWithoutSigning) {
    ReviewSheet& shown = reviewedSend();
    QSignalSpy finished(&shown, &QDialog::finished);
    QTest::mouseClick(shown.cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(shown.isVisible());
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(prompt.reasonsAsked.empty());
}

TEST_F(ReviewSigning, EveryControlIsReachedByTab) {
    ReviewSheet& shown = reviewedSend();
    shown.activateWindow();
    // Tab moves the focus only in an active window, and focusWidget() is null without one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
    std::set<QWidget*> reached;
    // Twenty presses are meant to go round the whole focus chain; the set takes repeated stops
    // without harm.
    for (int press = 0; press < 20; ++press) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &shown,
                        Qt::Key_Tab);
        reached.insert(QApplication::focusWidget());
    }
    EXPECT_TRUE(reached.count(shown.cancelButton()));
    EXPECT_TRUE(reached.count(shown.signButton()));
    for (AddressText* detail : shown.findChildren<AddressText*>()) {
        EXPECT_TRUE(reached.count(detail)) << text(detail->address());
    }
}

// The passphrase is given and the payment goes on to the bridge: the sheet can't be walked
// away from until the outcome shows.
TEST_F(ReviewSigning, NeitherEscapeNorCancelNorTheCloseButtonLeaveASigningSheet) {
    // The answer is held back for 1.5 seconds, so that the checks below run while the broadcast is
    // still open.
    ReviewSheet& shown = reviewedSend(1'500ms);
    QSignalSpy finished(&shown, &QDialog::finished);
    prompt.passphrases.push_back(passphrase);
    QTest::mouseClick(shown.signButton(), Qt::LeftButton);
    ASSERT_TRUE(shown.signing());
    // Once the request has arrived, the passphrase step is over and the sheet is waiting for the
    // bridge alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("/api/ltc/tx") == 1; }, test::patienceMs));
    ASSERT_TRUE(shown.signing());

    EXPECT_EQ(shown.signButton()->text(), "Signing…");
    EXPECT_FALSE(shown.signButton()->isEnabled());
    EXPECT_FALSE(shown.cancelButton()->isEnabled());
    QTest::keyClick(&shown, Qt::Key_Escape);
    QTest::mouseClick(shown.cancelButton(), Qt::LeftButton);
    QTest::keyClick(&shown, Qt::Key_Return);
    // close() returns false when the widget turns the close event down.
    EXPECT_FALSE(shown.close());
    EXPECT_TRUE(shown.isVisible());
    EXPECT_TRUE(finished.isEmpty());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.signing(); }, test::patienceMs));
    EXPECT_EQ(shown.sentTxid(), sentTxid);
    // One prompt and one broadcast: the Return pressed during signing neither started a second
    // round nor queued one.
    EXPECT_EQ(prompt.reasonsAsked.size(), 1u);
    EXPECT_EQ(broadcasts(), 1u);
    EXPECT_TRUE(shown.isVisible());
    // With the outcome shown, the same call is accepted and finished is emitted for the first
    // time.
    EXPECT_TRUE(shown.close());
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(ReviewSigning, ASheetClosedByItsOwnerWhileSigningLeavesTheConfirmationToFinish) {
    ReviewSheet& shown = reviewedSend(500ms);
    prompt.passphrases.push_back(passphrase);
    QTest::mouseClick(shown.signButton(), Qt::LeftButton);
    ASSERT_TRUE(shown.signing());
    // Destroys the sheet in the middle of the broadcast. From here `shown` dangles, so the
    // remaining checks go through the bridge and the model.
    sheet.reset();
    // The refresh that follows a broadcast.
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("/api/status") > 0; }, test::patienceMs));
    EXPECT_EQ(broadcasts(), 1u);
    ASSERT_EQ(model->outgoing().size(), 1u);
    // The payment is recorded under its txid although no sheet was left to receive the result.
    EXPECT_EQ(model->outgoing()[0].txid, sentTxid);
}

}  // namespace
}  // namespace kesto::test
