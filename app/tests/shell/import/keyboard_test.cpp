#include <QFileInfo>

#include "support/accessible_events.h"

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

// The fault as a screen reader met it: once the chooser closed, nothing said that the sheet
// was active again nor what had the focus, while Tab moved it unheard. Here the desktop hands
// the keyboard to another window once the chooser's has gone, as it may: the sheet takes it
// back, and the reader is told of both, cancelled or chosen.
TEST_F(ImportKeyboard, TheSheetIsActivatedAndItsFocusSaidWhenTheChooserCloses) {
    ImportWalletDatSheet& sheet = activeSheet();
    QWidget elsewhere;
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    const QFileInfo wallet(encryptedRegtestWallet);
    for (const bool choosing : {false, true}) {
        SCOPED_TRACE(choosing ? "chosen" : "cancelled");
        AccessibleEvents heard;
        bool handedElsewhere = false;
        QTimer::singleShot(0, [&] {
            auto* chooser = qobject_cast<WalletFileDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(chooser);
            if (choosing) {
                chooser->setDirectory(wallet.absolutePath());
                chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                    ->setText(wallet.fileName());
                chooser->accept();
            } else {
                chooser->reject();
            }
            QTimer::singleShot(0, &elsewhere, [&] {
                elsewhere.activateWindow();
                handedElsewhere = true;
            });
        });
        button(sheet, "choose")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return handedElsewhere; }, test::patienceMs));
        // The sheet is the active window again, and the last the reader was told of.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const std::vector<QObject*> activated = heard.activated();
                return !activated.empty() && activated.back() == &sheet &&
                       QApplication::activeWindow() == &sheet;
            },
            test::patienceMs));
        if (choosing) {
            ASSERT_TRUE(inspected(sheet));
        }
        QCoreApplication::processEvents();
        const std::vector<QObject*> focused = heard.focused();
        ASSERT_FALSE(focused.empty());
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(focused.back(), QApplication::focusWidget());
        EXPECT_TRUE(sheet.isAncestorOf(QApplication::focusWidget()));
        EXPECT_TRUE(QApplication::focusWidget()->isVisible());
        if (choosing) {
            EXPECT_EQ(QApplication::focusWidget(), part<QLineEdit>(sheet, "passphrase"));
        } else {
            EXPECT_EQ(QApplication::focusWidget(), button(sheet, "choose"));
        }
    }
}

}  // namespace
}  // namespace kesto::test
