/*
 * A scan is started, worked off on a thread of its own and polled by id. start files a job and
 * launches run, which asks the node part by part, gathers the coins in a local array and hands
 * them to the job only at the end; status copies out what the job holds at that moment. mutex_
 * guards the jobs and running_, and run doesn't hold it during its node calls, so status can
 * answer while a part is being scanned.
 */
#include "coin_scans.h"

#include <random>
#include <set>

#include "amounts.h"
#include "refusal.h"

namespace localbridge {
namespace {

std::string new_scan_id() {
    std::random_device random;
    std::string id;
    for (int i = 0; i < 32; ++i) id += "0123456789abcdef"[random() % 16];
    return id;
}

}  // namespace

CoinScans::~CoinScans() {
    stop();
}

std::string CoinScans::start(const std::vector<std::string>& scripts) {
    std::lock_guard lock(mutex_);
    if (stopping_) throw Refusal(503, "the bridge is stopping");
    if (running_) throw Refusal(503, "the bridge is scanning for someone else; try again soon");
    // running_ is false here, so the last worker needs mutex_ no more and joining it under the
    // lock can't deadlock. The join is needed because assigning to a std::thread that is still
    // joinable ends the program.
    if (worker_.joinable()) worker_.join();
    const std::string id = new_scan_id();
    jobs_.emplace(id, Job{});
    order_.push_back(id);
    if (order_.size() > jobs_kept) {
        jobs_.erase(order_.front());
        order_.pop_front();
    }
    // A script listed twice could land in two parts, and its coins would then be reported twice.
    const std::set<std::string> distinct(scripts.begin(), scripts.end());
    running_ = true;
    worker_ = std::thread(&CoinScans::run, this, id,
                          std::vector<std::string>(distinct.begin(), distinct.end()));
    return id;
}

void CoinScans::run(const std::string& id, const std::vector<std::string>& scripts) {
    // Rounds up: 2500 scripts at 1000 a part give (2500 + 999) / 1000 = 3 parts, the last one of
    // 500. An empty list gives 0 parts and ends at once as "done" with no coins.
    const std::size_t parts = (scripts.size() + part_size - 1) / part_size;
    nlohmann::json found = nlohmann::json::array();
    try {
        for (std::size_t part = 0; part < parts; ++part) {
            nlohmann::json descriptors = nlohmann::json::array();
            for (std::size_t i = part * part_size; i < scripts.size() && i < (part + 1) * part_size;
                 ++i)
                descriptors.push_back("raw(" + scripts[i] + ")");
            const auto result = node_.call("scantxoutset", {"start", descriptors});
            if (stopping_ || !result.value("success", false)) {
                finish(id, "failed", stopping_ ? "the bridge is stopping" : "the scan was aborted");
                return;
            }
            for (const auto& unspent : result.at("unspents")) {
                found.push_back({{"txid", unspent.at("txid")},
                                 {"vout", unspent.at("vout")},
                                 {"script", unspent.at("scriptPubKey")},
                                 {"value", std::to_string(litoshis_of_rpc(unspent.at("amount")))},
                                 {"height", unspent.at("height")}});
            }
            std::lock_guard lock(mutex_);
            jobs_[id].progress = 100.0 * static_cast<double>(part + 1) / static_cast<double>(parts);
        }
    } catch (const std::exception& error) {
        // Unwinding has released the loop's lock by now, so finish can take mutex_.
        finish(id, "failed", error.what());
        return;
    }
    std::lock_guard lock(mutex_);
    if (const auto job = jobs_.find(id); job != jobs_.end()) {
        job->second.utxos = std::move(found);
        job->second.progress = 100;
        job->second.status = "done";
    }
    running_ = false;
}

void CoinScans::finish(const std::string& id, const std::string& status, const std::string& error) {
    std::lock_guard lock(mutex_);
    if (const auto job = jobs_.find(id); job != jobs_.end()) {
        job->second.status = status;
        job->second.error = error;
    }
    running_ = false;
}

nlohmann::json CoinScans::status(const std::string& id) const {
    std::lock_guard lock(mutex_);
    const auto job = jobs_.find(id);
    if (job == jobs_.end()) throw Refusal(404, "no scan " + id);
    nlohmann::json answer = {{"status", job->second.status}};
    if (job->second.status == "running") answer["progress"] = job->second.progress;
    if (job->second.status == "done") answer["utxos"] = job->second.utxos;
    if (job->second.status == "failed") answer["error"] = job->second.error;
    return answer;
}

void CoinScans::stop() {
    std::thread worker;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Taking the thread out leaves worker_ empty, so a second stop, such as the destructor's,
        // has nothing to join. The join itself comes after the lock is released, because the
        // worker needs mutex_ to record how it ended.
        worker = std::move(worker_);
        if (running_) {
            try {
                node_.call("scantxoutset", nlohmann::json::array({"abort"}));
            } catch (const std::exception&) {
                // The node is gone or the scan already ended: nothing left to abort.
            }
        }
    }
    if (worker.joinable()) worker.join();
}

}  // namespace localbridge
