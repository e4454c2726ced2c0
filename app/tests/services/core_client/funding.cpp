/*
 * Serializes a one-input transaction by hand in the legacy layout, without witness data, and
 * hashes it twice with SHA-256, so that tests get a coin's parent and its id independently of the
 * core.
 */
#include "funding.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>

namespace kesto::test {
namespace {

void appendLittleEndian(QByteArray& bytes, quint64 value, int size) {
    for (int i = 0; i < size; ++i) bytes.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

Funding fundingTransaction(const std::vector<std::pair<quint64, QString>>& outputs, char seed) {
    QByteArray bytes;
    appendLittleEndian(bytes, 2, 4);
    bytes.append('\x01');
    bytes.append(QByteArray(32, seed));
    appendLittleEndian(bytes, 0, 4);
    bytes.append('\x00');
    appendLittleEndian(bytes, 0xffffffff, 4);
    // The output count and script lengths go out as a single byte, which is a valid compact size
    // only up to 252.
    bytes.append(static_cast<char>(outputs.size()));
    for (const auto& [value, script] : outputs) {
        const QByteArray scriptBytes = QByteArray::fromHex(script.toLatin1());
        appendLittleEndian(bytes, value, 8);
        bytes.append(static_cast<char>(scriptBytes.size()));
        bytes.append(scriptBytes);
    }
    appendLittleEndian(bytes, 0, 4);

    QByteArray id = QCryptographicHash::hash(
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256), QCryptographicHash::Sha256);
    // Transaction ids are written with the hash bytes reversed.
    std::reverse(id.begin(), id.end());
    return {QString::fromLatin1(bytes.toHex()), QString::fromLatin1(id.toHex())};
}

}  // namespace kesto::test
