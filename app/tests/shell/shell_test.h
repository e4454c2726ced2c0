#pragma once

#include <QApplication>
#include <QFile>
#include <QTest>

#include <memory>
#include <string>

#include "screens/onboarding_view.h"
#include "services/core_client/wallet_core.h"
#include "services/vault/key_vault.h"
#include "shell/main_view.h"
#include "shell/main_window.h"
#include "shell/root_view.h"
#include "support/https_test_server.h"
#include "support/model_test.h"
#include "support/scripted_vault_prompt.h"
#include "support/test_passphrase.h"
#include "support/wait_for_task.h"

#include "section_printer.h"

// The window as the program makes it, over a model whose loops don't run, a scripted bridge
// and the real vault at libsodium's least passphrase cost.
namespace kesto::test {

// Sixty characters each, the longest name the book takes: one of words, one that can't wrap.
inline const QString wordyName =
    QStringLiteral("Rent for the flat above the bakery on the corner of the squa");
inline const QString unbrokenName = QString(60, u'W');

class ShellTest : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        QFile::remove(enclaveKeyURL());
        store(QStringLiteral("server"), bridge.url().toString());
        bridge.answer("/api/info", ScriptedAnswer::json(200, info));
        bridge.answer("/api/status", ScriptedAnswer::json(200, status));
    }

    void TearDown() override {
        window.reset();
        discardLeftViews();
        ModelTest::TearDown();
    }

    // Deletes the views and screens that were replaced, which go once the event loop is back.
    static void discardLeftViews() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static VaultOptions cheapVault() {
        VaultOptions options;
        options.newVaultCost = PassphraseCost::minimum();
        return options;
    }

    MainWindow& showWindow() {
        AppModel& m = startModel();
        m.setVault(prompt, cheapVault());
        window = std::make_unique<MainWindow>(m);
        window->resize(1000, 700);
        window->show();
        return *window;
    }

    // `key` in the vault under `passphrase`, without a stored address.
    void holdKeyOnly(const SecretBytes& key) {
        prompt.choose(passphrase);
        waitForTask(storeWalletKey(QString::fromLatin1(key.view()), prompt, cheapVault()));
    }

    RootView& root() const { return *window->rootView(); }
    MainView* mainView() const { return window->rootView()->mainView(); }
    OnboardingView* onboarding() const { return window->rootView()->onboarding(); }

    std::size_t count(const std::string& path) const {
        std::size_t seen = 0;
        for (const RecordedRequest& request : bridge.requests()) seen += request.path == path;
        return seen;
    }

    std::string info =
        R"({"litecoinNetwork": "regtest", "kestoNetwork": "regtest", "pegAddress": "peg",
            "reserveAddress": "reserve", "signers": {"required": 1, "publicKeys": []},
            "depositConfirmations": 6, "vmFee": "0.0001", "minDeposit": "0.001",
            "minPegOut": "0.001", "maxDeposit": "0", "maxCirculating": "1000",
            "ltcWallet": true})";
    std::string status = R"({"kestoHeight": 100, "litecoinHeight": 200})";

    HttpsTestServer bridge;
    ScriptedVaultPrompt prompt;
    std::unique_ptr<MainWindow> window;
};

}  // namespace kesto::test
