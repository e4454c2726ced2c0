#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include "screens/copy_button.h"
#include "screens/qr_code_view.h"
#include "screens/secret_clipboard.h"
#include "shell/qr_code_card.h"
#include "shell/receive_view.h"
#include "shell_view_test.h"
#include "support/qr_reading.h"

// The Receive section: the wallet's address as text, as a QR code and on the clipboard.

namespace kesto::test {
namespace {

class ReceiveViewTest : public ShellViewTest {
  protected:
    ReceiveView& showView() {
        view = std::make_unique<ReceiveView>(*model);
        view->resize(720, 320);
        view->show();
        return *view;
    }

    void TearDown() override {
        view.reset();
        clipboard->clear();
        ShellViewTest::TearDown();
    }

    bool markedSecret() const {
        const QMimeData* data = clipboard->mimeData();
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
    EXPECT_EQ(view->addressLabel()->text(), address);
    EXPECT_TRUE(view->addressLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);

    const auto expected = referenceModules(address);
    ASSERT_FALSE(expected.empty());
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        useAppearance(appearance);
        QRCodeCard& card = *view->codeCard();
        EXPECT_EQ(card.size(), QSize(224, 224));
        EXPECT_EQ(card.code()->geometry(), QRect(12, 12, 200, 200));
        const QImage picture = grabbed(card);
        // The card's margin is white on every side of the code, in either appearance.
        for (const QPoint point :
             {QPoint(112, 3), QPoint(3, 112), QPoint(220, 112), QPoint(112, 220)}) {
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
    clipboard->setText(u"something older"_s);
    QTest::mouseClick(view->copyButton(), Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), address);
    EXPECT_FALSE(markedSecret());
    EXPECT_EQ(view->copyButton()->text(), u"Copied"_s);
}

TEST_F(ReceiveViewTest, WithoutAnAddressEveryPartStaysWithTheEmptyText) {
    holdWallet(address);
    start();
    showView();
    model->setAddress(std::nullopt);

    EXPECT_TRUE(view->addressLabel()->text().isEmpty());
    EXPECT_TRUE(view->codeCard()->isVisible());
    EXPECT_TRUE(view->codeCard()->code()->text().isEmpty());
    EXPECT_FALSE(view->codeCard()->code()->matrix());
    EXPECT_TRUE(view->copyButton()->isVisible());
    clipboard->setText(address);
    QTest::mouseClick(view->copyButton(), Qt::LeftButton);
    EXPECT_TRUE(clipboard->text().isEmpty());

    // And the address of a new wallet follows.
    model->setAddress(address);
    EXPECT_EQ(view->addressLabel()->text(), address);
    EXPECT_EQ(view->codeCard()->code()->text(), address);
}

}  // namespace
}  // namespace kesto::test
