/*
 * Checks the Receive section against a real model: the address as text, as a QR code read back
 * from the picture, on the clipboard and in the accessibility tree. Each case holds a wallet,
 * starts the model and then builds the view with showView(). Later changes go through ModelAccess,
 * and the view already on screen has to follow them.
 */
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "components/address_text.h"
#include "components/copy_button.h"
#include "components/qr_code_view.h"
#include "components/secret_clipboard.h"
#include "screens/qr_code_card.h"
#include "screens/receive_view.h"
#include "support/qr_reading.h"
#include "support/view_test.h"

// The Receive section: the wallet's address as text, as a QR code and on the clipboard.

namespace kesto::test {
namespace {

class ReceiveViewTest : public ViewTest {
  protected:
    // The view is built on the fixture's model, so the model must be started first. A second call
    // would replace the view.
    ReceiveView& showView() {
        view = std::make_unique<ReceiveView>(*model);
        view->resize(720, 320);
        view->show();
        return *view;
    }

    void TearDown() override {
        // The view refers to the model, so it goes before the base class tears down. The clipboard
        // is shared by the whole process and is emptied for the next test.
        view.reset();
        clipboard->clear();
        ViewTest::TearDown();
    }

    bool markedSecret() const {
        const QMimeData* data = clipboard->mimeData();
        // A clipboard without data counts as not marked.
        return data != nullptr &&
               data->data(QString::fromLatin1(SecretClipboard::passwordManagerHint)) == "secret";
    }

    QClipboard* clipboard = QGuiApplication::clipboard();
    std::unique_ptr<ReceiveView> view;
};

TEST_F(ReceiveViewTest, ShowsTheWalletsAddressAsTextAndAsTheQRCodeOfIt) {
    holdWallet(address);
    start();
    showView();
    EXPECT_EQ(view->addressText()->address(), address);
    EXPECT_TRUE(view->addressText()->textInteractionFlags() & Qt::TextSelectableByMouse);

    const auto expected = referenceModules(address);
    // An empty reference would leave no modules to compare.
    ASSERT_FALSE(expected.empty());
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        useAppearance(appearance);
        QRCodeCard& card = *view->codeCard();
        // The code's 200 points and a margin of 12 on either side make 224.
        EXPECT_EQ(card.size(), QSize(224, 224));
        EXPECT_EQ(card.code()->geometry(), QRect(12, 12, 200, 200));
        // The points below lie halfway along each side, at 112, and 3 points from an edge or at
        // 220, so all four fall in the margin, which covers 0 to 11 and 212 to 223.
        const QImage picture = grabbed(card);
        // The card's margin is white on every side of the code, in either appearance.
        for (const QPoint point :
             {QPoint(112, 3), QPoint(3, 112), QPoint(220, 112), QPoint(112, 220)}) {
            // The mask drops the alpha byte, leaving the colour alone to compare.
            EXPECT_EQ(picture.pixel(point) & RGB_MASK, 0xFFFFFFu) << point.x() << "," << point.y();
        }
        const DrawnCode drawn = readBack(grabbed(*card.code()), static_cast<int>(expected.size()));
        EXPECT_EQ(drawn.modules, expected);
        EXPECT_TRUE(drawn.onlyBlackAndWhite);
    }
}

TEST_F(ReceiveViewTest, CopyPutsTheAddressOnTheClipboardPlainly) {
    holdWallet(address);
    start();
    showView();
    // Older text, so that a click that copied nothing would show.
    clipboard->setText(QStringLiteral("something older"));
    QTest::mouseClick(view->copyButton(), Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), address);
    EXPECT_FALSE(markedSecret());
    EXPECT_EQ(view->copyButton()->text(), QStringLiteral("Copied"));
}

TEST_F(ReceiveViewTest, WithoutAnAddressEveryPartStaysWithTheEmptyText) {
    holdWallet(address);
    start();
    showView();
    // The address goes while the view is on screen; its parts must empty themselves without being
    // hidden.
    ModelAccess(*model).setAddress(std::nullopt);

    EXPECT_TRUE(view->addressText()->address().isEmpty());
    EXPECT_TRUE(view->codeCard()->isVisible());
    EXPECT_TRUE(view->codeCard()->code()->text().isEmpty());
    EXPECT_FALSE(view->codeCard()->code()->matrix());
    EXPECT_TRUE(view->copyButton()->isVisible());
    // The old address is put there first, so the empty clipboard afterwards proves that the click
    // replaced it.
    clipboard->setText(address);
    QTest::mouseClick(view->copyButton(), Qt::LeftButton);
    EXPECT_TRUE(clipboard->text().isEmpty());

    // And the address of a new wallet follows.
    ModelAccess(*model).setAddress(address);
    EXPECT_EQ(view->addressText()->address(), address);
    EXPECT_EQ(view->codeCard()->code()->text(), address);
}

// A screen reader reads the address itself, not the word for it.
TEST_F(ReceiveViewTest, TheAddressReachesTheAccessibilityTreeAsItsOwnText) {
    holdWallet(address);
    start();
    showView();
    // The same interface is asked again after the address goes, so it must read the text live.
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(view->addressText());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(QAccessible::Name), address);
    EXPECT_EQ(shown->text(QAccessible::Description), QStringLiteral("Address"));
    EXPECT_EQ(shown->text(QAccessible::Value), address);

    ModelAccess(*model).setAddress(std::nullopt);
    EXPECT_EQ(shown->text(QAccessible::Name), QStringLiteral(""));
}

// The address takes one line where the screen has room for it, and at the width the narrowest
// window leaves a screen it breaks into equal lines beside the code instead of running out.
TEST_F(ReceiveViewTest, TheAddressTakesOneLineOrEqualLinesAsTheWidthAllows) {
    holdWallet(address);
    start();
    showView();
    for (const int width : {720, 560}) {
        SCOPED_TRACE(width);
        view->resize(width, 320);
        // A resize can post layout requests that post more in turn; a few rounds let them settle
        // before anything is measured.
        for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
        EXPECT_LE(view->minimumSizeHint().width(), width);
        AddressText& text = *view->addressText();
        // The text's right edge in the view's coordinates, which must not pass the view's own
        // edge.
        EXPECT_LE(text.mapTo(view.get(), QPoint(text.width(), 0)).x(), view->width());
        EXPECT_GE(text.height(), text.heightForWidth(text.width()));
        EXPECT_EQ(text.address(), address);
        const QTextLayout* lines = text.document()->firstBlock().layout();
        if (width == 720) {
            EXPECT_EQ(lines->lineCount(), 1);
            continue;
        }
        ASSERT_GE(lines->lineCount(), 2);
        // The first line is the longest and the others may be one character shorter at most: 43
        // characters on two lines pass as 22 and 21, but not as 30 and 13.
        const int first = lines->lineAt(0).textLength();
        for (int i = 1; i < lines->lineCount(); ++i) {
            EXPECT_LE(first - lines->lineAt(i).textLength(), 1) << i;
            EXPECT_LE(lines->lineAt(i).textLength(), first) << i;
        }
    }
}

}  // namespace
}  // namespace kesto::test
