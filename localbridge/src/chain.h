#pragma once

#include <string>
#include <vector>

#include "chain_index.h"
#include "node.h"
#include "transactions.h"

namespace localbridge {

enum class ChainName { litecoin, kesto };

const char* chain_text(ChainName chain);

// One of the bridge's two chains: its node, the index of its blocks and mempool, and the
// bridge's own wallet on it, which every block mined pays.
class Chain {
  public:
    Chain(ChainName name, Node& node) : name_(name), node_(node), index_(node) {}

    ChainName name() const noexcept { return name_; }
    const char* text() const noexcept { return chain_text(name_); }
    Node& node() const noexcept { return node_; }
    const ChainIndex& index() const noexcept { return index_; }
    Landed update() { return index_.update(); }

    // Takes a new address of the bridge's wallet for the blocks mined from now on.
    void take_mining_address();
    // Mines blocks to the bridge's wallet; gives their hashes.
    std::vector<std::string> mine(int blocks);
    // Pays from the bridge's wallet, fee and change chosen by the node; gives the txid.
    // Throws RpcError when the wallet can't.
    std::string pay(const std::vector<TxOutput>& outputs);
    // Hands a signed transaction to the node; gives its txid.  Throws RpcError with the
    // node's reason when the node refuses it.
    std::string broadcast(const std::string& hex);

  private:
    ChainName name_;
    Node& node_;
    ChainIndex index_;
    std::string mining_address_;
};

}  // namespace localbridge
