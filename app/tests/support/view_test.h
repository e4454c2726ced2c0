#pragma once

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QVBoxLayout>

#include <memory>
#include <string>

#include "components/palette.h"
#include "services/core_client/wallet_core.h"
#include "services/vault/key_vault.h"
#include "support/appearance.h"
#include "support/bridge_answers.h"
#include "support/https_test_server.h"
#include "support/model_test.h"
#include "support/screenshots.h"
#include "support/scripted_answers.h"
#include "support/scripted_vault_prompt.h"
#include "support/test_passphrase.h"
#include "support/wait_for_task.h"

// A screen's or the shell's view over a model whose bridge is a scripted HTTPS server, with the
// real wallet core and the real vault at libsodium's least passphrase cost.
namespace kesto::test {

using nlohmann::json;

class ViewTest : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        QFile::remove(enclaveKeyURL());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        store(QStringLiteral("server"), bridge.url().toString());
        bridge.answer("/api/info", ok(answers::info()));
    }

    void TearDown() override {
        // Windows the test left open go before the model they read.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible()) window->close();
        }
        ModelTest::TearDown();
        QLocale::setDefault(QLocale::system());
    }

    static VaultOptions cheapVault() {
        VaultOptions options;
        options.newVaultCost = PassphraseCost::minimum();
        return options;
    }

    // A wallet whose key is in the vault under `passphrase` and whose address is stored.
    void holdKey() {
        prompt.choose(passphrase);
        waitForTask(storeWalletKey(QString::fromLatin1(key.view()), prompt, cheapVault()));
        store(QStringLiteral("address"), address);
    }

    AppModel& start() {
        AppModel& m = startModel();
        m.setVault(hookedPrompt, cheapVault());
        return m;
    }

    // The bridge's status for the next pass, and the pass.
    void refreshWithStatus(const json& status) {
        bridge.answer("/api/status", ok(status));
        run(model->refresh());
    }

    // The colour `label` draws its text in, in the light appearance.
    static QRgb textColour(const QLabel& label) {
        return label.palette().color(QPalette::WindowText).rgb() & RGB_MASK;
    }
    static QRgb light(const DynamicColor& colour) { return rgbOf(colour, Appearance::light); }

    AppearanceTest appearance;
    HttpsTestServer bridge;
    ScriptedVaultPrompt prompt;
    HookedPrompt hookedPrompt{prompt};
    SecretBytes key = WalletCore::newKey();
    QString address = WalletCore::keyInfo(key);
};

// Pictures of a view with realistic content, in both appearances.
class ViewScreenshots : public ViewTest {
  protected:
    void TearDown() override {
        frame.reset();
        ViewTest::TearDown();
    }

    // `view` inside the margins and at the width the main view gives a section's screen.
    template <class View>
    View& framed(int width, int margin) {
        frame = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(frame.get());
        layout->setContentsMargins(margin, margin, margin, margin);
        auto* view = new View(*model, frame.get());
        layout->addWidget(view);
        frame->setFixedWidth(width);
        return *view;
    }

    void expectDrawn(const QString& name) {
        const ::Screenshots shots = takeScreenshots(*frame, name);
        for (const QImage* image : {&shots.light, &shots.dark}) {
            EXPECT_FALSE(image->isNull());
            EXPECT_LT(pixelsOf(*image, image->pixel(0, 0)), image->width() * image->height());
        }
    }

    std::unique_ptr<QWidget> frame;
};

}  // namespace kesto::test
