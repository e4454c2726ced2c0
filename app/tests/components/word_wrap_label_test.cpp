/*
 * Checks that a wrapping label remembers the height it worked out for each width, and that this
 * memory never changes its answers. A subclass counts real measurements to show that repeated
 * questions cost nothing. A plain wrapped QLabel, put through the same changes, gives the expected
 * heights.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QLabel>

#include <functional>
#include <string>
#include <vector>

#include "components/word_wrap_label.h"

namespace kesto {
namespace {

const QString sentence = QStringLiteral(
    "Nothing yet. Send LTC to your address from an exchange or "
    "another wallet, and it shows here.");

// Counts the times the text is laid out afresh.
class CountingLabel : public WordWrapLabel {
  public:
    using WordWrapLabel::WordWrapLabel;
    // Mutable because the measuring method that counts is const.
    mutable int layouts = 0;

  protected:
    // Reached only when no remembered height serves, so the count leaves out the answers given
    // from memory.
    int measureHeightForWidth(int width) const override {
        ++layouts;
        return WordWrapLabel::measureHeightForWidth(width);
    }
};

TEST(WordWrapLabel, LaysItsTextOutOnceForEachWidthALayoutAsksAbout) {
    CountingLabel label(sentence);
    const int narrow = label.heightForWidth(120);
    const int wide = label.heightForWidth(400);
    // The two widths take turns: remembering only the last one would measure 12 times here instead
    // of 2.
    for (int pass = 0; pass < 5; ++pass) {
        EXPECT_EQ(label.heightForWidth(120), narrow);
        EXPECT_EQ(label.heightForWidth(400), wide);
    }
    EXPECT_EQ(label.layouts, 2);
    EXPECT_GT(narrow, wide);
}

// Whatever changes, it answers what a plain wrapped QLabel in the same state answers.
TEST(WordWrapLabel, AnswersAsAPlainLabelAfterEachChange) {
    struct Change {
        std::string name;
        std::function<void(QLabel&)> apply;
    };
    const std::vector<Change> changes = {
        {"longer text",
         [](QLabel& label) { label.setText(sentence + QLatin1Char(' ') + sentence); }},
        {"shorter text", [](QLabel& label) { label.setText(QStringLiteral("Final in seconds")); }},
        {"larger font",
         [](QLabel& label) {
             QFont larger = label.font();
             larger.setPointSizeF(larger.pointSizeF() * 2);
             label.setFont(larger);
         }},
        {"contents margins", [](QLabel& label) { label.setContentsMargins(30, 4, 30, 4); }},
        {"margin", [](QLabel& label) { label.setMargin(20); }},
        {"indent", [](QLabel& label) { label.setIndent(40); }},
        {"rich text",
         [](QLabel& label) {
             // The format is set before the text, so the tags are read as markup from the start.
             label.setTextFormat(Qt::RichText);
             label.setText(QStringLiteral("<b>") + sentence + QStringLiteral("</b>"));
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // A new pair for each change, so that the changes don't add up.
        WordWrapLabel label(sentence);
        QLabel plain(sentence);
        plain.setWordWrap(true);
        // Fills the memory before the change. A height that the change failed to discard then
        // differs from the plain label's below.
        for (const int width : {90, 200, 400}) (void)label.heightForWidth(width);
        change.apply(label);
        change.apply(plain);
        for (const int width : {90, 200, 400}) {
            EXPECT_EQ(label.heightForWidth(width), plain.heightForWidth(width)) << width;
        }
    }
}

}  // namespace
}  // namespace kesto
