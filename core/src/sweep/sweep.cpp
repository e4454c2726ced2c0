/*
 * Plans and signs a transaction that spends a list of coins into one output. plan_sweep checks
 * each coin against its funding transaction and key, estimates the size, takes the fee from the
 * total and records the unsigned hex. sign_sweep needs that plan and the same keys in the same
 * order, because the plan names keys by index; it checks ownership again, signs by address kind
 * and compares the result with the unsigned hex.
 */
#include "sweep/sweep.h"

#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "common/crypto/hash.h"
#include "common/encoding/compact_size.h"
#include "common/encoding/hex.h"
#include "common/script/p2wpkh.h"
#include "lib/amount.h"
#include "lib/policy.h"
#include "lib/script.h"
#include "lib/sighash.h"
#include "lib/signing.h"
#include "sweep/messages.h"
#include "sweep/taproot.h"

namespace dwc {
namespace {

// Upper bounds of one input's bytes outside and inside the witness section.
struct InputSize {
    std::uint64_t base;
    std::uint64_t witness;
};

// Each base includes 41 bytes of outpoint, script length and sequence. A compressed P2pkh input
// adds a signature push of up to 74 and a key push of 34, giving 149; an uncompressed key is 32
// bytes longer, giving 181.
InputSize input_size(const sweep::SizedInput& input) {
    switch (input.kind) {
        case AddressKind::P2pkh:
            return {input.compressed ? 149U : 181U, 1};
        case AddressKind::P2shP2wpkh:
            return {64, 109};
        case AddressKind::P2wpkh:
            return {41, 109};
        case AddressKind::P2tr:
            return {41, 66};
    }
    return {0, 0};
}

// Views the txid text of the caller's coins, so it must not outlive them.
struct CoinId {
    std::string_view txid;
    std::uint32_t vout;
    friend bool operator==(const CoinId&, const CoinId&) = default;
};

struct CoinIdHash {
    std::size_t operator()(const CoinId& coin) const noexcept {
        // Outputs of one transaction share the txid's hash, so the vout's hash is spread by the
        // multiplication before the two are combined.
        return std::hash<std::string_view>()(coin.txid) ^
               (std::hash<std::uint32_t>()(coin.vout) * 0x9E3779B97F4A7C15ULL);
    }
};

// What signing needs of one key, worked out at its first input and kept for the rest.
struct KeySigner {
    std::vector<std::pair<AddressKind, Bytes>> scripts;  // the output scripts of KeyAddresses::all
    Bytes public_key;
    kesto::Hash160 key_hash;
    std::optional<sweep::TweakedKey> tweaked;

    // KeyAddresses::spend_of without making the scripts again.
    std::optional<AddressKind> spend_of(const Bytes& script) const {
        for (const auto& [kind, own] : scripts)
            if (own == script) return kind;
        return std::nullopt;
    }
};

}  // namespace

std::vector<PlannedSweepInput> SweepPlan::inputs() const {
    std::vector<PlannedSweepInput> out;
    out.reserve(transaction.inputs.size());
    // input_keys runs parallel to the transaction's inputs: plan_sweep appends to both once per
    // coin, and one index serves both.
    for (std::size_t i = 0; i < transaction.inputs.size(); ++i) {
        const TxIn& input = transaction.inputs[i];
        out.push_back({input.previous.txid.hex(), input.spent_script, input.spent_value,
                       input.previous.vout, input_keys[i].kind, input_keys[i].key_index});
    }
    return out;
}

std::vector<TxOut> SweepPlan::outputs() const {
    return transaction.outputs;
}

namespace sweep {

std::uint64_t estimate_vsize(std::span<const SizedInput> inputs,
                             std::size_t destination_script_length) {
    const std::uint64_t length = destination_script_length;
    // Version, input count, an output count of one byte for the single output, its value, its
    // script with length, and locktime.
    std::uint64_t base = 4 + kesto::compact_size_length(inputs.size()) + 1 + 8 +
                         kesto::compact_size_length(length) + length + 4;
    std::uint64_t witness = 0;
    bool has_witness_section = false;
    for (const SizedInput& input : inputs) {
        const InputSize size = input_size(input);
        base += size.base;
        witness += size.witness;
        has_witness_section = has_witness_section || input.kind != AddressKind::P2pkh;
    }
    // The one witness byte of a P2pkh input is its empty item count, which exists only when some
    // other input brings a witness section.
    if (!has_witness_section) return base;
    witness += 2;  // marker and flag
    // Four witness bytes make one virtual byte, rounded up. One P2wpkh input paying a 22-byte
    // script has base 41 + 41 = 82 and witness 109 + 2 = 111, so 82 + 28 = 110.
    return base + (witness + 3) / 4;
}

kesto::Result<SweepPlan> plan_sweep(std::span<const SweepInput> coins,
                                    std::span<const SweepKey> keys, const RawTxs& raw_txs,
                                    ByteView destination_script, std::uint64_t fee_rate) {
    FundingTransactions funding(raw_txs);
    return plan_sweep(coins, keys, funding, destination_script, fee_rate);
}

kesto::Result<SweepPlan> plan_sweep(std::span<const SweepInput> coins,
                                    std::span<const SweepKey> keys, FundingTransactions& funding,
                                    ByteView destination_script, std::uint64_t fee_rate) {
    if (coins.empty()) return kesto::Failure{message::nothing_to_sweep};
    auto addresses = collect_key_addresses(keys);
    if (!addresses) return addresses.failure();

    SweepPlan plan;
    plan.transaction.version = policy::tx_version;
    plan.transaction.locktime = 0;
    plan.transaction.inputs.reserve(coins.size());
    plan.input_keys.reserve(coins.size());
    std::vector<SizedInput> sized;
    sized.reserve(coins.size());
    std::unordered_set<CoinId, CoinIdHash> seen;
    seen.reserve(coins.size());

    for (const SweepInput& coin : coins) {
        // A coin listed twice would count its value twice in the total and spend the same output
        // twice.
        if (!seen.insert(CoinId{coin.txid, coin.vout}).second)
            return kesto::Failure{message::listed_twice(coin.txid, coin.vout)};
        if (coin.key_index >= keys.size())
            return kesto::Failure{message::no_such_key(coin.txid, coin.vout, coin.key_index)};
        auto prevout = funding.check(coin.txid, coin.vout);
        if (!prevout) return prevout.failure();
        // One key can own several kinds of address; the script of the funding output decides which
        // kind is being spent, and with it the input's size and way of signing.
        const auto kind = (*addresses)[coin.key_index].spend_of(prevout->script);
        if (!kind)
            return kesto::Failure{message::not_paid_to_key(coin.txid, coin.vout, coin.key_index)};
        if (prevout->value > std::numeric_limits<std::uint64_t>::max() - plan.total_in)
            return kesto::Failure{message::amount_too_large};
        plan.total_in += prevout->value;

        plan.input_keys.push_back({coin.key_index, *kind});
        sized.push_back({*kind, keys[coin.key_index].compressed});
        TxIn input;
        input.previous = OutPoint{prevout->txid, coin.vout};
        input.sequence = policy::input_sequence;
        input.spent_value = prevout->value;
        input.spent_script = std::move(prevout->script);
        plan.transaction.inputs.push_back(std::move(input));
    }

    plan.vsize = estimate_vsize(sized, destination_script.size());
    if (plan.vsize > policy::max_standard_vsize)
        return kesto::Failure{message::too_many_to_sweep(coins.size(), plan.vsize)};
    // Dividing tells whether the product would overflow without computing it; a rate of 0 is let
    // past first, as it cannot be divided by. At 110 virtual bytes and a rate of 10 the fee is
    // 1,100.
    if (fee_rate != 0 && plan.vsize > std::numeric_limits<std::uint64_t>::max() / fee_rate)
        return kesto::Failure{message::amount_too_large};
    plan.fee = plan.vsize * fee_rate;

    // The sum is held at the maximum instead of wrapping. A wrapped sum would be small and could
    // let a total below the fee through, and total_in - fee would then wrap as well.
    const std::uint64_t smallest_total =
        plan.fee > std::numeric_limits<std::uint64_t>::max() - policy::dust_limit
            ? std::numeric_limits<std::uint64_t>::max()
            : plan.fee + policy::dust_limit;
    if (plan.total_in < smallest_total)
        return kesto::Failure{message::too_little(plan.total_in, plan.fee)};
    if (plan.fee > policy::fee_cap) return kesto::Failure{message::fee_too_high(plan.fee)};
    // The cap is tested first, so the fee doubled here is at most fee_cap. A fee of 5,000 passes
    // this test with 10,000 coming in and fails with 9,999.
    if (plan.total_in < 2 * plan.fee)
        return kesto::Failure{message::fee_over_half(plan.fee, plan.total_in)};

    plan.transaction.outputs.push_back(TxOut{
        plan.total_in - plan.fee, Bytes(destination_script.begin(), destination_script.end())});
    // Taken last, when inputs and output are all in place; sign_sweep later checks the signed
    // bytes against this hex.
    plan.unsigned_hex = kesto::hex_encode(encode_tx(plan.transaction));
    return plan;
}

kesto::Result<SignedTx> sign_sweep(std::span<const SweepKey> keys, const SweepPlan& plan) {
    // Every digest is of the plan's own unsigned transaction; the signatures go into a copy.
    const SighashContext sighashes(plan.transaction);
    Transaction signed_tx;
    signed_tx.version = plan.transaction.version;
    signed_tx.locktime = plan.transaction.locktime;
    signed_tx.outputs = plan.transaction.outputs;
    signed_tx.inputs.reserve(plan.transaction.inputs.size());
    for (const TxIn& input : plan.transaction.inputs) {
        TxIn copy;
        copy.previous = input.previous;
        copy.sequence = input.sequence;
        signed_tx.inputs.push_back(std::move(copy));
    }
    // One slot per key, filled at the first input that uses it, so a key with many coins has its
    // scripts and hash worked out once.
    std::vector<std::optional<KeySigner>> signers(keys.size());

    for (std::size_t i = 0; i < plan.transaction.inputs.size(); ++i) {
        const TxIn& input = plan.transaction.inputs[i];
        const auto [key_index, kind] = plan.input_keys[i];
        // The plan and the keys arrive separately, so an index that was in range while planning is
        // checked again before use.
        if (key_index >= keys.size()) return kesto::Failure{message::needs_key(key_index)};
        const SweepKey& key = keys[key_index];
        auto& signer = signers[key_index];
        if (!signer) {
            auto addresses = key.addresses();
            if (!addresses) return addresses.failure();
            std::vector<std::pair<AddressKind, Bytes>> scripts;
            for (const auto& [owned_kind, destination] : addresses->all())
                scripts.emplace_back(owned_kind, destination.pk_script());
            Bytes public_key = key.public_key();
            const kesto::Hash160 key_hash = kesto::hash160(public_key);
            signer = KeySigner{std::move(scripts), std::move(public_key), key_hash, std::nullopt};
        }
        // An empty optional differs from every kind, so this refuses both a script the key does
        // not own and one it owns under another kind.
        if (signer->spend_of(input.spent_script) != kind)
            return kesto::Failure{message::does_not_own(key_index, input.previous)};

        TxIn& out = signed_tx.inputs[i];
        switch (kind) {
            case AddressKind::P2wpkh:
            case AddressKind::P2shP2wpkh: {
                auto signature = sign_ecdsa(key.key, sighashes.segwit_v0(i, signer->key_hash));
                if (!signature) return signature.failure();
                // A nested input also has to reveal the redeem script whose hash the output holds;
                // a native one leaves its script empty. The witness is the same for both.
                if (kind == AddressKind::P2shP2wpkh) {
                    auto push = push_data(kesto::p2wpkh_script(signer->key_hash));
                    if (!push) return push.failure();
                    out.script = std::move(*push);
                }
                // The public key is copied, not moved, because later inputs of the same key need
                // it again.
                out.witness = {std::move(*signature), signer->public_key};
                break;
            }
            case AddressKind::P2pkh: {
                auto signature = sign_ecdsa(key.key, sighashes.legacy(i));
                if (!signature) return signature.failure();
                auto signature_push = push_data(*signature);
                if (!signature_push) return signature_push.failure();
                auto key_push = push_data(signer->public_key);
                if (!key_push) return key_push.failure();
                // The signature must come before the key: the P2pkh output script expects the key
                // on top of the stack.
                out.script = std::move(*signature_push);
                out.script.insert(out.script.end(), key_push->begin(), key_push->end());
                break;
            }
            case AddressKind::P2tr: {
                const kesto::Hash256 digest = sighashes.taproot(i);
                // The tweaked key is made only when a key meets its first Taproot input, then
                // reused for the rest.
                if (!signer->tweaked) {
                    auto tweaked = TweakedKey::make(key.key.secret());
                    if (!tweaked) return tweaked.failure();
                    signer->tweaked = std::move(*tweaked);
                }
                auto signature = signer->tweaked->sign(digest);
                if (!signature) return signature.failure();
                out.witness = {Bytes(signature->begin(), signature->end())};
                break;
            }
        }
    }

    const Bytes bytes = serialize_tx(signed_tx, has_witness(signed_tx));
    // Nothing is returned until the signed bytes pass this comparison with the plan, which also
    // yields the reported transaction id.
    auto id = check_signed_matches(bytes, plan.unsigned_hex);
    if (!id) return id.failure();
    return SignedTx{kesto::hex_encode(bytes), id->hex(), plan.fee};
}

}  // namespace sweep
}  // namespace dwc
