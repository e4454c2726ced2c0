#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge_keys.h"
#include "bridge_state.h"
#include "chain.h"
#include "coin_scans.h"
#include "deposits.h"
#include "events.h"
#include "withdrawals.h"

namespace localbridge {

// The bridge over two regtest nodes: what its endpoints answer, and the rounds in which it
// indexes both chains, credits deposits and pays withdrawals.  Addresses go in and out in
// the wallet's (Litecoin mainnet) form; the nodes see only scripts.  The answers' failures
// are thrown as Refusal.
class Bridge {
  public:
    Bridge(const BridgeKeys& keys, Node& litecoin, Node& kesto,
           const std::filesystem::path& state_file, EventHub& events);

    // Puts the bridge's keys into the nodes' wallets and mines until both hold mature coins.
    void prepare();

    nlohmann::json info() const;
    nlohmann::json status() const;
    nlohmann::json address_view(ChainName chain, const std::string& address) const;
    nlohmann::json watch(const std::string& address);
    std::string raw_transaction(ChainName chain, const std::string& txid) const;
    std::string broadcast(ChainName chain, const std::string& hex);
    std::string deposit_address(const std::string& address);
    nlohmann::json deposits(const std::string& address);
    nlohmann::json pegout(const std::string& txid) const;
    std::string start_scan(const std::vector<std::string>& addresses);
    nlohmann::json scan_status(const std::string& id) const;

    // One round: index what landed on both chains, announce it, credit the deposits and pay
    // the withdrawals that are due.
    void sync();

    // Test controls.  Both mining and paying finish their round before they return.
    nlohmann::json mine(std::optional<ChainName> chain, int blocks);
    std::string pay(ChainName chain, const std::string& address, std::uint64_t litoshis);
    void pause(std::optional<std::string> reason);
    void report_syncing(bool syncing, double progress);

    // Ends a running coin scan.
    void stop();

  private:
    struct Audit {
        std::uint64_t locked = 0;
        std::uint64_t circulating = 0;
    };
    struct LitecoinSync {
        std::int64_t headers = 0;
        double progress = 1;
    };

    Chain& chain(ChainName name) { return name == ChainName::litecoin ? litecoin_ : kesto_; }
    const Chain& chain(ChainName name) const {
        return name == ChainName::litecoin ? litecoin_ : kesto_;
    }
    void sync_locked();
    void announce(const Chain& chain, const Landed& landed);
    Audit audit_now() const;
    std::uint64_t circulating() const;

    Node& litecoin_node_;
    Node& kesto_node_;
    EventHub& events_;
    BridgeState state_;

    std::string peg_key_;
    std::string reserve_key_;
    std::string peg_address_;
    std::string reserve_address_;
    nlohmann::json signers_;

    Chain litecoin_;
    Chain kesto_;
    Deposits deposits_;
    Withdrawals withdrawals_;
    CoinScans scans_;

    // One round, one payment or one mining at a time, so that the bridge's wallets never
    // pick the same coins twice.
    std::mutex work_mutex_;

    mutable std::mutex reports_mutex_;
    Audit audit_;
    LitecoinSync litecoin_sync_;
    std::optional<std::string> pause_reason_;
    std::optional<double> syncing_progress_;  // set while the node is reported as syncing
};

}  // namespace localbridge
