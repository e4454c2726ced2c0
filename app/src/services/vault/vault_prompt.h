#pragma once

#include <QString>

#include <optional>

#include "services/secret_bytes.h"

namespace kesto {

// A new vault passphrase as the user typed it, twice.
struct PassphraseChoice {
    SecretBytes passphrase;
    SecretBytes repeated;
};

// How the key vault asks the user: the check that the user is present and agrees, which on this
// platform is the vault passphrase. The vault calls it on the main thread only; a window's
// implementation shows a modal dialog, tests answer without one.
class VaultPrompt {
  public:
    virtual ~VaultPrompt() = default;

    // Asks for the passphrase that opens the vault, showing `reason` (what the key is wanted
    // for). Returns the passphrase as UTF-8, or nothing when the user cancels.
    virtual std::optional<SecretBytes> askPassphrase(const QString& reason) = 0;

    // Asks the user to choose the passphrase of a new vault, typed twice. `refusal` is empty on
    // the first ask and otherwise the sentence saying why the last choice was refused.
    // Returns both entries as UTF-8, or nothing when the user cancels.
    virtual std::optional<PassphraseChoice> choosePassphrase(const QString& refusal) = 0;
};

// The fewest characters (Unicode code points) a new vault passphrase may have.
inline constexpr int minimumPassphraseLength = 8;

// The sentence that refuses a new passphrase choice (empty, shorter than
// `minimumPassphraseLength`, or not repeated exactly), or nothing when it is accepted.
std::optional<QString> passphraseChoiceRefusal(const PassphraseChoice& choice);

}  // namespace kesto
