/*
 * Turns payments and withdrawals into JSON and back, and keeps each list in the settings file
 * under a key made of its prefix and the wallet's address. Loading decodes the stored text record
 * by record and hands the result to assign(), through which every change of the held records
 * passes. Saving has two steps: stage() works out which settings have to change, and
 * storeSettings() writes them, so saveTogether() can put two lists into one write. A save forgets
 * the unreadable text it kept only after that write has succeeded.
 */
#include "model/payment_records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "model/stored_settings.h"

namespace kesto {

using namespace Qt::Literals::StringLiterals;

namespace {

// Stored dates count seconds, with their fraction, from 1 January 2001 00:00:00 UTC.
const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

// Half past one second after the reference date gives 1.5 only if read as 1500 ms; times before
// that date come out negative, and dateFromJson takes them back.
double referenceSeconds(const QDateTime& time) {
    return static_cast<double>(referenceDate.msecsTo(time)) / 1000.0;
}

QDateTime dateFromJson(const JsonObjectReader& reader, QLatin1StringView key, const JsonPath& at) {
    const double seconds = reader.required<double>(key);
    // Past a few thousand years milliseconds no longer fit: such a date is no date.
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e14) {
        throw DecodingError(u'"' + at.key(key).text() + QStringLiteral("\" is not a date"));
    }
    // At the bound, 1e14 seconds make 1e17 milliseconds, well inside a 64-bit integer. NaN needs
    // the isfinite test above, since comparing it with the bound is false.
    return referenceDate.addMSecs(std::llround(seconds * 1000.0));
}

Litoshis litoshisFromJson(const JsonObjectReader& reader, QLatin1StringView key,
                          const JsonPath& at) {
    const qint64 value = reader.required<qint64>(key);
    // Checked before the cast, which would turn -1 into 18446744073709551615 litoshis.
    if (value < 0) {
        throw DecodingError(u'"' + at.key(key).text() + QStringLiteral("\" is negative"));
    }
    return Litoshis(static_cast<quint64>(value));
}

PaymentKind kindFromJson(const JsonObjectReader& reader, QLatin1StringView key,
                         const JsonPath& at) {
    const QString text = reader.required<QString>(key);
    const std::optional<PaymentKind> kind = paymentKindFromRawText(text);
    // An unknown kind fails the record instead of passing as the default, `send`.
    if (!kind) throwUnexpectedText(text, at.key(key), "a kind of payment"_L1);
    return *kind;
}

// Takes records from the front, where put() places the newest: of 51, the last is left out of the
// file but stays in memory. Equal lists give equal text, which stage() relies on to skip a write.
template <class Record>
QByteArray listText(const std::vector<Record>& records) {
    QJsonArray array;
    const std::size_t count = std::min(records.size(), storedListLimit);
    for (std::size_t i = 0; i < count; ++i) array.append(records[i].toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// The records of the list stored under `key` that decode, in their order; `unreadable` gets
// the stored text when any part of it didn't.
template <class Record>
std::vector<Record> readList(const QString& key, std::optional<QByteArray>& unreadable) {
    unreadable.reset();
    const QVariant stored = openSettings()->value(key);
    // A key never stored is an empty list, not an unreadable one.
    if (!stored.isValid()) return {};
    const QByteArray text = stored.toByteArray();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray()) {
        unreadable = text;
        return {};
    }
    const QJsonArray array = document.array();
    std::vector<Record> records;
    records.reserve(static_cast<std::size_t>(array.size()));
    const JsonPath root;
    for (qsizetype i = 0; i < array.size(); ++i) {
        // Caught for each record, so one bad record costs only itself: if the second of three
        // fails, the first and third are returned and `unreadable` gets the whole text.
        try {
            records.push_back(Record::fromJson(array.at(i), root.index(i)));
        } catch (const DecodingError&) {
            unreadable = text;
        }
    }
    return records;
}

}  // namespace

Litoshis storedLitoshis(QStringView digits) {
    // A sign isn't a plain digit, so "+5" counts as 0.
    if (digits.startsWith(u'+')) return Litoshis();
    return LitoshiDigits::read(digits).value_or(Litoshis());
}

QString rawText(PaymentKind kind) {
    return facts(kind).rawText.toString();
}

// The match is exact: "move" gives moveIn, "Move" gives nothing.
std::optional<PaymentKind> paymentKindFromRawText(QStringView text) {
    for (PaymentKind kind : allPaymentKinds) {
        if (text == facts(kind).rawText) return kind;
    }
    return std::nullopt;
}

Outgoing Outgoing::fromJson(const QJsonValue& value, const JsonPath& at) {
    const JsonObjectReader reader(value, at);
    Outgoing record;
    record.txid = reader.required<QString>("txid"_L1);
    record.network = reader.required<Network>("network"_L1);
    record.kind = kindFromJson(reader, "kind"_L1, at);
    record.to = reader.required<QString>("to"_L1);
    record.amount = litoshisFromJson(reader, "amount"_L1, at);
    record.change = litoshisFromJson(reader, "change"_L1, at);
    record.spent = reader.required<std::vector<QString>>("spent"_L1);
    record.time = dateFromJson(reader, "time"_L1, at);
    return record;
}

// The keys and types have to stay those fromJson() requires; a record written otherwise would be
// left out at the next load.
QJsonObject Outgoing::toJson() const {
    QJsonArray coins;
    for (const QString& coin : spent) coins.append(coin);
    return QJsonObject{
        {QStringLiteral("txid"), txid},
        {QStringLiteral("network"), rawText(network)},
        {QStringLiteral("kind"), rawText(kind)},
        {QStringLiteral("to"), to},
        {QStringLiteral("amount"), static_cast<qint64>(amount.count())},
        {QStringLiteral("change"), static_cast<qint64>(change.count())},
        {QStringLiteral("spent"), coins},
        {QStringLiteral("time"), referenceSeconds(time)},
    };
}

Withdrawal Withdrawal::fromJson(const QJsonValue& value, const JsonPath& at) {
    const JsonObjectReader reader(value, at);
    Withdrawal record;
    record.txid = reader.required<QString>("txid"_L1);
    record.to = reader.required<QString>("to"_L1);
    // Read as text, so that the stored form survives even where it doesn't read as an amount.
    record.amount = reader.required<QString>("amount"_L1);
    record.time = dateFromJson(reader, "time"_L1, at);
    record.status = reader.required<WithdrawalState>("status"_L1);
    record.pays = reader.optional<KeptDecimalLtc>("pays"_L1);
    record.paymentTxid = reader.optional<QString>("paymentTxid"_L1);
    record.paymentConfirmations = reader.optional<qint64>("paymentConfirmations"_L1);
    return record;
}

QJsonObject Withdrawal::toJson() const {
    QJsonObject object{
        {QStringLiteral("txid"), txid},
        {QStringLiteral("to"), to},
        {QStringLiteral("amount"), amount.text()},
        {QStringLiteral("time"), referenceSeconds(time)},
        {QStringLiteral("status"), status.text()},
    };
    // What the bridge hasn't said is left out of the object, and fromJson() reads these three keys
    // as optional.
    if (pays) object.insert(QStringLiteral("pays"), pays->text());
    if (paymentTxid) object.insert(QStringLiteral("paymentTxid"), *paymentTxid);
    if (paymentConfirmations) {
        object.insert(QStringLiteral("paymentConfirmations"), *paymentConfirmations);
    }
    return object;
}

template <class Record>
StoredList<Record>::StoredList(StoredListKey<Record> key, const std::optional<QString>& address,
                               std::function<void()> changed)
    : prefix_(key.prefix), address_(address), changed_(std::move(changed)) {}

// The key follows the wallet's address at once, but the records change only by load() or assign().
// After a change of address one of these has to come before the next save, or the former wallet's
// records are written under the new key.
template <class Record>
QString StoredList<Record>::key() const {
    return prefix_ + address_.value_or(QString());
}

template <class Record>
void StoredList<Record>::assign(std::vector<Record> records) {
    records_ = std::move(records);
    // Called once the new records are in place, so the callback sees them. It must not be empty:
    // calling an empty std::function throws.
    changed_();
}

template <class Record>
void StoredList<Record>::load() {
    const QString stored = key();
    std::optional<QByteArray> unreadable;
    std::vector<Record> records = readList<Record>(stored, unreadable);
    // Settled before assign(), so that a save made from its callback already finds the unreadable
    // text.
    unreadable_.reset();
    if (unreadable) unreadable_ = UnreadableList{stored, *unreadable};
    assign(std::move(records));
}

template <class Record>
bool StoredList<Record>::stage(std::vector<SettingChange>& changes) const {
    // The kept text is written only if it came from this same key, so one address's text never
    // lands beside another's list. While there is such text, the comparison with the file is
    // skipped and the list is written.
    const QString stored = key();
    const QByteArray text = listText(records_);
    // What couldn't be read stays beside the list instead of vanishing under the first save.
    if (unreadable_ && unreadable_->key == stored) {
        changes.push_back({stored + QStringLiteral(".unreadable"), QVariant(unreadable_->text)});
    } else if (openSettings()->value(stored).toByteArray() == text) {
        // Every pass saves the withdrawals; the file is rewritten only when they changed.
        return false;
    }
    changes.push_back({stored, QVariant(text)});
    return true;
}

// The whole list is written from this copy, not merged with the file's: the program holds the
// settings folder's lock, so no other one writes the file while this one runs.
template <class Record>
bool StoredList<Record>::save() {
    std::vector<SettingChange> changes;
    // Nothing staged means the file already holds this list, which counts as success.
    if (!stage(changes)) return true;
    if (!storeSettings(changes)) return false;
    unreadable_.reset();
    return true;
}

template <class Record>
void StoredList<Record>::put(Record record) {
    std::vector<Record> list = records_;
    // The txid is compared before `record` is moved from below. Putting a new B into A, B, C gives
    // B, A, C.
    std::erase_if(list, [&](const Record& old) { return old.txid == record.txid; });
    list.insert(list.begin(), std::move(record));
    assign(std::move(list));
}

template <class Record>
void StoredList<Record>::drop(const QString& txid) {
    // Working on a copy lets `txid` refer to a string inside the held records, which stay
    // untouched until assign().
    std::vector<Record> list = records_;
    std::erase_if(list, [&](const Record& old) { return old.txid == txid; });
    assign(std::move(list));
}

template <class Record>
bool StoredList<Record>::record(Record record) {
    // The record is held in memory, and the callback has run, even when the save then fails; the
    // caller learns of that from the result.
    put(std::move(record));
    return save();
}

// The templates' bodies are in this source file, so another record type needs its own line here to
// link.
template class StoredList<Outgoing>;
template class StoredList<Withdrawal>;

bool saveTogether(StoredList<Withdrawal>& withdrawals, StoredList<Outgoing>& outgoing) {
    std::vector<SettingChange> changes;
    // Both lists are staged before either result is tested; joining the calls with || would skip
    // the second whenever the first had changes.
    const bool withdrawalsStaged = withdrawals.stage(changes);
    const bool outgoingStaged = outgoing.stage(changes);
    if (!withdrawalsStaged && !outgoingStaged) return true;
    if (!storeSettings(changes)) return false;
    withdrawals.unreadable_.reset();
    outgoing.unreadable_.reset();
    return true;
}

}  // namespace kesto
