#include "screens/passphrase_prompt.h"

#include "screens/passphrase_dialog.h"

namespace kesto {

std::optional<SecretBytes> PassphrasePrompt::askPassphrase(const QString& reason) {
    PassphraseDialog dialog(PassphraseDialog::Purpose::unlock, reason, parent_);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.takePassphrase();
}

std::optional<PassphraseChoice> PassphrasePrompt::choosePassphrase(const QString& refusal) {
    PassphraseDialog dialog(PassphraseDialog::Purpose::choose, refusal, parent_);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return PassphraseChoice{dialog.takePassphrase(), dialog.takeRepeated()};
}

}  // namespace kesto
