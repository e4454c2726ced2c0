#pragma once

#include <QAbstractButton>

#include "address_book/address_book.h"

namespace kesto {

class SavedAddressLabel;

// One entry of the saved-address picker: its label as a plain button over the whole row.
class PickerRow : public QAbstractButton {
    Q_OBJECT

  public:
    explicit PickerRow(const SavedAddress& entry, QWidget* parent = nullptr);

    const SavedAddress& entry() const { return entry_; }
    // The same entry as it is now: a new name is written where the row shows it and says it.
    void setEntry(const SavedAddress& entry);
    SavedAddressLabel* label() const { return label_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    SavedAddress entry_;
    SavedAddressLabel* label_;
};

}  // namespace kesto
