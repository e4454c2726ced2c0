#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/util/result.h"
#include "lib/planner.h"
#include "lib/transaction.h"
#include "sweep/sweep_key.h"

namespace dwc {

// The key and the address kind that own one input of a sweep.
struct InputKey {
    std::uint64_t key_index = 0;
    AddressKind kind = AddressKind::P2pkh;

    friend bool operator==(const InputKey&, const InputKey&) = default;
};

// One input of a plan as the answer shows it.
struct PlannedSweepInput {
    std::string txid;  // display order, lower case
    Bytes spent_script;
    std::uint64_t value = 0;
    std::uint32_t vout = 0;
    AddressKind kind = AddressKind::P2pkh;
    std::uint64_t key_index = 0;
};

// A planned sweep: every listed coin into one output, no change.
struct SweepPlan {
    // Version 2, locktime 0; inputs in request order with sequence 0xFFFFFFFD and their
    // spent values and scripts; exactly one output.
    Transaction transaction;
    std::vector<InputKey> input_keys;  // one per input, same order
    std::string unsigned_hex;          // encode_tx of the transaction: the plain form
    std::uint64_t fee = 0;
    std::uint64_t total_in = 0;
    std::uint64_t vsize = 0;  // estimated, of the signed transaction

    std::vector<PlannedSweepInput> inputs() const;
    std::vector<TxOut> outputs() const;
};

// A coin of a sweep of imported keys.
struct SweepInput {
    std::string txid;
    std::uint32_t vout = 0;
    std::uint64_t key_index = 0;

    friend bool operator==(const SweepInput&, const SweepInput&) = default;
};

namespace sweep {

// The owner of one input, for the size estimate: its kind and its key's compressed flag.
struct SizedInput {
    AddressKind kind = AddressKind::P2pkh;
    bool compressed = true;
};

/* Upper bound of the signed sweep's virtual size in virtual bytes.
 *
 * In: inputs: one entry per input; destination_script_length: the length of the one output's
 *     script.  The transaction has a witness section when some input is not p2pkh.
 */
std::uint64_t estimate_vsize(std::span<const SizedInput> inputs,
                             std::size_t destination_script_length);

/* Plans a sweep of the listed coins into one output paying destination_script.
 *
 * Returns: the plan, or the first failure in this order: "there is nothing to sweep"; the
 *          failure of a key's addresses; for each coin in order "coin {}:{} is listed twice",
 *          "coin {}:{} names key {}, which there isn't", a failure of check_prevouts,
 *          "output {}:{} is not paid to key {}", "amount too large"; then "a sweep of {} coins
 *          needs {} virtual bytes, ..." past the size a node relays; "amount too large"
 *          for the fee and the three fee refusals ("... too little to sweep ...",
 *          "the fee would be {} LTC; refusing to sign", "... more than half of ...").
 * In:      coins: txid texts (as given), vouts and key indexes; keys: the key list that the
 *          indexes point into; raw_txs: the funding transactions by txid text;
 *          fee_rate: litoshis per virtual byte (0 gives no fee).
 * The plan is a deterministic function of its arguments.
 */
kesto::Result<SweepPlan> plan_sweep(std::span<const SweepInput> coins,
                                    std::span<const SweepKey> keys, const RawTxs& raw_txs,
                                    ByteView destination_script, std::uint64_t fee_rate);
// The same with the proofs of the funding transactions that a caller has checked already.
kesto::Result<SweepPlan> plan_sweep(std::span<const SweepInput> coins,
                                    std::span<const SweepKey> keys, FundingTransactions& funding,
                                    ByteView destination_script, std::uint64_t fee_rate);

/* Signs every input of a plan with the key and in the way its kind needs: legacy ECDSA for
 * p2pkh, BIP 143 ECDSA for p2shP2wpkh and p2wpkh, BIP 341 key-path Schnorr (SIGHASH_DEFAULT,
 * zero auxiliary data) for p2tr.
 *
 * Returns: the signed transaction, plain when every input is p2pkh, else in the witness
 *          form; or "the sweep needs key {}", a failure of the key's addresses,
 *          "key {} does not own coin {}:{}", a signing failure, or the failures of
 *          check_signed_matches.
 * In:      keys: the list the plan was made with; plan: a plan of plan_sweep.
 * The same keys and plan always give the same bytes.
 */
kesto::Result<SignedTx> sign_sweep(std::span<const SweepKey> keys, const SweepPlan& plan);

}  // namespace sweep
}  // namespace dwc
