/*
 * Hands loading and saving of outgoing payments and withdrawals to their stores, and deletes a
 * saved address by writing an edited copy of the book before publishing it.
 */
#include "model/app_model.h"

namespace kesto {

void AppModel::loadOutgoing() {
    outgoing_.load();
}

void AppModel::loadWithdrawals() {
    withdrawals_.load();
}

bool AppModel::saveOutgoing() {
    return outgoing_.save();
}

bool AppModel::saveWithdrawals() {
    return withdrawals_.save();
}

void AppModel::deleteSavedAddress(const QUuid& id) {
    AddressBook book = addressBook_;
    std::erase_if(book.entries, [&](const SavedAddress& entry) { return entry.matchesID(id); });
    book.save(AddressBook::fileURL());
    setAddressBook(std::move(book));
}

}  // namespace kesto
