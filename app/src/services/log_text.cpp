/*
 * Replaces address-like words in log text. `loggable` cuts the text into runs of ASCII letters and
 * digits, judges each run by its shape alone with no checksum, and copies everything else as it
 * is.
 */
#include "services/log_text.h"

#include "services/user_error.h"

namespace kesto {
namespace {

constexpr QStringView base58Alphabet =
    u"123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
constexpr QStringView bech32Alphabet = u"qpzry9x8gf2tvdw0s3jn54khce6mua7l";

bool isWordCharacter(QChar c) {
    return c.unicode() < 0x80 && c.isLetterOrNumber();
}

bool allIn(QStringView word, QStringView alphabet) {
    for (const QChar c : word) {
        if (!alphabet.contains(c)) return false;
    }
    return true;
}

bool isHex(QStringView word) {
    for (const QChar c : word) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'))) {
            return false;
        }
    }
    return true;
}

// A human-readable part, the separator "1" and at least six data characters.
bool looksBech32(QStringView word) {
    const QString lower = word.toString().toLower();
    // The last "1" is the separator: the data alphabet has no "1", but the part before may.
    const qsizetype separator = lower.lastIndexOf(u'1');
    if (word.size() < 14 || separator < 1 || lower.size() - separator - 1 < 6) return false;
    return allIn(QStringView(lower).sliced(separator + 1), bech32Alphabet);
}

bool looksLikeAddress(QStringView word) {
    // Goes first: a 64-digit transaction id without a 0 would otherwise pass as Base58.
    if (isHex(word)) return false;
    if (word.size() >= 25 && word.size() <= 112 && allIn(word, base58Alphabet)) return true;
    return looksBech32(word);
}

}  // namespace

QString loggable(QStringView text) {
    QString out;
    // The 9-character placeholder replaces at least 14 characters, so the result never outgrows
    // this.
    out.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        if (!isWordCharacter(text[at])) {
            out += text[at++];
            continue;
        }
        qsizetype end = at;
        while (end < text.size() && isWordCharacter(text[end])) ++end;
        const QStringView word = text.sliced(at, end - at);
        if (looksLikeAddress(word)) {
            out += u"<address>";
        } else {
            out += word;
        }
        at = end;
    }
    return out;
}

// Rethrows to learn the type, so `failure` must not be null. Handlers are tried in order, and a
// UserError gives its message() rather than a what().
QString loggableFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const UserError& error) {
        return loggable(error.message());
    } catch (const std::exception& error) {
        return loggable(QString::fromUtf8(error.what()));
    } catch (...) {
        return QStringLiteral("a failure of no known type");
    }
}

}  // namespace kesto
