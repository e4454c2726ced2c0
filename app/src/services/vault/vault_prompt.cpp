/*
 * Judges a chosen passphrase and gives the sentence to show, or nothing when it is acceptable.
 * Length comes before the repeat, so a short passphrase is refused as short even when both entries
 * differ.
 */
#include "services/vault/vault_prompt.h"

#include <algorithm>

namespace kesto {
namespace {

// Code points of UTF-8 text: every byte that doesn't continue a sequence starts one.
std::size_t codePoints(const SecretBytes& utf8) {
    // Continuation bytes look like 10xxxxxx. "é" is C3 A9: C3 counts, A9 masks to 80 and doesn't,
    // so it is one character.
    return static_cast<std::size_t>(
        std::count_if(utf8.span().begin(), utf8.span().end(),
                      [](std::uint8_t byte) { return (byte & 0xC0) != 0x80; }));
}

}  // namespace

std::optional<QString> passphraseChoiceRefusal(const PassphraseChoice& choice) {
    if (choice.passphrase.empty()) {
        return QStringLiteral("Choose a passphrase of at least %1 characters.")
            .arg(minimumPassphraseLength);
    }
    if (codePoints(choice.passphrase) < static_cast<std::size_t>(minimumPassphraseLength)) {
        return QStringLiteral("The passphrase must have at least %1 characters.")
            .arg(minimumPassphraseLength);
    }
    if (choice.passphrase.text() != choice.repeated.text()) {
        return QStringLiteral("The two passphrases don't match.");
    }
    return std::nullopt;
}

}  // namespace kesto
