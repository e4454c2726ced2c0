#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <vector>

#include "services/json_decoding.h"
#include "services/network.h"
#include "services/user_error.h"

namespace kesto {

// A refusal of an address-book operation, or a failure to write its file.
class AddressBookError : public UserError {
  public:
    using UserError::UserError;
};

// One saved address: a name the user gave it, on one network.
struct SavedAddress {
    QUuid id;
    QString name;
    QString address;  // normalised: see normalizedAddress
    Network network = Network::kesto;
    QDateTime added;  // whole seconds, UTC

    // Names and addresses compare as canonically equivalent Unicode texts.
    bool operator==(const SavedAddress& other) const;

    bool matchesID(const QUuid& other) const { return id == other; }

    // One entry of the file: every key required, "id" in either letter case, "added" an
    // RFC 3339 date-time without fractional seconds.
    // Throws: DecodingError naming the key at fault.
    static SavedAddress fromJson(const QJsonValue& value, const JsonPath& at = {});
};

// The whole address book, in the order the user added the entries.
struct AddressBook {
    static constexpr qsizetype maxEntries = 200;
    static constexpr qsizetype maxNameLength = 60;

    std::vector<SavedAddress> entries;

    bool operator==(const AddressBook& other) const = default;

    // Where the book lives: "address-book.json" in the application's folder under the XDG
    // data location. Computed on each call; cannot fail.
    static QString fileURL();

    // The book held in `path`, cleaned with sanitizedEntries and cut to its first maxEntries.
    // Returns: an empty book when the file is missing, unreadable or not a valid book; the
    // file itself is never changed.
    static AddressBook load(const QString& path);

    // Writes the book to `path` as pretty-printed JSON with sorted keys, atomically, after
    // creating the file's folder.
    // Throws: AddressBookError when the folder can't be made or the file can't be written;
    // the old file then stays as it was.
    void save(const QString& path) const;
};

// The address as the book stores it: trimmed, and lower-cased when it is a "ltc1" address.
QString normalizedAddress(const QString& text);

// The entries that obey the book's rules, in their order: a trimmed name of 1 to 60
// characters, a normalised non-empty address, and only the first entry of each network and
// address. Drops the others without a word.
std::vector<SavedAddress> sanitizedEntries(const std::vector<SavedAddress>& entries);

}  // namespace kesto
