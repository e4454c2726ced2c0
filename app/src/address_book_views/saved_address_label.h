#pragma once

#include <QString>
#include <QWidget>

#include "address_book/address_book.h"

class QLabel;

namespace kesto {

class ElidedLabel;
class NetworkTag;

// `address` as a saved-address label shows it: its first 8 characters, "…" and its last 6 when
// it has 17 or more, else all of it.
QString shortenedAddress(const QString& address);

// One saved address: its name on one line with its network's tag, then the shortened address.
class SavedAddressLabel : public QWidget {
    Q_OBJECT

  public:
    explicit SavedAddressLabel(const SavedAddress& entry, QWidget* parent = nullptr);

    const SavedAddress& entry() const { return entry_; }
    // The same entry under another name.
    void setName(const QString& name);
    ElidedLabel* nameLabel() const { return name_; }
    NetworkTag* networkTag() const { return tag_; }
    QLabel* addressLabel() const { return address_; }

  private:
    SavedAddress entry_;
    ElidedLabel* name_;
    NetworkTag* tag_;
    QLabel* address_;
};

}  // namespace kesto
