/*
 * Brings the program up in dependency order and takes it down in reverse. The constructor prepares
 * the data folder and keys, binds both ports, starts the nodes, builds the bridge on them,
 * registers the routes, and only then starts the worker threads and lets the servers listen.
 * Handlers and workers hold references to the bridge, and the bridge to the nodes, so stop() ends
 * the users before it destroys what they use. The two workers pace themselves with wait(), which
 * also tells them when to leave.
 */
#include "local_bridge.h"

#include <stdlib.h>

#include "bridge_keys.h"
#include "bridge_routes.h"
#include "controls.h"

namespace localbridge {
namespace {

using namespace std::chrono_literals;

// How often the chains are read for new blocks and transactions.
constexpr auto round_interval = 250ms;

std::filesystem::path make_temporary_folder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kesto-local-bridge-XXXXXX").string();
    // mkdtemp() replaces the six X characters in place, so the string must be writable and holds
    // the real folder name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary data folder");
    return pattern;
}

}  // namespace

LocalBridge::LocalBridge(const Settings& settings) : settings_(settings) {
    const auto litecoind = settings.litecoind ? settings.litecoind : Node::find_litecoind();
    if (!litecoind)
        throw std::runtime_error("litecoind is not installed (scripts/setup installs it)");
    // Marks the folder for deletion in stop(); one named in the settings is left in place.
    temporary_ = settings.data_dir.empty();
    data_dir_ = temporary_ ? make_temporary_folder() : settings.data_dir;
    try {
        // The folder holds the bridge's keys: only a folder made here is made private, so
        // that a folder the user named keeps the mode it has.
        if (std::filesystem::create_directories(data_dir_))
            std::filesystem::permissions(data_dir_, std::filesystem::perms::owner_all);
        // Kept with the data: a wallet that trusts this CA goes on trusting the bridge after a
        // restart.
        const auto certificate = ServerCertificate::load_or_make(data_dir_);
        const auto keys = load_or_make_keys(data_dir_ / "bridge-keys.json");
        // The ports first, so that a port in use fails before any node starts.
        https_ = std::make_unique<ServerThread>(
            std::make_unique<httplib::SSLServer>(certificate.certificate(), certificate.key()),
            settings.port);
        controls_ = std::make_unique<ServerThread>(std::make_unique<httplib::Server>(),
                                                   settings.control_port);

        litecoin_ = std::make_unique<Node>(
            Node::Options{"litecoin", *litecoind, data_dir_ / "litecoin", false});
        kesto_ =
            std::make_unique<Node>(Node::Options{"kesto", *litecoind, data_dir_ / "kesto", true});
        // Both processes are already running here, so their start-up times overlap instead of
        // adding up.
        litecoin_->wait_until_ready();
        kesto_->wait_until_ready();

        bridge_ = std::make_unique<Bridge>(keys, *litecoin_, *kesto_,
                                           data_dir_ / "bridge-state.json", events_);
        // Runs before the worker threads exist and before either server listens, so none of them
        // can call the bridge during it.
        bridge_->prepare();

        RoutesBehindFaults routes(https_->server(), faults_);
        add_bridge_routes(routes, *bridge_, events_);
        add_explorer_routes(routes, *bridge_, settings.usd_price);
        add_control_routes(controls_->server(), *bridge_, faults_);

        rounds_ = std::thread(&LocalBridge::run_rounds, this);
        if (settings.mine_every.count() > 0) mining_ = std::thread(&LocalBridge::run_mining, this);
        https_->start();
        controls_->start();
    } catch (...) {
        // A constructor that throws gets no destructor call, so the nodes, threads and temporary
        // folder made so far are cleaned up here.
        stop();
        throw;
    }
}

LocalBridge::~LocalBridge() {
    stop();
}

// Also runs after a constructor that failed halfway, hence the checks for null pointers and for
// threads that never started.
void LocalBridge::stop() {
    {
        // Set under the lock so that a worker can't check the flag, miss the notification and then
        // sleep through its whole interval.
        std::lock_guard lock(stop_mutex_);
        stopping_ = true;
    }
    stop_wanted_.notify_all();
    // An open event stream occupies a server thread; waking the listeners first lets those threads
    // finish, so that stopping the server doesn't wait on them.
    events_.close();
    if (https_) https_->stop();
    if (controls_) controls_->stop();
    // The workers dereference bridge_, so they must have ended before it is reset below.
    if (rounds_.joinable()) rounds_.join();
    if (mining_.joinable()) mining_.join();
    if (bridge_) bridge_->stop();
    https_.reset();
    controls_.reset();
    bridge_.reset();
    if (kesto_) kesto_->stop();
    if (litecoin_) litecoin_->stop();
    kesto_.reset();
    litecoin_.reset();
    // Comes after the nodes have stopped, since they write into this folder. The error code keeps
    // a failed removal from throwing out of the destructor.
    if (temporary_ && !data_dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(data_dir_, ignored);
        data_dir_.clear();
    }
}

bool LocalBridge::wait(std::chrono::milliseconds interval) {
    std::unique_lock lock(stop_mutex_);
    // True when the interval ran out, false as soon as stopping is set, even if that was before
    // the call. The predicate keeps a spurious wake-up from ending the wait early.
    return !stop_wanted_.wait_for(lock, interval, [this] { return stopping_; });
}

void LocalBridge::run_rounds() {
    // The interval starts after the previous sync() returns, so slow rounds never pile up: a sync
    // of 1 s puts the starts 1.25 s apart.
    while (wait(round_interval)) {
        try {
            bridge_->sync();
        } catch (const std::exception&) {
            // A node that is busy or restarting answers again in a later round.
        }
    }
}

void LocalBridge::run_mining() {
    // Waits before the first call too, so nothing is mined by this thread until one full interval
    // has passed.
    while (wait(settings_.mine_every)) {
        try {
            bridge_->mine(std::nullopt, 1);
        } catch (const std::exception&) {
            // Tried again at the next tick.
        }
    }
}

void LocalBridge::print_addresses(std::ostream& out) const {
    // Takes the port from the server, not from the settings, where 0 stands for a free port chosen
    // at binding.
    const std::string bridge_url = "https://127.0.0.1:" + std::to_string(https_->port());
    out << "bridge-url " << bridge_url << "/\n"
        << "explorer-url " << bridge_url << "/explorer\n"
        << "ca-file " << (data_dir_ / "ca.pem").string() << "\n"
        << "control-url http://127.0.0.1:" << controls_->port() << "/\n"
        << "litecoin-rpc-port " << litecoin_->rpc_port() << "\n"
        << "kesto-rpc-port " << kesto_->rpc_port() << "\n"
        << "litecoin-datadir " << litecoin_->datadir().string() << "\n"
        << "kesto-datadir " << kesto_->datadir().string() << "\n"
        << "data-dir " << data_dir_.string() << "\n"
        << "ready" << std::endl;
}

}  // namespace localbridge
