#include <gtest/gtest.h>

#include <QTest>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>
#include <vector>

#include "services/vault/key_vault.h"
#include "support/patience.h"
#include "support/scripted_vault_prompt.h"
#include "support/wait_for_task.h"

// The key stretching and unwrap run on Qt's global pool while the main thread goes on; every
// unwrap's outcome comes back whole to the coroutine that asked for it.

namespace kesto {
namespace {

constexpr char keyHex[] = "1f2e3d4c5b6a79880011223344556677c0ffee00deadbeef8badf00d5ca1ab1e";
constexpr char passphrase[] = "correct horse battery";

// What one unwrap ended with: the key's text, or the vault's sentence.
struct Outcome {
    bool ended = false;
    std::string key;
    std::string refusal;
};

QCoro::Task<> unwrapInto(VaultPrompt& prompt, Outcome& into) {
    try {
        const SecretBytes key = co_await unwrapWalletKey(QStringLiteral("test"), prompt);
        into.key = std::string(key.text());
    } catch (const VaultError& error) {
        into.refusal = error.message().toStdString();
    }
    into.ended = true;
}

class VaultUnwraps : public ::testing::Test {
  protected:
    void SetUp() override {
        removeWalletKey();
        prompt.choose(passphrase);
        VaultOptions options;
        options.newVaultCost = PassphraseCost::minimum();
        waitForTask(storeWalletKey(QString::fromLatin1(keyHex), prompt, options));
    }
    void TearDown() override { removeWalletKey(); }

    // Starts one unwrap per passphrase, all before any of them is awaited.
    std::vector<QCoro::Task<>> start(const std::vector<std::string>& passphrases) {
        outcomes = std::vector<Outcome>(passphrases.size());
        std::vector<QCoro::Task<>> tasks;
        for (std::size_t i = 0; i < passphrases.size(); ++i) {
            prompt.passphrases.emplace_back(passphrases[i]);
            tasks.push_back(unwrapInto(prompt, outcomes[i]));
        }
        return tasks;
    }

    bool allEnded() const {
        for (const Outcome& outcome : outcomes) {
            if (!outcome.ended) return false;
        }
        return true;
    }

    void expectOutcomes(const std::vector<std::string>& passphrases) const {
        for (std::size_t i = 0; i < passphrases.size(); ++i) {
            SCOPED_TRACE(i);
            if (passphrases[i] == passphrase) {
                EXPECT_EQ(outcomes[i].key, keyHex);
                EXPECT_EQ(outcomes[i].refusal, "");
            } else {
                EXPECT_EQ(outcomes[i].key, "");
                EXPECT_EQ(outcomes[i].refusal,
                          VaultError::passphraseRefused().message().toStdString());
            }
        }
    }

    ScriptedVaultPrompt prompt;
    std::vector<Outcome> outcomes;
};

std::vector<std::string> mixedPassphrases(std::size_t count) {
    std::vector<std::string> passphrases;
    for (std::size_t i = 0; i < count; ++i) {
        passphrases.push_back(i % 3 == 2 ? "wrong horse battery" : passphrase);
    }
    return passphrases;
}

TEST_F(VaultUnwraps, ManyAtOnceEachGetTheirOwnOutcome) {
    // More than the pool has threads, so that some wait their turn.
    const std::vector<std::string> passphrases = mixedPassphrases(
        2 * static_cast<std::size_t>(QThreadPool::globalInstance()->maxThreadCount()) + 1);
    std::vector<QCoro::Task<>> tasks = start(passphrases);
    ASSERT_TRUE(QTest::qWaitFor([&] { return allEnded(); }, test::patienceMs));
    expectOutcomes(passphrases);
}

// As at quit, the pool is waited for while the main thread has not yet taken the outcomes.
TEST_F(VaultUnwraps, OutcomesThatWaitForTheMainThreadArriveWhole) {
    const std::vector<std::string> passphrases = mixedPassphrases(6);
    std::vector<QCoro::Task<>> tasks = start(passphrases);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_FALSE(allEnded());
    ASSERT_TRUE(QTest::qWaitFor([&] { return allEnded(); }, test::patienceMs));
    expectOutcomes(passphrases);
}

}  // namespace
}  // namespace kesto
