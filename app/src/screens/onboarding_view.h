#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kesto {

class AppModel;
class ResultLine;

// What the window shows while this computer holds no wallet: a new key, or one the user
// already has, typed as WIF or hex. When the wrapped key is here but its address was lost, it
// offers to open that wallet instead, since a second one can't be made beside it.
class OnboardingView : public QWidget {
    Q_OBJECT

  public:
    explicit OnboardingView(AppModel& model, QWidget* parent = nullptr);

    // "Create a new wallet": a new key from the wallet core, stored through the model. The form
    // is held while a new vault's key is sealed.
    QCoro::Task<> createWallet();
    // "Import": the typed key, read by the wallet core exactly as typed, stored through the
    // model; the field is cleared once it is stored and kept on a failure.
    QCoro::Task<> importKey();
    // "Open this wallet": the wrapped key's wallet, after the passphrase.
    QCoro::Task<> openWallet();

    QPushButton* createButton() const { return create_; }
    // Gives the keyboard to the first way on: "Create a new wallet", or "Open this wallet".
    void focusFirstChoice();
    QLineEdit* keyField() const { return key_; }
    QPushButton* importButton() const { return import_; }
    QPushButton* openButton() const { return open_; }
    QLabel* heldWalletLine() const { return held_; }
    // Shown while an earlier setup's passphrase is in the vault without a key under it.
    QLabel* earlierSetupLine() const { return earlierSetup_; }
    QLabel* noKeyStoreLine() const { return noKeyStore_; }
    ResultLine* resultLine() const { return result_; }

  private:
    void fail(const QString& message);
    // Holds the form while a key is stored, and releases it.
    void begin();
    void end();
    // Shows noKeyStoreLine once the model finds the key store can't be used.
    QCoro::Task<> showWhetherKeyStoreReady();

    AppModel& model_;
    QPushButton* create_;
    QLineEdit* key_;
    QPushButton* import_;
    QLabel* held_;
    QLabel* earlierSetup_;
    QPushButton* open_;
    ResultLine* result_;
    QLabel* noKeyStore_;
};

}  // namespace kesto
