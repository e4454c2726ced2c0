/*
 * Mirrors a node's blocks and mempool in memory, so that questions about a script or transaction
 * need no call to the node. update is run by a single thread: it talks to the node without the
 * lock and takes it only to store what it read. Readers hold the lock while they work out their
 * answer from the state. Blocks are indexed from height 1, so the number of block hashes is also
 * the height of the indexed tip. A transaction moves from the mempool map to the confirmed one
 * when its block is added.
 */
#include "chain_index.h"

#include <algorithm>

#include "amounts.h"

namespace localbridge {
namespace {

// Fills in what the JSON says of the transaction itself; height and time are set by the callers.
IndexedTx parse_transaction(const nlohmann::json& tx) {
    IndexedTx parsed;
    parsed.txid = tx.at("txid").get<std::string>();
    for (const auto& input : tx.at("vin")) {
        // A coinbase input spends no earlier output, so there is no outpoint to record.
        if (input.contains("coinbase")) continue;
        parsed.inputs.push_back(
            {input.at("txid").get<std::string>(), input.at("vout").get<std::uint32_t>()});
    }
    for (const auto& output : tx.at("vout"))
        parsed.outputs.push_back({output.at("scriptPubKey").at("hex").get<std::string>(),
                                  litoshis_of_rpc(output.at("value"))});
    return parsed;
}

}  // namespace

ChainIndex::BlockData ChainIndex::read_block(std::int64_t height) const {
    const auto hash =
        node_.call("getblockhash", nlohmann::json::array({height})).get<std::string>();
    // Verbosity 2 gives the block with its transactions decoded, which saves a call for each.
    const auto block = node_.call("getblock", {hash, 2});
    BlockData data{hash, block.at("time").get<std::int64_t>(), {}};
    for (const auto& tx : block.at("tx")) data.txs.push_back(parse_transaction(tx));
    return data;
}

// Builds the new mempool from the node's list. Transactions already in `known` are copied over
// without asking the node again; the txids of the others are added to `fresh`.
std::unordered_map<std::string, IndexedTx> ChainIndex::read_mempool(
    const State& known, std::vector<std::string>& fresh) const {
    const auto pool = node_.call("getrawmempool", nlohmann::json::array({true}));
    std::unordered_map<std::string, IndexedTx> mempool;
    for (const auto& [txid, entry] : pool.items()) {
        // The index already has it in a block, so it must not count a second time as pending.
        if (known.confirmed.contains(txid)) continue;
        if (const auto seen = known.mempool.find(txid); seen != known.mempool.end()) {
            mempool.emplace(txid, seen->second);
            continue;
        }
        try {
            IndexedTx tx = parse_transaction(node_.call("getrawtransaction", {txid, true}));
            tx.time = entry.value("time", std::int64_t{0});
            mempool.emplace(txid, std::move(tx));
            fresh.push_back(txid);
        } catch (const RpcError&) {
            // Gone from the mempool between the two calls; the next update sees where it went.
        }
    }
    return mempool;
}

// Brings the index up to the node's tip and gives what is new: blocks with their heights, and
// txids first seen in the mempool.
Landed ChainIndex::update() {
    Landed landed;
    // Only this thread writes, so it reads its own state without the lock.
    const std::string best = node_.call("getbestblockhash").get<std::string>();
    const auto& hashes = state_.block_hashes;
    if (hashes.empty() || hashes.back() != best) {
        const auto node_height = node_.call("getblockcount").get<std::int64_t>();
        const auto indexed = static_cast<std::int64_t>(hashes.size());
        // The last indexed block must still be in the node's chain. With 5 blocks indexed and the
        // node at 7, an unchanged hash at height 5 means that 6 and 7 are simply added. With the
        // node at 4, the first test already decides, and the node isn't asked for a height it
        // doesn't have.
        const bool reorganised =
            indexed > 0 &&
            (indexed > node_height ||
             node_.call("getblockhash", nlohmann::json::array({indexed})).get<std::string>() !=
                 hashes.back());
        if (reorganised) {
            // Built aside and swapped in whole, so that no reader sees a chain half indexed.
            State fresh;
            for (std::int64_t height = 1; height <= node_height; ++height)
                fresh.add_block(read_block(height), height);
            // The new state starts with an empty mempool, so every pending transaction is read
            // again and reported as fresh.
            fresh.mempool = read_mempool(fresh, landed.transactions);
            // After a reorganisation only the new tip is reported, not each block read again.
            if (!fresh.block_hashes.empty())
                landed.blocks.push_back({fresh.block_hashes.back(), node_height});
            std::lock_guard lock(mutex_);
            state_ = std::move(fresh);
            return landed;
        }
        for (std::int64_t height = indexed + 1; height <= node_height; ++height) {
            // Read before locking, so readers wait only while a block is stored. The lock is
            // released after each block, so they may see the index partway to the tip, but with
            // whole blocks.
            BlockData block = read_block(height);
            landed.blocks.push_back({block.hash, height});
            std::lock_guard lock(mutex_);
            state_.add_block(std::move(block), height);
        }
    }
    // Read after the blocks, so that transactions just mined are already known as confirmed and
    // are left out.
    auto mempool = read_mempool(state_, landed.transactions);
    std::lock_guard lock(mutex_);
    state_.mempool = std::move(mempool);
    return landed;
}

// Blocks must come in order of height, without gaps: confirmations are counted from the number of
// hashes, and inputs are looked up among the transactions added before.
void ChainIndex::State::add_block(BlockData block, std::int64_t height) {
    block_hashes.push_back(block.hash);
    tip_time = block.time;
    for (IndexedTx& tx : block.txs) {
        tx.height = height;
        tx.time = block.time;
        // A set, so that a transaction that touches a script several times, such as a payment with
        // change to itself, is listed once under it.
        std::set<std::string> touched;
        for (const OutPoint& input : tx.inputs) {
            spent_by[input] = tx.txid;
            // Finds outputs of the same block too, since a parent comes before its child there and
            // has been stored by then. An output the index doesn't know touches no script.
            if (const TxOutput* spent = output_of(input)) touched.insert(spent->script);
        }
        for (const TxOutput& output : tx.outputs) touched.insert(output.script);
        for (const std::string& script : touched) by_script[script].push_back(tx.txid);
        mempool.erase(tx.txid);
        // The key is a separate copy because the same call moves the transaction, its txid
        // included.
        const std::string txid = tx.txid;
        confirmed.insert_or_assign(txid, std::move(tx));
    }
}

// Gives null for an unknown transaction or an output number past its end. The pointer leads into
// the state, so it may be used only while the lock is held or by the updating thread.
const TxOutput* ChainIndex::State::output_of(const OutPoint& outpoint) const {
    const IndexedTx* tx = nullptr;
    if (const auto found = confirmed.find(outpoint.txid); found != confirmed.end())
        tx = &found->second;
    else if (const auto pending = mempool.find(outpoint.txid); pending != mempool.end())
        tx = &pending->second;
    if (tx == nullptr || outpoint.vout >= tx->outputs.size()) return nullptr;
    return &tx->outputs[outpoint.vout];
}

std::int64_t ChainIndex::State::confirmations_of(const IndexedTx& tx) const {
    if (!tx.height) return 0;
    // The block itself counts as one: with 10 blocks, a transaction at height 8 has 10 - 8 + 1 =
    // 3, and one in the tip has 1.
    return static_cast<std::int64_t>(block_hashes.size()) - *tx.height + 1;
}

std::set<OutPoint> ChainIndex::State::mempool_spends() const {
    std::set<OutPoint> spends;
    for (const auto& [txid, tx] : mempool)
        if (!confirmed.contains(txid)) spends.insert(tx.inputs.begin(), tx.inputs.end());
    return spends;
}

// Oldest first. Equal times are ordered by txid, because the map's own order is arbitrary and
// could change between calls. The pointers lead into the mempool map.
std::vector<const IndexedTx*> ChainIndex::State::mempool_in_time_order() const {
    std::vector<const IndexedTx*> txs;
    for (const auto& [txid, tx] : mempool)
        if (!confirmed.contains(txid)) txs.push_back(&tx);
    std::sort(txs.begin(), txs.end(), [](const IndexedTx* a, const IndexedTx* b) {
        return a->time != b->time ? a->time < b->time : a->txid < b->txid;
    });
    return txs;
}

// Balance, spendable coins and history of a script. Say it has one confirmed coin of 500 and a
// pending transaction spends it, with 190 coming back as change and 310 going to others and the
// fee. Then `confirmed` is 500, `pending` is 190 - 500 = -310, and the only coin listed is the
// change of 190 with no confirmations.
ScriptView ChainIndex::view(const std::string& script, std::size_t history_limit) const {
    std::lock_guard lock(mutex_);
    const State& state = state_;
    ScriptView view;
    const auto spends = state.mempool_spends();
    // What the transaction pays to the script less what it spends from it; negative for a net
    // spend.
    const auto net_of = [&](const IndexedTx& tx) {
        std::int64_t net = 0;
        for (const TxOutput& output : tx.outputs)
            if (output.script == script) net += static_cast<std::int64_t>(output.value);
        for (const OutPoint& input : tx.inputs)
            if (const TxOutput* spent = state.output_of(input); spent && spent->script == script)
                net -= static_cast<std::int64_t>(spent->value);
        return net;
    };
    const auto add_coins = [&](const IndexedTx& tx, std::int64_t confirmations) {
        for (std::uint32_t vout = 0; vout < tx.outputs.size(); ++vout) {
            const TxOutput& output = tx.outputs[vout];
            const OutPoint outpoint{tx.txid, vout};
            // spent_by knows spends in blocks only. A coin that just the mempool spends still
            // counts as confirmed, but the test below keeps it out of the coins.
            if (output.script != script || state.spent_by.contains(outpoint)) continue;
            if (tx.height) view.confirmed += output.value;
            if (!spends.contains(outpoint))
                view.coins.push_back({outpoint, output.value, script, confirmations});
        }
    };

    std::vector<HistoryItem> confirmed_history;
    if (const auto found = state.by_script.find(script); found != state.by_script.end()) {
        for (const std::string& txid : found->second) {
            const IndexedTx& tx = state.confirmed.at(txid);
            const auto confirmations = state.confirmations_of(tx);
            add_coins(tx, confirmations);
            confirmed_history.push_back({txid, net_of(tx), confirmations, tx.time});
        }
    }
    // Walked backwards here because the history starts with the newest, and forwards below so that
    // coins come oldest first.
    const auto pending = state.mempool_in_time_order();
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        const IndexedTx& tx = **it;
        const bool touches =
            std::any_of(tx.outputs.begin(), tx.outputs.end(),
                        [&](const TxOutput& output) { return output.script == script; }) ||
            std::any_of(tx.inputs.begin(), tx.inputs.end(), [&](const OutPoint& input) {
                const TxOutput* spent = state.output_of(input);
                return spent != nullptr && spent->script == script;
            });
        if (!touches) continue;
        const auto net = net_of(tx);
        view.pending += net;
        view.history.push_back({tx.txid, net, 0, tx.time});
    }
    for (const IndexedTx* tx : pending) add_coins(*tx, 0);
    view.history.insert(view.history.end(), confirmed_history.rbegin(), confirmed_history.rend());
    // Cuts off the oldest entries. Balances and coins are complete by now, so the limit doesn't
    // affect them.
    if (view.history.size() > history_limit) view.history.resize(history_limit);
    return view;
}

// Transactions with an output to the script, oldest first: those in blocks, then the pending ones.
std::vector<SeenTx> ChainIndex::paying(const std::string& script) const {
    std::lock_guard lock(mutex_);
    std::vector<SeenTx> found;
    const auto pays = [&](const IndexedTx& tx) {
        return std::any_of(tx.outputs.begin(), tx.outputs.end(),
                           [&](const TxOutput& output) { return output.script == script; });
    };
    if (const auto txids = state_.by_script.find(script); txids != state_.by_script.end()) {
        for (const std::string& txid : txids->second) {
            const IndexedTx& tx = state_.confirmed.at(txid);
            // by_script also lists transactions that only spend from the script, so the outputs
            // are checked again.
            if (pays(tx)) found.push_back({tx, state_.confirmations_of(tx)});
        }
    }
    for (const IndexedTx* tx : state_.mempool_in_time_order())
        if (pays(*tx)) found.push_back({*tx, 0});
    return found;
}

std::optional<SeenTx> ChainIndex::find(const std::string& txid) const {
    std::lock_guard lock(mutex_);
    if (const auto found = state_.confirmed.find(txid); found != state_.confirmed.end())
        return SeenTx{found->second, state_.confirmations_of(found->second)};
    if (const auto pending = state_.mempool.find(txid); pending != state_.mempool.end())
        return SeenTx{pending->second, 0};
    return std::nullopt;
}

// Zero until the first block is indexed; it can lag behind the node between updates.
std::int64_t ChainIndex::height() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::int64_t>(state_.block_hashes.size());
}

std::int64_t ChainIndex::tip_time() const {
    std::lock_guard lock(mutex_);
    return state_.tip_time;
}

}  // namespace localbridge
