#include <gtest/gtest.h>

#include "model/raw_transaction_cache.h"

namespace kesto::test {
namespace {

QString txidOf(int n) {
    return QStringLiteral("%1").arg(n, 64, 10, QLatin1Char('0'));
}

// One entry's bytes: its key (a letter and 64 digits) and its hex, two bytes a character.
constexpr qint64 entryBytes(qint64 hexLength) {
    return (65 + hexLength) * 2;
}

TEST(RawTransactionCache, KeepsEachNetworksTransactionsApart) {
    RawTransactionCache cache;
    cache.keep(Network::litecoin, txidOf(1), QStringLiteral("aa"));
    EXPECT_EQ(cache.find(Network::litecoin, txidOf(1)), QStringLiteral("aa"));
    EXPECT_FALSE(cache.find(Network::kesto, txidOf(1)));
    EXPECT_FALSE(cache.find(Network::litecoin, txidOf(2)));
    cache.keep(Network::kesto, txidOf(1), QStringLiteral("bb"));
    EXPECT_EQ(cache.find(Network::kesto, txidOf(1)), QStringLiteral("bb"));
    EXPECT_EQ(cache.find(Network::litecoin, txidOf(1)), QStringLiteral("aa"));
    EXPECT_EQ(cache.bytes(), 2 * entryBytes(2));
}

TEST(RawTransactionCache, ItsBoundDropsWhatWasUsedLongestAgo) {
    // Room for three transactions of 10 digits.
    RawTransactionCache cache(3 * entryBytes(10));
    const QString hex(10, u'a');
    for (int n = 1; n <= 3; ++n) cache.keep(Network::litecoin, txidOf(n), hex);
    EXPECT_EQ(cache.bytes(), 3 * entryBytes(10));
    // The first is used again, so the second is the one used longest ago.
    EXPECT_TRUE(cache.find(Network::litecoin, txidOf(1)));
    cache.keep(Network::litecoin, txidOf(4), hex);
    EXPECT_TRUE(cache.find(Network::litecoin, txidOf(1)));
    EXPECT_FALSE(cache.find(Network::litecoin, txidOf(2)));
    EXPECT_TRUE(cache.find(Network::litecoin, txidOf(3)));
    EXPECT_TRUE(cache.find(Network::litecoin, txidOf(4)));
    EXPECT_EQ(cache.bytes(), 3 * entryBytes(10));

    // A larger one takes the room of two.
    cache.keep(Network::kesto, txidOf(5), QString(10 + 65 + 10, u'b'));
    EXPECT_EQ(cache.bytes(), entryBytes(10) + entryBytes(85));
    EXPECT_TRUE(cache.find(Network::kesto, txidOf(5)));
    EXPECT_TRUE(cache.find(Network::litecoin, txidOf(4)));
    EXPECT_FALSE(cache.find(Network::litecoin, txidOf(1)));
    EXPECT_FALSE(cache.find(Network::litecoin, txidOf(3)));

    // One past the bound alone is not kept, and drops nothing.
    cache.keep(Network::litecoin, txidOf(6), QString(3 * 75, u'c'));
    EXPECT_FALSE(cache.find(Network::litecoin, txidOf(6)));
    EXPECT_TRUE(cache.find(Network::kesto, txidOf(5)));
    EXPECT_EQ(cache.bytes(), entryBytes(10) + entryBytes(85));

    // Kept again, a transaction counts once.
    cache.keep(Network::litecoin, txidOf(4), hex);
    EXPECT_EQ(cache.bytes(), entryBytes(10) + entryBytes(85));
}

}  // namespace
}  // namespace kesto::test
