#include "screens/passphrase_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "components/live_label.h"
#include "services/secret_bytes.h"
#include "services/vault/vault_prompt.h"

namespace kesto {
namespace {

QLineEdit* passwordField(const QString& objectName, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setEchoMode(QLineEdit::Password);
    return field;
}

// Moves the field's text into a wiped buffer. setText also drops the field's undo history,
// which clear() would keep; the copy read out is overwritten before it is released.
SecretBytes takeText(QLineEdit* field) {
    QString text = field->text();
    field->setText(QString());
    SecretBytes bytes = SecretBytes::fromUtf8(text);
    if (text.isDetached()) wipeBytes(text.data(), static_cast<std::size_t>(text.size()) * 2);
    return bytes;
}

}  // namespace

PassphraseDialog::PassphraseDialog(Purpose purpose, const QString& message, QWidget* parent)
    : QDialog(parent), purpose_(purpose) {
    const bool choosing = purpose == Purpose::choose;
    setWindowTitle(choosing ? QStringLiteral("Choose a wallet passphrase")
                            : QStringLiteral("Enter your wallet passphrase"));
    setModal(true);

    // A refusal takes the place of the message and is said as it comes: the keyboard stays in
    // the passphrase field.
    message_ = new LiveLabel(this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setText(
        !message.isEmpty() || !choosing
            ? message
            : QStringLiteral("Choose a passphrase of at least %1 characters. You'll type it to "
                             "sign every payment.")
                  .arg(minimumPassphraseLength));

    passphraseField_ = passwordField(QStringLiteral("passphrase"), this);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Passphrase"), passphraseField_);
    if (choosing) {
        repeatedField_ = passwordField(QStringLiteral("repeatedPassphrase"), this);
        fields->addRow(QStringLiteral("Repeat passphrase"), repeatedField_);
    }

    // Only OK is a default button, so Return presses it wherever the focus is.
    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setDefault(true);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(okButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancelButton, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &PassphraseDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PassphraseDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message_);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    passphraseField_->setFocus();
}

PassphraseDialog::~PassphraseDialog() {
    clearFields();
}

SecretBytes PassphraseDialog::takePassphrase() {
    return std::exchange(passphrase_, SecretBytes());
}

SecretBytes PassphraseDialog::takeRepeated() {
    return std::exchange(repeated_, SecretBytes());
}

void PassphraseDialog::accept() {
    PassphraseChoice entered{takeText(passphraseField_),
                             repeatedField_ ? takeText(repeatedField_) : SecretBytes()};
    if (purpose_ == Purpose::choose) {
        if (const std::optional<QString> refusal = passphraseChoiceRefusal(entered)) {
            message_->say(*refusal);
            passphraseField_->setFocus();
            return;
        }
    }
    passphrase_ = std::move(entered.passphrase);
    repeated_ = std::move(entered.repeated);
    QDialog::accept();
}

void PassphraseDialog::reject() {
    clearFields();
    QDialog::reject();
}

void PassphraseDialog::clearFields() {
    takeText(passphraseField_);
    if (repeatedField_) takeText(repeatedField_);
}

}  // namespace kesto
