#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/util/result.h"
#include "lib/key.h"
#include "lib/transaction.h"

namespace dwc {

// A coin of the own address, as the bridge reports it.
struct Utxo {
    std::string txid;
    std::uint32_t vout = 0;
    std::string value;  // litoshis as decimal text; only orders coins, never summed
    std::string script;
    std::int64_t confirmations = 0;

    friend bool operator==(const Utxo&, const Utxo&) = default;
};

// Raw transactions by txid text, proving the coins a request spends.
using RawTxs = std::map<std::string, std::string>;

// A planned payment, unsigned.
struct Plan {
    // Version 2, locktime 0; inputs in the order the coins were taken, each with its spent
    // value and script; outputs: payment, data (when given), change (when there is change).
    Transaction unsigned_tx;
    Bytes from_script;  // the paying P2WPKH script, also the change script
    std::string unsigned_hex;
    std::uint64_t fee = 0;
    std::uint64_t total_in = 0;

    // A copy of the unsigned transaction's outputs, in order.
    std::vector<TxOut> outputs() const;
};

// A signed transaction in the witness form, as lower-case hexadecimal, with its id and fee.
struct SignedTx {
    std::string hex;
    std::string txid;
    std::uint64_t fee = 0;
};

// The coin a funding transaction proves.
struct Prevout {
    Txid txid;
    std::uint64_t value = 0;
    Bytes script;
};

/* The funding transactions of one request, each read and hashed at most once however many of
 * its outputs are spent.
 *
 * Args: raw_txs: the request's raw transactions by txid text; must outlive this object.
 */
class FundingTransactions {
  public:
    explicit FundingTransactions(const RawTxs& raw_txs) : raw_txs_(raw_txs) {}

    /* Proves output vout of the transaction named by the txid text (see check_prevouts).
     *
     * Returns: the coin; "no transaction {txid}", "not hex", the parser's message,
     *          "the server sent the wrong transaction for {txid}" or
     *          "transaction {txid} has no output {vout}".
     */
    kesto::Result<Prevout> check(std::string_view txid, std::uint32_t vout);

    // The transaction of an earlier successful check of this txid text, or nothing.
    const Transaction* find(std::string_view txid) const;

  private:
    const RawTxs& raw_txs_;
    std::unordered_map<std::string_view, Transaction> proven_;
};

/* Proves a coin by its funding transaction in raw_txs: looked up by the exact txid text,
 * hex-decoded, its id equal to the text byte for byte, the output present.
 *
 * Returns: the previous txid, the value and script of the output, or the failures of
 *          FundingTransactions::check.
 */
kesto::Result<Prevout> check_prevouts(std::string_view txid, std::uint32_t vout,
                                      const RawTxs& raw_txs);

/* Compares the outputs of a signed transaction with those of the reviewed unsigned one.
 *
 * Returns: the id of the signed transaction; the parser's message for either transaction,
 *          "not hex" for the unsigned text, or "the signed transaction differs from the one
 *          reviewed; nothing was sent".
 */
kesto::Result<Txid> check_signed_matches(ByteView signed_tx, std::string_view unsigned_hex);

// Why a payment can't be planned or built: its sentence, and whether the coins given fall short
// of the amount and the fee, the one refusal a caller may add to (naming coins it holds back).
struct PaymentRefusal {
    explicit PaymentRefusal(std::string_view text, bool short_of_funds = false)
        : message(text), coins_fall_short(short_of_funds) {}

    std::string message;
    bool coins_fall_short = false;
};

/* Plans a payment from the coins of one P2WPKH script.
 *
 * In:  from_script: the paying script; coins: in request order; raw_txs: their funding
 *      transactions; to_script: the destination script, used as it is; amount: litoshis;
 *      data: OP_RETURN payload (an empty one still makes a data output); fee_rate: litoshis
 *      per virtual byte.
 * Returns: the plan, or the first failure among the messages of planning, in the order the
 *          planning meets them (smallest payment, paying script, listed coins, push size,
 *          proofs of the coins taken, a coin past the size a node relays, amount overflows,
 *          not enough LTC, fee cap). Past that size it names the most that the coins taken
 *          could pay within the fee cap. Only "not enough" has coins_fall_short.
 */
kesto::Result<Plan, PaymentRefusal> plan_payment(
    ByteView from_script, const std::vector<Utxo>& coins, const RawTxs& raw_txs, ByteView to_script,
    std::uint64_t amount, const std::optional<Bytes>& data, std::uint64_t fee_rate);

/* Signs every input of a plan with the key (BIP 143, P2WPKH witness of signature and
 * compressed public key) and checks the outputs against the plan's unsigned hex.
 *
 * Returns: the signed transaction; "this key does not own the plan's inputs",
 *          "signature error", or the failures of check_signed_matches.
 */
kesto::Result<SignedTx> sign_plan(const Key& key, const Plan& plan);

// plan_payment from the key's own P2WPKH script, then sign_plan.
kesto::Result<SignedTx, PaymentRefusal> build_payment(
    const Key& key, const std::vector<Utxo>& coins, const RawTxs& raw_txs, ByteView to_script,
    std::uint64_t amount, const std::optional<Bytes>& data, std::uint64_t fee_rate);

}  // namespace dwc
