#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "node.h"
#include "transactions.h"

namespace localbridge {

struct OutPoint {
    std::string txid;
    std::uint32_t vout = 0;
    friend auto operator<=>(const OutPoint&, const OutPoint&) = default;
};

// A transaction as the index keeps it: the coins it spends and the outputs it makes.
struct IndexedTx {
    std::string txid;
    std::vector<OutPoint> inputs;  // none for a coinbase
    std::vector<TxOutput> outputs;
    std::optional<std::int64_t> height;  // none while in the mempool
    std::int64_t time = 0;               // the block's time, or when the mempool took it
};

// A transaction found by a lookup, with its confirmations (0 in the mempool).
struct SeenTx {
    IndexedTx tx;
    std::int64_t confirmations = 0;
};

struct Coin {
    OutPoint outpoint;
    std::uint64_t value = 0;
    std::string script;
    std::int64_t confirmations = 0;
};

struct HistoryItem {
    std::string txid;
    std::int64_t net = 0;
    std::int64_t confirmations = 0;
    std::int64_t time = 0;
};

// What a chain holds for one output script.
struct ScriptView {
    std::uint64_t confirmed = 0;       // unspent in the chain itself
    std::int64_t pending = 0;          // what the mempool adds or takes
    std::vector<Coin> coins;           // unspent, mempool spends removed, mempool outputs added
    std::vector<HistoryItem> history;  // newest first
};

// What landed on the chain since the last update.
struct Landed {
    struct Block {
        std::string hash;
        std::int64_t height = 0;
    };
    std::vector<Block> blocks;
    std::vector<std::string> transactions;  // new in the mempool
};

// Every block and the mempool of one node, indexed by output script.  One thread updates it;
// any number read it.
class ChainIndex {
  public:
    explicit ChainIndex(const Node& node) : node_(node) {}

    // Reads the node's new blocks and its mempool.  A chain that no longer holds the block
    // last indexed (a reorganisation) is indexed again from the start.
    Landed update();

    ScriptView view(const std::string& script, std::size_t history_limit) const;
    // Every transaction with an output to the script, confirmed ones in chain order first,
    // then those of the mempool.
    std::vector<SeenTx> paying(const std::string& script) const;
    std::optional<SeenTx> find(const std::string& txid) const;

    std::int64_t height() const;
    std::int64_t tip_time() const;

  private:
    struct BlockData {
        std::string hash;
        std::int64_t time = 0;
        std::vector<IndexedTx> txs;
    };
    struct State {
        std::vector<std::string> block_hashes;  // by height, from 1 on
        std::int64_t tip_time = 0;
        std::unordered_map<std::string, IndexedTx> confirmed;
        std::map<OutPoint, std::string> spent_by;
        std::unordered_map<std::string, std::vector<std::string>> by_script;  // chain order
        std::unordered_map<std::string, IndexedTx> mempool;

        void add_block(BlockData block, std::int64_t height);
        const TxOutput* output_of(const OutPoint& outpoint) const;
        std::int64_t confirmations_of(const IndexedTx& tx) const;
        std::set<OutPoint> mempool_spends() const;
        std::vector<const IndexedTx*> mempool_in_time_order() const;
    };

    BlockData read_block(std::int64_t height) const;
    std::unordered_map<std::string, IndexedTx> read_mempool(const State& known,
                                                            std::vector<std::string>& fresh) const;

    const Node& node_;
    mutable std::mutex mutex_;
    // Written only by the thread that updates; readers take the lock, and so does every
    // write, so that a reader sees the chain block by block, never half a block.
    State state_;
};

}  // namespace localbridge
