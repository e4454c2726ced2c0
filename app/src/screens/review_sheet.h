#pragma once

#include <QDialog>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "address_book/address_book.h"
#include "model/pending_payment.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kesto {

class AppModel;
class ResultLine;
class SheetLayout;

// The one place a payment is signed: every output of the planned payment with what it is for,
// the address it pays and the name it is saved under, the network fee and the total, a note on
// what the bridge does with it, then Cancel and the sign button. The outcome shows in place;
// the sheet stays open until the user closes it.
class ReviewSheet : public QDialog {
    Q_OBJECT

  public:
    ReviewSheet(AppModel& model, PendingPayment payment, QWidget* parent = nullptr);
    ~ReviewSheet() override;

    const PendingPayment& payment() const { return payment_; }
    bool signing() const { return signing_; }
    const std::optional<QString>& sentTxid() const { return sentTxid_; }
    const std::optional<QString>& error() const { return error_; }

    // Starts the confirmation of the payment and returns at once; the outcome shows in the
    // sheet when it ends.
    void sign();

    // Closing is refused while the payment is being signed: a confirmation under way goes on
    // to broadcast whether or not the sheet is there, so the user waits for its outcome.
    void reject() override;
    // However the sheet ends, the imported wallet's session of a sweep is closed.
    void done(int result) override;

    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* signButton() const { return sign_; }
    QPushButton* doneButton() const { return done_; }
    ResultLine* sentLine() const { return sentLine_; }
    ResultLine* errorLine() const { return errorLine_; }
    QLabel* noteLabel() const { return note_; }
    QLabel* feeWarningLabel() const { return feeWarning_; }
    QWidget* linesPanel() const { return panel_; }
    QScrollArea* body() const;

  signals:
    // The confirmation that `sign` started has ended, sent or failed.
    void signingEnded();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    // One row of the lines panel, as shown.
    struct Line {
        QString label;
        bool output = false;  // an output of the plan, rather than a sum
        bool strong = false;
        std::optional<QString> detail;  // the address or script, in full
        std::optional<SavedAddress> saved;
        Network expected = Network::kesto;  // the network the saved entry should be for
        std::optional<QString> amount;

        bool operator==(const Line&) const = default;
    };

    // The rows of the lines panel and the note under them, from the model as it is now.
    std::vector<Line> lines() const;
    Line outputLine(const PlannedOutput& output) const;
    QString label(const PlannedOutput& output) const;
    std::optional<SavedAddress> savedEntry(const PlannedOutput& output, Network& expected) const;
    bool isOwn(const PlannedOutput& output) const;
    quint64 ownTotal() const;
    std::optional<QString> note() const;
    // Whether the model would sign the payment now: the sign button's state.
    bool signable() const;
    // The line above the sign button when the network fee is out of proportion.
    std::optional<QString> feeWarning() const;
    QString confirmationsText() const;

    QCoro::Task<> confirm();
    void setSigning(bool signing);
    void redraw();
    void showState();
    // Activates the sheet with the focus on its default button.
    void takeKeyboard();
    void fitHeight();
    void closeSweepSession();

    AppModel& model_;
    PendingPayment payment_;
    bool signing_ = false;
    std::optional<QString> sentTxid_;
    std::optional<QString> error_;

    std::vector<Line> shownLines_;
    SheetLayout* sheetLayout_ = nullptr;
    QWidget* panel_;
    QVBoxLayout* panelLayout_;
    QLabel* note_;
    QLabel* feeWarning_;
    ResultLine* sentLine_;
    ResultLine* errorLine_;
    QPushButton* cancel_;
    QPushButton* sign_;
    QPushButton* done_;
};

}  // namespace kesto
