/*
 * Checks what the chain status view shows for each answer the bridge gives: a coloured dot with a
 * word, and below them the heights, the sync progress or an error. A test shows the view on a
 * fresh model, scripts a status or a failure and refreshes, then compares the state with
 * expectState() and the visible lines with lines(). Several tests refresh more than once on one
 * view, because the change from one state to the next matters as much as the state itself. The
 * later tests listen to the accessibility events and names that a screen reader gets.
 */
#include <QAccessible>
#include <QLabel>
#include <QTest>

#include "components/status_dot.h"
#include "components/symbol_image.h"
#include "screens/chain_status.h"
#include "support/accessible_events.h"
#include "support/view_test.h"

// The chain status under the sidebar, following the model through the bridge's answers.

namespace kesto::test {
namespace {

// A status answer with a sync section. Passing false keeps the section but reports the node as
// caught up, which differs from leaving the section out.
json syncing(double progress, bool syncing = true) {
    return {
        {"kestoHeight", 1'234},
        {"litecoinHeight", 2'800'000},
        {"litecoinSync", {{"headers", 2'800'100}, {"progress", progress}, {"syncing", syncing}}}};
}

class ChainStatusTest : public ViewTest {
  protected:
    ChainStatus& showStatus() {
        view = std::make_unique<ChainStatus>(start());
        // The tests of long errors hold the view to this same width of 196.
        view->resize(196, 120);
        view->show();
        return *view;
    }

    void TearDown() override {
        // The view is built on the model from start(), so it goes before the base fixture is torn
        // down.
        view.reset();
        ViewTest::TearDown();
    }

    // The word is expected in plain ink whatever the state, so the dot alone carries the state's
    // colour.
    void expectState(const DynamicColor& colour, const QString& word) const {
        EXPECT_EQ(view->dot()->colour(), colour);
        EXPECT_EQ(view->wordLabel()->text(), word);
        EXPECT_EQ(textColour(*view->wordLabel()), light(Palette::ink));
    }

    // The lines under the state row that are shown, top to bottom.
    std::vector<QString> lines() const {
        std::vector<QString> shown;
        // The order is fixed by this list and not measured from positions.
        for (const QLabel* label : {view->errorLabel(), view->litecoinLine(), view->kestoLine(),
                                    view->connectingLine()}) {
            // isVisibleTo() asks whether the label would show if the view did, so the result
            // doesn't depend on the window being exposed.
            if (label->isVisibleTo(view.get())) shown.push_back(label->text());
        }
        return shown;
    }

    std::unique_ptr<ChainStatus> view;
};

TEST_F(ChainStatusTest, BeforeTheFirstAnswerItIsConnecting) {
    showStatus();
    expectState(Palette::litecoinAccent, QStringLiteral("Connecting"));
    // The line ends in an ellipsis while the state word does not.
    EXPECT_EQ(lines(), std::vector<QString>{QStringLiteral("Connecting\u2026")});
    EXPECT_EQ(textColour(*view->connectingLine()), light(Palette::secondaryInk));
    EXPECT_FALSE(view->errorSymbol()->isVisibleTo(view.get()));
}

TEST_F(ChainStatusTest, AReachedBridgeWithItsNodeCaughtUpShowsBothHeights) {
    showStatus();
    // Two ways to be caught up: no sync section at all, or one whose flag is false. The second has
    // a progress of 0.5, so the flag has to decide and not the fraction.
    const json caughtUp[] = {
        {{"kestoHeight", 1'234}, {"litecoinHeight", 2'800'000}},
        syncing(0.5, false),
    };
    for (const json& status : caughtUp) {
        SCOPED_TRACE(status.dump());
        refreshWithStatus(status);
        expectState(Palette::success, QStringLiteral("Synced"));
        EXPECT_EQ(lines(), (std::vector<QString>{QStringLiteral("Litecoin block 2,800,000"),
                                                 QStringLiteral("KESTO block 1,234")}));
    }
    EXPECT_EQ(textColour(*view->litecoinLine()), light(Palette::litecoinText));
    EXPECT_EQ(textColour(*view->kestoLine()), light(Palette::kestoText));

    // Zero is a real height and gets its line; it must not be taken for a missing value.
    refreshWithStatus({{"kestoHeight", 0}, {"litecoinHeight", 0}});
    EXPECT_EQ(lines(), (std::vector<QString>{QStringLiteral("Litecoin block 0"),
                                             QStringLiteral("KESTO block 0")}));
}

TEST_F(ChainStatusTest, ASyncingNodeShowsItsWholePercentage) {
    showStatus();
    // The percentage is cut down, not rounded: 0.4287 gives 42.87 and shows 42%, 0.999 shows 99%
    // and 0.0099 shows 0%. So 100% appears only when the fraction gets there. At 1e300 the figure
    // is left out, rather than converted to a whole number that can't hold it.
    const struct {
        double progress;
        QString line;
    } cases[] = {
        {0.4287, QStringLiteral("Litecoin node syncing, 42%")},
        {0.999, QStringLiteral("Litecoin node syncing, 99%")},
        {1, QStringLiteral("Litecoin node syncing, 100%")},
        {0.0099, QStringLiteral("Litecoin node syncing, 0%")},
        {0, QStringLiteral("Litecoin node syncing, 0%")},
        // A fraction no node reports, beyond what a whole number holds.
        {1e300, QStringLiteral("Litecoin node syncing")},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.progress);
        refreshWithStatus(syncing(entry.progress));
        expectState(Palette::litecoinAccent, QStringLiteral("Syncing"));
        // While the node syncs, its progress takes the place of the Litecoin height, and the KESTO
        // height stays.
        EXPECT_EQ(lines(), (std::vector<QString>{entry.line, QStringLiteral("KESTO block 1,234")}));
    }
}

TEST_F(ChainStatusTest, AFailedRequestShowsItsSentenceInsteadOfTheHeldHeights) {
    showStatus();
    // A good answer comes first, so that the model holds heights which the failure then has to
    // hide.
    refreshWithStatus(syncing(0.5, false));
    // The body isn't JSON and has no "error" to quote, so the sentence falls back to the status
    // code.
    bridge.answer("/api/status", ScriptedAnswer::json(500, "<html>oops</html>"));
    run(model->refresh());
    ASSERT_TRUE(model->status());  // the model keeps the last good status

    expectState(Palette::danger, QStringLiteral("Not connected"));
    EXPECT_EQ(lines(), std::vector<QString>{QStringLiteral("request failed (500)")});
    EXPECT_TRUE(view->errorSymbol()->isVisibleTo(view.get()));
    EXPECT_EQ(view->errorSymbol()->iconName(),
              QStringLiteral("network-wireless-no-route-symbolic"));
    EXPECT_EQ(textColour(*view->errorLabel()), light(Palette::danger));

    // The next good answer has to remove the error line and bring back the heights, with their new
    // values.
    refreshWithStatus({{"kestoHeight", 1'235}, {"litecoinHeight", 2'800'001}});
    expectState(Palette::success, QStringLiteral("Synced"));
    EXPECT_EQ(lines(), (std::vector<QString>{QStringLiteral("Litecoin block 2,800,001"),
                                             QStringLiteral("KESTO block 1,235")}));
}

// A megabyte of the bridge's "error" squeezed the sections into a two-row scroll area.
TEST_F(ChainStatusTest, TheBridgesWordsShowOnOneBoundedLine) {
    showStatus();
    refreshWithStatus(syncing(0.5, false));
    // A million letters are cut to 299 and an ellipsis, 300 characters together. In the second
    // case the direction marks and the bell are dropped, and the newline and the tab each become a
    // space.
    const struct {
        std::string error;
        QString shown;
    } cases[] = {
        {std::string(1'000'000, 'e'), QString(299, u'e') + QStringLiteral("…")},
        {"evil is \u202elive\u202c\nand\tloud\u0007", QStringLiteral("evil is live and loud")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        bridge.answer("/api/status", ScriptedAnswer::json(500, json({{"error", c.error}}).dump()));
        run(model->refresh());
        expectState(Palette::danger, QStringLiteral("Not connected"));
        EXPECT_EQ(lines(), std::vector<QString>{c.shown});
    }
}

// Each change of the state is said as it comes, wherever the focus is; a refresh that keeps
// the state says nothing.
TEST_F(ChainStatusTest, EveryChangeOfTheStateIsSaid) {
    showStatus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // Listening starts after the view is up, so the first "Connecting" isn't among the events.
    AccessibleEvents events;
    refreshWithStatus(syncing(0.5, false));
    // The heights change but the state stays "Synced", so the list below holds that word once for
    // the two refreshes.
    refreshWithStatus({{"kestoHeight", 1'235}, {"litecoinHeight", 2'800'001}});
    bridge.answer("/api/status", ScriptedAnswer::json(500, "<html>oops</html>"));
    run(model->refresh());
    refreshWithStatus(syncing(0.3));
    EXPECT_EQ(events.heardFrom(view->wordLabel()),
              (std::vector<QString>{QStringLiteral("Synced"), QStringLiteral("Not connected"),
                                    QStringLiteral("Syncing")}));
    EXPECT_TRUE(events.heard(QStringLiteral("Not connected")));
}

// A poll that finds the state it had tells a reader nothing: a reader that doesn't drop a
// repeated name says the focused element again.
TEST_F(ChainStatusTest, AnUnchangedStateIsNotSaidAgain) {
    showStatus();
    // The change from "Connecting" to "Synced" happens before listening starts, which leaves two
    // refreshes that alter nothing.
    refreshWithStatus(syncing(0.5, false));
    AccessibleEvents events;
    refreshWithStatus(syncing(0.5, false));
    refreshWithStatus(syncing(0.5, false));
    // Looks at the events of every element, not just the word's: setting an equal name again
    // anywhere in the view would show up here.
    for (const AccessibleEvents::Event& event : events.events()) {
        EXPECT_NE(event.type, QAccessible::NameChanged) << event.name.toStdString();
        EXPECT_NE(event.type, QAccessible::DescriptionChanged) << event.name.toStdString();
    }
}

TEST_F(ChainStatusTest, AnUnreachableBridgeIsNotConnected) {
    // Stored before showStatus() starts the model. Nothing is expected to listen on that port, so
    // the connection itself fails and no HTTP answer arrives.
    store(QStringLiteral("server"), "https://127.0.0.1:1/");
    showStatus();
    run(model->refresh());
    expectState(Palette::danger, QStringLiteral("Not connected"));
    ASSERT_TRUE(model->connectionError());
    // Only the opening is fixed; the rest is the network layer's own description of the failure.
    EXPECT_TRUE(model->connectionError()->startsWith(QStringLiteral("Can't reach the bridge: ")));
    EXPECT_EQ(lines(), std::vector<QString>{*model->connectionError()});
}

TEST_F(ChainStatusTest, TheStateRowReadsAsItsWord) {
    showStatus();
    refreshWithStatus(syncing(0.3));
    // The word sits in a row widget of its own, and that row carries the accessible name. Were the
    // parent the view itself, the next check would be reading the name of the whole view.
    ASSERT_NE(view->wordLabel()->parentWidget(), view.get());
    EXPECT_EQ(view->wordLabel()->parentWidget()->accessibleName(), QStringLiteral("Syncing"));
}

// The heights and the error are read out as the lines show them; an error with a word longer
// than the sidebar wraps inside it.
TEST_F(ChainStatusTest, EveryLineReachesTheAccessibilityTreeAsItsText) {
    showStatus();
    refreshWithStatus({{"kestoHeight", 48'213}, {"litecoinHeight", 2'847'193}});
    // Asks Qt's accessibility interface for the name, as a screen reader would, instead of reading
    // the label's text.
    const auto readOut = [](QLabel* line) {
        return QAccessible::queryAccessibleInterface(line)->text(QAccessible::Name);
    };
    EXPECT_EQ(readOut(view->litecoinLine()), QStringLiteral("Litecoin block 2,847,193"));
    EXPECT_EQ(readOut(view->kestoLine()), QStringLiteral("KESTO block 48,213"));

    // The host is one unbroken run of more than 80 characters, so wrapping at spaces can't fit it
    // into the sidebar.
    const QString error = QStringLiteral("Can't reach the bridge: https://") + QString(80, u'b') +
                          QStringLiteral(".example.org/ refused.");
    // Set directly on the model, which gives the exact sentence without a failing request.
    ModelAccess(*model).setConnectionError(error);
    EXPECT_EQ(readOut(view->errorLabel()), error);
    // A label that can't break the word would raise the view's minimum width above the sidebar's.
    EXPECT_LE(view->minimumSizeHint().width(), 196);
    QLabel* shown = view->errorLabel();
    // Lets the pending layout run, since the label's geometry is measured next.
    QCoreApplication::processEvents();
    EXPECT_LE(shown->mapTo(view.get(), QPoint(shown->width(), 0)).x(), view->width());
    // At least three lines high, which shows that the text wraps instead of being cut off at the
    // edge.
    EXPECT_GE(shown->heightForWidth(shown->width()), 3 * shown->fontMetrics().height());
}

}  // namespace
}  // namespace kesto::test
