/*
 * Drives the window with key presses through onboarding, the wallet screen and the settings, and
 * checks both what was done and which widget holds the focus afterwards. The tests share
 * ShellTest's window, model and scripted prompt, and a passphrase is scripted before the press
 * that leads to it being asked for. Slower work is awaited by running the event loop until its
 * visible outcome is there, and the focus is read only after that.
 */
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "components/amount_field.h"
#include "components/field.h"
#include "components/result_line.h"
#include "screens/wallet_view.h"
#include "shell/section_list.h"
#include "shell/settings_view.h"
#include "shell_test.h"
#include "support/accessible_texts.h"
#include "support/patience.h"

// The window from the keyboard alone: Return on a focused button, Return at the end of a form,
// and where the focus lands once an action is done.
namespace kesto::test {
namespace {

// Adds to the shell fixture what focus checks need: an active window, and a way straight to the
// settings of an existing wallet.
class FocusAndKeys : public ShellTest {
  protected:
    // A failed ASSERT leaves this function only, and the calling test goes on.
    void showActive() {
        showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // The main view's settings over a wallet whose key the vault holds under `passphrase`.
    SettingsView& showSettings() {
        // The key goes into the vault and its address into the store, so the window opens on the
        // main view and not on onboarding. The checks are EXPECTs because gtest's ASSERT macros
        // need a function that returns void.
        const SecretBytes key = WalletCore::newKey();
        holdKeyOnly(key);
        store(QStringLiteral("address"), WalletCore::keyInfo(key));
        showActive();
        EXPECT_TRUE(mainView());
        mainView()->sectionList()->selectSection(Section::settings);
        QCoreApplication::processEvents();
        auto* settings = qobject_cast<SettingsView*>(mainView()->screen());
        EXPECT_NE(settings, nullptr);
        return *settings;
    }

    // Null while no window of the application is active, which is why showActive() waits for
    // activation.
    static QWidget* focused() { return QApplication::focusWidget(); }
};

// Qt reports the two keys with different codes, and the keypad's also carries a modifier. A
// handler that looks for Key_Return alone, or for no modifiers at all, would miss the second.
const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* name;
} enterKeys[] = {
    {Qt::Key_Return, Qt::NoModifier, "Return"},
    {Qt::Key_Enter, Qt::KeypadModifier, "keypad Enter"},
};

TEST_F(FocusAndKeys, EnterOnAFocusedButtonPressesIt) {
    for (const auto& enter : enterKeys) {
        SCOPED_TRACE(enter.name);
        // The first round creates a wallet, so each round needs a fresh fixture to begin at
        // onboarding. With gtest's own calls, SetUp runs twice in a row at the start and TearDown
        // twice at the end, and both must bear that.
        SetUp();
        showActive();
        ASSERT_TRUE(onboarding());
        QPushButton* create = onboarding()->createButton();
        // Onboarding starts with the keyboard on its first way on.
        EXPECT_EQ(focused(), create);
        prompt.choose(passphrase);
        QTest::keyClick(create, enter.key, enter.modifiers);
        ASSERT_TRUE(QTest::qWaitFor([&] { return mainView() != nullptr; }, test::patienceMs));
        EXPECT_TRUE(model->address());
        EXPECT_TRUE(mainView());
        TearDown();
    }
}

TEST_F(FocusAndKeys, EnterOnTheFocusedReviewReviewsAndTheFailureIsSaidWhereTheUserIs) {
    holdWallet();
    showActive();
    ASSERT_TRUE(mainView());
    auto* wallet = qobject_cast<WalletView*>(mainView()->screen());
    ASSERT_NE(wallet, nullptr);
    QTest::keyClicks(wallet->toField()->lineEdit(), ownAddress);
    wallet->amountField()->setText(QStringLiteral("0.1"));
    for (const auto& enter : enterKeys) {
        SCOPED_TRACE(enter.name);
        // The focus is put back on the button in each round, so the check below shows that the
        // refusal left it there.
        wallet->reviewButton()->setFocus();
        QTest::keyClick(wallet->reviewButton(), enter.key, enter.modifiers);
        // No balance has loaded: the model refuses at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !wallet->sending() && wallet->result(); }));
        EXPECT_FALSE(wallet->result()->ok);
        EXPECT_EQ(focused(), wallet->reviewButton());
        // The focus doesn't move to the message, so it has to reach the user as an alert.
        EXPECT_TRUE(showsAlert(*wallet, wallet->result()->message));
    }
}

TEST_F(FocusAndKeys, ReturnInTheServerFieldSavesTheTrimmedAddress) {
    SettingsView& settings = showSettings();
    const QString server = QStringLiteral("https://bridge.example:8443/kesto/");
    // Blanks, a tab and a line break around the address, as a paste may bring them. The port and
    // the path must survive the trimming: the message names the host alone, but the model keeps
    // the whole address.
    for (const QString& pasted : {QStringLiteral("  ") + server + QStringLiteral(" "),
                                  QStringLiteral("\t") + server + QStringLiteral("\n")}) {
        SCOPED_TRACE(pasted.toStdString());
        settings.serverField()->setText(pasted);
        settings.serverField()->setFocus();
        QTest::keyClick(settings.serverField(), Qt::Key_Return);
        ASSERT_TRUE(settings.resultLine()->result());
        EXPECT_EQ(settings.resultLine()->result()->message, "Connected to bridge.example.");
        EXPECT_EQ(model->server(), QUrl(server));
        EXPECT_EQ(focused(), settings.serverField());
    }
    // The spaces are trimmed here too, so what is refused is the http scheme.
    settings.serverField()->setText(QStringLiteral("  http://bridge.example/ "));
    QTest::keyClick(settings.serverField(), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(settings.resultLine()->result());
    EXPECT_EQ(settings.resultLine()->result()->message, "Use an https:// address.");
}

TEST_F(FocusAndKeys, TheShownKeyTakesTheKeyboardFromShowKeyAndHideGivesItBack) {
    SettingsView& settings = showSettings();
    settings.showKeyButton()->setFocus();
    prompt.passphrases.push_back(passphrase);
    QTest::keyClick(settings.showKeyButton(), Qt::Key_Space);
    // The key is shown only once the vault has unwrapped it with the passphrase, so the test waits
    // for the Hide button to appear.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return settings.hideKeyButton()->isVisible(); }, test::patienceMs));
    EXPECT_EQ(focused(), settings.keyLabel());
    EXPECT_NE(focused(), settings.serverField());

    settings.hideKeyButton()->setFocus();
    QTest::keyClick(settings.hideKeyButton(), Qt::Key_Return);
    EXPECT_FALSE(settings.hideKeyButton()->isVisible());
    // Hide disappears while it holds the focus, and Qt would then pass the focus to the next
    // widget in the tab order. It has to be back on the button that the user started from.
    EXPECT_EQ(focused(), settings.showKeyButton());
}

TEST_F(FocusAndKeys, AfterTheWalletIsRemovedTheKeyboardIsOnCreateANewWallet) {
    SettingsView& settings = showSettings();
    settings.removeButton()->setFocus();
    QTest::keyClick(settings.removeButton(), Qt::Key_Return);
    // The confirmation is fetched as soon as the key press returns, so it has to open without
    // blocking. A call to exec() would hold the test inside keyClick.
    QMessageBox* confirmation = settings.removeConfirmation();
    ASSERT_NE(confirmation, nullptr);
    QAbstractButton* remove = nullptr;
    // The button is found by its text, which ties the test to the word the user reads.
    for (QAbstractButton* button : confirmation->buttons()) {
        if (button->text() == "Remove") remove = button;
    }
    ASSERT_NE(remove, nullptr);
    prompt.passphrases.push_back(passphrase);
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return onboarding() != nullptr; }, test::patienceMs));
    // The window's own focus, which it takes up again as the confirmation goes.
    EXPECT_EQ(window->focusWidget(), onboarding()->createButton());
    // QApplication's focus widget depends on an active window, and the closed confirmation may
    // have left none, so the window is activated before the focus is checked again.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(focused(), onboarding()->createButton());

    // From there Tab goes on through onboarding.
    QTest::keyClick(focused(), Qt::Key_Tab);
    // Only a landing place somewhere inside onboarding is required, so its tab order can change
    // without breaking this test.
    ASSERT_NE(focused(), nullptr);
    EXPECT_TRUE(onboarding()->isAncestorOf(focused()));
}

}  // namespace
}  // namespace kesto::test
