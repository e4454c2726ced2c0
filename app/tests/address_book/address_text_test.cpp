/*
 * Checks the widget that shows an address: how it breaks the text at various widths, and that the
 * breaks stay out of the address it returns, copies and reads out. Widths are set in characters,
 * and the windows must be on screen before the layout is measured.
 */
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "address_book/address_text.h"
#include "test_addresses.h"

// An address shown in full: on one line where it fits, else in lines of equal length.

namespace kesto::test {
namespace {

// Reads the first block only. The lengths expected below add up to 63 each time, so the whole
// address has to lie in this block, with no break counted as a character.
std::vector<int> lineLengths(const AddressText& text) {
    std::vector<int> lengths;
    const QTextLayout* layout = text.document()->firstBlock().layout();
    for (int i = 0; i < layout->lineCount(); ++i) lengths.push_back(layout->lineAt(i).textLength());
    return lengths;
}

TEST(AddressTextTest, BreaksIntoEqualLinesOnlyWhereItMust) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new AddressText(taprootAddress, &window);
    layout->addWidget(text);
    layout->addStretch(1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Measures room by the width of a zero, which fits the other characters only in a fixed-width
    // font.
    const qreal character = QFontMetricsF(text->font()).horizontalAdvance(QLatin1Char('0'));
    ASSERT_EQ(taprootAddress.size(), 63);

    // The fewest lines that fit are used, then evened out. With room for 62 or 40, two lines are
    // needed and 63 splits into 32 and 31, not 40 and 23. Room for 31 is one short of that, so
    // three lines of 21; room for 20 makes it four.
    const struct {
        int characters;  // room, in characters
        std::vector<int> lines;
    } cases[] = {
        {70, {63}},         {63, {63}},         {62, {32, 31}},         {40, {32, 31}},
        {31, {21, 21, 21}}, {21, {21, 21, 21}}, {20, {16, 16, 16, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.characters);
        // The spare half character keeps rounding from costing a character of room, and is too
        // little to fit another.
        window.resize(qRound((c.characters + 0.5) * character), 200);
        // The window's layout, then the text's own.
        for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
        EXPECT_EQ(lineLengths(*text), c.lines);
        EXPECT_GE(text->height(), text->heightForWidth(text->width()));
        EXPECT_EQ(text->address(), taprootAddress);
    }
}

TEST(AddressTextTest, CopiesWithoutBreaksAndReadsOutAsTheAddress) {
    AddressText text(taprootAddress);
    // About twenty characters wide, so that the address has to wrap and the copied text could
    // contain breaks.
    text.resize(text.fontMetrics().horizontalAdvance(QLatin1Char('0')) * 20, 200);
    text.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&text));
    text.selectAll();
    text.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), taprootAddress);
    EXPECT_EQ(text.accessibleName(), taprootAddress);
    EXPECT_EQ(text.accessibleDescription(), u"Address"_s);

    text.setAddress(segwitAddress);
    EXPECT_EQ(text.address(), segwitAddress);
    EXPECT_EQ(text.accessibleName(), segwitAddress);
}

}  // namespace
}  // namespace kesto::test
