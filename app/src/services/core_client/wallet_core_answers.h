#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <vector>

namespace kesto {

// One output of a planned or decoded transaction, as the review shows it.
struct PlannedOutput {
    quint64 value = 0;  // litoshis
    QString script;     // lower-case hex
    QString kind;       // "address", "data" or "other"
    std::optional<QString> address;
    // For a data output that holds a withdrawal instruction: the Litecoin address it names.
    std::optional<QString> withdrawalTo;

    // Reads one output object of an answer; never fails: a missing or unreadable value is 0,
    // a missing kind is "other".
    static PlannedOutput fromAnswer(const QJsonObject& answer);

    friend bool operator==(const PlannedOutput&, const PlannedOutput&) = default;
};

// A planned transaction: its outputs in transaction order, its fee and the sum of its coins.
struct PaymentPlan {
    std::vector<PlannedOutput> outputs;
    quint64 fee = 0;
    quint64 totalIn = 0;

    friend bool operator==(const PaymentPlan&, const PaymentPlan&) = default;
};

// The plan of a sweep, with the unsigned transaction that signing must reproduce.
struct SweepPlan {
    PaymentPlan plan;
    QString unsignedHex;

    friend bool operator==(const SweepPlan&, const SweepPlan&) = default;
};

// A signed transaction, ready to broadcast.
struct SignedTransaction {
    QString hex;
    QString txid;
    quint64 fee = 0;

    friend bool operator==(const SignedTransaction&, const SignedTransaction&) = default;
};

// A transaction as the core decodes it. Each input is the spent txid, ":" and the output index.
struct DecodedTransaction {
    QString txid;
    std::vector<QString> inputs;
    std::vector<PlannedOutput> outputs;

    friend bool operator==(const DecodedTransaction&, const DecodedTransaction&) = default;
};

// One coin of an opened wallet file to sweep; `keyRef` numbers its key in the session.
struct SweepCoin {
    QString txid;
    qint64 vout = 0;
    qint64 keyRef = 0;

    friend bool operator==(const SweepCoin&, const SweepCoin&) = default;
};

// What the core tells of a wallet file before it is opened.
struct WalletDatInfo {
    QString format;  // "legacy" or "descriptor"; empty when the answer lacks it
    bool encrypted = false;
    qint64 keyCount = 0;
    std::optional<QString> network;  // nothing when the core doesn't know it

    friend bool operator==(const WalletDatInfo&, const WalletDatInfo&) = default;
};

// One address of an opened wallet file, to look for coins on.
struct ScanAddress {
    QString address;  // in Litecoin form
    QString script;   // lower-case hex
    QString kind;     // "p2pkh", "p2shP2wpkh", "p2wpkh" or "p2tr"
    qint64 keyRef = 0;

    // The address of one answer object, or nothing unless "address", "script" and "kind" are
    // texts and "keyRef" is a whole number.
    static std::optional<ScanAddress> fromAnswer(const QJsonObject& answer);

    friend bool operator==(const ScanAddress&, const ScanAddress&) = default;
};

// A descriptor or key of a wallet file that the core left out of the search, and why.
struct SkippedDescriptor {
    QString descriptor;
    QString reason;

    friend bool operator==(const SkippedDescriptor&, const SkippedDescriptor&) = default;
};

// An opened wallet file: its session id, needed by every later request on it, and what the
// core found in it.
struct WalletDatSession {
    QString id;
    QString format;
    bool encrypted = false;
    QString network;  // empty when the answer lacks it
    std::vector<ScanAddress> addresses;
    std::vector<SkippedDescriptor> skipped;
    qint64 scriptCount = 0;  // the file's scripts (multisig and the like), which aren't swept

    friend bool operator==(const WalletDatSession&, const WalletDatSession&) = default;
};

// An amount field of an answer: a text of decimal digits (an optional leading "+") that fits
// in 64 bits, or nothing.
std::optional<quint64> amountFromAnswer(const QJsonValue& value);

size_t qHash(const SweepCoin& coin, size_t seed = 0) noexcept;
size_t qHash(const ScanAddress& address, size_t seed = 0) noexcept;
size_t qHash(const SkippedDescriptor& skipped, size_t seed = 0) noexcept;

}  // namespace kesto
