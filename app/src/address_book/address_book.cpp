/*
 * Keeps a list of named addresses in a JSON file and decides what may enter it. Loading goes from
 * readEntries through sanitizedEntries and the size limit to giveRepeatedIdsNewOnes; saving first
 * moves an unreadable file aside and then replaces the file. Adding and renaming change only the
 * object in memory, so a caller has to call save afterwards. normalizedAddress gives addresses the
 * one form in which they are stored and looked up. The book's own refusals are thrown as
 * AddressBookError, while a file that can't be decoded loads as an empty book.
 */
#include "address_book/address_book.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTimeZone>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "address_book/localized_text.h"
#include "address_book/user_text.h"
#include "services/atomic_file.h"
#include "services/core_client/wallet_core.h"
#include "services/json_decoding.h"
#include "services/private_files.h"

namespace kesto {

using namespace Qt::Literals::StringLiterals;

namespace {

// The application's own identifier: the folder of its files under the data location.
constexpr QLatin1StringView applicationId("org.kesto.Wallet");

// Composed form (NFC), so that "é" typed as one code point and as "e" plus U+0301 become the same
// text.
QString canonical(const QString& text) {
    return text.normalized(QString::NormalizationForm_C);
}

bool sameText(const QString& left, const QString& right) {
    return left == right || canonical(left) == canonical(right);
}

// A UUID in its 36-character hyphenated form, in either letter case.
QUuid readUuid(const QString& text, const JsonPath& at) {
    static const QRegularExpression form(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    // QUuid::fromString also reads other spellings, such as one in braces, and answers unreadable
    // text with a null id; checking the form first turns both into an error.
    if (!form.match(text).hasMatch()) {
        throw DecodingError(QStringLiteral("%1 is not a UUID").arg(at.text()));
    }
    return QUuid::fromString(text);
}

// An RFC 3339 internet date-time with whole seconds: "2025-03-01T14:02:09Z" or with an offset.
// Qt's own ISO reader also takes fractions, missing seconds and missing zones.
QDateTime readDate(const QString& text, const JsonPath& at) {
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(Z|([+-])(\\d{2}):(\\d{2}))$"));
    const QRegularExpressionMatch match = form.match(text);
    // A group that took no part in the match is empty and reads as 0, so a date ending in "Z"
    // passes the offset checks below.
    const auto number = [&](int group) { return match.captured(group).toInt(); };
    if (match.hasMatch()) {
        const QDate date(number(1), number(2), number(3));
        const QTime time(number(4), number(5), number(6));
        int offset = 0;
        if (match.captured(7) != "Z"_L1) {
            // Seconds east of UTC: "-05:30" gives (5 * 60 + 30) * 60 = 19800, negated on the next
            // line, so 12:00:00 there becomes 17:30:00 UTC.
            offset = (number(9) * 60 + number(10)) * 60;
            if (match.captured(8) == "-"_L1) offset = -offset;
        }
        // The pattern checks digits only; a month 13, 30 February or 24:00:00 is caught here and
        // ends in the error below.
        if (date.isValid() && time.isValid() && number(9) < 24 && number(10) < 60) {
            return QDateTime(date, time, QTimeZone(offset)).toUTC();
        }
    }
    throw DecodingError(QStringLiteral("%1 is not an ISO 8601 date").arg(at.text()));
}

// Writes the forms that fromJson accepts: the id without braces and the date in UTC, whose ISO
// text ends in "Z". A local time would be written without a zone, and readDate would refuse it.
QJsonObject entryToJson(const SavedAddress& entry) {
    return QJsonObject{
        {QStringLiteral("added"), entry.added.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("address"), entry.address},
        {QStringLiteral("id"), entry.id.toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("name"), entry.name},
        {QStringLiteral("network"), toJson(entry.network)},
    };
}

// Unlike validatedName, which trims a name the user typed, this refuses an untrimmed one: " Ann"
// in the file fails.
bool isValidName(const QString& name) {
    const QString trimmed = trimmedWhiteSpace(name);
    return !trimmed.isEmpty() && characterCount(trimmed) <= AddressBook::maxNameLength &&
           trimmed == name;
}

// The entries of the file at `path`; nothing when it is missing or doesn't read as a book.
std::optional<std::vector<SavedAddress>> readEntries(const QString& path) {
    QFile file(path);
    // A missing file and a damaged one look alike to the caller; a book without entries is
    // different, an optional that holds an empty list.
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    try {
        const JsonPath root;
        const JsonObjectReader reader(document.object(), root);
        return reader.required<std::vector<SavedAddress>>("entries"_L1);
    } catch (const DecodingError&) {
        // A decoding error that arrives here gives up the whole file, not just one entry; a later
        // save then moves that file aside.
        return std::nullopt;
    }
}

// Keeps a file that the book can't read (damaged, edited by hand, from a newer version) from
// being replaced by the book the program started with instead: that book is empty.
void moveAsideIfUnreadable(const QString& path) {
    if (!QFileInfo(path).isFile() || readEntries(path)) return;
    const QString aside = path + QStringLiteral(".unreadable");
    std::error_code error;
    // A rename replaces an older file at `aside` in one step.
    std::filesystem::rename(QFile::encodeName(path).toStdString(),
                            QFile::encodeName(aside).toStdString(), error);
    if (error) {
        throw AddressBookError(
            QStringLiteral("The address book couldn't be saved: its unreadable file couldn't be "
                           "moved aside to %1 (%2).")
                .arg(aside, QString::fromStdString(error.message())));
    }
}

// Each id names one entry, so deleting one entry never deletes another.
void giveRepeatedIdsNewOnes(std::vector<SavedAddress>& entries) {
    QSet<QUuid> seen;
    for (SavedAddress& entry : entries) {
        while (seen.contains(entry.id)) entry.id = QUuid::createUuid();
        seen.insert(entry.id);
    }
}

QDateTime wholeSeconds(const QDateTime& time) {
    const qint64 milliseconds = time.toMSecsSinceEpoch();
    // Rounds down, also before 1970, where division rounds towards zero: -1500 ms gives -1 - 1 =
    // -2 seconds, and -2000 ms stays at -2.
    const qint64 seconds = milliseconds / 1000 - (milliseconds % 1000 < 0 ? 1 : 0);
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
}

}  // namespace

// Checks the form of the values only. The rules on names, addresses and duplicates are left to
// sanitizedEntries, which drops single entries instead of failing the file.
SavedAddress SavedAddress::fromJson(const QJsonValue& value, const JsonPath& at) {
    const JsonObjectReader reader(value, at);
    SavedAddress entry;
    entry.id = readUuid(reader.required<QString>("id"_L1), at.key("id"_L1));
    entry.name = reader.required<QString>("name"_L1);
    entry.address = reader.required<QString>("address"_L1);
    entry.network = reader.required<Network>("network"_L1);
    entry.added = readDate(reader.required<QString>("added"_L1), at.key("added"_L1));
    return entry;
}

bool SavedAddress::operator==(const SavedAddress& other) const {
    return id == other.id && sameText(name, other.name) && sameText(address, other.address) &&
           network == other.network && added == other.added;
}

// Nothing is changed before push_back at the end, which is what leaves the book as it was when a
// check throws. `validate` must hold a function: an empty one throws std::bad_function_call, which
// isn't an AddressBookError.
SavedAddress AddressBook::add(const QString& name, const QString& address, Network network,
                              const QDateTime& now, const Validator& validate) {
    const QString trimmedName = validatedName(name);
    const QString normalized = normalizedAddress(address);
    if (normalized.isEmpty()) throw AddressBookError(QStringLiteral("Enter an address."));
    validate(normalized);
    if (const std::optional<SavedAddress> existing = entryMatching(normalized, network)) {
        throw AddressBookError(QStringLiteral("This ") + displayName(network) +
                               QStringLiteral(" address is already saved as \u201c") +
                               existing->name + QStringLiteral("\u201d."));
    }
    if (std::ssize(entries) >= maxEntries) {
        throw AddressBookError(QStringLiteral(
            "The address book is full (200 addresses). Delete one to save another."));
    }
    entries.push_back({QUuid::createUuid(), trimmedName, normalized, network, wholeSeconds(now)});
    return entries.back();
}

void AddressBook::rename(const QUuid& id, const QString& name) {
    // The name is checked before the id. Another entry may already have the same name: names
    // needn't be unique.
    const QString trimmedName = validatedName(name);
    const auto entry = std::ranges::find_if(
        entries, [&](const SavedAddress& candidate) { return candidate.matchesID(id); });
    if (entry == entries.end()) {
        throw AddressBookError(QStringLiteral("That address is no longer in the address book."));
    }
    entry->name = trimmedName;
}

std::optional<SavedAddress> AddressBook::entryMatching(const QString& address,
                                                       std::optional<Network> network) const {
    const QString normalized = normalizedAddress(address);
    if (normalized.isEmpty()) return std::nullopt;
    // Without a network the earliest entry on whichever network wins; with one there is at most
    // one match in a book built by load and add.
    for (const SavedAddress& entry : entries) {
        if (sameText(entry.address, normalized) && (!network || entry.network == *network)) {
            return entry;
        }
    }
    return std::nullopt;
}

std::vector<SavedAddress> AddressBook::entriesMatching(const QString& query,
                                                       const std::set<Network>& networks) const {
    std::vector<SavedAddress> sorted = entries;
    const LocalizedOrder order;
    std::ranges::stable_sort(sorted, [&](const SavedAddress& left, const SavedAddress& right) {
        const int byName = order.compare(left.name, right.name);
        return byName != 0 ? byName < 0 : left.added < right.added;
    });

    const QString trimmedQuery = trimmedWhiteSpace(query);
    std::optional<LocalizedSearch> search;
    // LocalizedSearch must not get an empty query, so a blank one leaves `search` unset and the
    // entries are filtered by network alone.
    if (!trimmedQuery.isEmpty()) search.emplace(trimmedQuery);
    std::vector<SavedAddress> kept;
    for (SavedAddress& entry : sorted) {
        if (!networks.contains(entry.network)) continue;
        if (search && !search->isFoundIn(entry.name) && !search->isFoundIn(entry.address)) {
            continue;
        }
        kept.push_back(std::move(entry));
    }
    return kept;
}

QString AddressBook::validatedName(const QString& name) {
    const QString trimmed = trimmedWhiteSpace(name);
    if (trimmed.isEmpty()) throw AddressBookError(QStringLiteral("Give the address a name."));
    if (characterCount(trimmed) > maxNameLength) {
        throw AddressBookError(QStringLiteral("Names can be at most 60 characters."));
    }
    return trimmed;
}

QString AddressBook::fileURL() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + u'/' + applicationId + QStringLiteral("/address-book.json");
}

AddressBook AddressBook::load(const QString& path) {
    std::optional<std::vector<SavedAddress>> decoded = readEntries(path);
    if (!decoded) return {};
    AddressBook book;
    // Cleaning comes before cutting, so bad entries don't use up places: of 250 entries with 60
    // dropped, the remaining 190 all stay. Ids come last, once it is known which entries survive.
    // A replaced id isn't written back, so until the book is saved the next load draws another
    // one.
    book.entries = sanitizedEntries(*decoded);
    if (std::ssize(book.entries) > maxEntries) {
        book.entries.resize(static_cast<std::size_t>(maxEntries));
    }
    giveRepeatedIdsNewOnes(book.entries);
    return book;
}

void AddressBook::save(const QString& path) const {
    const QString folder = QFileInfo(path).absolutePath();
    createApplicationFolder(folder);
    if (!QFileInfo(folder).isDir()) {
        throw AddressBookError(
            QStringLiteral("The address book's folder %1 couldn't be created.").arg(folder));
    }
    // Has to come before the replacement below, which would otherwise overwrite the only copy of
    // the unreadable file.
    moveAsideIfUnreadable(path);

    QJsonArray array;
    for (const SavedAddress& entry : entries) array.append(entryToJson(entry));
    const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("entries"), array}})
                                 .toJson(QJsonDocument::Indented);
    if (const std::optional<QString> failure = replaceFile(path, bytes)) {
        throw AddressBookError(
            QStringLiteral("The address book couldn't be saved: %1.").arg(*failure));
    }
}

QString normalizedAddress(const QString& text) {
    const QString trimmed = trimmedWhiteSpace(text);
    // The default lower-case mapping, the same in every locale.
    const QString lower = trimmed.toLower();
    // Only the "ltc1" form is lowered: " LTC1QXY " becomes "ltc1qxy", while another address keeps
    // its letters, whose case may matter. Running the result through again changes nothing, which
    // is how sanitizedEntries recognises a stored address.
    return lower.startsWith("ltc1"_L1) ? lower : trimmed;
}

std::vector<SavedAddress> sanitizedEntries(const std::vector<SavedAddress>& entries) {
    std::vector<SavedAddress> kept;
    QSet<QString> seen;
    for (const SavedAddress& entry : entries) {
        if (!isValidName(entry.name)) continue;
        if (entry.address.isEmpty() || entry.address != normalizedAddress(entry.address)) continue;
        // The key starts with the network, so one address may stay once per network. It is noted
        // only for an entry that is kept: a rejected one doesn't push out a good one further on.
        const QString key = rawText(entry.network) + u':' + canonical(entry.address);
        if (seen.contains(key)) continue;
        seen.insert(key);
        kept.push_back(entry);
    }
    return kept;
}

bool isValidAddress(const QString& text) {
    return !addressProblem(text);
}

std::optional<QString> addressProblem(const QString& text) {
    const QString normalized = normalizedAddress(text);
    if (normalized.isEmpty()) return QStringLiteral("enter an address");
    try {
        // Only the throwing counts; the decoded value isn't used. A UserError becomes the returned
        // sentence, any other exception goes on to the caller.
        WalletCore::decodeAddress(normalized);
    } catch (const UserError& error) {
        return error.message();
    }
    return std::nullopt;
}

}  // namespace kesto
