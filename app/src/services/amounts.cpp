#include "services/amounts.h"

#include <QList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>

namespace kesto {
namespace {

using Wide = unsigned __int128;

constexpr quint64 maximumCount = std::numeric_limits<quint64>::max();

constexpr QStringView ltcMalformed = u"Enter an amount like 0.025.";
constexpr QStringView ltcTooPrecise = u"LTC has at most 8 decimal places.";
constexpr QStringView litoshisFractional =
    u"Litoshis are whole numbers. Enter an amount like 10,000.";
constexpr QStringView litoshisMalformed = u"Enter an amount like 10,000.";
constexpr QStringView priceUnavailable =
    u"The LTC price isn't available right now, so nothing can be sent in USD. Switch to LTC or "
    u"litoshis.";
constexpr QStringView usdMalformed = u"Enter a dollar amount like 6.42.";
constexpr QStringView tooMuch = u"That's more than 84 million LTC.";

[[noreturn]] void fail(QStringView sentence) {
    throw UnitError(sentence.toString());
}

// Decimal digits of n, grouped in threes with "," when `grouped`.
QString digitsOf(Wide n, bool grouped = false) {
    char buffer[64];
    char* const end = buffer + sizeof buffer;
    char* first = end;
    int written = 0;
    do {
        if (grouped && written > 0 && written % 3 == 0) *--first = ',';
        *--first = static_cast<char>('0' + static_cast<int>(n % 10));
        n /= 10;
        ++written;
    } while (n != 0);
    return QString::fromLatin1(first, end - first);
}

// n as exactly `width` digits with leading zeros.
QString paddedDigits(quint64 n, qsizetype width) {
    return QString::number(n).rightJustified(width, u'0');
}

bool isAsciiDigit(QChar ch) {
    return ch >= u'0' && ch <= u'9';
}

bool isDigits(QStringView text, qsizetype minimum, qsizetype maximum) {
    return text.size() >= minimum && text.size() <= maximum &&
           std::all_of(text.begin(), text.end(), isAsciiDigit);
}

// Characters as the user sees them (grapheme clusters), not UTF-16 units.
qsizetype characterCount(QStringView text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

// Tabs and space separators, but not line breaks.
QStringView trimmedOfSpaces(QStringView text) {
    const auto isSpace = [](QChar ch) {
        return ch == u'\t' || ch.category() == QChar::Separator_Space;
    };
    while (!text.isEmpty() && isSpace(text.front())) text = text.sliced(1);
    while (!text.isEmpty() && isSpace(text.back())) text.chop(1);
    return text;
}

// The whole part without its thousands separators: "," only between groups of three digits, the
// first group of one to three not beginning with 0 ("0,5" and "0,500" are decimals in much of
// the world, not thousands). Nothing when a "," stands anywhere else.
std::optional<QString> withoutGrouping(QStringView whole) {
    if (!whole.contains(u',')) return whole.toString();
    const QList<QStringView> groups = whole.split(u',');
    const QStringView leading = groups.front();
    if (!isDigits(leading, 1, 3) || leading.front() == u'0') return std::nullopt;
    QString digits = leading.toString();
    for (qsizetype i = 1; i < groups.size(); ++i) {
        if (!isDigits(groups[i], 3, 3)) return std::nullopt;
        digits += groups[i];
    }
    return digits;
}

// The text without every occurrence of the given characters.
QString without(QStringView text, QStringView dropped) {
    QString kept;
    kept.reserve(text.size());
    for (QChar ch : text) {
        if (!dropped.contains(ch)) kept += ch;
    }
    return kept;
}

// Digits with an optional leading "+", saturating past 64 bits; nothing for any other text.
std::optional<quint64> readUnsigned(QStringView text) {
    if (text.startsWith(u'+')) text = text.sliced(1);
    if (text.isEmpty()) return std::nullopt;
    quint64 value = 0;
    for (QChar ch : text) {
        if (!isAsciiDigit(ch)) return std::nullopt;
        const auto digit = static_cast<quint64>(ch.unicode() - u'0');
        value = value > (maximumCount - digit) / 10 ? maximumCount : value * 10 + digit;
    }
    return value;
}

struct DecimalPieces {
    QStringView whole;
    QStringView fraction;
};

// Split at the first ".". A missing whole part reads as 0 (".5" is half, not five).
DecimalPieces splitAtPoint(QStringView text) {
    const qsizetype point = text.indexOf(u'.');
    if (point < 0) return {text, {}};
    return {text.first(point), text.sliced(point + 1)};
}

// The first eight decimals as litoshis, padded with zeros; 0 when they aren't all digits.
quint64 fractionLitoshis(QStringView fraction) {
    const QString eight =
        fraction.first(std::min<qsizetype>(fraction.size(), 8)).toString().leftJustified(8, u'0');
    return isDigits(eight, 8, 8) ? eight.toULongLong() : 0;
}

// (n × usdCents + 50,000,000) / 100,000,000: the amount in cents, rounded half up.
Wide centsOf(quint64 litoshis, const LTCPrice& price) {
    return (Wide{litoshis} * price.usdCents + litoshisPerLtc / 2) / litoshisPerLtc;
}

quint64 parseLtc(QStringView text) {
    if (text.endsWith(u"ltc", Qt::CaseInsensitive)) text = trimmedOfSpaces(text.chopped(3));
    const QList<QStringView> pieces = text.split(u'.');
    if (pieces.size() > 2) fail(ltcMalformed);
    const std::optional<QStringView> fraction =
        pieces.size() == 2 ? std::optional(pieces[1]) : std::nullopt;
    if (fraction && fraction->contains(u',')) fail(ltcMalformed);
    const std::optional<QString> whole = withoutGrouping(pieces[0]);
    if (!whole) fail(ltcMalformed);
    if (fraction && fraction->size() > 8 && characterCount(*fraction) > 8) fail(ltcTooPrecise);
    if (!isDigits(*whole, 1, 8) || (fraction && !isDigits(*fraction, 1, 8))) fail(ltcMalformed);
    const quint64 decimals =
        fraction ? fraction->toString().leftJustified(8, u'0').toULongLong() : 0;
    return whole->toULongLong() * litoshisPerLtc + decimals;
}

quint64 parseLitoshis(QStringView text) {
    QString cleaned = without(text, u"_ ");
    for (QStringView suffix : {u"litoshis", u"litoshi", u"lits", u"lit"}) {
        if (cleaned.endsWith(suffix, Qt::CaseInsensitive)) {
            cleaned.chop(suffix.size());
            break;
        }
    }
    if (cleaned.contains(u'.')) fail(litoshisFractional);
    const std::optional<QString> digits = withoutGrouping(cleaned);
    if (!digits || !isDigits(*digits, 1, 16)) fail(litoshisMalformed);
    return digits->toULongLong();
}

quint64 parseUsd(QStringView text, const std::optional<LTCPrice>& price, const QDateTime& now) {
    if (!price || !price->isUsable(now)) fail(priceUnavailable);
    QString cleaned = without(text, u" ");
    if (cleaned.startsWith(u'$')) cleaned.remove(0, 1);
    const QList<QStringView> pieces = QStringView(cleaned).split(u'.');
    if (pieces.size() > 2) fail(usdMalformed);
    const QStringView centPiece = pieces.size() == 2 ? pieces[1] : QStringView(u"0");
    const std::optional<QString> dollars = withoutGrouping(pieces[0]);
    if (!dollars || !isDigits(*dollars, 1, 12) || !isDigits(centPiece, 1, 2)) fail(usdMalformed);
    const quint64 cents =
        dollars->toULongLong() * 100 + centPiece.toString().leftJustified(2, u'0').toULongLong();
    const Wide amount = (Wide{cents} * litoshisPerLtc + price->usdCents / 2) / price->usdCents;
    if (amount > maximumCount) fail(tooMuch);
    return static_cast<quint64>(amount);
}

}  // namespace

QString groupedNumber(quint64 n) {
    return digitsOf(n, true);
}

QString ltcText(quint64 litoshis) {
    QString fraction = paddedDigits(litoshis % litoshisPerLtc, 8);
    while (fraction.endsWith(u'0')) fraction.chop(1);
    QString text = groupedNumber(litoshis / litoshisPerLtc);
    if (!fraction.isEmpty()) text += u'.' + fraction;
    return text;
}

QString usdText(quint64 litoshis, const LTCPrice& price) {
    const Wide cents = centsOf(litoshis, price);
    if (litoshis > 0 && cents == 0) return QStringLiteral("< $0.01");
    return u'$' + digitsOf(cents / 100, true) + u'.' +
           paddedDigits(static_cast<quint64>(cents % 100), 2);
}

quint64 litoshisFromDecimal(QStringView text) {
    const DecimalPieces pieces = splitAtPoint(text);
    const quint64 whole = readUnsigned(pieces.whole).value_or(0);
    const quint64 fraction = fractionLitoshis(pieces.fraction);
    if (whole > (maximumCount - fraction) / litoshisPerLtc) return maximumCount;
    return whole * litoshisPerLtc + fraction;
}

SignedLitoshis decimalLitoshis(QStringView text) {
    const bool negative = text.startsWith(u'-');
    return {litoshisFromDecimal(negative ? text.sliced(1) : text), negative};
}

quint64 parseAmount(QStringView text, AmountUnit unit, const std::optional<LTCPrice>& price,
                    const QDateTime& now) {
    const QStringView trimmed = text.trimmed();
    quint64 litoshis = 0;
    switch (unit) {
        case AmountUnit::ltc:
            litoshis = parseLtc(trimmed);
            break;
        case AmountUnit::litoshis:
            litoshis = parseLitoshis(trimmed);
            break;
        case AmountUnit::usd:
            litoshis = parseUsd(trimmed, price, now);
            break;
    }
    if (litoshis > maximumAmount) fail(tooMuch);
    return litoshis;
}

std::optional<QString> editText(quint64 litoshis, AmountUnit unit,
                                const std::optional<LTCPrice>& price, const QDateTime& now) {
    switch (unit) {
        case AmountUnit::ltc:
            return ltcText(litoshis).remove(u',');
        case AmountUnit::litoshis:
            return QString::number(litoshis);
        case AmountUnit::usd:
            break;
    }
    if (!price || !price->isUsable(now)) return std::nullopt;
    const Wide cents = centsOf(litoshis, *price);
    return digitsOf(cents / 100) + u'.' + paddedDigits(static_cast<quint64>(cents % 100), 2);
}

QString formatDecimalAmount(QStringView text) {
    const bool negative = text.startsWith(u'-');
    const DecimalPieces pieces = splitAtPoint(negative ? text.sliced(1) : text);
    const quint64 whole = readUnsigned(pieces.whole).value_or(0);
    QStringView fraction = pieces.fraction;
    while (fraction.endsWith(u'0')) fraction.chop(1);
    QString formatted = negative ? QStringLiteral("\u2212") : QString();
    formatted += groupedNumber(whole);
    if (!fraction.isEmpty()) formatted += u'.' + fraction.toString();
    return formatted;
}

}  // namespace kesto
