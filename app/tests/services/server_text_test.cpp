#include <gtest/gtest.h>

#include <QString>

#include "services/server_text.h"

// A server's words reach the screen and the logs as one line of bounded length, in the order
// they were written.

namespace kesto {
namespace {

TEST(ServerText, KeepsPlainWordsAsTheyAre) {
    for (const QString& text : {QStringLiteral("bad-txns-inputs-missingorspent"),
                                QStringLiteral("Le nœud n’a pas fini — réessayez…"),
                                QStringLiteral("لا يوجد رصيد كافٍ"), QStringLiteral("😀 ok")}) {
        EXPECT_EQ(serverText(text), text) << text.toStdString();
    }
}

// "evil" written with a right-to-left override showed as "live".
TEST(ServerText, DropsEveryBidirectionalControl) {
    const char16_t controls[] = {0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066,
                                 0x2067, 0x2068, 0x2069, 0x200E, 0x200F, 0x061C};
    for (const char16_t control : controls) {
        SCOPED_TRACE(static_cast<int>(control));
        const QString text = QStringLiteral("pay ") + QChar(control) + QStringLiteral("live") +
                             QChar(0x202C) + QStringLiteral(" now");
        EXPECT_EQ(serverText(text), "pay live now");
    }
}

TEST(ServerText, TurnsLineBreaksAndTabsIntoSpacesAndDropsOtherControls) {
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {QStringLiteral("no\nsuch\r\nwithdrawal"), QStringLiteral("no such  withdrawal")},
        {QStringLiteral("a\tb\vc\fd"), QStringLiteral("a b c d")},
        {QStringLiteral("ring\a\a the bell\x1b[31m"), QStringLiteral("ring the bell[31m")},
        {QStringLiteral("next") + QChar(0x85) + QStringLiteral("line") + QChar(0x2028) +
             QStringLiteral("sep") + QChar(0x2029) + QStringLiteral("par"),
         QStringLiteral("next line sep par")},
        // Invisible format characters: a zero-width space, a soft hyphen, a byte-order mark.
        {QStringLiteral("in") + QChar(0x200B) + QStringLiteral("vis") + QChar(0x00AD) +
             QStringLiteral("ible") + QChar(0xFEFF),
         QStringLiteral("invisible")},
        // A sign drawn before a number stays.
        {QChar(0x0600) + QStringLiteral("12"), QChar(0x0600) + QStringLiteral("12")},
        {QStringLiteral("\n\t  padded \n"), QStringLiteral("padded")},
        // A lone half of a surrogate pair is no character.
        {QStringLiteral("half") + QChar(0xD800) + QStringLiteral("pair"),
         QStringLiteral("halfpair")},
        {QStringLiteral("\a\n\x7f"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(serverText(c.text), c.shown);
    }
}

// A megabyte of "error" text filled the sidebar and cost seconds of layout.
TEST(ServerText, CutsALongTextToTheLimitWithAnEllipsis) {
    const QString long1 = QString(1'000'000, u'x');
    const QString shown = serverText(long1);
    EXPECT_EQ(shown.size(), serverTextLimit);
    EXPECT_EQ(shown, QString(serverTextLimit - 1, u'x') + QStringLiteral("…"));

    // Exactly the limit is not cut, nor is a text whose rest is white space only.
    const QString exact(serverTextLimit, u'y');
    EXPECT_EQ(serverText(exact), exact);
    EXPECT_EQ(serverText(exact + QStringLiteral("\n\t ")), exact);
    // Dropped characters don't count.
    EXPECT_EQ(serverText(QString(5000, QChar(0x202E)) + exact), exact);
}

TEST(ServerText, CutsBetweenCharactersAsTheyAreSeen) {
    // An astral character is two halves that stay together.
    QString astral;
    for (int i = 0; i < 400; ++i) astral += QStringLiteral("😀");
    const QString cutAstral = serverText(astral);
    EXPECT_EQ(cutAstral, astral.left(2 * (serverTextLimit - 1)) + QStringLiteral("…"));

    // A letter keeps its accent: the cut goes before both.
    const QString accented =
        QString(serverTextLimit - 2, u'a') + QStringLiteral("e\u0301") + QString(10, u'b');
    EXPECT_EQ(serverText(accented), QString(serverTextLimit - 2, u'a') + QStringLiteral("…"));
}

}  // namespace
}  // namespace kesto
