/*
 * These tests drive the onboarding screen inside a real main window with simulated clicks and key
 * presses, then look at the model, the stored settings and the files on disk. A test queues the
 * passphrase answers in `prompt` before the click that leads to the question. Some outcomes are
 * there as soon as the click returns and are checked at once; those that finish on a worker are
 * awaited with `qWaitFor`, which keeps the event loop turning. Success is the main view replacing
 * onboarding, failure a result line in the same view.
 */
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "components/result_line.h"
#include "shell_test.h"
#include "support/file_size_limit.h"
#include "support/patience.h"
#include "support/result_of.h"
#include "support/wait_for_task.h"

// Onboarding as the user goes through it: a new key, an imported one, a refused text, and the
// wallet whose key file stayed when its address was lost.
namespace kesto::test {
namespace {

class Onboarding : public ShellTest {
  protected:
    // The view belongs to the window, so the reference is for use while onboarding shows; the
    // tests let go of it once the main view has come.
    OnboardingView& showOnboarding() {
        showWindow();
        EXPECT_TRUE(onboarding());
        return *onboarding();
    }

    // Empty while no result is shown, so the tests first assert that there is one before they read
    // its message.
    static std::optional<ActionResult> resultOf(const OnboardingView& view) {
        return view.resultLine()->result();
    }

    // The key the vault holds, as 64 hex digits.
    QString keyInTheVault() {
        // The answer has to be queued first, because unlocking asks the prompt for the passphrase.
        prompt.passphrases.push_back(passphrase);
        // The full name is needed: the fixture's own `resultOf` hides the free function that waits
        // for a task's outcome.
        const SecretBytes key = kesto::test::resultOf(model->unlockKey(QStringLiteral("check")));
        return QString::fromLatin1(key.view());
    }

    // Checks that the model, the settings and the window agree on the finished wallet. The
    // assertion guards the use of `mainView()` below, but it ends only this helper; the calling
    // test goes on.
    void expectTheMainViewFor(const QString& address) {
        ASSERT_TRUE(mainView());
        EXPECT_EQ(model->address(), address);
        EXPECT_EQ(stored(QStringLiteral("address")).toString(), address);
        EXPECT_EQ(window->windowTitle(), "Wallet");
        EXPECT_EQ(mainView()->section(), Section::wallet);
    }
};

TEST_F(Onboarding, ANewWalletReachesTheMainViewWithItsKeysAddress) {
    OnboardingView& view = showOnboarding();
    EXPECT_TRUE(view.createButton()->isVisible());
    EXPECT_FALSE(view.openButton()->isVisible());
    prompt.choose(passphrase);

    QTest::mouseClick(view.createButton(), Qt::LeftButton);
    // The new vault's key is sealed on a worker meanwhile.
    EXPECT_FALSE(view.createButton()->isEnabled());
    // No event loop has run since the click, so the controls were locked in the click's own
    // handler, before a second click or an edit could come in.
    EXPECT_FALSE(view.keyField()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainView() != nullptr; }, test::patienceMs));

    ASSERT_TRUE(model->address());
    EXPECT_TRUE(QFile::exists(walletKeyURL()));
    // The app made this key itself, so the test can't know it beforehand. It reads the key back
    // from the vault and derives the address the model should have.
    const SecretBytes key(keyInTheVault().toLatin1());
    expectTheMainViewFor(WalletCore::keyInfo(key));
    // The main view can show before its first request reaches the server, so the request is
    // awaited too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return count("/api/info") > 0; }, test::patienceMs));
}

TEST_F(Onboarding, AnImportedKeyReachesTheMainViewAsWIFOrAsHex) {
    for (const bool asWif : {true, false}) {
        SCOPED_TRACE(asWif ? "WIF" : "hex");
        // A pass ends with a wallet and onboarding needs a computer without one, so each pass runs
        // the fixture's set-up and tear-down around itself.
        SetUp();
        const SecretBytes key = WalletCore::newKey();
        // Both texts stand for the same key, and the check at the end compares the vault with the
        // hex form in both passes: a typed WIF is stored as hex too.
        const QString typed = asWif ? QString::fromLatin1(WalletCore::wif(key).view())
                                    : QString::fromLatin1(key.view());
        OnboardingView& view = showOnboarding();
        EXPECT_FALSE(view.importButton()->isEnabled());
        QTest::keyClicks(view.keyField(), typed);
        EXPECT_EQ(view.keyField()->echoMode(), QLineEdit::Password);
        prompt.choose(passphrase);

        QTest::mouseClick(view.importButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return mainView() != nullptr; }, test::patienceMs));

        expectTheMainViewFor(WalletCore::keyInfo(key));
        EXPECT_EQ(keyInTheVault(), QString::fromLatin1(key.view()));
        TearDown();
    }
}

// A text to type and the exact sentence expected on the result line.
struct RefusedKey {
    const char* typed;
    const char* sentence;
};

TEST_F(Onboarding, ARefusedKeyShowsTheCoresSentenceAndKeepsTheText) {
    // Each text fails for a different reason. In "not a key" the letters n, o and t are valid
    // Base58, so the first character to be named is the space after them.
    const RefusedKey cases[] = {
        {"not a key", R"(invalid character " ")"},
        {"   ", "too short"},
        {"0000000000000000000000000000000000000000000000000000000000000000",
         "not a valid private key"},
        {"5HueCGU8rMjxEXxiPuD5BDku4MkFqeZyd4dZ1jvhTVqvbTLvyTJ",
         "this is an uncompressed-key WIF; export a compressed one"},
    };
    OnboardingView& view = showOnboarding();
    for (const RefusedKey& refused : cases) {
        SCOPED_TRACE(refused.typed);
        // Typing appends, so without this each case would be added to the text the last refusal
        // kept.
        view.keyField()->clear();
        QTest::keyClicks(view.keyField(), refused.typed);
        ASSERT_TRUE(view.importButton()->isEnabled());
        QTest::mouseClick(view.importButton(), Qt::LeftButton);
        // There is no wait here: a text that is no key is refused within the click, before any
        // passphrase is asked for or a worker started.
        ASSERT_TRUE(resultOf(view));
        EXPECT_FALSE(resultOf(view)->ok);
        EXPECT_EQ(resultOf(view)->message.toStdString(), refused.sentence);
        EXPECT_EQ(view.keyField()->text(), refused.typed);
        EXPECT_FALSE(model->address());
        EXPECT_FALSE(QFile::exists(walletKeyURL()));
        // The same view, not a new one, so the user can correct the text where it stands.
        EXPECT_EQ(onboarding(), &view);
    }
}

// A text of hex digits is taken as a hex key of the wrong shape, and told so, rather than as
// Base58 with a character it can't have.
TEST_F(Onboarding, AHexKeyOfTheWrongShapeGetsAHexSentence) {
    const QString digits =
        QStringLiteral("0c28fca386c7a227600b2fe50b7cae11ec86d3bf1fbe471be89827e19d72aa1d");
    // The counts in the sentences below are worked out from this length: 63 after `left(63)`, 65
    // with one digit added.
    ASSERT_EQ(digits.size(), 64);
    // The second case is 67 characters long with its blanks and prefix, yet gets the sentence
    // about 0x, so the prefix is dealt with before the digits are counted. The last case has 52
    // characters, as many as a compressed WIF, so length alone can't tell the two forms apart.
    const struct {
        QString typed;
        QString sentence;
    } cases[] = {
        {QStringLiteral("0x") + digits, "A hex key is its 64 digits alone: leave out the 0x."},
        {QStringLiteral(" 0X") + digits + u' ',
         "A hex key is its 64 digits alone: leave out the 0x."},
        {digits.left(63), "A hex key has 64 digits; this one has 63."},
        {digits + u'f', "A hex key has 64 digits; this one has 65."},
        {digits.left(52), "A hex key has 64 digits; this one has 52."},
    };
    OnboardingView& view = showOnboarding();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        view.keyField()->clear();
        QTest::keyClicks(view.keyField(), c.typed);
        QTest::mouseClick(view.importButton(), Qt::LeftButton);
        ASSERT_TRUE(resultOf(view));
        EXPECT_EQ(resultOf(view)->message, c.sentence);
        EXPECT_FALSE(model->address());
    }
}

// A line about the key typed before goes once the user types another or makes a new wallet.
TEST_F(Onboarding, TheLastRefusalGoesWithItsKey) {
    OnboardingView& view = showOnboarding();
    QTest::keyClicks(view.keyField(),
                     QStringLiteral("KwDiBf89QgGbjEhKnhXJuH7LrciVrZi3qYjgd9M7rFU73sVHnoWx"));
    QTest::mouseClick(view.importButton(), Qt::LeftButton);
    ASSERT_TRUE(resultOf(view));
    // One removed character is enough of an edit to clear the line, even though the text left is
    // still no valid key.
    QTest::keyClick(view.keyField(), Qt::Key_Backspace);
    EXPECT_FALSE(resultOf(view));
    EXPECT_FALSE(view.resultLine()->isVisible());

    // Refused again, so that the new wallet has an old line to replace.
    QTest::mouseClick(view.importButton(), Qt::LeftButton);
    ASSERT_TRUE(resultOf(view));
    // An empty choice is a cancelled passphrase dialog.
    prompt.choices.push_back(std::nullopt);
    QTest::mouseClick(view.createButton(), Qt::LeftButton);
    // Only the new wallet's own failure shows.
    EXPECT_EQ(resultOf(view), (ActionResult{false, "could not protect the key"}));
}

// Return in the key field imports the typed key, as "Import" does; in an empty field it does
// nothing.
TEST_F(Onboarding, ReturnInTheKeyFieldImportsTheKey) {
    OnboardingView& view = showOnboarding();
    QTest::keyClick(view.keyField(), Qt::Key_Return);
    // Lets queued work run, so that an import started by mistake would have its chance to show.
    QApplication::processEvents();
    EXPECT_FALSE(model->address());
    EXPECT_FALSE(view.resultLine()->result());

    const SecretBytes key = WalletCore::newKey();
    QTest::keyClicks(view.keyField(), QString::fromLatin1(key.view()));
    prompt.choose(passphrase);
    QTest::keyClick(view.keyField(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainView() != nullptr; }, test::patienceMs));

    expectTheMainViewFor(WalletCore::keyInfo(key));
    EXPECT_EQ(keyInTheVault(), QString::fromLatin1(key.view()));
}

TEST_F(Onboarding, ACancelledPassphraseChoiceShowsTheVaultsSentence) {
    OnboardingView& view = showOnboarding();
    // With no passphrase chosen there is nothing to seal, so the failure is on the line when the
    // click returns and no wait is needed.
    prompt.choices.push_back(std::nullopt);
    QTest::mouseClick(view.createButton(), Qt::LeftButton);
    EXPECT_EQ(resultOf(view), (ActionResult{false, "could not protect the key"}));
    EXPECT_FALSE(model->address());
    EXPECT_EQ(onboarding(), &view);
}

// The disk refuses the vault's first file: the result line names the file by its role in a
// sentence, and nothing of the wallet is left, not even a temporary file.
TEST_F(Onboarding, AFullDiskIsSaidInASentenceAndLeavesNoFile) {
    OnboardingView& view = showOnboarding();
    prompt.choose(passphrase);
    {
        // The limit has to last through the wait, since the file is written after the click has
        // returned. It ends with the block, before the checks. The sentence expected below closes
        // with the system's words for a write beyond the size limit.
        const FileSizeLimit full(0);
        QTest::mouseClick(view.createButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return resultOf(view).has_value(); }, test::patienceMs));
    }
    EXPECT_EQ(
        resultOf(view),
        (ActionResult{false, "Couldn't save the wallet's protected key store: File too large."}));
    EXPECT_EQ(onboarding(), &view);
    EXPECT_FALSE(model->address());
    EXPECT_FALSE(stored(QStringLiteral("address")).isValid());
    // Hidden entries are listed because a temporary file may have a leading dot; "." and ".." are
    // left out, or the list could not be empty.
    EXPECT_TRUE(QDir(vaultFolder())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
}

// The stored address is gone but the wrapped key stayed: making a wallet would be refused, so
// onboarding offers to open the one that is here.
TEST_F(Onboarding, AKeyFileWithoutItsAddressIsOpenedUnderItsPassphrase) {
    const SecretBytes key = WalletCore::newKey();
    // Leaves the wrapped key in place without a stored address, which is the state this test
    // starts from.
    holdKeyOnly(key);
    OnboardingView& view = showOnboarding();
    EXPECT_TRUE(view.heldWalletLine()->isVisible());
    EXPECT_EQ(view.heldWalletLine()->text(),
              "This computer already has a wallet. Remove it first.");
    EXPECT_TRUE(view.openButton()->isVisible());
    EXPECT_EQ(view.openButton()->text(), "Open this wallet");
    EXPECT_FALSE(view.createButton()->isVisible());
    EXPECT_FALSE(view.keyField()->isVisible());

    // The first try is cancelled, to show that a failed opening leaves the button usable and the
    // key file good for a second try.
    prompt.passphrases.push_back(std::nullopt);
    QTest::mouseClick(view.openButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return resultOf(view).has_value(); }, test::patienceMs));
    EXPECT_EQ(resultOf(view),
              (ActionResult{
                  false, "The passphrase was cancelled or didn't match, so nothing was signed."}));
    EXPECT_TRUE(view.openButton()->isEnabled());
    EXPECT_FALSE(model->address());

    prompt.passphrases.push_back(passphrase);
    QTest::mouseClick(view.openButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainView() != nullptr; }, test::patienceMs));
    // The last reason given to the prompt, which belongs to the second try.
    EXPECT_EQ(prompt.reasonsAsked.back(), "open the wallet on this computer");
    expectTheMainViewFor(WalletCore::keyInfo(key));
}

// A setup killed after the vault's sealed key was written and before the wrapped key: the next
// one finishes it under the passphrase chosen then, asks for none, and says so beforehand.
TEST_F(Onboarding, ASetupKilledAfterItsPassphraseIsFinishedWithItAndSaysSo) {
    // The contrast for the later check: with no setup begun, the line stays hidden. The window is
    // then dropped, so that the next one meets the half-finished files as a restarted program
    // would.
    EXPECT_FALSE(showOnboarding().earlierSetupLine()->isVisible());
    window.reset();

    // A type of its own, so that no ordinary vault error can pass for the simulated kill.
    struct Killed {};
    int replaced = 0;
    VaultOptions killedAtTheKey = cheapVault();
    // Runs before each file is put in place. The first call, for the sealed key, passes; the
    // second, for the wrapped key, throws. So the first file exists and the second doesn't, as
    // asserted below.
    killedAtTheKey.beforeReplace = [&] {
        if (++replaced == 2) throw Killed();
    };
    prompt.choose(passphrase);
    const SecretBytes first = WalletCore::newKey();
    EXPECT_THROW(
        waitForTask(storeWalletKey(QString::fromLatin1(first.view()), prompt, killedAtTheKey)),
        Killed);
    ASSERT_TRUE(QFile::exists(enclaveKeyURL()));
    ASSERT_FALSE(QFile::exists(walletKeyURL()));

    OnboardingView& view = showOnboarding();
    EXPECT_TRUE(view.earlierSetupLine()->isVisible());
    EXPECT_EQ(view.earlierSetupLine()->text(),
              "An earlier setup stopped after you chose its passphrase. Creating or importing a "
              "wallet now finishes that setup, with the passphrase you chose then.");
    EXPECT_TRUE(view.createButton()->isVisible());
    // The list's length serves as a count of the passphrase choices asked so far. If it is
    // unchanged at the end, finishing the setup asked for none.
    const std::size_t choicesAsked = prompt.refusalsShown.size();
    QTest::mouseClick(view.createButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainView() != nullptr; }, test::patienceMs));

    ASSERT_TRUE(model->address());
    EXPECT_EQ(prompt.refusalsShown.size(), choicesAsked);
    // The vault opens with the passphrase of the killed setup. The address is checked against the
    // key it holds now, not against `first`, whose wrapped file was never written.
    const SecretBytes key(keyInTheVault().toLatin1());
    expectTheMainViewFor(WalletCore::keyInfo(key));
}

// Where libsodium or OpenSSL's random source can't be used, onboarding says so from the start,
// and a new wallet is refused with the vault's sentence.
TEST_F(Onboarding, AComputerWithoutAProtectedKeyStoreIsToldSo) {
    // Done by hand instead of through `showWindow`, so that the model has the vault without a key
    // store before the window is built on it.
    AppModel& m = startModel();
    VaultOptions none = cheapVault();
    none.keyStoreReady = [] { return false; };
    m.setVault(prompt, none);
    window = std::make_unique<MainWindow>(m);
    window->show();
    ASSERT_TRUE(onboarding());
    OnboardingView& view = *onboarding();
    // The view learns of the missing key store only after it is shown, so the line is awaited.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view.noKeyStoreLine()->isVisible(); }, test::patienceMs));
    EXPECT_EQ(view.noKeyStoreLine()->text(),
              "This computer has no protected key store, so the wallet can't protect a key here.");

    QTest::mouseClick(view.createButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return resultOf(view).has_value(); }, test::patienceMs));
    EXPECT_EQ(resultOf(view)->message,
              "This computer has no protected key store, which the wallet needs to protect your "
              "key.");
    EXPECT_FALSE(model->address());
    EXPECT_TRUE(view.createButton()->isEnabled());
}

TEST_F(Onboarding, TheWindowKeepsItsMinimumAndOffersNoUpdateOrNewWindowCommand) {
    showWindow();
    EXPECT_FALSE(window->checkForUpdatesAction()->isEnabled());
    EXPECT_EQ(window->checkForUpdatesAction()->text(), "Check for Updates\u2026");
    EXPECT_TRUE(window->checkForUpdatesAction()->shortcut().isEmpty());
    // The search goes through all descendants of the window, so an action deep in a menu counts
    // too, and "new" in any case is found anywhere in its text.
    for (const QAction* action : window->findChildren<QAction*>()) {
        EXPECT_FALSE(action->text().contains("New", Qt::CaseInsensitive))
            << action->text().toStdString();
    }
    // Deliberately below the minimum: the window must stop shrinking while its central widget
    // still has 860 by 600.
    window->resize(400, 300);
    QApplication::processEvents();
    EXPECT_GE(window->centralWidget()->width(), 860);
    EXPECT_GE(window->centralWidget()->height(), 600);
}

}  // namespace
}  // namespace kesto::test
