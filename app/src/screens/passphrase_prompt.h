#pragma once

#include <QPointer>
#include <QWidget>

#include "services/vault/vault_prompt.h"

namespace kesto {

// The key vault's prompt as the user sees it: a modal PassphraseDialog over the modal window the
// user acted in (a review sheet), or over `parent` when there is none.
class PassphrasePrompt final : public VaultPrompt {
  public:
    explicit PassphrasePrompt(QWidget* parent = nullptr) : parent_(parent) {}

    std::optional<SecretBytes> askPassphrase(const QString& reason) override;
    std::optional<PassphraseChoice> choosePassphrase(const QString& refusal) override;

  private:
    QPointer<QWidget> parent_;
};

}  // namespace kesto
