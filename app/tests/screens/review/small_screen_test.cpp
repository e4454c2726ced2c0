#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>
#include <utility>

#include "review_test.h"
#include "support/desktop_font.h"
#include "support/patience.h"

// The sheet at a 20-point desktop font on a screen lower than it, as a 1400 by 1000 panel at
// 200% gives: the sheet stays within the screen's free area with its buttons in sight in
// every state, and its lines scroll above them.
namespace kesto::test {
namespace {

class ReviewOnASmallScreen : public ReviewTest {
  protected:
    static void expectWithinTheScreen(const ReviewSheet& shown) {
        const QRect room = shown.screen()->availableGeometry();
        EXPECT_TRUE(room.contains(shown.frameGeometry()));
        int buttons = 0;
        for (const QPushButton* button :
             {shown.cancelButton(), shown.signButton(), shown.doneButton()}) {
            if (!button->isVisible()) continue;
            ++buttons;
            SCOPED_TRACE(text(button->text()));
            EXPECT_TRUE(room.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())));
            EXPECT_TRUE(
                shown.rect().contains(QRect(button->mapTo(&shown, QPoint(0, 0)), button->size())));
        }
        EXPECT_GT(buttons, 0);
    }

    DesktopFont large{20};
};

TEST_F(ReviewOnASmallScreen, EveryKindKeepsItsButtonsInSightAndItsLinesScroll) {
    const std::function<PendingPayment()> withdrawal = [this] { return preparedWithdrawal(); };
    const std::function<PendingPayment()> moveIn = [this] { return preparedMoveIn(); };
    for (const auto& [kind, prepare] :
         {std::pair{"withdrawal", withdrawal}, std::pair{"move-in", moveIn}}) {
        SCOPED_TRACE(kind);
        const PendingPayment payment = prepare();
        useDollars();
        ReviewSheet& shown = reviewOnSmallScreen(payment);
        expectWithinTheScreen(shown);
        // What the screen has no room for scrolls, and nothing of it is squeezed.
        QScrollArea& body = *shown.body();
        EXPECT_GT(body.verticalScrollBar()->maximum(), 0);
        EXPECT_GE(body.widget()->height(),
                  body.widget()->layout()->totalHeightForWidth(body.widget()->width()));
        sheet.reset();
        // The unit is stored: the next payment is prepared in LTC.
        model->setUnit(AmountUnit::ltc);
        endModel();
    }
}

TEST_F(ReviewOnASmallScreen, TheSentLineAndDoneStayInSight) {
    const PendingPayment payment = preparedSend();
    answerBroadcast(payment, 3);
    ReviewSheet& shown = reviewOnSmallScreen(payment);
    expectWithinTheScreen(shown);
    prompt.passphrases.push_back(passphrase);
    signAndWait(shown);
    ASSERT_TRUE(shown.sentTxid());
    QCoreApplication::processEvents();
    expectWithinTheScreen(shown);
    EXPECT_TRUE(shown.doneButton()->isVisible());
}

// The withdrawal's note names the Litecoin address it pays: where the address is longer than
// a line, it breaks as the address lines above it do, rather than running off the sheet.
TEST_F(ReviewOnASmallScreen, TheWithdrawalNoteBreaksTheAddressWithinTheSheet) {
    const PendingPayment payment = preparedWithdrawal();
    ReviewSheet& shown = reviewOnSmallScreen(payment);
    const QLabel& note = *shown.noteLabel();
    ASSERT_TRUE(note.text().contains(payee));
    QWidget& viewport = *shown.body()->viewport();
    EXPECT_LE(note.mapTo(&viewport, QPoint(note.width(), 0)).x(), viewport.width());
    EXPECT_GE(note.height(), note.heightForWidth(note.width()));
    EXPECT_FALSE(shown.body()->horizontalScrollBar()->isVisible());
}

// The sheet's 520 points hold as many characters at a 20-point font as at the usual 13, where
// the screen has room for it; on the small screen it is as wide as the screen lets it be.
TEST_F(ReviewOnASmallScreen, TheSheetWidensWithTheFontAsFarAsTheScreenAllows) {
    const PendingPayment payment = preparedSend();
    const auto charactersAcross = [&](qreal points) {
        const DesktopFont desktop(points);
        const ReviewSheet& shown = review(payment);
        return shown.width() / QFontMetricsF(shown.font()).averageCharWidth();
    };
    const double usual = charactersAcross(13);
    EXPECT_NEAR(charactersAcross(20), usual, usual / 10);
    const ReviewSheet& narrowed = reviewOnSmallScreen(payment);
    EXPECT_LE(narrowed.frameGeometry().width(), narrowed.screen()->availableGeometry().width());
    EXPECT_LT(narrowed.width() / QFontMetricsF(narrowed.font()).averageCharWidth(), usual);
}

}  // namespace
}  // namespace kesto::test
