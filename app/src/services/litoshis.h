#pragma once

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

// An amount with its sign, as a balance change is.
struct SignedAmount {
    Litoshis size;
    bool negative = false;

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

}  // namespace kesto
