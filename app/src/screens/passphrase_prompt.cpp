#include "screens/passphrase_prompt.h"

#include <QApplication>
#include <QPointer>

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

// The dialog's window can close while it runs (a screen reader presses the sheet's Cancel,
// which modality doesn't hold back) and take the dialog along: then it was refused.
std::optional<SecretBytes> PassphrasePrompt::askPassphrase(const QString& reason) {
    const QPointer<PassphraseDialog> dialog =
        new PassphraseDialog(PassphraseDialog::Purpose::unlock, reason, ownerOf(parent_));
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog) return std::nullopt;
    std::optional<SecretBytes> passphrase;
    if (accepted) passphrase = dialog->takePassphrase();
    delete dialog.data();
    return passphrase;
}

std::optional<PassphraseChoice> PassphrasePrompt::choosePassphrase(const QString& refusal) {
    const QPointer<PassphraseDialog> dialog =
        new PassphraseDialog(PassphraseDialog::Purpose::choose, refusal, ownerOf(parent_));
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog) return std::nullopt;
    std::optional<PassphraseChoice> choice;
    if (accepted) choice = PassphraseChoice{dialog->takePassphrase(), dialog->takeRepeated()};
    delete dialog.data();
    return choice;
}

}  // namespace kesto
