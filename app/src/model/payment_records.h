#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "model/stored_settings.h"
#include "services/bridge/bridge_records.h"
#include "services/closed_set.h"
#include "services/json_decoding.h"
#include "services/litoshis.h"
#include "services/network.h"

namespace kesto {

// What a payment does.
enum class PaymentKind { send, moveIn, withdraw, sweep };

// Every fact of one kind of payment.
struct PaymentKindFacts {
    QStringView rawText;  // the stored form
    bool intoOwnWallet;   // it pays the wallet's own address: what it moves arrives there
};

// The kinds' one table: a kind added to the enumeration doesn't compile until it has its row
// here, and then is read back from the stored lists.
constexpr PaymentKindFacts facts(PaymentKind kind) {
    switch (kind) {
        case PaymentKind::send:
            return {u"send", false};
        case PaymentKind::moveIn:
            return {u"move", false};
        case PaymentKind::withdraw:
            return {u"withdraw", false};
        case PaymentKind::sweep:
            return {u"sweep", true};
    }
    return {};
}

// Whether `kind` is one of the enumeration's: true of exactly those with a row.
constexpr bool isPaymentKind(PaymentKind kind) {
    return !facts(kind).rawText.isEmpty();
}

// Every kind once, in the enumeration's order.
inline constexpr auto allPaymentKinds = everyMember<PaymentKind, isPaymentKind>();

// The stored form: "send", "move", "withdraw" or "sweep".
QString rawText(PaymentKind kind);
std::optional<PaymentKind> paymentKindFromRawText(QStringView text);

// A withdrawal's amount as the wallet stored it: litoshis in plain decimal digits. A text that
// isn't one counts as 0, and is stored back as it was.
Litoshis storedLitoshis(QStringView digits);
using StoredAmount = KeptAmount<&storedLitoshis>;

// A payment this wallet signed and broadcast, kept until its network's history shows it
// confirmed, or an hour passes without the bridge listing it.
struct Outgoing {
    QString txid;
    Network network = Network::kesto;
    PaymentKind kind = PaymentKind::send;
    QString to;       // the recipient the user meant; for a withdrawal its Litecoin address
    Litoshis amount;  // paid to the recipient
    Litoshis change;  // paid back to the own address
    std::vector<QString> spent;  // the coins spent, each "txid:vout"
    QDateTime time;              // when it was recorded

    // Throws: DecodingError when a key is missing or holds another type.
    static Outgoing fromJson(const QJsonValue& value, const JsonPath& at = {});
    QJsonObject toJson() const;

    bool operator==(const Outgoing&) const = default;
};

// A withdrawal this wallet sent: a KESTO payment to the bridge's reserve that the bridge
// pays out on Litecoin. The last four fields follow the bridge's answers.
struct Withdrawal {
    QString txid;  // on the KESTO chain
    QString to;    // the Litecoin address paid out to
    StoredAmount amount;
    QDateTime time;
    WithdrawalState status;  // `sending` until the bridge reports it, then the bridge's word
    std::optional<KeptDecimalLtc> pays;  // as the bridge wrote it
    std::optional<QString> paymentTxid;
    std::optional<qint64> paymentConfirmations;

    // What the bridge pays, as `pays` reads; zero while it hasn't said.
    SignedAmount paid() const { return pays ? pays->reading() : SignedAmount(); }

    // Throws: DecodingError when a key is missing or holds another type.
    static Withdrawal fromJson(const QJsonValue& value, const JsonPath& at = {});
    QJsonObject toJson() const;

    bool operator==(const Withdrawal&) const = default;

    // The wallet's own status of a withdrawal it sent, until the bridge answers for it.
    static constexpr QLatin1StringView sending{"sending"};
};

// The most records of each list that reach the settings file, newest first.
inline constexpr std::size_t storedListLimit = 50;

// The records of one list and their place in the settings file: under the list's prefix and
// the wallet's address, or the bare prefix while there is none. `Record` is Outgoing or
// Withdrawal.
template <class Record>
class StoredList {
  public:
    // `address` is the wallet's address where its holder keeps it, read at every load and save;
    // it must outlive the list. `changed` is called after every write of the records held,
    // whether or not they differ.
    StoredList(StoredListKey<Record> key, const std::optional<QString>& address,
               std::function<void()> changed);

    const std::vector<Record>& records() const { return records_; }
    void assign(std::vector<Record> records);

    // Replaces the records with those stored under the current address. A record that doesn't
    // decode is left out; when one is, the stored text is kept under the same key + ".unreadable"
    // before the list is next saved.
    void load();
    // Stores the first 50 records under the current address.
    // Returns: whether the settings file holds them now.
    bool save();
    // Puts `record` first in place of any with its txid and stores the list.
    // Returns: whether the settings file holds it now.
    bool record(Record record);
    // Puts `record` first as `record` does, without storing the list.
    void put(Record record);
    // Drops every record with `txid`, without storing the list.
    void drop(const QString& txid);

  private:
    friend bool saveTogether(StoredList<Withdrawal>& withdrawals, StoredList<Outgoing>& outgoing);

    // Adds the first 50 records under the current address to `changes`, which the caller
    // stores. Returns: whether the file needs them.
    bool stage(std::vector<SettingChange>& changes) const;

    // A stored list whose text didn't fully decode, kept until the next save of that key.
    struct UnreadableList {
        QString key;
        QByteArray text;
    };

    QString key() const;

    QLatin1StringView prefix_;
    const std::optional<QString>& address_;
    std::function<void()> changed_;
    std::vector<Record> records_;
    std::optional<UnreadableList> unreadable_;
};

extern template class StoredList<Outgoing>;
extern template class StoredList<Withdrawal>;

// Stores both lists in one write of the settings file, so that no end of the program between
// two writes keeps a withdrawal without its payment or a payment without its withdrawal.
// Returns: whether the file holds both now.
bool saveTogether(StoredList<Withdrawal>& withdrawals, StoredList<Outgoing>& outgoing);

}  // namespace kesto
