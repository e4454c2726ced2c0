/*
 * Checks the line that tells how an action ended: absent without a result, and otherwise a symbol
 * beside a sentence, both coloured by success or failure. Each test hands results to setResult and
 * reads back the label, the icon name, the accessible events or the drawn pixels. The fixture's
 * window has no layout, so the tests that measure room, wrapping or announcements add their own
 * before they show it.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "components/palette.h"
#include "components/result_line.h"
#include "components/symbol_image.h"
#include "support/accessible_events.h"
#include "support/accessible_texts.h"
#include "support/appearance.h"

namespace kesto {
namespace {

// The window owns both children and deletes them, so they are held as plain pointers. It must stay
// declared before them, since their initialisers take it as parent.
class ResultLineTest : public ::testing::Test {
  protected:
    // The mask drops the alpha byte, which rgb() sets to 0xff, and leaves 0x00RRGGBB to compare.
    QRgb messageColour() const {
        return line->messageLabel()->palette().color(QPalette::WindowText).rgb() & RGB_MASK;
    }
    QString symbolName() const { return line->findChild<SymbolImage*>()->iconName(); }

    AppearanceTest appearance;
    QWidget window;
    QLabel* above = new QLabel(QStringLiteral("Amount"), &window);
    ResultLine* line = new ResultLine(&window);
};

TEST_F(ResultLineTest, WithoutAResultShowsNothingAndTakesNoRoom) {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(above);
    // Taken before the line joins the layout. A hidden widget adds neither height nor spacing in a
    // box layout, so the height with an empty line must equal this exactly.
    const int heightWithoutLine = window.sizeHint().height();
    layout->addWidget(line);
    window.show();

    EXPECT_FALSE(line->isVisible());
    EXPECT_EQ(window.sizeHint().height(), heightWithoutLine);

    line->setResult(ActionResult{true, QStringLiteral("Saved.")});
    EXPECT_TRUE(line->isVisible());
    EXPECT_GT(window.sizeHint().height(), heightWithoutLine);

    line->setResult(std::nullopt);
    EXPECT_FALSE(line->isVisible());
    EXPECT_EQ(window.sizeHint().height(), heightWithoutLine);
}

// A screen reader says an alert as it comes into view: each result, also one that replaces a
// result in view, and also the same sentence given again, comes into view named by its
// sentence, once.
TEST_F(ResultLineTest, EveryResultIsSaidAsItComes) {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(above);
    layout->addWidget(line);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Created once the window is exposed, so that what is heard comes from the results and not
    // from the window's opening.
    AccessibleEvents events;

    // “Renamed.” stands twice in a row as the case of a repeated sentence: four results must give
    // four entries, not three.
    const QString results[] = {QStringLiteral("Saved."), QStringLiteral("Renamed."),
                               QStringLiteral("Renamed."),
                               QStringLiteral("The name is taken by another address.")};
    for (const QString& message : results) {
        // True for the first three and false for the last, so the run also crosses from success to
        // failure.
        line->setResult(ActionResult{message.startsWith(u'R') || message == u"Saved.", message});
    }
    // Comparing the whole list checks the order and the count together, so a sentence said twice
    // fails as a missing one does.
    EXPECT_EQ(events.heardFrom(line), std::vector<QString>(std::begin(results), std::end(results)));
    for (const QString& message : results)
        EXPECT_TRUE(events.heard(message)) << message.toStdString();
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(showsAlert(window, results[3]));

    // Cleared, it says nothing.
    events.clear();
    line->setResult(std::nullopt);
    EXPECT_TRUE(events.heardFrom(line).empty());
}

TEST_F(ResultLineTest, SuccessAndFailureEachHaveTheirSymbolAndColour) {
    line->setResult(ActionResult{true, QStringLiteral("Saved “Alice”.")});
    EXPECT_EQ(symbolName(), QStringLiteral("emblem-ok-symbolic"));
    EXPECT_EQ(messageColour(), rgbOf(Palette::kestoText, Appearance::light));
    EXPECT_EQ(line->messageLabel()->text(), QStringLiteral("Saved “Alice”."));
    // The symbol is the theme's glyph drawn in the line's colour.
    window.show();
    // Used again after the second setResult, so the line must keep this one symbol and change its
    // icon and colour in place.
    SymbolImage* symbol = line->findChild<SymbolImage*>();
    EXPECT_GT(pixelsOf(grabbed(*symbol), rgbOf(Palette::kestoText, Appearance::light)), 4);

    line->setResult(ActionResult{false, QStringLiteral("LTC has at most 8 decimal places.")});
    EXPECT_EQ(symbolName(), QStringLiteral("dialog-warning-symbolic"));
    EXPECT_EQ(messageColour(), rgbOf(Palette::danger, Appearance::light));
    EXPECT_GT(pixelsOf(grabbed(*symbol), rgbOf(Palette::danger, Appearance::light)), 4);
}

TEST_F(ResultLineTest, ShowsTheMessageVerbatim) {
    // Rich text would swallow the tags, and passing the message through QString::arg would replace
    // %1.
    const QString message = QStringLiteral("the wallet core said <b>%1</b> & stopped");
    line->setResult(ActionResult{false, message});
    EXPECT_EQ(line->messageLabel()->text(), message);
    EXPECT_EQ(line->messageLabel()->textFormat(), Qt::PlainText);
}

TEST_F(ResultLineTest, ALongMessageWrapsAndStaysSelectable) {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(line);
    const QString message = QStringLiteral(
        "The bridge gave a deposit address that doesn't match the peg signers, so nothing was "
        "sent.");
    line->setResult(ActionResult{false, message});
    window.resize(220, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QLabel* label = line->messageLabel();
    EXPECT_TRUE(label->wordWrap());
    // Taller than two lines of the font means that the text wrapped to three or more.
    EXPECT_GT(label->height(), 2 * label->fontMetrics().height());
    // The label gets at least the height its text needs at this width, so no line is cut off.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));

    EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    label->setSelection(0, 10);
    EXPECT_EQ(label->selectedText(), QStringLiteral("The bridge"));
}

// A word wider than the line (a long name, a path) breaks where it must instead of widening
// the line, and the sentence stays as it was given, to read and to copy.
TEST_F(ResultLineTest, AWordWiderThanTheLineBreaksInsteadOfWideningIt) {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(line);
    // Sixty letters without a space: even at 5 pixels each they take 300, so breaking between
    // words alone can't fit them into 220.
    const QString message =
        QStringLiteral("Saved \u201c") + QString(60, QLatin1Char('W')) + QStringLiteral("\u201d.");
    line->setResult(ActionResult{true, message});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A window of its own takes the height its width needs only when told, unlike a screen.
    EXPECT_LE(window.minimumSizeHint().width(), 220);
    window.resize(220, window.heightForWidth(220));
    // Delivers the layout requests still queued, so that the label has its final place and size
    // when they are read.
    QCoreApplication::processEvents();
    QLabel* label = line->messageLabel();
    EXPECT_LE(label->mapTo(&window, QPoint(label->width(), 0)).x(), window.width());
    const int lineHeight = label->fontMetrics().height();
    EXPECT_GT(label->heightForWidth(label->width()), 2 * lineHeight);
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_EQ(label->text(), message);

    // Drawn over more than two lines.
    const QImage drawn = grabbed(*label);
    // The bottom right corner stands for the background, which holds as long as no glyph reaches
    // it.
    const QRgb ground = drawn.pixel(drawn.width() - 1, drawn.height() - 1);
    int inkedRows = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (drawn.pixel(x, y) != ground) {
                ++inkedRows;
                // One differing pixel is enough, so a row counts once however much ink it holds.
                break;
            }
        }
    }
    // The gaps between lines hold no ink, so two lines can't reach this count.
    EXPECT_GT(inkedRows, 2 * lineHeight);
}

}  // namespace
}  // namespace kesto
