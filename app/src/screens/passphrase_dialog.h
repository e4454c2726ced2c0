#pragma once

#include <QDialog>
#include <QString>

#include "services/secret_bytes.h"

class QLabel;
class QLineEdit;

namespace kesto {

class LiveLabel;

// The modal dialog that asks for the vault passphrase: to unlock the key ("Enter your wallet
// passphrase", showing why the key is wanted) or, when the vault is made, to choose one
// ("Choose a wallet passphrase", typed twice). Return presses OK, Escape presses Cancel.
// The typed text leaves the fields as soon as OK or Cancel is pressed.
class PassphraseDialog : public QDialog {
    Q_OBJECT

  public:
    enum class Purpose { unlock, choose };

    // `message`: for unlock the reason text; for choose the sentence refusing the last choice,
    // or empty on the first ask.
    PassphraseDialog(Purpose purpose, const QString& message, QWidget* parent = nullptr);
    // Wipes what is still typed: a dialog deleted with its window was neither accepted nor
    // rejected.
    ~PassphraseDialog() override;

    // The passphrase typed (UTF-8), once the dialog has been accepted; empty before, and after
    // the first call.
    SecretBytes takePassphrase();
    // The repeated entry of a choice, as takePassphrase.
    SecretBytes takeRepeated();

    // Takes the text out of the fields; a choice that passphraseChoiceRefusal refuses is
    // refused here with its sentence, and the dialog stays open for another try.
    void accept() override;
    void reject() override;

  private:
    void clearFields();

    Purpose purpose_;
    LiveLabel* message_;
    QLineEdit* passphraseField_;
    QLineEdit* repeatedField_ = nullptr;
    SecretBytes passphrase_;
    SecretBytes repeated_;
};

}  // namespace kesto
