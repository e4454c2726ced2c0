#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>

#include "components/live_label.h"
#include "support/accessible_events.h"
#include "support/accessible_texts.h"

namespace kesto {
namespace {

// Each text is said as it comes, a text given again too, wherever the focus is; a line its
// screen has hidden stays hidden and says nothing.
TEST(LiveLabel, SaysEveryTextAsItComes) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* line = new LiveLabel;
    layout->addWidget(line);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    AccessibleEvents events;

    const QString texts[] = {QStringLiteral("Reading the wallet file\u2026"),
                             QStringLiteral("Looking for coins\u2026"),
                             QStringLiteral("Looking for coins\u2026")};
    for (const QString& text : texts) line->say(text);
    EXPECT_EQ(events.heardFrom(line), std::vector<QString>(std::begin(texts), std::end(texts)));
    EXPECT_TRUE(events.heard(texts[1]));
    EXPECT_TRUE(showsAlert(window, texts[2]));
    EXPECT_EQ(line->text(), texts[2]);

    events.clear();
    line->say(QString());
    EXPECT_TRUE(events.heardFrom(line).empty());

    line->hide();
    line->say(QStringLiteral("Found 2 coins"));
    EXPECT_TRUE(line->isHidden());
    EXPECT_TRUE(events.heardFrom(line).empty());
}

}  // namespace
}  // namespace kesto
