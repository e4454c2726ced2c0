/*
 * Reads amount texts in three ways: strict decimals that are refused when malformed, lenient
 * decimals that always give a count, and plain digit counts. The signed readers take off one "-"
 * and leave the rest to their unsigned partner.
 */
#include "services/litoshis.h"

#include "services/amounts.h"

namespace kesto {
namespace {

constexpr qsizetype decimals = 8;

// ASCII only: QChar::isDigit also takes other scripts' digits, which subtracting u'0' would
// misread.
bool isDigit(QChar ch) {
    return ch >= u'0' && ch <= u'9';
}

// True for an empty text, so callers test for that themselves.
bool allDigits(QStringView text) {
    for (QChar ch : text) {
        if (!isDigit(ch)) return false;
    }
    return true;
}

bool allZeros(QStringView text) {
    for (QChar ch : text) {
        if (ch != u'0') return false;
    }
    return true;
}

}  // namespace

std::optional<Litoshis> StrictDecimalLtc::readUnsigned(QStringView text) {
    const qsizetype point = text.indexOf(u'.');
    const QStringView whole = point < 0 ? text : text.first(point);
    const QStringView fraction = point < 0 ? QStringView() : text.sliced(point + 1);
    if (whole.isEmpty() || !allDigits(whole)) return std::nullopt;
    // Refuses "5.", as the line before refuses ".5".
    if (point >= 0 && (fraction.isEmpty() || !allDigits(fraction))) return std::nullopt;
    if (fraction.size() > decimals && !allZeros(fraction.sliced(decimals))) return std::nullopt;

    const Litoshis most = Litoshis::supply();
    constexpr quint64 perLtc = 100'000'000;
    quint64 ltc = 0;
    for (QChar ch : whole) {
        ltc = ltc * 10 + static_cast<quint64>(ch.unicode() - u'0');
        // Past the supply already: stop before the count could wrap.
        if (ltc > most.count() / perLtc) return std::nullopt;
    }
    quint64 part = 0;
    // Always eight places, missing ones as zeros: "0.025" gives 2,500,000.
    for (qsizetype i = 0; i < decimals; ++i) {
        part = part * 10 +
               (i < fraction.size() ? static_cast<quint64>(fraction[i].unicode() - u'0') : 0);
    }
    const Litoshis amount(ltc * perLtc + part);
    // The loop lets 84,000,000 whole LTC through, so "84000000.00000001" is caught here.
    if (amount > most) return std::nullopt;
    return amount;
}

std::optional<SignedAmount> StrictDecimalLtc::readSigned(QStringView text) {
    const bool negative = text.startsWith(u'-');
    // "--1" fails, as its second "-" is no digit, and so does "-" alone.
    const std::optional<Litoshis> size = readUnsigned(negative ? text.sliced(1) : text);
    if (!size) return std::nullopt;
    return SignedAmount{*size, negative};
}

Litoshis LenientDecimalLtc::readUnsigned(QStringView text) {
    return Litoshis(litoshisFromDecimal(text));
}

SignedAmount LenientDecimalLtc::readSigned(QStringView text) {
    const bool negative = text.startsWith(u'-');
    return {readUnsigned(negative ? text.sliced(1) : text), negative};
}

std::optional<Litoshis> LitoshiDigits::read(QStringView text) {
    if (text.startsWith(u'+')) text = text.sliced(1);
    if (text.isEmpty() || !allDigits(text)) return std::nullopt;
    constexpr quint64 most = std::numeric_limits<quint64>::max();
    quint64 count = 0;
    for (QChar ch : text) {
        const auto digit = static_cast<quint64>(ch.unicode() - u'0');
        // Tests before multiplying, so the count can't wrap: 1844674407370955161 may take a last
        // digit 5 but not 6.
        if (count > (most - digit) / 10) return std::nullopt;
        count = count * 10 + digit;
    }
    return Litoshis(count);
}

}  // namespace kesto
