/*
 * Plans, signs and checks payments from a P2WPKH script. plan_payment filters the listed coins,
 * refuses repeats and unreadable values, then takes coins from the largest listed value down until
 * they cover the amount and the fee. The listed value only sets that order: the value and script
 * that count come from the funding transaction, which FundingTransactions parses, matches to its
 * txid and keeps for further coins. sign_plan puts witnesses on a copy of the planned transaction,
 * and check_signed_matches compares the outputs and gives the txid. build_payment runs planning
 * and signing in turn.
 */
#include "lib/planner.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

#include "common/crypto/hash.h"
#include "common/encoding/compact_size.h"
#include "common/encoding/hex.h"
#include "lib/amount.h"
#include "lib/messages.h"
#include "lib/policy.h"
#include "lib/script.h"
#include "lib/sighash.h"
#include "lib/signing.h"
#include "lib/text.h"

namespace dwc {
namespace {

// Coins with up to this many confirmations are tested by pays_witness_v8_first and passed over
// when it holds.
constexpr std::int64_t confirmations_examined = 5;
// Outpoint 36 bytes, empty script length 1, sequence 4.
constexpr std::uint64_t plain_bytes_per_input = 41;
constexpr std::uint64_t witness_bytes_per_input = 109;
constexpr std::uint64_t fixed_plain_bytes = 9;
constexpr std::uint64_t fixed_witness_bytes = 2;
constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();

// A listed value: white space around it, empty for 0, an optional "+", decimal digits.
std::optional<std::uint64_t> read_listed_value(std::string_view text) {
    text = trim_white_space(text);
    if (text.empty()) return 0;
    // Drops one "+" at most. A "+" with nothing behind it is refused, though empty text reads as
    // 0.
    if (text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests for overflow before it can happen. At value 1844674407370955161 a digit 5 passes
        // and gives the largest 64-bit number, while for 6 the bound drops to 1844674407370955160
        // and the text is refused.
        if (value > (u64_max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

struct Candidate {
    std::uint64_t listed;
    std::uint32_t position;  // index into the listed coins
    // Kept so that the repeat check need not hash the txid again.
    std::uint32_t hash;
};

// Heap order: the coin to try next is the largest listed value, the later listed among equals.
bool tried_after(const Candidate& a, const Candidate& b) {
    // Serves as "less than" for the standard heap functions, which bring out the greatest first.
    // No two positions are equal, so the same list gives the same order each time.
    return a.listed != b.listed ? a.listed < b.listed : a.position < b.position;
}

std::uint32_t coin_hash(const Utxo& coin) {
    // Equal coins get equal hashes. Different coins may share one, which insert() settles by
    // comparing txid and vout. The hash has no effect on which coins are spent.
    const std::size_t hash =
        std::hash<std::string_view>{}(coin.txid) ^ (std::size_t{coin.vout} * 0x9E3779B97F4A7C15ull);
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

// The coins seen so far, by txid text and vout, in one flat open-addressing table: a long
// coin list costs one allocation rather than one per coin.
class SeenCoins {
  public:
    SeenCoins(const std::vector<Utxo>& coins, std::size_t capacity) : coins_(coins) {
        // The smallest power of two from 16 up that is at least twice the capacity: 100 coins get
        // 256 slots. A power of two lets a mask replace the remainder, and the spare slots keep
        // the searches short.
        std::size_t size = 16;
        while (size < 2 * capacity) size *= 2;
        slots_.assign(size, Slot{empty, 0});
    }

    // Brings the slot of a coin to be inserted soon into the cache.
    void prefetch(std::uint32_t hash) const {
        __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }

    // Records coin number `index`; false when an equal coin was recorded before.
    bool insert(std::uint32_t index, std::uint32_t hash) {
        // Linear probing from the hash's own slot, wrapping at the end of the table. The walk ends
        // at an equal coin or a free slot, so a free slot must exist: insert no more coins than
        // the capacity given to the constructor.
        const Utxo& coin = coins_[index];
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = hash & mask;
        for (; slots_[slot].index != empty; slot = (slot + 1) & mask) {
            if (slots_[slot].hash != hash) continue;
            const Utxo& other = coins_[slots_[slot].index];
            if (other.vout == coin.vout && other.txid == coin.txid) return false;
        }
        slots_[slot] = Slot{index, hash};
        return true;
    }

  private:
    // Marks a free slot. It cannot be a coin's index, because plan_payment aborts on lists long
    // enough to reach it.
    static constexpr std::uint32_t empty = std::numeric_limits<std::uint32_t>::max();
    struct Slot {
        std::uint32_t index;
        std::uint32_t hash;
    };
    // A reference, so the coin list must outlive the table and stay unchanged meanwhile.
    const std::vector<Utxo>& coins_;
    std::vector<Slot> slots_;
};

// A funding transaction whose first output is a witness program of version 8 and 32 bytes.
bool pays_witness_v8_first(const Transaction& funding) {
    if (funding.outputs.empty()) return false;
    const Bytes& script = funding.outputs.front().script;
    // OP_8, a push of 32 bytes and the program make 34; the size test comes first so that both
    // indexes exist.
    return script.size() == 34 && script[0] == 0x58 && script[1] == 0x20;
}

// A coinbase transaction: one input, spending no coin.
bool is_coinbase(const Transaction& funding) {
    if (funding.inputs.size() != 1) return false;
    const OutPoint& spent = funding.inputs.front().previous;
    return spent.vout == 0xFFFFFFFF && std::all_of(spent.txid.bytes.begin(), spent.txid.bytes.end(),
                                                   [](std::uint8_t byte) { return byte == 0; });
}

}  // namespace

std::vector<TxOut> Plan::outputs() const {
    return unsigned_tx.outputs;
}

kesto::Result<Prevout> FundingTransactions::check(std::string_view txid, std::uint32_t vout) {
    auto entry = raw_txs_.find(std::string(txid));
    if (entry == raw_txs_.end()) return kesto::Failure{message::no_transaction(txid)};
    // Views the map's own key and not the caller's text, so it stays valid as long as that entry
    // does.
    const std::string_view key = entry->first;

    auto proven = proven_.find(key);
    // Only a transaction that passed each test below is stored, so later coins of the same
    // transaction skip the decoding. A failed one is tried afresh on the next call.
    if (proven == proven_.end()) {
        auto raw = kesto::hex_decode(entry->second);
        if (!raw) return kesto::Failure{message::not_hex};
        auto parsed = parse_transaction(*raw);
        if (!parsed) return parsed.failure();
        // Compares texts, so a txid spelt differently from what hex() writes is refused too. That
        // is why SeenCoins can compare txids as plain text: two spellings of one coin cannot both
        // be spent.
        if (txid_of_plain(parsed->plain).hex() != txid)
            return kesto::Failure{message::wrong_transaction(txid)};
        proven = proven_.emplace(key, std::move(parsed->tx)).first;
    }
    const Transaction& funding = proven->second;
    if (vout >= funding.outputs.size()) return kesto::Failure{message::no_output(txid, vout)};
    const TxOut& output = funding.outputs[vout];
    // The text equals the hex() of a real Txid by now, so from_hex has a value to give.
    return Prevout{*Txid::from_hex(txid), output.value, output.script};
}

const Transaction* FundingTransactions::find(std::string_view txid) const {
    // Null until check() has proven the transaction. plan_payment dereferences the result only
    // after check() succeeded for the same txid.
    auto proven = proven_.find(txid);
    return proven == proven_.end() ? nullptr : &proven->second;
}

kesto::Result<Prevout> check_prevouts(std::string_view txid, std::uint32_t vout,
                                      const RawTxs& raw_txs) {
    FundingTransactions funding(raw_txs);
    return funding.check(txid, vout);
}

kesto::Result<Txid> check_signed_matches(ByteView signed_tx, std::string_view unsigned_hex) {
    auto signed_parsed = parse_transaction(signed_tx);
    if (!signed_parsed) return signed_parsed.failure();
    auto unsigned_bytes = kesto::hex_decode(unsigned_hex);
    if (!unsigned_bytes) return kesto::Failure{message::not_hex};
    auto unsigned_parsed = parse_transaction(*unsigned_bytes);
    if (!unsigned_parsed) return unsigned_parsed.failure();
    // Value, script and order of the outputs must all agree.
    if (signed_parsed->tx.outputs != unsigned_parsed->tx.outputs)
        return kesto::Failure{message::outputs_differ};
    return txid_of_plain(signed_parsed->plain);
}

kesto::Result<Plan, PaymentRefusal> plan_payment(
    ByteView from_script, const std::vector<Utxo>& coins, const RawTxs& raw_txs, ByteView to_script,
    std::uint64_t amount, const std::optional<Bytes>& data, std::uint64_t fee_rate) {
    // The least change that gets an output. At fee rate 0 the dust limit binds neither the payment
    // nor the change, and 1 litoshi is enough.
    const std::uint64_t threshold = fee_rate > 0 ? policy::dust_limit : 1;
    if (fee_rate > 0 && amount < policy::dust_limit)
        return kesto::Failure{message::smallest_payment()};
    if (fee_rate == 0 && amount == 0) return kesto::Failure{message::smallest_payment_at_rate_zero};

    // The input sizes used in the estimate, and the witnesses sign_plan makes, are those of
    // P2WPKH.
    const auto from = script_destination(from_script);
    if (!from || from->kind() != Destination::p2wpkh)
        return kesto::Failure{message::pays_from_p2wpkh};

    // Usable coins in request order; a coin listed twice would be counted twice.  The walk
    // stops at the first bad value; the repeats among the coins before it, and then that coin
    // itself, are looked for afterwards, with the table slots fetched ahead, so that the
    // messages come as if each coin were checked for a repeat and then for its value.
    if (coins.size() >= std::numeric_limits<std::uint32_t>::max()) std::abort();
    const std::string from_hex = kesto::hex_encode(from_script);
    std::vector<Candidate> candidates;
    candidates.reserve(coins.size());
    std::optional<std::uint32_t> bad;
    for (std::uint32_t i = 0; i < coins.size(); ++i) {
        const Utxo& coin = coins[i];
        // Skipped before the value is read, so an unreadable value on an unconfirmed or foreign
        // coin does not stop the payment.
        if (coin.confirmations < 1 || coin.script != from_hex) continue;
        const auto listed = read_listed_value(coin.value);
        if (!listed) {
            bad = i;
            break;
        }
        candidates.push_back(Candidate{*listed, i, coin_hash(coin)});
    }
    // One place more than the candidates, for the bad coin that may be inserted after them.
    SeenCoins seen(coins, candidates.size() + 1);
    constexpr std::size_t fetch_ahead = 16;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        if (k + fetch_ahead < candidates.size()) seen.prefetch(candidates[k + fetch_ahead].hash);
        const Utxo& coin = coins[candidates[k].position];
        if (!seen.insert(candidates[k].position, candidates[k].hash))
            return kesto::Failure{message::listed_twice(coin.txid, coin.vout)};
    }
    if (bad) {
        const Utxo& coin = coins[*bad];
        if (!seen.insert(*bad, coin_hash(coin)))
            return kesto::Failure{message::listed_twice(coin.txid, coin.vout)};
        return kesto::Failure{message::bad_value(coin.txid, coin.vout)};
    }
    // A heap yields the order of a full sort without paying for it when few coins are taken.
    std::make_heap(candidates.begin(), candidates.end(), tried_after);

    Transaction tx;
    tx.version = policy::tx_version;
    tx.locktime = 0;
    tx.outputs.push_back(TxOut{amount, Bytes(to_script.begin(), to_script.end())});
    if (data) {
        auto push = push_data(*data);
        if (!push) return push.failure();
        // OP_RETURN, which makes the output unspendable; hence its value of 0.
        Bytes script{0x6a};
        script.insert(script.end(), push->begin(), push->end());
        tx.outputs.push_back(TxOut{0, std::move(script)});
    }
    const TxOut change_output{0, Bytes(from_script.begin(), from_script.end())};

    // The estimate always counts a change output, also when none is made.
    std::uint64_t outputs_bytes = 0;
    // Value, script length and script: a P2WPKH output is 8 + 1 + 22 = 31 bytes.
    for (const TxOut& output : tx.outputs)
        outputs_bytes +=
            8 + kesto::compact_size_length(output.script.size()) + output.script.size();
    outputs_bytes +=
        8 + kesto::compact_size_length(change_output.script.size()) + change_output.script.size();
    const std::uint64_t estimation_outputs = tx.outputs.size() + 1;
    // Witness bytes count a quarter, rounded up. One input paying a P2WPKH script without data: 9
    // + 41 + 1 + 62 = 113 plain bytes and 111 of witness, so 113 + 28 = 141.
    const auto virtual_size = [&](std::uint64_t inputs) {
        const std::uint64_t base = fixed_plain_bytes + plain_bytes_per_input * inputs +
                                   kesto::compact_size_length(estimation_outputs) + outputs_bytes;
        const std::uint64_t witness = fixed_witness_bytes + witness_bytes_per_input * inputs;
        return base + (witness + 3) / 4;
    };

    FundingTransactions funding(raw_txs);
    std::uint64_t total_in = 0;
    std::uint64_t fee = 0;
    // The most that the coins taken so far could pay, within the fee cap.
    std::uint64_t largest = 0;
    // The coins of mining passed over, and the blocks until the last of them can be spent.
    std::uint64_t maturing = 0;
    std::int64_t maturing_blocks = 0;
    // The first half keeps amount + fee from wrapping. With no coin taken total_in is 0 and amount
    // at least 1, so the answer is false.
    const auto covered = [&] { return amount <= u64_max - fee && total_in >= amount + fee; };
    for (auto end = candidates.end(); end != candidates.begin(); --end) {
        // Moves the next coin to end - 1 and leaves a heap before it, which the loop's --end then
        // matches. Coins not reached by the time the payment is covered are not looked up at all.
        std::pop_heap(candidates.begin(), end, tried_after);
        const Utxo& coin = coins[(end - 1)->position];

        auto prevout = funding.check(coin.txid, coin.vout);
        if (!prevout) return prevout.failure();
        // The list claimed this script, but the proven output decides. A mismatch ends the payment
        // instead of passing over the coin.
        if (!std::equal(prevout->script.begin(), prevout->script.end(), from_script.begin(),
                        from_script.end()))
            return kesto::Failure{message::not_yours(coin.txid, coin.vout)};
        if (coin.confirmations <= confirmations_examined &&
            pays_witness_v8_first(*funding.find(coin.txid)))
            continue;
        // A node refuses to spend a coin of mining before it matures.
        if (coin.confirmations < policy::coinbase_maturity &&
            is_coinbase(*funding.find(coin.txid))) {
            // Stops at the largest 64-bit number instead of wrapping; the sum is only used in the
            // message.
            maturing = prevout->value > u64_max - maturing ? u64_max : maturing + prevout->value;
            // If the maturity were 100, coins with 40 and 70 confirmations would need 60 and 30
            // more blocks, and 60 is kept.
            maturing_blocks =
                std::max(maturing_blocks,
                         policy::coinbase_maturity - std::max<std::int64_t>(coin.confirmations, 0));
            continue;
        }
        // The coins taken so far are the most that one relayable transaction can spend.
        if (virtual_size(tx.inputs.size() + 1) > policy::max_standard_vsize)
            return kesto::Failure{message::too_many_coins(largest)};

        TxIn input;
        input.previous = OutPoint{prevout->txid, coin.vout};
        input.sequence = policy::input_sequence;
        // The value and script travel with the input because the SegWit signature hash commits to
        // the value being spent.
        input.spent_value = prevout->value;
        input.spent_script = std::move(prevout->script);
        tx.inputs.push_back(std::move(input));
        if (total_in > u64_max - prevout->value) return kesto::Failure{message::amount_too_large};
        total_in += prevout->value;

        const std::uint64_t vsize = virtual_size(tx.inputs.size());
        // At rate 10 a vsize of 141 costs 1410. At rate 0 the fee is 1 litoshi per full 1000 of
        // vsize but at least 1, so 141 gives 1 and 2500 gives 2.
        if (fee_rate > 0) {
            if (fee_rate > u64_max / vsize) return kesto::Failure{message::amount_too_large};
            fee = vsize * fee_rate;
        } else {
            fee = std::max<std::uint64_t>(vsize / 1000, 1);
        }
        // A coin worth less than the fee for its own input lowers what can be paid, so the best
        // figure so far is kept.
        if (fee <= policy::fee_cap && total_in >= fee) largest = std::max(largest, total_in - fee);
        if (covered()) break;
    }

    if (!covered()) {
        const std::uint64_t need = amount <= u64_max - fee ? amount + fee : u64_max;
        return kesto::Failure{
            PaymentRefusal{message::not_enough(total_in, need, maturing, maturing_blocks), true}};
    }
    // covered() holds here, so neither subtraction can wrap.
    const std::uint64_t change = total_in - amount - fee;
    if (change >= threshold) {
        tx.outputs.push_back(TxOut{change, change_output.script});
    } else {
        // Change below the threshold goes to the fee. If dust_limit were 5000, a total of 100000,
        // an amount of 94000 and a fee of 1410 would leave 4590, and the fee becomes 6000.
        fee = total_in - amount;
    }
    // Has to follow the change step, which may have raised the fee.
    if (fee > policy::fee_cap) return kesto::Failure{message::fee_too_high(fee)};

    Plan plan;
    // Encoded before the next line moves tx away.
    plan.unsigned_hex = kesto::hex_encode(encode_tx(tx));
    plan.unsigned_tx = std::move(tx);
    plan.from_script.assign(from_script.begin(), from_script.end());
    plan.fee = fee;
    plan.total_in = total_in;
    return plan;
}

kesto::Result<SignedTx> sign_plan(const Key& key, const Plan& plan) {
    // One point multiplication serves the ownership test and every witness.
    const auto public_key = key.public_key();
    const kesto::Hash160 key_hash = kesto::hash160(public_key);
    if (Destination::make(Destination::p2wpkh, key_hash)->pk_script() != plan.from_script)
        return kesto::Failure{message::not_the_plans_key};
    // Built once from the unsigned transaction. The version 0 hash does not cover witnesses, so
    // filling in one input leaves the hashes of the others as they were.
    const SighashContext sighash(plan.unsigned_tx);

    Transaction signed_tx = plan.unsigned_tx;
    for (std::size_t i = 0; i < signed_tx.inputs.size(); ++i) {
        auto signature = sign_ecdsa(key, sighash.segwit_v0(i, key_hash));
        if (!signature) return signature.failure();
        // P2WPKH expects the signature first, then the compressed public key.
        signed_tx.inputs[i].witness = {std::move(*signature),
                                       Bytes(public_key.begin(), public_key.end())};
    }

    const Bytes bytes = serialize_tx(signed_tx, has_witness(signed_tx));
    // Reads the finished bytes back and compares them with the plan's hex, not with the structure
    // just signed, so a disagreement between the two ends in a failure instead of a transaction.
    auto id = check_signed_matches(bytes, plan.unsigned_hex);
    if (!id) return id.failure();
    return SignedTx{kesto::hex_encode(bytes), id->hex(), plan.fee};
}

kesto::Result<SignedTx, PaymentRefusal> build_payment(
    const Key& key, const std::vector<Utxo>& coins, const RawTxs& raw_txs, ByteView to_script,
    std::uint64_t amount, const std::optional<Bytes>& data, std::uint64_t fee_rate) {
    // Derived from the same key that signs, so the ownership test in sign_plan is met.
    const Bytes from_script = key.destination().pk_script();
    auto plan = plan_payment(from_script, coins, raw_txs, to_script, amount, data, fee_rate);
    if (!plan) return plan.failure();
    auto signed_tx = sign_plan(key, *plan);
    // sign_plan fails with a plain message, which is wrapped here to fit this method's failure
    // type.
    if (!signed_tx) return kesto::Failure{PaymentRefusal{signed_tx.error()}};
    return std::move(*signed_tx);
}

}  // namespace dwc
