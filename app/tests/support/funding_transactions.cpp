/*
 * Serialises small transactions byte by byte and derives their ids and coins, so that the hex, the
 * txid and the coin records agree with each other. Both public functions differ only in the input
 * they hand to the shared builder: a made-up earlier output, or the null one of a coinbase. The
 * same arguments always give the same transaction.
 */
#include "support/funding_transactions.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>

namespace kesto::test {
namespace {

// Writes the lowest `size` bytes of `value`, least significant first; higher bytes are dropped.
void appendLittleEndian(QByteArray& bytes, quint64 value, int size) {
    for (int i = 0; i < size; ++i) bytes.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Lengths and counts below 253 take one byte; larger ones take the marker 0xfd and two bytes, so
// 253 becomes fd fd 00. The two-byte form holds at most 65535, which callers must keep to.
void appendCompactSize(QByteArray& bytes, quint64 value) {
    if (value < 0xfd) {
        appendLittleEndian(bytes, value, 1);
    } else {
        bytes.append(static_cast<char>(0xfd));
        appendLittleEndian(bytes, value, 2);
    }
}

// A transaction of one input, spending output `spentVout` of `spentTxid` with `scriptSig`,
// paying each of `values` to `script`.
FundingTransaction oneInputTransaction(const QByteArray& spentTxid, quint32 spentVout,
                                       const QByteArray& scriptSig, const QString& script,
                                       const std::vector<quint64>& values, qint64 confirmations) {
    const QByteArray scriptBytes = QByteArray::fromHex(script.toLatin1());
    QByteArray tx;
    appendLittleEndian(tx, 2, 4);
    appendCompactSize(tx, 1);
    // Appended as it stands, so it must be exactly 32 bytes in the serialised order, not the
    // reversed display order.
    tx.append(spentTxid);
    appendLittleEndian(tx, spentVout, 4);
    appendCompactSize(tx, static_cast<quint64>(scriptSig.size()));
    tx.append(scriptSig);
    appendLittleEndian(tx, 0xffffffff, 4);
    appendCompactSize(tx, values.size());
    for (const quint64 value : values) {
        appendLittleEndian(tx, value, 8);
        appendCompactSize(tx, static_cast<quint64>(scriptBytes.size()));
        tx.append(scriptBytes);
    }
    appendLittleEndian(tx, 0, 4);

    // The txid is the double SHA-256 of these bytes, which hold no witness data; reversing it
    // gives the display order.
    QByteArray id = QCryptographicHash::hash(
        QCryptographicHash::hash(tx, QCryptographicHash::Sha256), QCryptographicHash::Sha256);
    std::reverse(id.begin(), id.end());

    FundingTransaction funding{
        QString::fromLatin1(id.toHex()), QString::fromLatin1(tx.toHex()), {}};
    for (std::size_t vout = 0; vout < values.size(); ++vout) {
        // The coin's index is its output's position, and its script is lower-cased so that it
        // matches the hex in `hex` whatever case the caller used.
        funding.coins.push_back(Utxo{funding.txid, static_cast<qint64>(vout),
                                     QString::number(values[vout]), script.toLower(),
                                     confirmations});
    }
    return funding;
}

}  // namespace

FundingTransaction fundingTransaction(const QString& script, const std::vector<quint64>& values,
                                      quint32 seed, qint64 confirmations) {
    // Hashing the seed gives a 32-byte id for the spent coin, so different seeds lead to different
    // txids.
    return oneInputTransaction(
        QCryptographicHash::hash(QByteArray::number(seed), QCryptographicHash::Sha256), 0, {},
        script, values, confirmations);
}

FundingTransaction miningTransaction(const QString& script, const std::vector<quint64>& values,
                                     quint32 seed, qint64 confirmations) {
    QByteArray height;
    appendLittleEndian(height, seed, 4);
    // The 0x04 pushes the four seed bytes that follow: seed 1 gives 04 01 00 00 00. The seed alone
    // tells apart coinbases with equal outputs, as their null input is the same.
    return oneInputTransaction(QByteArray(32, '\0'), 0xffffffff, QByteArray(1, '\x04') + height,
                               script, values, confirmations);
}

}  // namespace kesto::test
