#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "services/vault/vault_prompt.h"

namespace kesto {

// A vault prompt that gives scripted answers in order and records what it was asked.
// An ask with no answer left fails the test and cancels.
class ScriptedVaultPrompt final : public VaultPrompt {
  public:
    // Answers to askPassphrase; nothing cancels.
    std::deque<std::optional<std::string>> passphrases;
    // Answers to choosePassphrase (the entry, then its repetition); nothing cancels.
    std::deque<std::optional<std::pair<std::string, std::string>>> choices;

    std::vector<QString> reasonsAsked;
    std::vector<QString> refusalsShown;

    // Scripts one choice typed the same way twice.
    void choose(const std::string& passphrase) {
        choices.emplace_back(std::pair(passphrase, passphrase));
    }

    std::optional<SecretBytes> askPassphrase(const QString& reason) override;
    std::optional<PassphraseChoice> choosePassphrase(const QString& refusal) override;
};

// The scripted prompt, with something done at each ask for the passphrase: after the vault
// has read its files, before it unwraps.
class HookedPrompt final : public VaultPrompt {
  public:
    explicit HookedPrompt(ScriptedVaultPrompt& script) : script_(script) {}

    std::function<void()> onAsk;

    std::optional<SecretBytes> askPassphrase(const QString& reason) override {
        if (onAsk) onAsk();
        return script_.askPassphrase(reason);
    }
    std::optional<PassphraseChoice> choosePassphrase(const QString& refusal) override {
        return script_.choosePassphrase(refusal);
    }

  private:
    ScriptedVaultPrompt& script_;
};

}  // namespace kesto
