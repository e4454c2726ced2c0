/*
 * Checks the label that shows a transaction's id shortened and links it to a page about it, on the
 * explorer for Litecoin and on the bridge's server for Kesto. The address is checked through the
 * static pageUrl, and the widget through its text, colour, focus and accessible element. Where a
 * test opens a page, QDesktopServices hands the URL to a UrlRecorder instead of a browser, and the
 * test reads what was recorded. An id that forms no URL must fall back to plain text.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDesktopServices>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "components/palette.h"
#include "components/tx_link.h"
#include "services/explorer.h"
#include "support/appearance.h"
#include "url_recorder.h"

namespace kesto {
namespace {

const QString linkedTxid =
    QStringLiteral("4a5e1e4baab89f3a32518a88c31bc87f618f76673e2cc77ab2127b7afdeda33b");

TEST(TxLink, ShowsTheIdShortenedAndWholeInItsTooltip) {
    TxLink link(linkedTxid, Network::litecoin, QUrl(QStringLiteral("https://bridge.example/")));
    const QString shortened = QStringLiteral("4a5e1e4baa…eda33b");
    // Guards the expected string itself: ten leading digits, one ellipsis character and six
    // trailing digits.
    ASSERT_EQ(shortened.size(), 10 + 1 + 6);
    EXPECT_EQ(link.toolTip(), linkedTxid);
    // Searched for rather than compared, because the rich text also holds the link's markup.
    EXPECT_NE(link.text().indexOf(shortened), -1);
    EXPECT_EQ(link.textFormat(), Qt::RichText);
    EXPECT_TRUE(link.textInteractionFlags() & Qt::LinksAccessibleByKeyboard);
}

TEST(TxLink, TheLinkTakesTheLinkColourOfANewAppearance) {
    AppearanceTest appearance;
    TxLink link(linkedTxid, Network::kesto, QUrl(QStringLiteral("https://bridge.example/")));
    link.show();
    // Goes to dark and then to light, so a colour fixed when the link was built would fail one of
    // the two passes.
    for (const Appearance each : {Appearance::dark, Appearance::light}) {
        useAppearance(each);
        // The colour is written into the markup as a name, so a change of appearance has to
        // rewrite the text; a new palette alone wouldn't alter it.
        EXPECT_NE(link.text().indexOf(Palette::link.resolved(each).name()), -1);
    }
}

TEST(TxLink, EachNetworkLinksToItsOwnPage) {
    const QUrl explorer(QStringLiteral("https://litecoinspace.example"));
    // Litecoin pages come from the explorer, whatever the server is. Kesto pages are a fragment on
    // the server's address, whose path ends in one slash: “/kesto” and “/kesto/” both give
    // “/kesto/#/tx/…”. A fragment already there, such as “#old”, is replaced, and a port is kept.
    const struct {
        Network network;
        QString server;
        QString page;
    } cases[] = {
        {Network::litecoin, "https://bridge.example/kesto",
         "https://litecoinspace.example/tx/" + linkedTxid},
        {Network::kesto, "https://bridge.example/kesto",
         "https://bridge.example/kesto/#/tx/" + linkedTxid},
        {Network::kesto, "https://bridge.example/kesto/",
         "https://bridge.example/kesto/#/tx/" + linkedTxid},
        {Network::kesto, "https://bridge.example/", "https://bridge.example/#/tx/" + linkedTxid},
        {Network::kesto, "https://bridge.example", "https://bridge.example/#/tx/" + linkedTxid},
        {Network::kesto, "https://127.0.0.1:29443/#old",
         "https://127.0.0.1:29443/#/tx/" + linkedTxid},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.server.toStdString());
        const auto page = TxLink::pageUrl(linkedTxid, entry.network, QUrl(entry.server), explorer);
        ASSERT_TRUE(page.has_value());
        EXPECT_EQ(page->toString(), entry.page);
    }
    // The explorer's own trailing slash isn't doubled, and the empty server does no harm because a
    // Litecoin page doesn't use it.
    const auto trailing = TxLink::pageUrl(linkedTxid, Network::litecoin, QUrl(),
                                          QUrl(QStringLiteral("https://litecoinspace.example/")));
    EXPECT_EQ(trailing->toString(), "https://litecoinspace.example/tx/" + linkedTxid);
}

TEST(TxLink, AnIdThatFormsNoUrlShowsAsText) {
    const QUrl server(QStringLiteral("https://bridge.example/"));
    for (const Network network : {Network::litecoin, Network::kesto}) {
        SCOPED_TRACE(rawText(network).toStdString());
        // The second id is a null string, so a missing id is refused for both networks just as a
        // malformed one is.
        for (const QString& bad : {QStringLiteral("not a txid at all, has spaces"), QString()}) {
            EXPECT_FALSE(TxLink::pageUrl(bad, network, server, explorerUrl()).has_value());
            TxLink link(bad, network, server);
            EXPECT_FALSE(link.url().has_value());
            EXPECT_EQ(link.textFormat(), Qt::PlainText);
            // The shortening still applies: the first id shows as “not a txid…spaces”, and the
            // null one as a lone ellipsis.
            EXPECT_EQ(link.text(), bad.left(10) + u'…' + bad.right(6));
        }
    }
}

// URL handlers hold for the whole process, so the destructor takes off what the constructor set
// and later tests don't inherit this recorder. Its body runs while the recorder still exists.
class TxLinkOpening : public ::testing::Test {
  protected:
    TxLinkOpening() {
        for (const char* scheme : {"https", "http"}) {
            // Qt finds the slot by this name at run time, so renaming UrlRecorder::open would
            // still compile but record nothing.
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &browser, "open");
        }
    }
    ~TxLinkOpening() override {
        for (const char* scheme : {"https", "http"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
    }

    UrlRecorder browser;
};

TEST_F(TxLinkOpening, AClickOpensThePageInTheBrowser) {
    const QUrl server(QStringLiteral("https://bridge.example/kesto"));
    TxLink link(linkedTxid, Network::kesto, server);
    link.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&link));
    // Aims at the text near the left edge; the middle of a wide label could lie beyond the id.
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(8, link.height() / 2));
    ASSERT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(browser.opened[0].toString(), "https://bridge.example/kesto/#/tx/" + linkedTxid);
}

TEST_F(TxLinkOpening, TheKeyboardOpensTheLitecoinPage) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("Before"));
    auto* link = new TxLink(linkedTxid, Network::litecoin, QUrl());
    auto* after = new QPushButton(QStringLiteral("After"));
    layout->addWidget(before);
    layout->addWidget(link);
    layout->addWidget(after);
    window.show();
    // Keyboard focus needs an active window, not merely an exposed one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(link->hasFocus());
    QTest::keyClick(link, Qt::Key_Return);
    ASSERT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(browser.opened[0],
              TxLink::pageUrl(linkedTxid, Network::litecoin, QUrl(), explorerUrl()).value());

    // Having opened the page, the link must still let Tab go on to the next widget.
    QTest::keyClick(link, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
}

// Tab and Shift+Tab pass through the link both ways, each time taking the link itself, so
// that Return opens the page whichever way it was reached.
TEST_F(TxLinkOpening, TabAndShiftTabPassThroughTheLinkBothWays) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("Before"));
    auto* link = new TxLink(linkedTxid, Network::litecoin, QUrl());
    auto* after = new QPushButton(QStringLiteral("After"));
    layout->addWidget(before);
    layout->addWidget(link);
    layout->addWidget(after);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus();

    // In order: forward onto the link and past it, back onto it and past it, then onto it and
    // straight back out. Each press starts where the one before landed, so the rows depend on
    // their order.
    const struct {
        Qt::KeyboardModifiers modifiers;
        QWidget* lands;
    } presses[] = {{Qt::NoModifier, link},    {Qt::NoModifier, after},
                   {Qt::ShiftModifier, link}, {Qt::ShiftModifier, before},
                   {Qt::NoModifier, link},    {Qt::ShiftModifier, before}};
    int opened = 0;
    for (const auto& press : presses) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, press.modifiers);
        // Stops at the first wrong landing, since the later presses would start from the wrong
        // widget.
        ASSERT_EQ(QApplication::focusWidget(), press.lands)
            << (press.modifiers ? "Shift+Tab" : "Tab") << " after " << opened << " links";
        if (press.lands != link) continue;
        // Focus on the widget isn't enough: Return opens the page only if the link inside it was
        // selected too, from either direction.
        QTest::keyClick(link, Qt::Key_Return);
        // The count grows by one on each visit, three in all, so a Return that opens nothing or
        // opens twice fails at once.
        ASSERT_EQ(browser.opened.size(), static_cast<std::size_t>(++opened));
    }
}

// A screen reader meets a link named as it shows, with no description to say the id again
// (the whole id, 64 digits said one by one, stays in the tooltip), whose press opens the page;
// named by its owner, it is described by the id as shown. An id without a page stays text.
TEST(TxLink, IsALinkToTheAccessibilityTreeThatOpensThePage) {
    UrlRecorder browser;
    // This test doesn't use the fixture, so it sets its own handler, for https alone as its page
    // has that scheme.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    TxLink link(linkedTxid, Network::kesto, QUrl(QStringLiteral("https://bridge.example/")));
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&link);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Link);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("4a5e1e4baa…eda33b"));
    EXPECT_EQ(element->text(QAccessible::Description), QString());
    EXPECT_EQ(link.toolTip(), linkedTxid);
    // The owner's name takes the place of the shortened id, which moves to the description so that
    // it can still be heard.
    link.setAccessibleName(QStringLiteral("Received 1 LTC on KESTO"));
    EXPECT_EQ(element->text(QAccessible::Description), QStringLiteral("4a5e1e4baa…eda33b"));
    EXPECT_TRUE(element->state().linked);
    ASSERT_NE(element->actionInterface(), nullptr);
    element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The page is opened before doAction returns, so the handler can go here, ahead of the ASSERT
    // that might leave the test early.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(browser.opened.front(),
              QUrl(QStringLiteral("https://bridge.example/#/tx/") + linkedTxid));

    // A null id has no page, so announcing a link would promise a press that does nothing.
    TxLink plain(QString(), Network::kesto, QUrl(QStringLiteral("https://bridge.example/")));
    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(&plain);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->role(), QAccessible::Link);
}

}  // namespace
}  // namespace kesto
