#include "node.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "loopback.h"

namespace localbridge {
namespace {

using namespace std::chrono_literals;

constexpr auto start_timeout = 60s;
constexpr auto stop_timeout = 30s;
constexpr int start_attempts = 3;
constexpr const char* wallet_name = "bridge";
constexpr int rpc_in_warmup = -28;
constexpr int rpc_wallet_not_found = -18;
constexpr int rpc_wallet_already_loaded = -35;
// Debian's daemon behind the /usr/bin/litecoind wrapper, which writes ~/.litecoin/litecoin.conf
// and DB_CONFIG into the user's home folder before it starts the daemon.
constexpr const char* debian_daemon = "/usr/lib/litecoin/litecoind";

// The process's environment with HOME set to `home`, so that no litecoind (nor a wrapper in
// front of one) writes into the user's home folder.
std::vector<std::string> environment_with_home(const std::filesystem::path& home) {
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (!std::string_view(*variable).starts_with("HOME=")) variables.emplace_back(*variable);
    }
    variables.push_back("HOME=" + home.string());
    return variables;
}

}  // namespace

std::optional<std::filesystem::path> Node::find_litecoind() {
    if (::access(debian_daemon, X_OK) == 0) return std::filesystem::path(debian_daemon);
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
    while (!dirs.empty()) {
        const auto colon = dirs.find(':');
        const std::filesystem::path candidate =
            std::filesystem::path(dirs.substr(0, colon)) / "litecoind";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

Node::Node(Options options) : options_(std::move(options)) {
    std::filesystem::create_directories(options_.datadir);
    launch();
}

Node::~Node() {
    stop();
}

void Node::launch() {
    rpc_port_ = free_loopback_port();
    rpc_ = RpcClient(rpc_port_, "/");
    wallet_ = RpcClient(rpc_port_, std::string("/wallet/") + wallet_name);

    std::vector<std::string> args = {
        options_.litecoind.string(),
        "-regtest",
        "-datadir=" + options_.datadir.string(),
        "-server=1",
        "-rpcbind=127.0.0.1",
        "-rpcallowip=127.0.0.1",
        "-rpcport=" + std::to_string(rpc_port_),
        "-port=" + std::to_string(free_loopback_port()),
        "-listen=0",
        "-listenonion=0",
        "-discover=0",
        "-upnp=0",
        "-dnsseed=0",
        "-connect=0",
        "-onlynet=ipv4",
        "-txindex=1",
        "-printtoconsole=0",
        "-fallbackfee=0.0001",
        // A fresh wallet derives this many keys ahead; the default 1000 costs seconds.
        "-keypool=10",
        // Regtest activates MWEB at height 432, and from then on a block can only be mined
        // after a peg-in; a start time far ahead keeps it off for good.
        "-vbparams=mweb:9000000000:9000000001",
    };
    if (options_.zero_fees) {
        args.push_back("-minrelaytxfee=0");
        args.push_back("-blockmintxfee=0");
        args.push_back("-dustrelayfee=0");
    }
    const std::filesystem::path console = options_.datadir / "console.log";
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Made before the fork: the child of a threaded process may only make async-signal-safe
    // calls, and an allocation is none.
    std::vector<std::string> variables = environment_with_home(options_.datadir);
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork() failed");
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        // Its own process group, so that a Ctrl-C in the terminal reaches only the bridge,
        // which then stops the node in order.
        ::setpgid(0, 0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        const int out = ::open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        const int in = ::open("/dev/null", O_RDONLY);
        if (in >= 0) ::dup2(in, STDIN_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
}

bool Node::exited() {
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return true;
    }
    return pid_ <= 0;
}

std::string Node::console_tail() const {
    std::string all;
    for (const auto& file :
         {options_.datadir / "console.log", options_.datadir / "regtest" / "debug.log"}) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        all += text.str();
    }
    return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

void Node::wait_until_ready() {
    const auto cookie = options_.datadir / "regtest" / ".cookie";
    for (int attempt = 1;; ++attempt) {
        const auto deadline = std::chrono::steady_clock::now() + start_timeout;
        std::string failure = "no RPC answer within 60 s";
        while (std::chrono::steady_clock::now() < deadline) {
            if (exited()) {
                failure = "litecoind exited: " + console_tail();
                break;
            }
            if (!rpc_.read_cookie(cookie) || !wallet_.read_cookie(cookie)) {
                std::this_thread::sleep_for(50ms);
                continue;
            }
            try {
                call("getblockchaininfo");
                try {
                    call("loadwallet", nlohmann::json::array({wallet_name}));
                } catch (const RpcError& error) {
                    if (error.code() == rpc_wallet_not_found)
                        call("createwallet", nlohmann::json::array({wallet_name}));
                    else if (error.code() != rpc_wallet_already_loaded)
                        throw;
                }
                return;
            } catch (const RpcUnreachable&) {
            } catch (const RpcError& error) {
                if (error.code() != rpc_in_warmup) {
                    stop();
                    throw std::runtime_error("the " + options_.name +
                                             " node did not start: " + error.what());
                }
            }
            std::this_thread::sleep_for(50ms);
        }
        stop();
        // Most often another process took the RPC port between our probe and the bind.
        if (attempt == start_attempts)
            throw std::runtime_error("the " + options_.name + " node did not start: " + failure);
        launch();
    }
}

void Node::stop() noexcept {
    if (pid_ <= 0) return;
    try {
        call("stop");
    } catch (...) {
    }
    const auto deadline = std::chrono::steady_clock::now() + stop_timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (exited()) return;
        std::this_thread::sleep_for(50ms);
    }
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

nlohmann::json Node::call(const std::string& method, const nlohmann::json& params) const {
    return rpc_.call(method, params);
}

nlohmann::json Node::wallet_call(const std::string& method, const nlohmann::json& params) const {
    return wallet_.call(method, params);
}

}  // namespace localbridge
