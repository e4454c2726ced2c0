/*
 * Runs a private litecoind in regtest mode for tests and talks to it over JSON-RPC on loopback.
 * start() makes a temporary data directory, picks ports, forks the daemon and polls it until it
 * answers and has a wallet; the other methods are thin wrappers over call(), which sends one HTTP
 * request per connection. The node object owns both the process and the directory, and stop() ends
 * them in that order. The test fixture at the end shares one node among the tests of a suite and
 * turns a missing daemon into a skip and a failed start into a failure.
 */
#include "support/regtest_node.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

namespace dwc::test {

namespace {

using namespace std::chrono_literals;

constexpr auto start_timeout = 60s;
constexpr auto stop_timeout = 30s;
constexpr int start_attempts = 3;
// Debian's daemon behind the /usr/bin/litecoind wrapper, which writes ~/.litecoin/litecoin.conf
// and DB_CONFIG into the user's home folder before it starts the daemon.
constexpr const char* debian_daemon = "/usr/lib/litecoin/litecoind";

// The fixed Debian path comes first so that the wrapper found through PATH is not used when the
// daemon itself is there.
std::optional<std::filesystem::path> find_litecoind() {
    if (access(debian_daemon, X_OK) == 0) return std::filesystem::path(debian_daemon);
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
    while (!dirs.empty()) {
        const auto colon = dirs.find(':');
        // Without a further colon the position is npos and substr() takes the rest, so the last
        // directory is tried before the loop ends.
        const std::filesystem::path candidate =
            std::filesystem::path(dirs.substr(0, colon)) / "litecoind";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

// The process's environment with HOME set to `home`, so that no litecoind (nor a wrapper in
// front of one) writes into the user's home folder.
std::vector<std::string> environment_with_home(const std::filesystem::path& home) {
    // The old HOME is left out instead of being followed by a second one, since with two entries a
    // lookup could find the first.
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (!std::string_view(*variable).starts_with("HOME=")) variables.emplace_back(*variable);
    }
    variables.push_back("HOME=" + home.string());
    return variables;
}

// Three bytes become four characters of six bits each. A rest of one or two bytes is padded with
// "=": "ke" is 0x6b6500 after shifting, which gives the indexes 26, 54 and 20 and so "a2U=".
std::string base64(std::string_view text) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < text.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(text[i]) << 16) |
                           (static_cast<unsigned char>(text[i + 1]) << 8) |
                           static_cast<unsigned char>(text[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += alphabet[(v >> shift) & 63];
    }
    if (i < text.size()) {
        unsigned v = static_cast<unsigned char>(text[i]) << 16;
        if (i + 1 < text.size()) v |= static_cast<unsigned char>(text[i + 1]) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < text.size() ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Made anew for each launch. Hex digits need no quoting in an argument or in the "user:password"
// pair.
std::string random_password() {
    std::random_device random;
    std::string out;
    for (int i = 0; i < 32; ++i) out += "0123456789abcdef"[random() % 16];
    return out;
}

// Owns one TCP descriptor and closes it on each way out, exceptions included. Copying is deleted
// because two owners would close the same number twice. SOCK_CLOEXEC keeps the descriptor from
// passing into a daemon started meanwhile.
class Socket {
  public:
    Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        if (fd_ < 0) throw std::runtime_error("socket() failed");
    }
    ~Socket() { ::close(fd_); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const noexcept { return fd_; }

  private:
    int fd_;
};

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port that the kernel just handed out on 127.0.0.1 and that nobody listens on.
std::uint16_t free_loopback_port() {
    // Binding to port 0 lets the kernel choose, and getsockname() tells the choice. The socket
    // closes on return, so the port is merely likely to be free when the daemon binds it.
    Socket socket;
    sockaddr_in address = loopback(0);
    if (::bind(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("bind() on 127.0.0.1 failed");
    socklen_t length = sizeof address;
    if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("getsockname() failed");
    return ntohs(address.sin_port);
}

// A type of its own lets launch() tell a node that isn't listening yet, which is worth waiting
// for, from other failures.
struct ConnectionRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One HTTP POST over loopback; gives the status code and the body.
std::pair<int, std::string> http_post(std::uint16_t port, const std::string& authorization,
                                      const std::string& body) {
    Socket socket;
    // Limits each single send or receive, not the exchange as a whole.
    timeval timeout{.tv_sec = 300, .tv_usec = 0};
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address = loopback(port);
    if (::connect(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw ConnectionRefused("cannot connect to the node's RPC port");

    // "Connection: close" makes the server end the stream after its answer, which is how the
    // reading loop knows that the body is complete.
    std::string request =
        "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic " + authorization +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    for (std::string_view rest = request; !rest.empty();) {
        // send() may take just part of the text, so the loop goes on with the rest. MSG_NOSIGNAL
        // turns a closed connection into an error instead of a SIGPIPE that would end the test
        // program.
        const ssize_t sent = ::send(socket.fd(), rest.data(), rest.size(), MSG_NOSIGNAL);
        if (sent <= 0) throw std::runtime_error("sending the RPC request failed");
        rest.remove_prefix(static_cast<std::size_t>(sent));
    }
    std::string response;
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t got = ::recv(socket.fd(), buffer.data(), buffer.size(), 0);
        if (got < 0) throw std::runtime_error("reading the RPC answer failed");
        if (got == 0) break;
        response.append(buffer.data(), static_cast<std::size_t>(got));
    }
    const auto header_end = response.find("\r\n\r\n");
    if (response.compare(0, 9, "HTTP/1.1 ") != 0 || header_end == std::string::npos)
        throw std::runtime_error("malformed RPC answer");
    // The status starts after the nine characters of "HTTP/1.1 ". Error statuses are returned and
    // not thrown, because their body can hold the JSON-RPC error that call() reports.
    return {std::atoi(response.c_str() + 9), response.substr(header_end + 4)};
}

// Gives at most the last 2000 bytes; a file that can't be opened gives an empty text, so it can be
// used in error messages without a check.
std::string read_tail(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string all = text.str();
    return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

}  // namespace

// Works in whole numbers, so no amount is rounded. 150'000 has the fraction "150000", padded to
// eight digits as "00150000", and gives "0.00150000".
std::string ltc_amount(std::uint64_t litoshis) {
    std::string fraction = std::to_string(litoshis % 100'000'000);
    fraction.insert(0, 8 - fraction.size(), '0');
    return std::to_string(litoshis / 100'000'000) + "." + fraction;
}

std::optional<std::string> RegtestNode::unavailable_reason() {
    if (find_litecoind()) return std::nullopt;
    return "litecoind is not installed (scripts/setup installs it)";
}

// Each attempt uses a new node with its own directory and ports, and a failed one is cleaned up by
// its destructor before the next. The exception carries the reason of the last attempt.
std::unique_ptr<RegtestNode> RegtestNode::start(const RegtestOptions& options) {
    std::string failure = "litecoind is not installed";
    for (int attempt = 0; attempt < start_attempts; ++attempt) {
        std::unique_ptr<RegtestNode> node(new RegtestNode());
        if (node->launch(options, failure)) return node;
        // Most often another process took one of the ports between our probe and the bind.
    }
    throw std::runtime_error("litecoind did not start: " + failure);
}

// Returns true once the node answers and its wallet exists. On false, `failure` holds the reason,
// except when no binary is found: then the caller's initial text stands.
bool RegtestNode::launch(const RegtestOptions& options, std::string& failure) {
    const auto binary = find_litecoind();
    if (!binary) return false;

    std::string pattern =
        (std::filesystem::temp_directory_path() / "kesto-regtest-XXXXXX").string();
    // mkdtemp() replaces the X characters in the string itself, so the pattern must be writable
    // and afterwards is the real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        failure = "cannot create a temporary data directory";
        return false;
    }
    // Set after the directory exists, so stop() never removes a path that this node didn't create.
    datadir_ = pattern;
    rpc_port_ = free_loopback_port();
    const std::uint16_t p2p_port = free_loopback_port();
    const std::string user = "kesto";
    const std::string password = random_password();
    authorization_ = base64(user + ":" + password);

    // The node accepts no peers and looks for none. The transaction index lets getrawtransaction
    // find confirmed transactions by txid alone, and the fallback fee lets the wallet pay on a new
    // chain that has no history to estimate fees from.
    std::vector<std::string> args = {
        binary->string(),
        "-regtest",
        "-datadir=" + datadir_.string(),
        "-server=1",
        "-rpcbind=127.0.0.1",
        "-rpcallowip=127.0.0.1",
        "-rpcport=" + std::to_string(rpc_port_),
        "-port=" + std::to_string(p2p_port),
        "-rpcuser=" + user,
        "-rpcpassword=" + password,
        "-listen=0",
        "-listenonion=0",
        "-discover=0",
        "-upnp=0",
        "-dnsseed=0",
        "-connect=0",
        "-onlynet=ipv4",
        "-txindex=1",
        "-persistmempool=0",
        "-printtoconsole=0",
        "-fallbackfee=0.0001",
    };
    // Lets the node relay and mine transactions that pay no fee.
    if (options.zero_fees) {
        args.push_back("-minrelaytxfee=0");
        args.push_back("-blockmintxfee=0");
    }
    const std::filesystem::path console = datadir_ / "console.log";

    // Both pointer arrays are built before the fork, so the child needs no memory allocation,
    // which could deadlock if another thread held the allocator's lock. They point into `args` and
    // `variables`, which must not change from here on.
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment_with_home(datadir_);
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    // Read before the fork, for the child to compare with.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) {
        failure = "fork() failed";
        return false;
    }
    if (pid_ == 0) {
        // The node must not outlive a test program that crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl() took effect, no death signal would come; a changed
        // parent id reveals that case.
        if (::getppid() != parent) ::_exit(127);
        // If the log can't be opened, the daemon still starts and writes to the inherited output.
        const int out = ::open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }

    const auto deadline = std::chrono::steady_clock::now() + start_timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // The process is already reaped, and its number may be reused. Clearing it makes
            // stop() remove the directory without calling or killing anything.
            pid_ = -1;
            // The logs are read before stop(), which deletes them along with the directory.
            failure = "litecoind exited: " + read_tail(console) +
                      read_tail(datadir_ / "regtest" / "debug.log");
            stop();
            return false;
        }
        try {
            call("getblockchaininfo");
            // Part of the readiness check: the address and payment methods need a loaded wallet.
            call("createwallet", {"kesto"});
            return true;
        } catch (const ConnectionRefused&) {
        } catch (const RpcError& error) {
            if (error.code() != -28) {  // -28: still warming up
                failure = error.what();
                stop();
                return false;
            }
        }
        std::this_thread::sleep_for(100ms);
    }
    failure = "no RPC answer within 60 s";
    stop();
    return false;
}

RegtestNode::~RegtestNode() {
    stop();
}

// Asks the node to stop, waits up to 30 seconds and kills it if it is still there. Calling it
// again does nothing, since the process id and the path are cleared; launch() and the destructor
// may therefore both call it.
void RegtestNode::stop() noexcept {
    if (pid_ > 0) {
        try {
            // A failure is ignored because the wait below decides: a node that didn't get the
            // request is killed at the deadline.
            call("stop");
        } catch (...) {
        }
        const auto deadline = std::chrono::steady_clock::now() + stop_timeout;
        int status = 0;
        bool exited = false;
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited = true;
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        if (!exited) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    if (!datadir_.empty()) {
        // With an error code remove_all() reports file errors there instead of throwing, which
        // would end the program in a noexcept method. The process is gone by now, so nothing
        // writes into the directory any more.
        std::error_code ignored;
        std::filesystem::remove_all(datadir_, ignored);
        datadir_.clear();
    }
}

// Returns the "result" member. An error object from the node becomes an RpcError with its code,
// while an answer that isn't a JSON object becomes a runtime_error with the HTTP status.
nlohmann::json RegtestNode::call(const std::string& method, const nlohmann::json& params) {
    const nlohmann::json request = {
        {"jsonrpc", "1.0"}, {"id", "kesto"}, {"method", method}, {"params", params}};
    const auto [status, body] = http_post(rpc_port_, authorization_, request.dump());
    // The last argument turns off parse exceptions; bad text gives a discarded value, which is
    // checked next.
    nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
    if (answer.is_discarded() || !answer.is_object())
        throw std::runtime_error(method + ": HTTP status " + std::to_string(status) +
                                 " without a JSON-RPC answer");
    // On a non-const object, operator[] adds a missing member as null, so an answer without
    // "error" counts as a success.
    if (!answer["error"].is_null()) {
        const auto& error = answer["error"];
        throw RpcError(error.value("code", 0), method, error.value("message", std::string()));
    }
    return answer["result"];
}

std::string RegtestNode::new_address(const std::string& type) {
    return call("getnewaddress", {"", type}).get<std::string>();
}

nlohmann::json RegtestNode::generate_to_address(int blocks, const std::string& address) {
    nlohmann::json hashes = call("generatetoaddress", {blocks, address});
    // The wallet learns of new blocks asynchronously; without this a payment right after
    // mining may still see the coins as immature.
    call("syncwithvalidationinterfacequeue");
    return hashes;
}

// Pays the rewards to a new address of the node's own wallet. A reward needs 100 further blocks
// before it can be spent, so mine(101) makes the first one usable.
nlohmann::json RegtestNode::mine(int blocks) {
    return generate_to_address(blocks, new_address());
}

std::string RegtestNode::send_to_address(const std::string& address, std::uint64_t litoshis) {
    // The amount travels as text, which keeps it exact where a floating-point number might not be.
    return call("sendtoaddress", {address, ltc_amount(litoshis)}).get<std::string>();
}

nlohmann::json RegtestNode::test_mempool_accept(const std::string& hex) {
    // The method expects a list inside the parameter list, [[hex]]. Explicit array() calls avoid
    // the ambiguity of nested braces in nlohmann::json.
    nlohmann::json params = nlohmann::json::array();
    params.push_back(nlohmann::json::array({hex}));
    // The node answers with one entry per transaction, and one was sent.
    return call("testmempoolaccept", params).at(0);
}

std::string RegtestNode::send_raw_transaction(const std::string& hex) {
    return call("sendrawtransaction", {hex}).get<std::string>();
}

std::string RegtestNode::get_raw_transaction(const std::string& txid) {
    return call("getrawtransaction", {txid, false}).get<std::string>();
}

nlohmann::json RegtestNode::decode_raw_transaction(const std::string& hex) {
    return call("decoderawtransaction", {hex});
}

std::int64_t RegtestNode::block_count() {
    return call("getblockcount").get<std::int64_t>();
}

std::int64_t RegtestNode::confirmations(const std::string& txid) {
    // With true the node answers with an object instead of hex. A transaction still in the mempool
    // has no "confirmations" member and counts as 0.
    const auto answer = call("getrawtransaction", {txid, true});
    return answer.value("confirmations", std::int64_t{0});
}

std::unique_ptr<RegtestNode> RegtestNodeTest::shared_;
std::string RegtestNodeTest::unavailable_;
std::string RegtestNodeTest::start_failure_;

// Doesn't throw: the outcome is left in the static members, where SetUp() finds it for each test.
// The reset comes first, so a node from an earlier suite is stopped before another starts.
void RegtestNodeTest::start_shared(const RegtestOptions& options) {
    shared_.reset();
    unavailable_.clear();
    start_failure_.clear();
    if (auto reason = RegtestNode::unavailable_reason()) {
        unavailable_ = *reason;
        return;
    }
    try {
        shared_ = RegtestNode::start(options);
    } catch (const std::exception& error) {
        start_failure_ = error.what();
    }
}

void RegtestNodeTest::TearDownTestSuite() {
    shared_.reset();
}

void RegtestNodeTest::SetUp() {
    // The skip leaves SetUp() at once, so a machine without the daemon doesn't reach the
    // assertion, which is for a node that is installed but didn't start.
    if (!unavailable_.empty()) GTEST_SKIP() << unavailable_;
    ASSERT_TRUE(shared_) << start_failure_;
}

}  // namespace dwc::test
