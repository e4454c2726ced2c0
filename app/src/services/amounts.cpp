/*
 * Converts between litoshi counts and the texts users and the bridge write. Typed text enters
 * through parseAmount, which trims it, picks the unit's strict reader and applies the common cap;
 * what a reader refuses leaves as a UnitError. Bridge text takes the lenient path through
 * readUnsigned instead, where an unreadable part counts as 0. Both paths share the digit readers,
 * which saturate rather than wrap, and products that can pass 64 bits are worked out in 128.
 */
#include "services/amounts.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>
#include <utility>

namespace kesto {
namespace {

using Wide = unsigned __int128;

constexpr quint64 maximumCount = std::numeric_limits<quint64>::max();

constexpr QStringView ltcMalformed = u"Enter an amount like 0.025.";
constexpr QStringView ltcTooPrecise = u"LTC has at most 8 decimal places.";
constexpr QStringView litoshisFractional =
    u"Litoshis are whole numbers. Enter an amount like 10,000.";
constexpr QStringView litoshisMalformed = u"Enter an amount like 10,000.";
constexpr QStringView usdMalformed = u"Enter a dollar amount like 6.42.";
constexpr QStringView tooMuch = u"That's more than 84 million LTC.";

constexpr qsizetype ltcDecimals = facts(AmountUnit::ltc).decimals;
constexpr qsizetype usdDecimals = facts(AmountUnit::usd).decimals;

// The units to switch to come from the facts table, so the sentence ends in "LTC or litoshis." and
// follows the table when it changes.
QString priceUnavailable() {
    return QStringLiteral(
               "The LTC price isn't available right now, so nothing can be sent in USD. Switch "
               "to ") +
           unitChoice(OfferedUnits::withoutPrice) + u'.';
}

[[noreturn]] void fail(QString sentence) {
    throw UnitError(std::move(sentence));
}

[[noreturn]] void fail(QStringView sentence) {
    fail(sentence.toString());
}

// Decimal digits of n, grouped in threes with "," when `grouped`.
QString digitsOf(Wide n, bool grouped = false) {
    // Enough for the largest 128-bit number, which takes 39 digits and 12 commas.
    char buffer[64];
    char* const end = buffer + sizeof buffer;
    char* first = end;
    int written = 0;
    // Digits are written from the end of the buffer backwards, with a comma before the fourth, the
    // seventh and so on. Testing after the body lets 0 come out as "0".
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
    // QChar::isDigit would also accept the digits of other scripts, for which the subtraction in
    // digitValue gives wrong values.
    return ch >= u'0' && ch <= u'9';
}

quint64 digitValue(QChar ch) {
    return static_cast<quint64>(ch.unicode() - u'0');
}

// value × 10 + digit, or the largest count once that passes 64 bits.
quint64 appendDigit(quint64 value, quint64 digit) {
    // The test comes before the multiplication, so nothing wraps. From 1844674407370955161, digit
    // 5 gives exactly the largest count and digit 6 saturates. A saturated value stays saturated
    // with further digits.
    return value > (maximumCount - digit) / 10 ? maximumCount : value * 10 + digit;
}

// A run of ASCII digits: how many, and their value (saturating past 64 bits).
struct Digits {
    quint64 value = 0;
    // Leading zeros count too, and the count stays exact after the value saturates, so length
    // limits still catch overlong input.
    qsizetype count = 0;

    bool hasLength(qsizetype minimum, qsizetype maximum) const {
        return count >= minimum && count <= maximum;
    }
};

// Only ASCII digits; nothing for any other text.
std::optional<Digits> plainDigits(QStringView text) {
    // An empty text gives a count of 0, not nothing; callers that need a digit check the count.
    Digits digits;
    for (QChar ch : text) {
        if (!isAsciiDigit(ch)) return std::nullopt;
        digits = {appendDigit(digits.value, digitValue(ch)), digits.count + 1};
    }
    return digits;
}

// A whole part, where "," may stand only between groups of three digits after a first group of
// one to three that doesn't begin with 0: "0,5" and "0,500" are decimals in much of the world,
// not thousands. Nothing for any other text.
std::optional<Digits> wholeDigits(QStringView text) {
    Digits digits;
    qsizetype group = 0;  // digits since the last ","
    bool grouped = false;
    for (QChar ch : text) {
        if (ch == u',') {
            // The first group may have one to three digits, later ones exactly three: "1,234"
            // passes, while ",500" fails here with an empty group.
            const bool groupFits = grouped ? group == 3 : group >= 1 && group <= 3;
            if (!groupFits || text.front() == u'0') return std::nullopt;
            grouped = true;
            group = 0;
        } else if (isAsciiDigit(ch)) {
            digits = {appendDigit(digits.value, digitValue(ch)), digits.count + 1};
            ++group;
        } else {
            return std::nullopt;
        }
    }
    // The last group has no comma after it to trigger the check above; this is what refuses
    // "12,34".
    if (grouped && group != 3) return std::nullopt;
    return digits;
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
        // The space separators include the no-break space.
        return ch == u'\t' || ch.category() == QChar::Separator_Space;
    };
    while (!text.isEmpty() && isSpace(text.front())) text = text.sliced(1);
    while (!text.isEmpty() && isSpace(text.back())) text.chop(1);
    return text;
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

// 10^n for n from 0 to 8.
quint64 powerOfTen(qsizetype n) {
    quint64 power = 1;
    while (n-- > 0) power *= 10;
    return power;
}

struct DecimalPieces {
    QStringView whole;
    std::optional<QStringView> fraction;
    bool morePoints = false;  // a second "." follows the first
};

// Split at the first ".".
DecimalPieces splitAtPoint(QStringView text) {
    const qsizetype point = text.indexOf(u'.');
    // No point and nothing after the point are kept apart: "12" has no fraction, "12." has an
    // empty one, which the strict readers refuse.
    if (point < 0) return {text, std::nullopt};
    return {text.first(point), text.sliced(point + 1), text.indexOf(u'.', point + 1) >= 0};
}

// Digits with an optional leading "+", saturating past 64 bits; nothing for any other text.
std::optional<quint64> readUnsigned(QStringView text) {
    if (text.startsWith(u'+')) text = text.sliced(1);
    const std::optional<Digits> digits = plainDigits(text);
    // A "-" isn't a digit, so signed text gives nothing here.
    if (!digits || digits->count == 0) return std::nullopt;
    return digits->value;
}

// The first eight decimals as litoshis, padded with zeros; 0 when they aren't all digits.
quint64 fractionLitoshis(QStringView fraction) {
    const std::optional<Digits> digits =
        plainDigits(fraction.first(std::min<qsizetype>(fraction.size(), 8)));
    // The digits are scaled by the places they leave free: "025" is 25 × 10^5 = 2,500,000
    // litoshis.
    return digits ? digits->value * powerOfTen(8 - digits->count) : 0;
}

// (n × usdCents + 50,000,000) / 100,000,000: the amount in cents, rounded half up.
Wide centsOf(quint64 litoshis, const LTCPrice& price) {
    // The product can pass 64 bits, hence Wide. 150,000,000 litoshis at 8,000 cents give 12,000
    // cents.
    return (Wide{litoshis} * price.usdCents + litoshisPerLtc / 2) / litoshisPerLtc;
}

quint64 parseLtc(QStringView text) {
    // The unit may be typed after the number in any case, with or without a space: "1.5 LTC"
    // leaves "1.5".
    if (text.endsWith(u"ltc", Qt::CaseInsensitive)) text = trimmedOfSpaces(text.chopped(3));
    const DecimalPieces pieces = splitAtPoint(text);
    if (pieces.morePoints) fail(ltcMalformed);
    const std::optional<QStringView> fraction = pieces.fraction;
    const std::optional<Digits> whole = wholeDigits(pieces.whole);
    // Misplaced commas are refused before the length is checked, so "0.000,000,001" gets the
    // example amount and not the sentence about decimal places.
    if (fraction && fraction->contains(u',')) fail(ltcMalformed);
    if (!whole && pieces.whole.contains(u',')) fail(ltcMalformed);
    // The UTF-16 size is a cheap first test; the count the sentence speaks of is of characters as
    // the user sees them.
    if (fraction && fraction->size() > ltcDecimals && characterCount(*fraction) > ltcDecimals) {
        fail(ltcTooPrecise);
    }
    const std::optional<Digits> decimals = fraction ? plainDigits(*fraction) : Digits{};
    // Eight whole digits are enough for the 84 million cap and keep the sum below far inside 64
    // bits. A missing fraction passes with no digits, but one that was begun needs at least one.
    if (!whole || !whole->hasLength(1, 8) || !decimals ||
        (fraction && !decimals->hasLength(1, ltcDecimals))) {
        fail(ltcMalformed);
    }
    // "0.025" gives 0 + 25 × 10^(8 - 3) = 2,500,000 litoshis.
    return whole->value * litoshisPerLtc +
           decimals->value * powerOfTen(ltcDecimals - decimals->count);
}

quint64 parseLitoshis(QStringView text) {
    // Spaces and underscores go first, so "10 000 litoshis" becomes "10000litoshis" and its ending
    // is then found.
    QString cleaned = without(text, u"_ ");
    for (QStringView suffix : {u"litoshis", u"litoshi", u"lits", u"lit"}) {
        if (cleaned.endsWith(suffix, Qt::CaseInsensitive)) {
            cleaned.chop(suffix.size());
            // One ending at most is taken off; in "10litlit" the second one remains and the digits
            // are refused.
            break;
        }
    }
    // Tested before the digits are read, since wholeDigits would refuse the point too, but with
    // the general sentence.
    if (cleaned.contains(u'.')) fail(litoshisFractional);
    const std::optional<Digits> digits = wholeDigits(cleaned);
    // The cap is 8,400,000,000,000,000 litoshis, 16 digits long, so this limit lets every amount
    // under it through without grouping zeros and rules out a saturated value.
    if (!digits || !digits->hasLength(1, 16)) fail(litoshisMalformed);
    return digits->value;
}

quint64 parseUsd(QStringView text, const std::optional<LTCPrice>& price, const QDateTime& now) {
    // Checked before the text, so without a usable price the user hears about the price whatever
    // was typed.
    if (!price || !price->isUsable(now)) fail(priceUnavailable());
    // `amount` and the pieces are views into this string, so it has to outlive them.
    const QString cleaned = without(text, u" ");
    QStringView amount = cleaned;
    if (amount.startsWith(u'$')) amount = amount.sliced(1);
    const DecimalPieces pieces = splitAtPoint(amount);
    const std::optional<Digits> dollars = wholeDigits(pieces.whole);
    const std::optional<Digits> cents = pieces.fraction ? plainDigits(*pieces.fraction) : Digits{};
    // Twelve digits of dollars come to fewer than 10^14 cents, so the total below fits 64 bits.
    if (pieces.morePoints || !dollars || !dollars->hasLength(1, 12) || !cents ||
        (pieces.fraction && !cents->hasLength(1, usdDecimals))) {
        fail(usdMalformed);
    }
    const quint64 totalCents = dollars->value * powerOfTen(usdDecimals) +
                               cents->value * powerOfTen(usdDecimals - cents->count);
    // Half the price is added to round to the nearest litoshi: $6.42 at 8,000 cents is (642 ×
    // 100,000,000 + 4,000) / 8,000 = 8,025,000.
    const Wide litoshis =
        (Wide{totalCents} * litoshisPerLtc + price->usdCents / 2) / price->usdCents;
    // Tested while still wide: narrowed first, a huge amount could wrap to a small one and pass
    // the cap in parseAmount.
    if (litoshis > maximumCount) fail(tooMuch);
    return static_cast<quint64>(litoshis);
}

}  // namespace

QString groupedNumber(quint64 n) {
    return digitsOf(n, true);
}

QString ltcText(quint64 litoshis) {
    QString text = groupedNumber(litoshis / litoshisPerLtc);
    quint64 fraction = litoshis % litoshisPerLtc;
    if (fraction == 0) return text;
    char decimals[8];
    // Filled from the last place so that leading zeros are kept: 2,500,000 becomes "02500000",
    // then "025" once the zeros at the end are dropped.
    for (qsizetype i = 7; i >= 0; --i) {
        decimals[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    // The fraction isn't 0 here, so the loop below meets a digit other than '0' before it runs out
    // of the array.
    qsizetype length = 8;
    while (decimals[length - 1] == '0') --length;
    return text + u'.' + QLatin1StringView(decimals, length);
}

QString usdText(quint64 litoshis, const LTCPrice& price) {
    const Wide cents = centsOf(litoshis, price);
    if (litoshis > 0 && cents == 0) return QStringLiteral("< $0.01");
    // The dollars stay wide because they may pass 64 bits at a high price; the remainder is below
    // 100 and narrows without loss.
    return u'$' + digitsOf(cents / 100, true) + u'.' +
           paddedDigits(static_cast<quint64>(cents % 100), 2);
}

QString AmountParts::joined() const {
    return unitWord.isEmpty() ? number : number + u' ' + unitWord;
}

AmountParts amountParts(quint64 litoshis, AmountUnit unit, const std::optional<LTCPrice>& price) {
    // Settled before the switch, so the dollar case can dereference the price.
    if (facts(unit).needsPrice && !price) unit = fallbackUnit;
    QString number;
    switch (unit) {
        case AmountUnit::ltc:
            number = ltcText(litoshis);
            break;
        case AmountUnit::litoshis:
            number = groupedNumber(litoshis);
            break;
        case AmountUnit::usd:
            number = usdText(litoshis, *price);
            break;
    }
    const AmountUnitFacts row = facts(unit);
    // The finished text decides: "1" takes "litoshi", while "1,000" and "1.5" take the other form.
    // It is compared before `number` is moved from.
    const QStringView word = number == u"1" ? row.wordForOne : row.word;
    return {std::move(number), word.toString()};
}

quint64 litoshisFromDecimal(QStringView text) {
    const DecimalPieces pieces = splitAtPoint(text);
    const quint64 whole = readUnsigned(pieces.whole).value_or(0);
    const quint64 fraction = pieces.fraction ? fractionLitoshis(*pieces.fraction) : 0;
    // Dividing avoids the overflow that multiplying would cause: a whole part above
    // 184,467,440,737 gives the largest count, and so does one that readUnsigned saturated.
    if (whole > (maximumCount - fraction) / litoshisPerLtc) return maximumCount;
    return whole * litoshisPerLtc + fraction;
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
    // One cap for the three units, applied after conversion; exactly 84 million LTC still passes.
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
    // An amount under half a cent reads "0.00" here, not the "< $0.01" of usdText, because the
    // field's text must be readable as a number again.
    return digitsOf(cents / 100) + u'.' + paddedDigits(static_cast<quint64>(cents % 100), 2);
}

QString formatDecimalAmount(QStringView text) {
    const bool negative = text.startsWith(u'-');
    const DecimalPieces pieces = splitAtPoint(negative ? text.sliced(1) : text);
    const quint64 whole = readUnsigned(pieces.whole).value_or(0);
    // The fraction is handled as text, without rounding or a limit of eight places. "50000000"
    // shrinks to "5", and "00" to nothing, which also drops the point.
    QStringView fraction = pieces.fraction.value_or(QStringView());
    while (fraction.endsWith(u'0')) fraction.chop(1);
    QString formatted = negative ? QStringLiteral("\u2212") : QString();
    formatted += groupedNumber(whole);
    if (!fraction.isEmpty()) formatted += u'.' + fraction.toString();
    return formatted;
}

}  // namespace kesto
