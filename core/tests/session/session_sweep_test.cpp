/*
 * These tests run a sweep of an imported wallet from the open session to the signed transaction,
 * without files, threads or real time. SetUp opens a session over fake keys and funds it with one
 * transaction, and each test then names coins of that transaction by output number and key
 * reference. A plan comes back unsigned, and its hex is what build() must be handed again before
 * it signs. The fixture's clock is moved by hand, so expiry is tested at exact seconds.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/encoding/hex.h"
#include "lib/transaction.h"
#include "session/expiry_launchers.h"
#include "session/fake_clock.h"
#include "session/fake_reader.h"
#include "session/open.h"
#include "session/session.h"

namespace dwc::session {
namespace {

using std::chrono::seconds;
using testing::FakeClock;
using testing::FakeReader;
using testing::no_thread;
using testing::secret_of;

// Gives ids that differ from the real ones in letter case alone. The cast to unsigned char is
// needed because toupper is undefined for negative char values.
std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A session over key 1 (compressed: p2pkh, p2wpkh) and key 2 (uncompressed: p2pkh), and one
// funding transaction paying each entry, the first twice, and key 1's p2tr address once.
class SessionSweepTest : public ::testing::Test {
  protected:
    // The outputs end up as 0: 100,000 to entry 0, 1: 200,000 to entry 1, 2: 300,000 to entry 2,
    // 3: 50,000 to entry 0 again, and 4: 70,000 to the p2tr address. The tests rely on these
    // numbers, so a new output belongs at the end.
    void SetUp() override {
        reader.add_plain_key(1);
        reader.add_plain_key(2, false);
        auto opened = open(reader, store, "wallet.dat", std::nullopt, 50);
        ASSERT_TRUE(opened.ok());
        // Two private keys give three entries, because each address kind of a key counts on its
        // own; valid key references are therefore 0 to 2.
        ASSERT_EQ(opened->key_count, 3u);
        id = opened->id;

        Transaction funding;
        funding.version = 2;
        TxIn in;
        in.previous.txid.bytes.fill(0x11);
        in.sequence = 0xFFFFFFFF;
        funding.inputs.push_back(in);
        for (const auto& a : opened->addresses)
            funding.outputs.push_back({100'000 * (a.key_ref + 1), a.script});
        funding.outputs.push_back({50'000, opened->addresses[0].script});
        // A real output of key 1 that no session entry matches, used to show that owning the key
        // is not enough.
        auto taproot =
            SweepKey{*Key::from_bytes(secret_of(1)), true}.destination(AddressKind::P2tr);
        funding.outputs.push_back({70'000, (*taproot)->pk_script()});
        const Bytes raw = encode_tx(funding);
        txid = *dwc::txid(raw);
        // Raw transactions are looked up by this exact lower-case txid text.
        raw_txs[txid] = kesto::hex_encode(raw);
        to = Key::from_bytes(secret_of(9))->destination().address(litecoin_main_versions());
    }

    // Plans at rate 2 to the fixture's destination. Without reviewed hex the result holds a plan
    // and no signature.
    kesto::Result<SessionSweep> plan(std::vector<SessionInput> inputs,
                                     std::optional<std::string_view> reviewed = {}) {
        return plan_session_sweep(store, id, inputs, raw_txs, to, 2, reviewed);
    }
    // The form in which error texts name a coin, such as the txid followed by ":0".
    std::string coin(std::uint32_t vout) const { return txid + ":" + std::to_string(vout); }

    FakeReader reader;
    // Stands before the store because members are constructed in order of declaration and the
    // store's initializer uses the clock.
    FakeClock clock;
    SessionStore store{clock, no_thread};
    std::string id, txid, to;
    RawTxs raw_txs;
};

// Key indexes are given out in order of first appearance. The inputs carry references 2, 0, 0, 1,
// so reference 2 becomes index 0, reference 0 becomes index 1 both times, and reference 1 becomes
// index 2. References 0 and 1 stay apart although they share one private key.
TEST_F(SessionSweepTest, PlansEveryKindWithKeyIndexesOfDistinctKeyRefs) {
    auto sweep = plan({{txid, 2, 2}, {txid, 0, 0}, {txid, 3, 0}, {txid, 1, 1}});
    ASSERT_TRUE(sweep.ok()) << sweep.error();
    const std::vector<InputKey> keys = {{0, AddressKind::P2pkh},
                                        {1, AddressKind::P2pkh},
                                        {1, AddressKind::P2pkh},
                                        {2, AddressKind::P2wpkh}};
    EXPECT_EQ(sweep->plan.input_keys, keys);
    EXPECT_EQ(sweep->plan.total_in, 300'000u + 100'000 + 50'000 + 200'000);
    EXPECT_FALSE(sweep->signed_tx);
}

// Several cases break two rules at once, and the expected text shows which check comes first.
// Output 9 does not exist, for instance, but its key reference 99 is what gets reported, even
// though the coin before it is fine.
TEST_F(SessionSweepTest, RefusalsInOrder) {
    struct Case {
        std::vector<SessionInput> inputs;
        std::string error;
    };
    const Case cases[] = {
        {{{txid, 0, 3}}, "coin " + coin(0) + " names key 3, which the wallet doesn't have"},
        {{{"feed", 0, 3}},
         "coin feed:0 names key 3, which the wallet doesn't have"},  // before any raw tx is read
        {{{txid, 0, 0}, {txid, 9, 99}},
         "coin " + coin(9) + " names key 99, which the wallet doesn't have"},
        {{{txid, 1, 0}},
         "output " + coin(1) + " is not paid to key 0"},  // p2wpkh coin, p2pkh entry
        {{{txid, 4, 1}},
         "output " + coin(4) + " is not paid to key 1"},  // its p2tr address has no entry
        {{{upper(txid), 0, 0}}, "no transaction " + upper(txid)},
        {{}, "there is nothing to sweep"},
        {{{txid, 0, 0}, {txid, 0, 0}}, "coin " + coin(0) + " is listed twice"},
    };
    for (const Case& c : cases) {
        auto sweep = plan(c.inputs);
        ASSERT_FALSE(sweep.ok()) << c.error;
        EXPECT_EQ(sweep.error(), c.error);
    }
    // The address decoder's own error text must come through unchanged.
    auto bad_destination = plan_session_sweep(store, id, std::vector<SessionInput>{{txid, 0, 0}},
                                              raw_txs, "not an address", 2, std::nullopt);
    ASSERT_FALSE(bad_destination.ok());
    EXPECT_EQ(bad_destination.error(),
              decode_address("not an address", litecoin_main_versions()).error());
}

TEST_F(SessionSweepTest, UnknownOrExpiredSessionIsGone) {
    auto unknown = plan_session_sweep(store, upper(id), std::vector<SessionInput>{{txid, 0, 0}},
                                      raw_txs, to, 2, {});
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error(), "the imported wallet was closed or timed out; open it again");
    clock.set(seconds(600));
    // The reviewed hex "00" matches no plan, yet the answer is about the session: that is looked
    // up before the hex is compared.
    auto expired = build(store, id, std::vector<SessionInput>{{txid, 0, 0}}, raw_txs, to, 2, "00");
    ASSERT_FALSE(expired.ok());
    EXPECT_EQ(expired.error(), "the imported wallet was closed or timed out; open it again");
}

// Use at 590 moves the expiry to 1190, so 1189 still works and moves it to 1789, where exactly 600
// idle seconds have passed.
TEST_F(SessionSweepTest, EvenAFailingPlanRefreshesTheSession) {
    clock.set(seconds(590));
    EXPECT_FALSE(plan({{txid, 0, 3}}).ok());
    clock.set(seconds(1189));
    EXPECT_TRUE(plan({{txid, 0, 0}}).ok());
    clock.set(seconds(1789));
    EXPECT_FALSE(plan({{txid, 0, 0}}).ok());
}

// Signing demands the same hex byte for byte: upper case, a missing first byte and an empty text
// are all refused, as is a changed fee rate.
TEST_F(SessionSweepTest, BuildSignsOnlyTheReviewedPlan) {
    const std::vector<SessionInput> inputs = {{txid, 0, 0}, {txid, 1, 1}, {txid, 2, 2}};
    auto reviewed = plan(inputs);
    ASSERT_TRUE(reviewed.ok());
    const std::string hex = reviewed->plan.unsigned_hex;

    auto signed_tx = build(store, id, inputs, raw_txs, to, 2, hex);
    ASSERT_TRUE(signed_tx.ok()) << signed_tx.error();
    EXPECT_EQ(signed_tx->fee, reviewed->plan.fee);
    // Recomputed from the signed bytes, since signatures in legacy inputs change the txid from
    // that of the unsigned transaction.
    EXPECT_EQ(*dwc::txid(*kesto::hex_decode(signed_tx->hex)), signed_tx->txid);
    auto again = build(store, id, inputs, raw_txs, to, 2, hex);
    ASSERT_TRUE(again.ok());
    // Signing twice gives identical bytes, so repeating a build cannot yield a second, different
    // transaction.
    EXPECT_EQ(again->hex, signed_tx->hex);

    for (const std::string& other : {upper(hex), hex.substr(2), std::string()}) {
        auto refused = build(store, id, inputs, raw_txs, to, 2, other);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), "the sweep changed since it was reviewed; nothing was signed");
    }
    auto other_rate = build(store, id, inputs, raw_txs, to, 3, hex);
    ASSERT_FALSE(other_rate.ok());
    EXPECT_EQ(other_rate.error(), "the sweep changed since it was reviewed; nothing was signed");
}

TEST_F(SessionSweepTest, ClosedSessionNoLongerSigns) {
    auto reviewed = plan({{txid, 0, 0}});
    ASSERT_TRUE(reviewed.ok());
    // The plan was valid a moment ago, so the refusal below can come from the closing alone.
    EXPECT_TRUE(close(store, id));
    auto refused = build(store, id, std::vector<SessionInput>{{txid, 0, 0}}, raw_txs, to, 2,
                         reviewed->plan.unsigned_hex);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "the imported wallet was closed or timed out; open it again");
}

}  // namespace
}  // namespace dwc::session
