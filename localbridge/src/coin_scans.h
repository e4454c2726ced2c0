#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "node.h"

namespace localbridge {

// Coin scans of the Litecoin UTXO set for lists of output scripts, one at a time, each run
// in parts by the node's scantxoutset on a thread of its own.
class CoinScans {
  public:
    explicit CoinScans(const Node& litecoin) : node_(litecoin) {}
    ~CoinScans();
    CoinScans(const CoinScans&) = delete;
    CoinScans& operator=(const CoinScans&) = delete;

    // Starts a scan for the scripts (hex); gives its id.  Throws Refusal 503 while another
    // scan runs.
    std::string start(const std::vector<std::string>& scripts);

    // The answer of "api/ltc/scan/" + id.  Throws Refusal 404 for an id it doesn't know.
    nlohmann::json status(const std::string& id) const;

    // Aborts a running scan and waits for its thread.
    void stop();

  private:
    static constexpr std::size_t part_size = 1000;
    static constexpr std::size_t jobs_kept = 50;

    struct Job {
        std::string status = "running";
        double progress = 0;
        nlohmann::json utxos = nlohmann::json::array();
        std::string error;
    };

    void run(const std::string& id, const std::vector<std::string>& scripts);
    void finish(const std::string& id, const std::string& status, const std::string& error);

    const Node& node_;
    mutable std::mutex mutex_;
    std::map<std::string, Job> jobs_;
    std::deque<std::string> order_;
    bool running_ = false;
    std::atomic<bool> stopping_{false};
    std::thread worker_;
};

}  // namespace localbridge
