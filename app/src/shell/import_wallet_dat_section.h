#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

#include "model/pending_payment.h"
#include "shell/import_wallet_dat_sheet.h"

class QPushButton;

namespace kesto {

class AppModel;

// The settings block that explains the import of a Litecoin Core wallet and opens its sheet.
// A sweep the sheet prepared goes under review only once the sheet has closed, so that the
// review never opens over it.
class ImportWalletDatSection : public QWidget {
    Q_OBJECT

  public:
    explicit ImportWalletDatSection(AppModel& model, QWidget* parent = nullptr);
    ~ImportWalletDatSection() override;

    // Shows the import sheet.
    void startImport();
    // Puts the sweep the closed sheet prepared, if any, under review.
    void handOff();

    bool importing() const { return sheet_ != nullptr; }
    // The sheet while it is shown.
    ImportWalletDatSheet* sheet() const { return sheet_; }
    QPushButton* importButton() const { return import_; }

  private:
    void sheetClosed();
    void updateButton();

    AppModel& model_;
    std::optional<PendingPayment> prepared_;
    QPointer<ImportWalletDatSheet> sheet_;
    QPushButton* import_;
};

}  // namespace kesto
