#include <QLineEdit>
#include <QMainWindow>
#include <QTimer>

#include "review_test.h"
#include "screens/passphrase_dialog.h"
#include "screens/passphrase_prompt.h"
#include "screens/review_presenter.h"
#include "support/patience.h"

// The review sheet through the keyboard, with the passphrase asked in the real dialog over the
// window, as the program asks it.
namespace kesto::test {
namespace {

class ReviewKeyboard : public ReviewTest {
  protected:
    void TearDown() override {
        presenter.reset();
        window.reset();
        ReviewTest::TearDown();
    }

    // The window with its presenter over a wallet of one Litecoin coin, a send of 0.5 LTC under
    // review and the broadcast answered; the passphrase is asked in a dialog over the window.
    ReviewSheet& reviewInWindow() {
        window = std::make_unique<QMainWindow>();
        window->resize(860, 600);
        window->show();
        coin = fund(Network::litecoin, {100'000'000});
        AppModel& m = startWithCoins(coin.coins);
        askingPrompt.emplace(window.get());
        m.setVault(*askingPrompt, cheapVault());
        presenter = std::make_unique<ReviewPresenter>(m, window.get());
        resultOf(m.payments().prepareSend(Network::litecoin, payee, QStringLiteral("0.5")));
        ReviewSheet* shown = presenter->sheet();
        EXPECT_TRUE(shown);
        answerBroadcast(shown->payment(), 3);
        EXPECT_TRUE(QTest::qWaitForWindowActive(shown));
        return *shown;
    }

    // Answers the passphrase dialog once it shows: types `typed` and presses Return in it, or
    // Escape when `typed` is empty.
    void answerDialog(const QString& typed) {
        QTimer::singleShot(0, [this, typed] { typeIntoDialog(typed); });
    }

    void typeIntoDialog(const QString& typed) {
        auto* dialog = qobject_cast<PassphraseDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, [this, typed] { typeIntoDialog(typed); });
            return;
        }
        dialogParent = dialog->parentWidget();
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("passphrase"));
        if (typed.isEmpty()) {
            QTest::keyClick(field, Qt::Key_Escape);
            return;
        }
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
    }

    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<ReviewPresenter> presenter;
    std::optional<PassphrasePrompt> askingPrompt;
    QPointer<QWidget> dialogParent;
};

TEST_F(ReviewKeyboard, AfterThePassphraseReturnPressesDone) {
    ReviewSheet& shown = reviewInWindow();
    answerDialog(QString::fromStdString(passphrase));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.sentTxid().has_value(); }, test::patienceMs));

    // The dialog stood over the sheet, and the keyboard is the sheet's again.
    EXPECT_EQ(dialogParent, &shown);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&shown));
    EXPECT_EQ(QApplication::focusWidget(), shown.doneButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(model->review(), std::nullopt);
    EXPECT_EQ(presenter->sheet(), nullptr);
}

TEST_F(ReviewKeyboard, AfterACancelledPassphraseReturnSignsAgain) {
    ReviewSheet& shown = reviewInWindow();
    answerDialog(QString());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.error().has_value(); }, test::patienceMs));
    EXPECT_TRUE(QTest::qWaitForWindowActive(&shown));
    EXPECT_EQ(QApplication::focusWidget(), shown.signButton());

    answerDialog(QString::fromStdString(passphrase));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.sentTxid().has_value(); }, test::patienceMs));
    EXPECT_EQ(broadcasts(), 1u);
}

}  // namespace
}  // namespace kesto::test
