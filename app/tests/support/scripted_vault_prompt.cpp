/*
 * Answers the vault's prompts from queues filled by the test, recording each reason or refusal
 * before looking for an answer. An empty queue fails the test, while a scripted nullopt is an
 * intended cancel and fails nothing.
 */
#include "support/scripted_vault_prompt.h"

#include <gtest/gtest.h>

namespace kesto {
namespace {

SecretBytes bytesOf(const std::string& text) {
    // The length is passed explicitly, so a zero byte inside the text doesn't cut it short.
    return SecretBytes::copyOf({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace

std::optional<SecretBytes> ScriptedVaultPrompt::askPassphrase(const QString& reason) {
    reasonsAsked.push_back(reason);
    if (passphrases.empty()) {
        ADD_FAILURE() << "the vault asked for a passphrase with no answer scripted: "
                      << reason.toStdString();
        return std::nullopt;
    }
    // Moved out first, since pop_front destroys the element.
    std::optional<std::string> answer = std::move(passphrases.front());
    passphrases.pop_front();
    if (!answer) return std::nullopt;
    return bytesOf(*answer);
}

std::optional<PassphraseChoice> ScriptedVaultPrompt::choosePassphrase(const QString& refusal) {
    refusalsShown.push_back(refusal);
    if (choices.empty()) {
        ADD_FAILURE() << "the vault asked to choose a passphrase with no answer scripted";
        return std::nullopt;
    }
    std::optional<std::pair<std::string, std::string>> answer = std::move(choices.front());
    choices.pop_front();
    if (!answer) return std::nullopt;
    return PassphraseChoice{bytesOf(answer->first), bytesOf(answer->second)};
}

}  // namespace kesto
