/*
 * Puts lists of deposits straight into a started model through ModelAccess and checks what the
 * section makes of them: its card views, their texts, the focus order, the accessibility events
 * and the painted pixels. A new list is expected to reach the card views before setDeposits
 * returns, so counts and texts are read at once, while tests that depend on layout run the event
 * loop first. The fixture owns the window, and the section lives inside it as a child. Two tests
 * need no section and build a block row or a single card view on their own.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

#include "components/confirmation_blocks.h"
#include "screens/in_flight_card_view.h"
#include "screens/in_flight_view.h"
#include "support/accessible_events.h"
#include "support/appearance.h"
#include "support/model_test.h"

// The in-progress section as it is drawn: one card view per card, kept across refreshes, the
// confirmation blocks, and nothing at all while nothing is under way.

namespace kesto::test {
namespace {

// The number picks the txid, so the same number in two lists stands for the same deposit, seen
// again with other counts. The amount is always 100,000,000 litoshis, which is 1 LTC and gives the
// "Moving 1 LTC to KESTO" that the tests expect.
DepositEntry confirming(int number, qint64 confirmations, qint64 required) {
    return {numberedTxid(number),
            0,
            SignedAmount{Litoshis(100'000'000)},
            confirmations,
            required,
            QStringLiteral("confirming"),
            {},
            {},
            {}};
}

class InFlight : public ModelTest {
  protected:
    // The base class goes first, as the model must be started before its unit can be set. Fixing
    // the unit to LTC keeps the expected titles independent of the default.
    void SetUp() override {
        ModelTest::SetUp();
        startModel();
        model->setUnit(AmountUnit::ltc);
    }
    void TearDown() override {
        // The section was built on *model, so the window and everything in it are destroyed before
        // the base class takes its own state down.
        parent.reset();
        ModelTest::TearDown();
    }

    // The section gets a fixed size without a layout. Showing a parent also shows each child that
    // wasn't hidden explicitly, so a section without cards stays out of sight only if it hides
    // itself. A second call would destroy the earlier window along with its section.
    InFlightView& showSection() {
        parent = std::make_unique<QWidget>();
        parent->resize(600, 800);
        section = new InFlightView(*model, parent.get());
        section->setGeometry(0, 0, 600, 800);
        parent->show();
        return *section;
    }

    AppearanceTest appearance;
    std::unique_ptr<QWidget> parent;
    // Owned by parent through Qt's parentage, so it is valid only as long as that window is.
    InFlightView* section = nullptr;
};

// Each change of a card is said as it comes; the card the keyboard is on says it as its
// description changes, and keeps the keyboard. A card that stays the same says nothing.
TEST_F(InFlight, EveryChangeOfACardIsSaid) {
    InFlightView& view = showSection();
    ModelAccess(*model).setDeposits({confirming(1, 1, 6), confirming(2, 0, 3)});
    ASSERT_EQ(view.cardViews().size(), 2u);
    InFlightCardView* first = view.cardViews()[0];
    InFlightCardView* second = view.cardViews()[1];
    ASSERT_TRUE(QTest::qWaitForWindowActive(parent.get()));
    // Recording starts after the cards exist, so their first appearance isn't among the events
    // counted below.
    AccessibleEvents events;
    // The keyboard rests on the card that won't change, which leaves the first card to be
    // announced without focus.
    second->setFocus(Qt::TabFocusReason);

    ModelAccess(*model).setDeposits({confirming(1, 2, 6), confirming(2, 0, 3)});
    ModelAccess(*model).setDeposits({confirming(1, 3, 6), confirming(2, 0, 3)});
    // Two refreshes, from 1 to 2 and from 2 to 3 confirmations, give two announcements. Both are
    // the bare title, which the count doesn't alter.
    EXPECT_EQ(events.heardFrom(first), std::vector<QString>(2, first->card().title));
    EXPECT_TRUE(events.heardFrom(second).empty());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(first)->text(QAccessible::Description),
              InFlightCardView::statusText(first->card()));
    EXPECT_TRUE(InFlightCardView::statusText(first->card()).startsWith("3 of 6 confirmations"));

    events.clear();
    first->setFocus(Qt::TabFocusReason);
    ModelAccess(*model).setDeposits({confirming(1, 4, 6), confirming(2, 0, 3)});
    EXPECT_TRUE(first->hasFocus());
    EXPECT_TRUE(events.heardFrom(first).empty());
    // heardFrom stays empty for a description change, so the raw events are searched for it.
    EXPECT_TRUE(std::any_of(events.events().begin(), events.events().end(), [&](const auto& event) {
        return event.object == first && event.type == QAccessible::DescriptionChanged;
    }));
}

// A card made after the screen stands in Tab's way through it where it shows, with its title
// for a name.
TEST_F(InFlight, TabReachesEachCardWhereItShows) {
    // A real layout with a button on either side gives Tab a known start and end around the
    // section.
    parent = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(parent.get());
    auto* above = new QPushButton(QStringLiteral("Above"));
    layout->addWidget(above);
    section = new InFlightView(*model, parent.get());
    layout->addWidget(section);
    auto* below = new QPushButton(QStringLiteral("Below"));
    layout->addWidget(below);
    parent->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(parent.get()));
    // Qt appends a new widget to the end of the window's focus chain. Cards made now, after
    // "Below", would therefore come after it unless the section moves them into place; adding them
    // one at a time checks that for a later card too.
    ModelAccess(*model).setDeposits({confirming(1, 1, 6)});
    ModelAccess(*model).setDeposits({confirming(1, 1, 6), confirming(2, 0, 3)});
    // A new card shows once the layout has placed it.
    QCoreApplication::processEvents();
    ASSERT_EQ(section->cardViews().size(), 2u);

    above->setFocus(Qt::TabFocusReason);
    const std::vector<QWidget*> stops = {section->cardViews()[0], section->cardViews()[1], below};
    for (QWidget* stop : stops) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), stop);
    }
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(section->cardViews()[1]);
    EXPECT_EQ(card->text(QAccessible::Name), section->cardViews()[1]->card().title);
    EXPECT_TRUE(card->state().focusable);
}

TEST_F(InFlight, DrawsNothingWithoutCardsAndACardViewForEach) {
    InFlightView& view = showSection();
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(view.accessibleName(), "In progress");

    ModelAccess(*model).setDeposits({confirming(1, 1, 6), confirming(2, 0, 3)});
    EXPECT_TRUE(view.isVisible());
    ASSERT_EQ(view.cardViews().size(), 2u);
    EXPECT_EQ(view.cardViews()[0]->card().title, "Moving 1 LTC to KESTO");
    EXPECT_EQ(view.cardViews()[0]->accessibleName(), "Moving 1 LTC to KESTO");

    // A refresh keeps each card's view; a changed card is redrawn in place.
    InFlightCardView* second = view.cardViews()[1];
    // Deposit 3 takes the place of deposit 1, while deposit 2 stays and goes from 0 to 1
    // confirmation. Its view must be the same object, or focus and anything a screen reader holds
    // on it would be lost.
    ModelAccess(*model).setDeposits({confirming(3, 0, 6), confirming(2, 1, 3)});
    ASSERT_EQ(view.cardViews().size(), 2u);
    EXPECT_EQ(view.cardViews()[1], second);
    ASSERT_NE(second->blocks(), nullptr);
    EXPECT_EQ(second->blocks()->have(), 1);

    // A unit change redraws the amounts.
    model->setUnit(AmountUnit::litoshis);
    EXPECT_EQ(view.cardViews()[0]->card().title, "Moving 100,000,000 litoshis to KESTO");

    ModelAccess(*model).setDeposits({});
    EXPECT_TRUE(view.cardViews().empty());
    EXPECT_FALSE(view.isVisible());
}

TEST_F(InFlight, ConfirmationBlocksCountTheNeededAndReadAsOne) {
    // The count is cut to the need, so 9 of 6 reads "6 of 6" and 3 of 0 reads "0 of 0". The row
    // draws at least one block, even for a need of 0, and at most 500, though the label still
    // gives the full need up to the largest qint64.
    const struct {
        qint64 have;
        qint64 need;
        int drawn;
        const char* label;
    } cases[] = {
        {2, 6, 6, "2 of 6 confirmations"},
        {0, 1, 1, "0 of 1 confirmations"},
        {0, 0, 1, "0 of 0 confirmations"},
        {3, 0, 1, "0 of 0 confirmations"},
        {9, 6, 6, "6 of 6 confirmations"},
        {1, std::numeric_limits<qint64>::max(), 500, "1 of 9223372036854775807 confirmations"},
    };
    for (const auto& c : cases) {
        ConfirmationBlocks blocks;
        blocks.setCounts(c.have, c.need);
        EXPECT_EQ(blocks.blockCount(), c.drawn) << c.label;
        EXPECT_EQ(blocks.accessibleName(), c.label);
    }
}

TEST_F(InFlight, FilledBlocksAreInTheAccentAndTheCardHasItsTintedBar) {
    InFlightView& view = showSection();
    // With 2 of 4 confirmed, blocks 0 and 1 are filled and block 2 is the first empty one.
    ModelAccess(*model).setDeposits({confirming(1, 2, 4)});
    ASSERT_EQ(view.cardViews().size(), 1u);
    InFlightCardView* card = view.cardViews().front();
    QCoreApplication::processEvents();
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        useAppearance(appearance);
        const QImage blocks = grabbed(*card->blocks());
        const int middle = blocks.height() / 2;
        // One block and the gap after it, so n * step + 8 is a point 8 pixels into block n. The
        // mask drops the alpha byte, leaving the colour alone to compare.
        const int step = ConfirmationBlocks::blockSide + ConfirmationBlocks::spacing;
        EXPECT_EQ(blocks.pixel(8, middle) & RGB_MASK, rgbOf(Palette::litecoinAccent, appearance));
        EXPECT_EQ(blocks.pixel(step + 8, middle) & RGB_MASK,
                  rgbOf(Palette::litecoinAccent, appearance));
        EXPECT_EQ(blocks.pixel(2 * step + 8, middle) & RGB_MASK,
                  rgbOf(Palette::litecoinBackground, appearance));
        const QImage shown = grabbed(*card);
        EXPECT_EQ(shown.pixel(1, shown.height() / 2) & RGB_MASK,
                  rgbOf(Palette::litecoinAccent, appearance));
    }
}

// The fault mended: an empty block was outlined in the secondary ink at 30 %, which the dark
// card all but swallowed.
TEST_F(InFlight, EmptyBlocksHaveAnOutlineThatStandsOutOfTheCardInBothAppearances) {
    InFlightView& view = showSection();
    // With 1 of 3 confirmed, blocks 1 and 2 are the empty ones, which the loop below visits.
    ModelAccess(*model).setDeposits({confirming(1, 1, 3)});
    ASSERT_EQ(view.cardViews().size(), 1u);
    InFlightCardView* card = view.cardViews().front();
    QCoreApplication::processEvents();
    const int step = ConfirmationBlocks::blockSide + ConfirmationBlocks::spacing;
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        useAppearance(appearance);
        const QImage shown = grabbed(*card);
        const QPoint blocks = card->blocks()->pos();
        // The card's own fill beside the row, and the top edge of each empty block.
        const QRgb ground = shown.pixel(blocks.x() + 3 * step + 8, blocks.y() + 8) & RGB_MASK;
        const QRgb outline = rgbOf(Palette::litecoinAccent, appearance);
        EXPECT_GE(contrastRatio(outline, ground), 3.0);
        for (int empty = 1; empty < 3; ++empty) {
            // Counts the outline-coloured pixels down one column of the block, over its whole
            // height, so the check doesn't hang on the exact row where an edge is painted.
            int edge = 0;
            for (int y = 0; y < ConfirmationBlocks::blockSide; ++y) {
                edge += (shown.pixel(blocks.x() + empty * step + 8, blocks.y() + y) & RGB_MASK) ==
                        outline;
            }
            EXPECT_GE(edge, 2) << empty;
        }
    }
}

TEST_F(InFlight, TheCardGrowsWithItsWrappedTexts) {
    InFlightCardView card(InFlightCard{QStringLiteral("x"),
                                       QStringLiteral("Sending 1 LTC on Litecoin"),
                                       std::nullopt,
                                       QStringLiteral("word ").repeated(80),
                                       Palette::litecoinAccent,
                                       {}});
    EXPECT_GT(card.heightForWidth(200), card.heightForWidth(600));
    InFlightCard noted = card.card();
    noted.quiet = QStringLiteral("Litecoin hasn't found a block for 20 minutes.");
    // Measured before setCard, since the same view is then given the extra line and measured again
    // at the same width.
    const int without = card.heightForWidth(400);
    card.setCard(noted);
    EXPECT_GT(card.heightForWidth(400), without);
}

// A card is a stop of Tab that reads its title, then its progress and detail as text, and
// follows its changes.
TEST_F(InFlight, EachCardIsReachedByTabReadsAsTextAndSaysItsChanges) {
    InFlightView& view = showSection();
    auto* before = new QPushButton(QStringLiteral("Before"), parent.get());
    // A child added to a window that is already showing stays hidden until it is shown itself, and
    // a hidden button can't take the focus.
    before->show();
    ModelAccess(*model).setDeposits({confirming(1, 1, 6), confirming(2, 0, 3)});
    ASSERT_EQ(view.cardViews().size(), 2u);
    InFlightCardView* first = view.cardViews()[0];
    EXPECT_NE(first->focusPolicy() & Qt::TabFocus, 0);

    // Kept across the refresh below, so the later check also proves that this same element reports
    // the new count.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(first);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), "Moving 1 LTC to KESTO");
    const QString description = element->text(QAccessible::Description);
    EXPECT_TRUE(description.startsWith(QStringLiteral("1 of 6 confirmations. ")))
        << description.toStdString();
    EXPECT_TRUE(description.contains(first->card().detail)) << description.toStdString();
    // The count is said once, though both the blocks and the detail show it.
    EXPECT_EQ(description.count(QStringLiteral("confirmations")), 1) << description.toStdString();

    // The card's text follows its progress in place.
    ModelAccess(*model).setDeposits({confirming(1, 2, 6), confirming(2, 0, 3)});
    ASSERT_EQ(view.cardViews()[0], first);
    EXPECT_TRUE(element->text(QAccessible::Description)
                    .startsWith(QStringLiteral("2 of 6 confirmations. ")));

    // Withdrawal steps read as words, each done or to come.
    InFlightCard steps;
    steps.title = QStringLiteral("Withdrawing");
    steps.progress =
        InFlightCard::Steps{{QStringLiteral("Sent"), true}, {QStringLiteral("Paid out"), false}};
    steps.detail = QStringLiteral("To ltc1q");
    // statusText works from the card's data alone, so the steps need neither a view nor a deposit
    // in the model.
    EXPECT_EQ(InFlightCardView::statusText(steps), "Sent, done; Paid out, to come. To ltc1q");

    parent->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(parent.get()));
    before->setFocus();
    std::vector<QWidget*> reached;
    // Four presses leave room for the two cards and the button. The order isn't checked here, just
    // that both cards are among the stops.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.push_back(QApplication::focusWidget());
    }
    for (InFlightCardView* card : view.cardViews()) {
        EXPECT_NE(std::find(reached.begin(), reached.end(), card), reached.end())
            << card->card().title.toStdString();
    }
}

}  // namespace
}  // namespace kesto::test
