#pragma once

#include <QPushButton>

#include <functional>
#include <set>
#include <vector>

#include "address_book/address_book.h"
#include "components/keyed_rows.h"
#include "components/live_label.h"

class QLabel;
class QLineEdit;
class QScrollArea;

namespace kesto {

class AppModel;
class PickerRow;
class Popover;

// "Saved addresses": opens a popover that lists the saved addresses of `networks`, with a search
// field, and hands the one the user picks to `onPick`. Follows the model's book while open.
class SavedAddressPicker : public QPushButton {
    Q_OBJECT

  public:
    using PickHandler = std::function<void(const SavedAddress&)>;

    SavedAddressPicker(AppModel& model, std::set<Network> networks, PickHandler onPick,
                       QWidget* parent = nullptr);

    bool showing() const;
    QString query() const;

    Popover* popover() const { return popover_; }
    QLineEdit* searchField() const { return search_; }
    // The rows shown, in order, and the line shown instead of them.
    std::vector<PickerRow*> rows() const;
    // Every row, those the search hides included: a list to a screen reader.
    const KeyedRows<PickerRow>& column() const { return *column_; }
    QLabel* emptyLine() const { return empty_; }

  protected:
    // Down from the search field into the rows and between them, Up back; Return picks the
    // focused row, or from the search field the first.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void open();
    void focusRow(PickerRow* row);
    void refresh();
    void refreshIfShowing();
    void pick(const SavedAddress& entry);
    QString emptyText() const;

    AppModel& model_;
    std::set<Network> networks_;
    PickHandler onPick_;
    Popover* popover_;
    QLineEdit* search_;
    QScrollArea* scroll_;
    KeyedRows<PickerRow>* column_;
    LiveLabel* empty_;
};

}  // namespace kesto
