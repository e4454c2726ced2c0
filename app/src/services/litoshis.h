#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <compare>
#include <limits>
#include <optional>

namespace kesto {

// A count of litoshis (1 LTC = 100,000,000). Sums saturate: a total of outside amounts never
// wraps round to a small one.
class Litoshis {
  public:
    constexpr Litoshis() = default;
    constexpr explicit Litoshis(quint64 count) : count_(count) {}

    // All the LTC there will ever be: 84 million.
    static constexpr Litoshis supply() { return Litoshis(84'000'000ULL * 100'000'000ULL); }

    constexpr quint64 count() const { return count_; }
    constexpr bool isZero() const { return count_ == 0; }

    friend constexpr Litoshis operator+(Litoshis a, Litoshis b) {
        constexpr quint64 most = std::numeric_limits<quint64>::max();
        return Litoshis(b.count_ > most - a.count_ ? most : a.count_ + b.count_);
    }
    constexpr auto operator<=>(const Litoshis&) const = default;

  private:
    quint64 count_ = 0;
};

// An amount with its sign, as a balance change is. "-0" keeps its sign: it reads and shows as
// the bridge wrote it.
struct SignedAmount {
    Litoshis size;
    bool negative = false;

    // Below zero: negative and not zero.
    constexpr bool isBelowZero() const { return negative && !size.isZero(); }

    constexpr bool operator==(const SignedAmount&) const = default;
};

// The bridge's decimal LTC texts ("0.025", "12", "-1.5") read strictly: ASCII digits, then
// optionally "." and digits, and nothing else; no exponent, grouping, "+" or spaces. Decimals
// past the eighth must be zeros, and the amount may not pass the supply. Any other text gives
// nothing, so what the bridge sent is either shown as it said or not at all.
struct StrictDecimalLtc {
    // An amount that can't be negative: a fee, a limit, a balance.
    static std::optional<Litoshis> readUnsigned(QStringView text);
    // An amount that may begin with "-": a balance change, a pending balance.
    static std::optional<SignedAmount> readSigned(QStringView text);
};

// The bridge's decimal LTC texts read leniently, as amounts the application shows but never
// spends or checks against: a part that doesn't read counts as 0, decimals past the eighth
// are cut, and an amount past 64 bits gives the largest count. Every text reads.
struct LenientDecimalLtc {
    // Without a sign: a leading "-" makes the whole part 0.
    static Litoshis readUnsigned(QStringView text);
    // With a leading "-" kept as the sign.
    static SignedAmount readSigned(QStringView text);
};

// A count of litoshis in decimal digits, as the bridge writes a coin's value: an optional "+",
// then ASCII digits that fit in 64 bits. Any other text gives nothing.
struct LitoshiDigits {
    static std::optional<Litoshis> read(QStringView text);
};

// An amount text kept as it came, to be passed on or stored unchanged, beside what `read`
// makes of it. Equal when the texts are.
template <auto read>
class KeptAmount {
  public:
    using Reading = decltype(read(QStringView()));

    KeptAmount() : reading_(read(QStringView())) {}
    // Implicit: the kept amount is its text.
    KeptAmount(QString text) : reading_(read(text)), text_(std::move(text)) {}

    const Reading& reading() const { return reading_; }
    const QString& text() const { return text_; }

    bool operator==(const KeptAmount& other) const { return text_ == other.text_; }

  private:
    Reading reading_;
    QString text_;
};

// A coin's value as the bridge wrote it. The text goes to the wallet core unchanged, which
// reads it by its own rule; the application counts it by `LitoshiDigits`, as nothing when it
// doesn't read.
using CoinValue = KeptAmount<&LitoshiDigits::read>;

// A decimal LTC text the bridge sent that is stored as it came, read by `LenientDecimalLtc`.
using KeptDecimalLtc = KeptAmount<&LenientDecimalLtc::readSigned>;

template <auto read>
size_t qHash(const KeptAmount<read>& amount, size_t seed = 0) noexcept {
    return qHash(amount.text(), seed);
}

}  // namespace kesto
