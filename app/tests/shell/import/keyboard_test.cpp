#include <QFileInfo>

#include "import_test.h"

// The import sheet through the keyboard: a wallet's passphrase goes where it is asked for, and
// nowhere else.
namespace kesto::test {
namespace {

// Counts the open dialogs that show, and closes each at once.
class FileDialogWatch : public QObject {
  public:
    FileDialogWatch() { qApp->installEventFilter(this); }
    ~FileDialogWatch() override { qApp->removeEventFilter(this); }

    int shown = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<WalletFileDialog*>(watched)) {
                ++shown;
                QTimer::singleShot(0, dialog, &QDialog::reject);
            }
        }
        return false;
    }
};

class ImportKeyboard : public ImportTest {
  protected:
    ImportWalletDatSheet& activeSheet() {
        startSection();
        ImportWalletDatSheet& sheet = openSheet();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&sheet));
        return sheet;
    }
};

TEST_F(ImportKeyboard, ThePassphraseFieldTakesTheKeyboardOnceTheFileIsChosen) {
    ImportWalletDatSheet& sheet = activeSheet();
    auto* field = part<QLineEdit>(sheet, "passphrase");
    // Space on the focused "Choose wallet.dat…", and the encrypted wallet chosen.
    button(sheet, "choose")->setFocus();
    const QFileInfo wallet(encryptedRegtestWallet);
    answerFileDialog(wallet.absolutePath(), wallet.fileName());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(inspected(sheet));
    ASSERT_TRUE(sheet.state().needsPassphrase());

    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    EXPECT_EQ(QApplication::focusWidget(), field);
    FileDialogWatch dialogs;
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("not the passphrase"));
    EXPECT_EQ(dialogs.shown, 0);
    EXPECT_EQ(field->text(), QStringLiteral("not the passphrase"));

    // While the file opens the field is gone, and so is the keyboard from it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(sheet.state().busy);
    EXPECT_FALSE(shown(field));
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_TRUE(QApplication::focusWidget()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), button(sheet, "leading"));
    ASSERT_TRUE(settled(sheet));
    EXPECT_EQ(sheet.state().error, "That passphrase doesn't unlock this wallet. Try again.");
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(dialogs.shown, 0);
}

// The fault as it reached the user: the button hidden while another window had the keyboard
// kept the sheet's focus, and the space of a passphrase pressed it.
TEST_F(ImportKeyboard, AButtonHiddenWhileAnotherWindowIsActiveTakesNoKey) {
    ImportWalletDatSheet& sheet = activeSheet();
    QPushButton* choose = button(sheet, "choose");
    choose->setFocus();
    QWidget elsewhere;
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));

    sheet.takeFile(encryptedRegtestWallet);
    ASSERT_TRUE(inspected(sheet));
    ASSERT_TRUE(sheet.state().needsPassphrase());
    EXPECT_FALSE(choose->isVisible());
    ASSERT_TRUE(sheet.focusWidget());
    EXPECT_EQ(sheet.focusWidget(), part<QLineEdit>(sheet, "passphrase"));
    FileDialogWatch dialogs;
    QTest::keyClick(sheet.focusWidget(), Qt::Key_Space);
    EXPECT_EQ(dialogs.shown, 0);
    EXPECT_EQ(part<QLineEdit>(sheet, "passphrase")->text(), QStringLiteral(" "));
}

}  // namespace
}  // namespace kesto::test
