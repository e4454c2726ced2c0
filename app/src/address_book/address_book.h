#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <set>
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
    QString name;     // trimmed, 1 to 60 characters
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

// The whole address book, in the order the user added the entries. A plain value: writers
// change a copy, save it, and only then hand it to the model.
struct AddressBook {
    static constexpr qsizetype maxEntries = 200;
    static constexpr qsizetype maxNameLength = 60;

    // Checks an address before it is saved; throws the reason it is refused.
    using Validator = std::function<void(const QString& address)>;

    std::vector<SavedAddress> entries;

    bool operator==(const AddressBook& other) const = default;

    // Adds a new entry at the end, named `name` trimmed, for `address` normalised, dated `now`
    // cut down to whole seconds.
    // Returns: the new entry.
    // Throws: AddressBookError for a bad name, an empty address, an address already saved for
    // `network` or a full book, checked in that order, with `validate`'s own error between the
    // address and the duplicate; the book is then unchanged.
    SavedAddress add(const QString& name, const QString& address, Network network,
                     const QDateTime& now, const Validator& validate);

    // Gives the entry `id` the name `name` trimmed; nothing else about it changes.
    // Throws: AddressBookError for a bad name or when no entry has that id.
    void rename(const QUuid& id, const QString& name);

    // The first entry, in book order, that holds `address` normalised, on `network` when one
    // is given. Nothing when the address normalises to an empty text.
    std::optional<SavedAddress> entryMatching(const QString& address,
                                              std::optional<Network> network) const;

    // The entries to list: those on one of `networks` whose name or address contains `query`
    // trimmed (every one when it trims to nothing), in the user's locale's order of names,
    // the older first among equal names.
    std::vector<SavedAddress> entriesMatching(const QString& query,
                                              const std::set<Network>& networks) const;

    // Returns: `name` trimmed.
    // Throws: AddressBookError "Give the address a name." or "Names can be at most 60
    // characters.".
    static QString validatedName(const QString& name);

    // Where the book lives: "address-book.json" in the application's folder under the XDG
    // data location. Computed on each call; cannot fail.
    static QString fileURL();

    // The book held in `path`, cleaned with sanitizedEntries and cut to its first maxEntries;
    // an entry whose id an earlier one already has gets a new random id.
    // Returns: an empty book when the file is missing, unreadable or not a valid book; the
    // file itself is never changed.
    static AddressBook load(const QString& path);

    // Writes the book to `path` as pretty-printed JSON with sorted keys, atomically, after
    // creating the file's folder. A file already at `path` that doesn't read as a book is
    // first moved aside to `path` + ".unreadable", replacing an older one there.
    // Throws: AddressBookError when the folder can't be made, the unreadable file can't be
    // moved aside or the file can't be written; the old file then stays as it was.
    void save(const QString& path) const;
};

// The address as the book stores it: trimmed of spaces, tabs and line breaks, and wholly
// lower-cased when it is a "ltc1" address in any letter case.
QString normalizedAddress(const QString& text);

// The entries that obey the book's rules, in their order: a trimmed name of 1 to 60
// characters, a normalised non-empty address, and only the first entry of each network and
// address. Drops the others without a word.
std::vector<SavedAddress> sanitizedEntries(const std::vector<SavedAddress>& entries);

// Whether the wallet core takes `text` normalised as an address it can pay; never throws.
bool isValidAddress(const QString& text);

// What is wrong with `text` as an address: "enter an address" when it normalises to nothing,
// the wallet core's sentence when the core refuses it, nothing when it is good.
std::optional<QString> addressProblem(const QString& text);

}  // namespace kesto
