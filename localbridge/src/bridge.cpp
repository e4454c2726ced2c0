/*
 * Runs the bridge's rounds over the two chains and shapes their results into JSON answers. A round
 * indexes both chains, credits deposits, pays withdrawals, indexes again where it paid, and last
 * stores the audit and the node's sync figures. Queries read those stored figures, so they don't
 * wait for a running round. work_mutex_ is held for a whole round and reports_mutex_ only briefly,
 * inside it or alone. Errors caused by a client's input become a Refusal with an HTTP status.
 */
#include "bridge.h"

#include <algorithm>

#include "amounts.h"
#include "bridge_rules.h"
#include "refusal.h"
#include "transactions.h"
#include "wallet_core.h"

namespace localbridge {
namespace {

// Coinbases mature after 100 blocks: this many leaves the bridge ten coins on each chain.
constexpr std::int64_t funded_height = 110;

nlohmann::json key_info(const std::string& key) {
    return wallet_core({{"op", "keyInfo"}, {"key", key}});
}

std::string regtest_wif(const std::string& key) {
    return wallet_core({{"op", "wif"}, {"key", key}, {"versions", regtest_versions()}})["wif"];
}

// info() publishes this set, so only the public halves of the keys may go into it; they keep the
// order of the given keys.
nlohmann::json signer_set(const std::vector<std::string>& keys) {
    nlohmann::json public_keys = nlohmann::json::array();
    for (const std::string& key : keys) public_keys.push_back(key_info(key)["publicKey"]);
    return {{"required", rules::signers_required}, {"publicKeys", public_keys}};
}

// For amounts that can't be negative; they must fit into an int64, as ltc_text takes a signed
// count.
std::string decimal(std::uint64_t litoshis) {
    return ltc_text(static_cast<std::int64_t>(litoshis));
}

// The output script of an address a client sent; a 400 answer for anything else.
std::string script_of_client_address(const std::string& address) {
    // Only a WalletCoreError becomes a refusal; other exceptions pass through unchanged.
    try {
        return script_of_address(address);
    } catch (const WalletCoreError& error) {
        throw Refusal(400, address + ": " + error.what());
    }
}

std::string lower(std::string text) {
    // The unsigned char parameter matters: tolower is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

// Members are initialized in the order the class declares them, not the order written here. The
// state, the signers and both chains must therefore stay declared before deposits_ and
// withdrawals_, which are built from them.
Bridge::Bridge(const BridgeKeys& keys, Node& litecoin, Node& kesto,
               const std::filesystem::path& state_file, EventHub& events)
    : litecoin_node_(litecoin),
      kesto_node_(kesto),
      events_(events),
      state_(state_file),
      peg_key_(keys.peg),
      reserve_key_(keys.reserve),
      peg_address_(key_info(keys.peg)["address"]),
      reserve_address_(key_info(keys.reserve)["address"]),
      signers_(signer_set(keys.signers)),
      litecoin_(ChainName::litecoin, litecoin),
      kesto_(ChainName::kesto, kesto),
      deposits_(signers_, state_, litecoin_, kesto_),
      withdrawals_(script_of_address(reserve_address_), kesto_, litecoin_),
      scans_(litecoin) {}

void Bridge::prepare() {
    // The last argument turns off the wallet's rescan of earlier blocks.
    litecoin_node_.wallet_call("importprivkey", {regtest_wif(peg_key_), "peg", false});
    kesto_node_.wallet_call("importprivkey", {regtest_wif(reserve_key_), "reserve", false});
    for (Chain* chain : {&litecoin_, &kesto_}) {
        // Blocks pay an address of the wallet's own, not the peg or reserve address, so that
        // those addresses' histories hold only what users sent them.
        chain->take_mining_address();
        const auto height = chain->node().call("getblockcount").get<std::int64_t>();
        // Mines only what is lacking: a chain at height 30 gets 80 blocks, and one already at 110
        // or above gets none, as after a restart.
        if (height < funded_height) chain->mine(static_cast<int>(funded_height - height));
    }
    // This first round fills the audit and sync figures, which hold only their defaults until
    // then.
    sync();
}

// Takes no lock, because the members it reads don't change after construction.
nlohmann::json Bridge::info() const {
    nlohmann::json tiers = nlohmann::json::array();
    for (const rules::Tier& tier : rules::confirmation_tiers)
        tiers.push_back({{"upTo", decimal(tier.up_to)}, {"confirmations", tier.confirmations}});
    return {
        // The nodes run regtest, but every address is written in the mainnet form the wallet
        // uses, and mainnet is where the wallet shows dollar prices.
        {"litecoinNetwork", "mainnet"},
        {"kestoNetwork", "mainnet"},
        {"pegAddress", peg_address_},
        {"reserveAddress", reserve_address_},
        {"signers", signers_},
        {"depositConfirmations", rules::deposit_confirmations},
        {"vmFee", decimal(rules::vm_fee)},
        {"ltcFeeRate", rules::ltc_fee_rate},
        {"payoutFee", decimal(rules::payout_fee)},
        {"minDeposit", decimal(rules::min_deposit)},
        {"minPegOut", decimal(rules::min_peg_out)},
        {"maxDeposit", decimal(rules::max_deposit)},
        {"maxCirculating", decimal(rules::max_circulating)},
        {"ltcWallet", true},
        {"confirmationTiers", tiers},
    };
}

// The heights come straight from the indexes, while the audit and the header count date from the
// last finished round. During a round the heights can therefore be ahead of the audit. A progress
// set by report_syncing() takes precedence over the node's own, and equal locked and circulating
// amounts count as solvent.
nlohmann::json Bridge::status() const {
    std::lock_guard lock(reports_mutex_);
    nlohmann::json answer = {
        {"kestoHeight", kesto_.index().height()},
        {"litecoinHeight", litecoin_.index().height()},
        {"litecoinSync",
         {{"headers", litecoin_sync_.headers},
          {"progress", syncing_progress_.value_or(litecoin_sync_.progress)},
          {"syncing", syncing_progress_.has_value()}}},
        {"audit",
         {{"locked", decimal(audit_.locked)},
          {"circulating", decimal(audit_.circulating)},
          {"solvent", audit_.locked >= audit_.circulating}}},
        {"litecoinBlockTime", litecoin_.index().tip_time()},
    };
    // The key is left out altogether while no pause is reported.
    if (pause_reason_) answer["paused"] = {{"reason", *pause_reason_}};
    return answer;
}

nlohmann::json Bridge::address_view(ChainName name, const std::string& address) const {
    const std::string script = script_of_client_address(address);
    // Only the Litecoin side has these conditions; a Kesto address is answered without being
    // watched first.
    if (name == ChainName::litecoin) {
        {
            // The inner block releases the lock before the index is read.
            std::lock_guard lock(reports_mutex_);
            if (syncing_progress_)
                throw Refusal(503, "the bridge's Litecoin node is still catching up");
        }
        if (!state_.watched(script))
            throw Refusal(404, "the bridge doesn't watch " + address + " yet");
    }
    const ScriptView view = chain(name).index().view(script, rules::history_limit);
    // Coin values go out as whole numbers in text form, unlike the decimal LTC of the totals.
    nlohmann::json utxos = nlohmann::json::array();
    for (const Coin& coin : view.coins)
        utxos.push_back({{"txid", coin.outpoint.txid},
                         {"vout", coin.outpoint.vout},
                         {"value", std::to_string(coin.value)},
                         {"script", coin.script},
                         {"confirmations", coin.confirmations}});
    nlohmann::json history = nlohmann::json::array();
    for (const HistoryItem& item : view.history)
        history.push_back({{"txid", item.txid},
                           {"net", ltc_text(item.net)},
                           {"confirmations", item.confirmations},
                           {"time", item.time}});
    // The pending sum goes through ltc_text directly since it can be below zero, as can each net
    // amount in the history.
    return {{"address", address},
            {"confirmed", decimal(view.confirmed)},
            {"pending", ltc_text(view.pending)},
            {"utxos", utxos},
            {"history", history}};
}

nlohmann::json Bridge::watch(const std::string& address) {
    // The address is resolved first, so a refused one leaves the state untouched. What is stored
    // is the script, which address_view() looks up.
    state_.watch(script_of_client_address(address));
    return {{"address", address}, {"watching", true}};
}

std::string Bridge::raw_transaction(ChainName name, const std::string& txid) const {
    if (!is_txid(txid)) throw Refusal(404, "no transaction " + txid);
    try {
        // The false asks the node for the raw hex instead of a decoded object. Any RPC error
        // counts as an unknown transaction.
        return chain(name).node().call("getrawtransaction", {lower(txid), false});
    } catch (const RpcError&) {
        throw Refusal(404, "no transaction " + txid);
    }
}

std::string Bridge::broadcast(ChainName name, const std::string& hex) {
    std::string txid;
    try {
        txid = chain(name).broadcast(hex);
    } catch (const RpcError& error) {
        throw Refusal(400, error.what());
    }
    // Indexes and announces the transaction before the caller learns its id. The round stands
    // outside the try, so its own RPC errors aren't blamed on the client's transaction.
    // work_mutex_ isn't held here, hence sync() and not sync_locked().
    sync();
    return txid;
}

std::string Bridge::deposit_address(const std::string& address) {
    try {
        return deposits_.address_for(address);
    } catch (const WalletCoreError& error) {
        throw Refusal(400, address + ": " + error.what());
    }
}

nlohmann::json Bridge::deposits(const std::string& address) {
    std::vector<Deposit> found;
    try {
        // Uses the circulating total of the last finished round, so a query needs no round of its
        // own.
        found = deposits_.of(address, circulating());
    } catch (const WalletCoreError& error) {
        throw Refusal(400, address + ": " + error.what());
    }
    nlohmann::json answer = nlohmann::json::array();
    for (const Deposit& deposit : found) {
        nlohmann::json entry = {
            {"txid", deposit.outpoint.txid},     {"vout", deposit.outpoint.vout},
            {"amount", decimal(deposit.amount)}, {"confirmations", deposit.confirmations},
            {"required", deposit.required},      {"status", deposit.status}};
        // The optional fields appear only when they are known, so clients must expect them to be
        // absent.
        if (deposit.reason) entry["reason"] = *deposit.reason;
        if (deposit.credited) entry["credited"] = decimal(*deposit.credited);
        if (deposit.credit_txid) entry["creditTxid"] = *deposit.credit_txid;
        answer.push_back(std::move(entry));
    }
    return answer;
}

nlohmann::json Bridge::pegout(const std::string& txid) const {
    // A malformed id is answered as unknown, where raw_transaction() refuses it with a 404.
    if (!is_txid(txid)) return {{"status", "unknown"}};
    return withdrawals_.status(lower(txid));
}

// Resolves every address before starting, so one bad address refuses the whole request and no scan
// begins.
std::string Bridge::start_scan(const std::vector<std::string>& addresses) {
    std::vector<std::string> scripts;
    for (const std::string& address : addresses)
        scripts.push_back(script_of_client_address(address));
    return scans_.start(scripts);
}

nlohmann::json Bridge::scan_status(const std::string& id) const {
    return scans_.status(id);
}

// std::mutex can't be locked twice by one thread, so callers that already hold work_mutex_ use
// sync_locked().
void Bridge::sync() {
    std::lock_guard work(work_mutex_);
    sync_locked();
}

void Bridge::announce(const Chain& chain, const Landed& landed) {
    for (const Landed::Block& block : landed.blocks)
        events_.publish({{"chain", chain.text()}, {"block", block.hash}, {"height", block.height}});
    for (const std::string& txid : landed.transactions)
        events_.publish({{"chain", chain.text()}, {"tx", txid}});
}

// The caller must hold work_mutex_. Both chains are indexed before any money moves, so the audit
// passed to the crediting step includes what has just landed.
void Bridge::sync_locked() {
    announce(litecoin_, litecoin_.update());
    announce(kesto_, kesto_.update());
    const bool paid = !deposits_.credit_due(audit_now().circulating).empty();
    const bool paid_out = !withdrawals_.pay_due().empty();
    // Credits are paid on Kesto and payouts on Litecoin. A second update of that chain brings the
    // bridge's own payments into this same round, ahead of the final audit.
    if (paid) announce(kesto_, kesto_.update());
    if (paid_out) announce(litecoin_, litecoin_.update());

    const auto blockchain = litecoin_node_.call("getblockchaininfo");
    // The node call and the audit are done before reports_mutex_ is taken, so status() never waits
    // for them.
    const Audit audit = audit_now();
    std::lock_guard lock(reports_mutex_);
    audit_ = audit;
    litecoin_sync_ = {blockchain.value("headers", std::int64_t{0}),
                      blockchain.value("verificationprogress", 1.0)};
}

// Locked is what was deposited less what was paid out, and circulating is what was credited less
// what came back. With 5 LTC deposited and 2 paid out, 3 are locked. The difference stops at zero,
// since an unsigned one would wrap to a huge amount.
Bridge::Audit Bridge::audit_now() const {
    const auto deposited = deposits_.totals();
    const auto withdrawn = withdrawals_.totals();
    const auto less = [](std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; };
    return {less(deposited.deposited, withdrawn.paid_out),
            less(deposited.credited, withdrawn.received)};
}

// Takes reports_mutex_ itself, so it must not be called while that lock is held.
std::uint64_t Bridge::circulating() const {
    std::lock_guard lock(reports_mutex_);
    return audit_.circulating;
}

// With no chain named, both are mined. The round runs under the same lock, so the heights in the
// answer include the new blocks.
nlohmann::json Bridge::mine(std::optional<ChainName> name, int blocks) {
    if (blocks < 1 || blocks > 1000) throw Refusal(400, "mine 1 to 1000 blocks at a time");
    std::lock_guard work(work_mutex_);
    if (!name || *name == ChainName::litecoin) litecoin_.mine(blocks);
    if (!name || *name == ChainName::kesto) kesto_.mine(blocks);
    sync_locked();
    return {{"litecoinHeight", litecoin_.index().height()},
            {"kestoHeight", kesto_.index().height()}};
}

std::string Bridge::pay(ChainName name, const std::string& address, std::uint64_t litoshis) {
    std::string script;
    try {
        script = script_of_any_address(address);
    } catch (const WalletCoreError& error) {
        throw Refusal(400, address + ": " + error.what());
    }
    // Locked only after the address is resolved, so a bad address is refused without waiting for a
    // running round.
    std::lock_guard work(work_mutex_);
    std::string txid;
    try {
        txid = chain(name).pay({{script, litoshis}});
    } catch (const RpcError& error) {
        throw Refusal(400, error.what());
    }
    // Runs under the lock already held, so no other round or payment comes between the payment and
    // its indexing.
    sync_locked();
    return txid;
}

// Changes only what status() reports; rounds go on crediting and paying. An empty optional ends
// the reported pause.
void Bridge::pause(std::optional<std::string> reason) {
    std::lock_guard lock(reports_mutex_);
    pause_reason_ = std::move(reason);
}

// While this is set, address_view() also refuses Litecoin addresses with a 503. When syncing is
// false the progress is ignored and the node's own figure shows again.
void Bridge::report_syncing(bool syncing, double progress) {
    std::lock_guard lock(reports_mutex_);
    syncing_progress_ = syncing ? std::optional<double>(progress) : std::nullopt;
}

void Bridge::stop() {
    scans_.stop();
}

}  // namespace localbridge
