#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

#include "components/action_result.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kesto {

class AppModel;
class CopyButton;
class ResultLine;
class SecretBytes;

// The Settings section: the key shown as WIF for a backup after the passphrase, the bridge
// server, the import of a wallet file, the removal of the wallet after a confirmation and the
// passphrase, and the version with the update check. One result line reports the server
// change, the key display and the removal.
class SettingsView : public QWidget {
    Q_OBJECT

  public:
    explicit SettingsView(AppModel& model, QWidget* parent = nullptr);
    ~SettingsView() override;

    // The action of "Save": an https address goes to the model, anything else is refused.
    void applyServer();
    // The action of "Show key (passphrase)": the key as WIF once the passphrase is given.
    QCoro::Task<> showKey();

    QLabel* keyLabel() const { return key_; }
    CopyButton* keyCopyButton() const { return copyKey_; }
    QPushButton* hideKeyButton() const { return hideKey_; }
    QPushButton* showKeyButton() const { return showKey_; }
    QLineEdit* serverField() const { return server_; }
    QPushButton* saveServerButton() const { return saveServer_; }
    QWidget* importSection() const { return importSection_; }
    QPushButton* removeButton() const { return remove_; }
    // The removal's confirmation while it is up.
    QMessageBox* removeConfirmation() const { return confirmRemove_; }
    ResultLine* resultLine() const { return result_; }
    QLabel* versionLabel() const { return version_; }
    QPushButton* updatesButton() const { return updates_; }

  signals:
    // "Check for updates" was pressed; it is enabled only in builds with an update key.
    void checkForUpdates();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void showWif(const SecretBytes& wif);
    void hideWif();
    void confirmRemoving();
    QCoro::Task<> removeWallet();
    void setResult(std::optional<ActionResult> result);

    AppModel& model_;
    QWidget* keyBox_;
    QLabel* key_;
    CopyButton* copyKey_;
    QPushButton* hideKey_;
    QPushButton* showKey_;
    QLineEdit* server_;
    QPushButton* saveServer_;
    QWidget* importSection_;
    QPushButton* remove_;
    ResultLine* result_;
    QLabel* version_;
    QPushButton* updates_;
    QPointer<QMessageBox> confirmRemove_;
    // The WIF on screen; the label and the copy button share its characters.
    QString shownWif_;
};

}  // namespace kesto
