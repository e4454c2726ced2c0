#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <vector>

#include "components/copy_button.h"
#include "components/result_line.h"
#include "components/secret_clipboard.h"
#include "memory_mappings.h"
#include "shell/build_info.h"
#include "shell/settings_view.h"
#include "support/accessible_texts.h"
#include "support/file_size_limit.h"
#include "support/patience.h"
#include "support/view_test.h"

// The Settings section, used as a user does: the server, the key's backup and the removal.

namespace kesto::test {
namespace {

const QString cancelled =
    QStringLiteral("The passphrase was cancelled or didn't match, so nothing was signed.");

class SettingsViewTest : public ViewTest {
  protected:
    void SetUp() override {
        ViewTest::SetUp();
        holdKey();
        start();
    }

    SettingsView& showView() {
        view = std::make_unique<SettingsView>(*model);
        view->resize(720, 700);
        view->show();
        return *view;
    }

    void TearDown() override {
        view.reset();
        clipboard->clear();
        ViewTest::TearDown();
    }

    void typeServer(const QString& text) {
        view->serverField()->clear();
        QTest::keyClicks(view->serverField(), text);
        QTest::mouseClick(view->saveServerButton(), Qt::LeftButton);
    }

    std::optional<ActionResult> result() const { return view->resultLine()->result(); }

    bool keyShown() const { return view->keyLabel()->isVisible(); }

    // Presses "Show key (passphrase)" and waits for the passphrase's outcome.
    void showKey() {
        const std::size_t asked = prompt.reasonsAsked.size();
        QTest::mouseClick(view->showKeyButton(), Qt::LeftButton);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return keyShown() || result() != before; }, test::patienceMs));
        EXPECT_EQ(prompt.reasonsAsked.size(), asked + 1);
    }

    // Presses "Remove wallet from this computer…" and then the confirmation's "Remove".
    void confirmRemoval() {
        QTest::mouseClick(view->removeButton(), Qt::LeftButton);
        QMessageBox* confirmation = view->removeConfirmation();
        ASSERT_NE(confirmation, nullptr);
        ASSERT_TRUE(confirmation->isVisible());
        QAbstractButton* remove = buttonOf(*confirmation, QStringLiteral("Remove"));
        ASSERT_NE(remove, nullptr);
        QTest::mouseClick(remove, Qt::LeftButton);
        EXPECT_EQ(view->removeConfirmation(), nullptr);
    }

    static QAbstractButton* buttonOf(const QMessageBox& box, const QString& text) {
        for (QAbstractButton* button : box.buttons()) {
            if (button->text() == text) return button;
        }
        return nullptr;
    }

    bool markedSecret() const {
        const QMimeData* data = clipboard->mimeData();
        return data != nullptr &&
               data->data(QString::fromLatin1(SecretClipboard::passwordManagerHint)) == "secret";
    }

    QString wif() const { return QString::fromLatin1(WalletCore::wif(key).view()); }

    QClipboard* clipboard = QGuiApplication::clipboard();
    std::unique_ptr<SettingsView> view;
    std::optional<ActionResult> before;
};

TEST_F(SettingsViewTest, TheServerFieldStartsFromTheServerInUse) {
    showView();
    EXPECT_EQ(view->serverField()->text(), bridge.url().toString());
    EXPECT_EQ(view->serverField()->placeholderText(), QStringLiteral("Server"));
    EXPECT_FALSE(result());
}

TEST_F(SettingsViewTest, OnlyAnHttpsAddressIsTakenAsTheServer) {
    showView();
    const QString refusals[] = {
        QStringLiteral("http://127.0.0.1:8443/"),
        QStringLiteral("127.0.0.1:8443"),
        QStringLiteral("bridge.example.org"),
        // Spaces around an address are trimmed; spaces alone leave nothing.
        QStringLiteral("  "),
        QStringLiteral(""),
    };
    for (const QString& typed : refusals) {
        SCOPED_TRACE(typed.toStdString());
        typeServer(typed);
        EXPECT_EQ(result(), (ActionResult{false, QStringLiteral("Use an https:// address.")}));
        EXPECT_EQ(model->server(), bridge.url());
        EXPECT_EQ(stored(QStringLiteral("server")).toString(), bridge.url().toString());
    }
}

// A user name and password in the address went out as Basic authentication on every request,
// and the field showed the password in clear from then on.
TEST_F(SettingsViewTest, AnAddressWithAUserOrAPasswordIsRefused) {
    showView();
    const QString refusals[] = {
        QStringLiteral("https://user:pass@127.0.0.1:8443/"),
        QStringLiteral("https://user@127.0.0.1:8443/"),
        QStringLiteral("https://:pass@127.0.0.1:8443/"),
        QStringLiteral("https://@127.0.0.1:8443/"),
    };
    for (const QString& typed : refusals) {
        SCOPED_TRACE(typed.toStdString());
        typeServer(typed);
        EXPECT_EQ(result(),
                  (ActionResult{false, QStringLiteral("Leave the user name and password out of "
                                                      "the server address.")}));
        EXPECT_EQ(model->server(), bridge.url());
        EXPECT_EQ(stored(QStringLiteral("server")).toString(), bridge.url().toString());
    }
}

TEST_F(SettingsViewTest, AnHttpsAddressWithAPortAndAPathIsUsedAndNamedByItsHost) {
    HttpsTestServer other;
    other.answer("/kesto/api/info", ok(answers::info()));
    showView();
    const QUrl typed = other.url(QStringLiteral("kesto/"));
    ASSERT_NE(typed.port(), -1);
    typeServer(typed.toString());

    // Said at once, before the new bridge has answered anything.
    EXPECT_EQ(result(), (ActionResult{true, QStringLiteral("Connected to 127.0.0.1.")}));
    EXPECT_EQ(model->server(), typed);
    EXPECT_EQ(stored(QStringLiteral("server")).toString(), typed.toString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !other.requests().empty(); }, test::patienceMs));
    EXPECT_EQ(other.requests().front().path, "/kesto/api/info");

    // A new screen starts from it.
    view = std::make_unique<SettingsView>(*model);
    view->show();
    EXPECT_EQ(view->serverField()->text(), typed.toString());
    // The screen and the model go before the server they were moved to.
    view.reset();
    endModel();
}

// A server that can't be written to the settings file isn't used, and the screen says so
// instead of "Connected to".
TEST_F(SettingsViewTest, AServerThatCannotBeStoredIsNotUsed) {
    HttpsTestServer other;
    showView();
    const QString settingsFile = openSettings()->fileName();
    QFile file(settingsFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    {
        const FileSizeLimit full(static_cast<rlim_t>(before.size() / 2));
        typeServer(other.url().toString());
    }
    EXPECT_EQ(result(), (ActionResult{false, QStringLiteral("The server couldn't be written to "
                                                            "the settings file, so it wasn't "
                                                            "changed.")}));
    EXPECT_EQ(model->server(), bridge.url());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_TRUE(other.requests().empty());
}

TEST_F(SettingsViewTest, TheKeyShowsAsWIFAfterThePassphraseAndHidesAgain) {
    showView();
    EXPECT_FALSE(keyShown());
    EXPECT_EQ(view->showKeyButton()->text(), QStringLiteral("Show key (passphrase)"));
    prompt.passphrases.push_back(passphrase);
    showKey();

    EXPECT_EQ(prompt.reasonsAsked.back(), QStringLiteral("show your wallet key"));
    ASSERT_TRUE(keyShown());
    EXPECT_EQ(view->keyLabel()->text(), wif());
    EXPECT_TRUE(view->keyLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_FALSE(view->showKeyButton()->isVisible());
    EXPECT_FALSE(result());

    QTest::mouseClick(view->hideKeyButton(), Qt::LeftButton);
    EXPECT_FALSE(keyShown());
    EXPECT_TRUE(view->keyLabel()->text().isEmpty());
    EXPECT_TRUE(view->keyCopyButton()->copyText().isEmpty());
    EXPECT_TRUE(view->showKeyButton()->isVisible());

    // Showing it again asks again.
    prompt.passphrases.push_back(passphrase);
    showKey();
    EXPECT_EQ(prompt.reasonsAsked.size(), 2u);
    EXPECT_EQ(view->keyLabel()->text(), wif());
}

// The result line's sentence is read out as its text. The key shown for a backup is read as
// what it is but never as its text, which the accessibility layer would copy where nothing
// wipes it; after Hide the label holds no text at all.
TEST_F(SettingsViewTest, TheResultReachesTheAccessibilityTreeAsItsTextAndTheKeyDoesNot) {
    showView();
    typeServer(QStringLiteral("http://127.0.0.1/"));
    QAccessibleInterface* sentence =
        QAccessible::queryAccessibleInterface(view->resultLine()->messageLabel());
    EXPECT_EQ(sentence->text(QAccessible::Name), QStringLiteral("Use an https:// address."));

    before = result();
    prompt.passphrases.push_back(passphrase);
    showKey();
    ASSERT_TRUE(keyShown());
    QAccessibleInterface* key = QAccessible::queryAccessibleInterface(view->keyLabel());
    EXPECT_EQ(key->text(QAccessible::Name), QStringLiteral("Key"));
    EXPECT_EQ(key->text(QAccessible::Description),
              QStringLiteral("Shown on screen, not read aloud. Copy puts it on the clipboard."));
    EXPECT_EQ(key->textInterface(), nullptr);
    EXPECT_FALSE(readsAloud(*view, wif()));
    for (const AccessibleText& element : accessibleTexts(*view)) {
        for (const QString& text : {element.name, element.description, element.value}) {
            EXPECT_FALSE(text.contains(wif().left(8))) << text.toStdString();
        }
    }

    QTest::mouseClick(view->hideKeyButton(), Qt::LeftButton);
    EXPECT_TRUE(view->keyLabel()->text().isEmpty());
    EXPECT_TRUE(view->keyCopyButton()->copyText().isEmpty());
    EXPECT_EQ(key->text(QAccessible::Name), QStringLiteral("Key"));
    EXPECT_FALSE(readsAloud(*view, wif()));
}

// The settings file names another key's address: the key isn't shown, the result line says why,
// and the key's own address is the wallet's from then on, so that the next try shows the key.
TEST_F(SettingsViewTest, AStoredAddressOfAnotherKeyShowsNoKeyAndGivesWayToTheKeys) {
    const QString other = WalletCore::keyInfo(WalletCore::newKey());
    store(QStringLiteral("address"), other);
    start();
    ASSERT_EQ(model->address(), other);
    showView();
    prompt.passphrases.push_back(passphrase);
    showKey();

    EXPECT_EQ(result(),
              (ActionResult{false,
                            "The address stored for this wallet isn't its key's, so the key wasn't "
                            "used. The wallet now shows the key's own address."}));
    EXPECT_FALSE(keyShown());
    EXPECT_TRUE(view->keyLabel()->text().isEmpty());
    EXPECT_EQ(model->address(), address);
    EXPECT_EQ(stored(QStringLiteral("address")).toString(), address);

    before = result();
    prompt.passphrases.push_back(passphrase);
    showKey();
    ASSERT_TRUE(keyShown());
    EXPECT_EQ(view->keyLabel()->text(), wif());
}

TEST_F(SettingsViewTest, TheCopiedKeyIsMarkedSecretAndTakenOffAgain) {
    showView();
    prompt.passphrases.push_back(passphrase);
    showKey();
    ASSERT_TRUE(keyShown());

    QTest::mouseClick(view->keyCopyButton(), Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), wif());
    EXPECT_TRUE(markedSecret());
    // The secret clipboard holds it for its clearing.
    SecretClipboard::shared().clearIfStillCopied();
    EXPECT_TRUE(clipboard->text().isEmpty());
}

// Show, Copy, Hide: the characters the label showed are wiped at Hide although the clipboard
// still holds the key, and the clipboard's own once it is cleared.
TEST_F(SettingsViewTest, HidingACopiedKeyWipesWhatWasShownAndClearingWhatWasCopied) {
    showView();
    prompt.passphrases.push_back(passphrase);
    showKey();
    ASSERT_TRUE(keyShown());
    const QString key = wif();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(key.constData());
    const std::vector<std::uint8_t> sought(bytes, bytes + key.size() * qsizetype(sizeof(QChar)));
    const auto holds = [&](const QString& text) {
        const auto left = test::processMemory(text.constData(), sought.size());
        return left && test::containsBytes(*left, sought);
    };

    const QString shown = view->keyLabel()->text();
    QTest::mouseClick(view->keyCopyButton(), Qt::LeftButton);
    const QString copied = clipboard->text();
    ASSERT_TRUE(holds(shown) && holds(copied));
    QTest::mouseClick(view->hideKeyButton(), Qt::LeftButton);
    EXPECT_FALSE(holds(shown));
    EXPECT_EQ(clipboard->text(), key);
    SecretClipboard::shared().clearIfStillCopied();
    EXPECT_FALSE(holds(copied));
}

TEST_F(SettingsViewTest, ACancelledOrWrongPassphraseShowsNoKey) {
    showView();
    const std::optional<std::string> answers[] = {std::nullopt, std::string("not the passphrase")};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.value_or("cancelled"));
        view->resultLine()->setResult(std::nullopt);
        before.reset();
        prompt.passphrases.push_back(answer);
        showKey();
        EXPECT_EQ(result(), (ActionResult{false, cancelled}));
        EXPECT_FALSE(keyShown());
        EXPECT_TRUE(view->showKeyButton()->isVisible());
    }
}

TEST_F(SettingsViewTest, ShowingTheKeyLeavesAnEarlierFailureInPlace) {
    showView();
    typeServer(QStringLiteral("http://127.0.0.1/"));
    before = result();
    prompt.passphrases.push_back(passphrase);
    showKey();
    EXPECT_TRUE(keyShown());
    EXPECT_EQ(result(), (ActionResult{false, QStringLiteral("Use an https:// address.")}));
}

TEST_F(SettingsViewTest, EscapeInTheConfirmationKeepsTheWallet) {
    showView();
    QTest::mouseClick(view->removeButton(), Qt::LeftButton);
    QMessageBox* confirmation = view->removeConfirmation();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->text(), QStringLiteral("Remove the wallet from this computer?"));
    EXPECT_EQ(confirmation->informativeText(),
              QStringLiteral("Make sure you have backed up the key. Your passphrase confirms."));
    EXPECT_EQ(confirmation->defaultButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(confirmation->escapeButton()->text(), QStringLiteral("Cancel"));
    QTest::keyClick(confirmation, Qt::Key_Escape);
    EXPECT_EQ(view->removeConfirmation(), nullptr);

    QCoreApplication::processEvents();
    EXPECT_TRUE(prompt.reasonsAsked.empty());
    EXPECT_EQ(model->address(), address);
    EXPECT_TRUE(QFile::exists(walletKeyURL()));
}

// The safe answer is the default: Return cancels, also with the focus moved to "Remove", and
// only a press of "Remove" itself goes on.
TEST_F(SettingsViewTest, ReturnInTheConfirmationKeepsTheWallet) {
    showView();
    for (const bool focusOnRemove : {false, true}) {
        SCOPED_TRACE(focusOnRemove ? "focus on Remove" : "focus as opened");
        QTest::mouseClick(view->removeButton(), Qt::LeftButton);
        QMessageBox* confirmation = view->removeConfirmation();
        ASSERT_NE(confirmation, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(confirmation));
        QAbstractButton* cancel = buttonOf(*confirmation, QStringLiteral("Cancel"));
        QAbstractButton* remove = buttonOf(*confirmation, QStringLiteral("Remove"));
        ASSERT_NE(remove, nullptr);
        EXPECT_EQ(confirmation->defaultButton(), cancel);
        EXPECT_EQ(QApplication::focusWidget(), cancel);
        EXPECT_EQ(confirmation->buttonRole(remove), QMessageBox::DestructiveRole);
        if (focusOnRemove) remove->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(view->removeConfirmation(), nullptr);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompt.reasonsAsked.empty());
    EXPECT_EQ(model->address(), address);
    EXPECT_TRUE(QFile::exists(walletKeyURL()));
}

TEST_F(SettingsViewTest, RemoveInTheConfirmationRemovesTheWalletAfterThePassphrase) {
    showView();
    prompt.passphrases.push_back(passphrase);
    confirmRemoval();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->address(); }, test::patienceMs));
    EXPECT_EQ(prompt.reasonsAsked,
              std::vector<QString>{QStringLiteral("remove the wallet from this computer")});
    EXPECT_FALSE(QFile::exists(walletKeyURL()));
    EXPECT_FALSE(openSettings()->contains(QStringLiteral("address")));
    EXPECT_FALSE(result());
}

TEST_F(SettingsViewTest, ACancelledPassphraseKeepsTheWallet) {
    showView();
    prompt.passphrases.push_back(std::nullopt);
    confirmRemoval();

    ASSERT_TRUE(QTest::qWaitFor([&] { return result().has_value(); }, test::patienceMs));
    EXPECT_EQ(result(), (ActionResult{false, cancelled}));
    EXPECT_EQ(model->address(), address);
    EXPECT_TRUE(QFile::exists(walletKeyURL()));
}

// A folder with a file in it stands where the key file was, so that deleting it fails even
// for root, whom permissions don't stop.
TEST_F(SettingsViewTest, AKeyFileThatCannotBeDeletedShowsWhyAndKeepsTheWallet) {
    showView();
    hookedPrompt.onAsk = [] {
        QFile::remove(walletKeyURL());
        ASSERT_TRUE(QDir().mkpath(walletKeyURL()));
        QFile inside(walletKeyURL() + QStringLiteral("/keep"));
        ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    };
    prompt.passphrases.push_back(passphrase);
    confirmRemoval();

    ASSERT_TRUE(QTest::qWaitFor([&] { return result().has_value(); }, test::patienceMs));
    EXPECT_FALSE(result()->ok);
    EXPECT_TRUE(result()->message.startsWith(QStringLiteral("Couldn't delete the wallet key: ")))
        << result()->message.toStdString();
    EXPECT_EQ(model->address(), address);
    EXPECT_EQ(stored(QStringLiteral("address")).toString(), address);
    EXPECT_TRUE(view->isVisible());
    QDir(walletKeyURL()).removeRecursively();
}

// A link stands where the key file should be: deleting it would leave the wrapped key it points
// to behind, so the removal refuses it by name, before asking, and deletes nothing.
TEST_F(SettingsViewTest, ALinkedKeyFileIsNotRemovedAndSaysWhy) {
    const QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString target = elsewhere.filePath(QStringLiteral("wallet-key.bin"));
    ASSERT_TRUE(QFile::copy(walletKeyURL(), target));
    ASSERT_TRUE(QFile::remove(walletKeyURL()));
    ASSERT_TRUE(QFile::link(target, walletKeyURL()));
    showView();
    confirmRemoval();

    ASSERT_TRUE(QTest::qWaitFor([&] { return result().has_value(); }, test::patienceMs));
    EXPECT_EQ(result(),
              (ActionResult{false, "wallet-key.bin is a link, which the vault doesn't follow"}));
    EXPECT_TRUE(prompt.reasonsAsked.empty());
    EXPECT_TRUE(QFileInfo(walletKeyURL()).isSymLink());
    EXPECT_EQ(QFileInfo(target).size(), 125);
    EXPECT_TRUE(QFile::exists(enclaveKeyURL()));
    EXPECT_EQ(model->address(), address);
    EXPECT_EQ(stored(QStringLiteral("address")).toString(), address);
    QFile::remove(walletKeyURL());
}

TEST_F(SettingsViewTest, TheVersionRowNamesTheBuildAndUpdatesStayOffWithoutAKey) {
    showView();
    EXPECT_EQ(view->versionLabel()->text(),
              QStringLiteral("KESTO Wallet ") + buildInfo().shortVersion);
    ASSERT_FALSE(updaterConfigured());
    EXPECT_EQ(view->updatesButton()->text(), QStringLiteral("Check for updates"));
    EXPECT_FALSE(view->updatesButton()->isEnabled());
    EXPECT_EQ(view->removeButton()->text(),
              QStringLiteral("Remove wallet from this computer\u2026"));
}

TEST_F(SettingsViewTest, EveryControlIsReachedByTab) {
    showView();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->serverField()->setFocus();
    std::vector<QWidget*> reached;
    for (int step = 0; step < 8; ++step) {
        reached.push_back(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    for (QWidget* control :
         std::initializer_list<QWidget*>{view->showKeyButton(), view->serverField(),
                                         view->saveServerButton(), view->removeButton()}) {
        EXPECT_NE(std::find(reached.begin(), reached.end(), control), reached.end())
            << control->accessibleName().toStdString();
    }
}

}  // namespace
}  // namespace kesto::test
