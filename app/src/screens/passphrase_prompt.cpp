#include "screens/passphrase_prompt.h"

#include <QApplication>

#include "screens/passphrase_dialog.h"

namespace kesto {
namespace {

// The dialog stands over the sheet it was asked from, if any, so that the sheet has the keyboard
// again when it closes.
QWidget* ownerOf(QWidget* parent) {
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal : parent;
}

}  // namespace

std::optional<SecretBytes> PassphrasePrompt::askPassphrase(const QString& reason) {
    PassphraseDialog dialog(PassphraseDialog::Purpose::unlock, reason, ownerOf(parent_));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.takePassphrase();
}

std::optional<PassphraseChoice> PassphrasePrompt::choosePassphrase(const QString& refusal) {
    PassphraseDialog dialog(PassphraseDialog::Purpose::choose, refusal, ownerOf(parent_));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return PassphraseChoice{dialog.takePassphrase(), dialog.takeRepeated()};
}

}  // namespace kesto
