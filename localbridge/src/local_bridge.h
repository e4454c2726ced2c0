#pragma once

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>

#include "bridge.h"
#include "certificates.h"
#include "events.h"
#include "faults.h"
#include "node.h"
#include "server_thread.h"
#include "settings.h"

namespace localbridge {

// The whole program: the data folder, both nodes, the bridge, its HTTPS server with the
// explorer, the test controls, and the threads that index the chains and mine on a timer.
// The constructor returns once everything answers; the destructor stops it all in order.
class LocalBridge {
  public:
    explicit LocalBridge(const Settings& settings);
    ~LocalBridge();
    LocalBridge(const LocalBridge&) = delete;
    LocalBridge& operator=(const LocalBridge&) = delete;

    // One line per item, "name value": the URLs, the CA file, the nodes' RPC ports and data
    // folders, then "ready".
    void print_addresses(std::ostream& out) const;

  private:
    void run_rounds();
    void run_mining();
    bool wait(std::chrono::milliseconds interval);
    void stop();

    Settings settings_;
    std::filesystem::path data_dir_;
    bool temporary_ = false;
    std::unique_ptr<Node> litecoin_;
    std::unique_ptr<Node> kesto_;
    EventHub events_;
    Faults faults_;
    std::unique_ptr<Bridge> bridge_;
    std::unique_ptr<ServerThread> https_;
    std::unique_ptr<ServerThread> controls_;

    std::mutex stop_mutex_;
    std::condition_variable stop_wanted_;
    bool stopping_ = false;
    std::thread rounds_;
    std::thread mining_;
};

}  // namespace localbridge
