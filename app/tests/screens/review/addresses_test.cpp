/*
 * Opens the review sheet for prepared payments and checks how its lines are laid out and what a
 * screen reader gets from them. The tests find a line by its label with detailOf() and measure its
 * address and amount in the sheet's own coordinates, after the sheet has been shown. The layout
 * tests make the space tight with dollar amounts, a large font and small screen, or a very long
 * saved name. The last two tests compare the texts shown with those in the accessibility tree, the
 * second of them by moving the focus with Tab.
 */
#include <QAccessible>
#include <QFontInfo>

#include <map>

#include "review_test.h"
#include "support/accessible_texts.h"

// The addresses of the review as a user checks them: whole, in the fixed-pitch font, each on
// lines of its own, in lines of equal length; and everything the sheet shows within a screen
// reader's reach.
namespace kesto::test {
namespace {

class ReviewAddresses : public ReviewTest {
  protected:
    // Goes through the rows of the lines panel and returns the address of the first one with this
    // label. Null means that there is no such row or that the row shows no address, so callers
    // check it before use.
    static AddressText* detailOf(const ReviewSheet& sheet, const QString& label) {
        QLayout* layout = sheet.linesPanel()->layout();
        for (int at = 0; at < layout->count(); ++at) {
            QWidget* row = layout->itemAt(at)->widget();
            // A layout item can be a space or another layout, for which widget() is null.
            if (row && labelText(*row, "label") == label) {
                return row->findChild<AddressText*>(QStringLiteral("detail"));
            }
        }
        return nullptr;
    }

    // The amount on the same row as `detail`, found through the row that holds them both.
    static QLabel* amountOf(const AddressText& detail) {
        return detail.parentWidget()->findChild<QLabel*>(QStringLiteral("amount"));
    }
};

TEST_F(ReviewAddresses, ADepositAddressBesideADollarAmountKeepsALineOfItsOwn) {
    const PendingPayment payment = preparedMoveIn();
    useDollars();
    ReviewSheet& shown = review(payment);
    AddressText* detail = detailOf(shown, QStringLiteral("To your deposit address"));
    ASSERT_TRUE(detail);
    EXPECT_GE(depositAddress.size(), 62);
    EXPECT_TRUE(QFontInfo(detail->font()).fixedPitch());
    // Under the label and its amount, across the whole row.
    const QLabel* amount = amountOf(*detail);
    ASSERT_TRUE(amount);
    EXPECT_TRUE(amount->text().contains(u'$')) << text(amount->text());
    // The address starts no higher than the amount ends, and it reaches to the right past the
    // amount's left edge. Together these show that it lies below the amount and not beside it.
    EXPECT_GE(detail->y(), amount->geometry().bottom());
    EXPECT_GE(detail->geometry().right(), amount->geometry().left());
    // A single shown line, equal to the whole address, means that it wasn't broken.
    EXPECT_EQ(detail->shownLines(), QStringList{depositAddress});
}

TEST_F(ReviewAddresses, AnAddressTooLongForItsLineBreaksIntoLinesOfEqualLength) {
    const PendingPayment payment = preparedMoveIn();
    useDollars();
    // At a large font on a small screen, where the sheet is as wide as the screen lets it be.
    const DesktopFont large(24);
    ReviewSheet& shown = reviewOnSmallScreen(payment);
    for (const QString& label :
         {QStringLiteral("To your deposit address"), QStringLiteral("Change, back to you")}) {
        SCOPED_TRACE(text(label));
        AddressText* detail = detailOf(shown, label);
        ASSERT_TRUE(detail);
        const QStringList lines = detail->shownLines();
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines.join(QString()), detail->address());
        // Every line but the last must be as long as the first.
        for (const QString& line : lines.sliced(0, lines.size() - 1)) {
            EXPECT_EQ(line.size(), lines.front().size()) << text(line);
        }
        EXPECT_LE(lines.back().size(), lines.front().size());
        // The last line may lack fewer characters than there are lines, which is the best an even
        // split can do. An address of 62 characters on three lines gives 21, 21 and 20, and 20 is
        // more than 21 less 3. Lines filled to the edge with a short rest at the end would fail.
        EXPECT_GT(lines.back().size(), lines.front().size() - lines.size());
        // Shown whole: every line within the sheet, and a copy of it has no breaks.
        EXPECT_GE(detail->height(), detail->heightForWidth(detail->width()));
        EXPECT_LE(detail->mapTo(&shown, QPoint(detail->width(), 0)).x(), shown.width());
        // The breaks belong to the display only. In the text itself they would end up in a copied
        // address.
        EXPECT_FALSE(detail->toPlainText().contains(u'\n'));
    }
    EXPECT_EQ(detailOf(shown, QStringLiteral("To your deposit address"))->address(),
              depositAddress);
    // The dollar amounts beside them stay inside the lines panel too.
    const QRect panel = shown.linesPanel()->geometry();
    for (const QLabel* amount : shown.findChildren<QLabel*>(QStringLiteral("amount"))) {
        const QRect placed(amount->mapTo(&shown, QPoint(0, 0)), amount->size());
        EXPECT_TRUE(panel.contains(placed)) << text(amount->text());
        // A label lower than its text needs at this width would cut the text off.
        EXPECT_GE(amount->height(), amount->heightForWidth(amount->width()));
    }
}

TEST_F(ReviewAddresses, ALongSavedNameIsCutAtItsEndAndItsWarningStaysWhole) {
    const PendingPayment payment = preparedSend(Network::kesto);
    // Sixty of a wide letter, too long for the sheet, so the name has to be cut.
    const QString name = QString(60, u'W');
    for (const Network savedFor : {Network::kesto, Network::litecoin}) {
        // Emptied first, so that the address is saved for one network at a time.
        model->setAddressBook({});
        save(name, payee, savedFor);
        ReviewSheet& shown = review(payment);
        QCoreApplication::processEvents();
        QLabel* saved = savedNameOf(shown, QStringLiteral("To"));
        ASSERT_TRUE(saved);
        // For the right network only the closing quote follows the name; for the other one the
        // warning does. The ellipsis must come directly before it, so what is cut is the name and
        // not the warning.
        const QString warning = savedFor == Network::kesto
                                    ? QStringLiteral("”")
                                    : QStringLiteral("”, but for Litecoin, not KESTO");
        EXPECT_TRUE(saved->text().startsWith(QStringLiteral("Saved as “WWW")))
            << text(saved->text());
        EXPECT_TRUE(saved->text().endsWith(QStringLiteral("…") + warning)) << text(saved->text());
        EXPECT_LE(saved->mapTo(&shown, QPoint(saved->width(), 0)).x(), shown.width());
        // A screen reader hears the whole name.
        EXPECT_TRUE(readsAloud(shown, savedFor == Network::kesto
                                          ? "This address is saved in your address book as " + name
                                          : "Saved as “" + name + warning))
            << static_cast<int>(savedFor);
    }
}

TEST_F(ReviewAddresses, EveryAddressAmountAndOutcomeReachesTheAccessibilityTree) {
    const PendingPayment payment = preparedSend();
    answerBroadcast(payment, 3);
    ReviewSheet& shown = review(payment);
    const std::vector<ShownLine> lines = shownLines(shown);
    for (const ShownLine& line : lines) {
        if (!line.detail.isEmpty()) {
            EXPECT_TRUE(readsAloud(shown, line.detail)) << text(line.detail);
        }
        if (!line.amount.isEmpty()) {
            EXPECT_TRUE(readsAloud(shown, line.amount)) << text(line.amount);
        }
    }
    // No passphrase is given at the first prompt, so the signing ends with an error on the sheet.
    // The second attempt, on the same sheet, gets the passphrase and succeeds.
    prompt.passphrases.push_back(std::nullopt);
    signAndWait(shown);
    ASSERT_TRUE(shown.error());
    EXPECT_TRUE(readsAloud(shown, *shown.error()));

    prompt.passphrases.push_back(passphrase);
    signAndWait(shown);
    ASSERT_TRUE(shown.sentTxid());
    // The outcome shows the first 12 characters of the id and an ellipsis.
    EXPECT_TRUE(readsAloud(shown, "Sent. Transaction " + shown.sentTxid()->left(12) + "…"));
}

// Each line, the fee's and the totals' too, is one stop of Tab that reads the line whole.
TEST_F(ReviewAddresses, EachLineIsOneStopOfTabThatReadsItsLabelAddressAndAmount) {
    ReviewSheet& shown = review(preparedSend());
    // Keys reach a widget's focus handling only in the active window, so the test waits until the
    // sheet is that.
    shown.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
    std::map<QString, QString> heard;
    // Twenty presses have to be enough to come by each line. Coming by a line twice does no harm,
    // since it writes the same entry again.
    for (int press = 0; press < 20; ++press) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &shown,
                        Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        // Only a row itself counts, as a direct child of the panel. Focus on a label or an address
        // inside a row is not a stop that reads the whole line.
        if (focused != nullptr && focused->parentWidget() == shown.linesPanel()) {
            QAccessibleInterface* element = QAccessible::queryAccessibleInterface(focused);
            ASSERT_NE(element, nullptr);
            heard[labelText(*focused, "label")] = element->text(QAccessible::Name);
        }
    }
    const std::vector<ShownLine> lines = shownLines(shown);
    ASSERT_GE(lines.size(), 3u);
    for (const ShownLine& line : lines) {
        QStringList said{line.label};
        if (!line.detail.isEmpty()) said << line.detail;
        if (!line.amount.isEmpty()) said << line.amount;
        // The name is the label, the address and the amount joined by commas, without the parts
        // the line doesn't have. A line that Tab didn't reach gives an empty text here and fails.
        EXPECT_EQ(heard[line.label], said.join(QStringLiteral(", "))) << text(line.label);
    }
    EXPECT_TRUE(heard.contains(QStringLiteral("Network fee")));
}

}  // namespace
}  // namespace kesto::test
