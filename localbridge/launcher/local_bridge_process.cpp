/*
 * Forks and execs the bridge program with its standard output on a pipe, then reads that pipe
 * until a line "ready" arrives. The "name value" lines met on the way fill a map, from which the
 * port and the address of the test controls are later taken. The controls are plain HTTP posts to
 * the child. stop() ends and reaps the child, and both the destructor and a failed start rely on
 * it.
 */
#include "local_bridge_process.h"

#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace localbridge {
namespace {

using namespace std::chrono_literals;

// Two nodes starting and mining their first blocks, under the sanitizers on a busy machine.
constexpr auto start_timeout = 180s;
constexpr auto stop_timeout = 120s;

// Tries each colon-separated folder in turn and stops at the first hit: with "/opt/bin:/usr/bin"
// it tests /opt/bin/litecoind, then /usr/bin/litecoind.
bool on_path(const char* program) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
    while (!dirs.empty()) {
        const auto colon = dirs.find(':');
        // In the last folder colon is npos, and substr then takes all that is left.
        const std::string candidate = std::string(dirs.substr(0, colon)) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return false;
}

}  // namespace

std::optional<std::string> LocalBridgeProcess::unavailable_reason() {
    if (on_path("litecoind")) return std::nullopt;
    return "litecoind is not installed (scripts/setup installs it)";
}

std::unique_ptr<LocalBridgeProcess> LocalBridgeProcess::start(
    const std::vector<std::string>& arguments) {
    std::vector<std::string> args = {KESTO_LOCAL_BRIDGE_PROGRAM, "--port", "0", "--mine-every",
                                     "0"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change from here until the exec.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps both pipe ends out of the started program; the copy that dup2 puts on
    // standard output doesn't carry the flag and stays open.
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe() failed");
    std::unique_ptr<LocalBridgeProcess> process(new LocalBridgeProcess());
    // Taken before the fork, so that the child can tell whether its parent is still the same
    // process.
    const pid_t parent = ::getpid();
    process->pid_ = ::fork();
    if (process->pid_ < 0) throw std::runtime_error("fork() failed");
    if (process->pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, the death signal would never come, so the
        // child leaves by itself. _exit skips the exit handlers and the stdio buffers copied from
        // the parent.
        if (::getppid() != parent) ::_exit(127);
        ::dup2(out[1], STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);

    // A read can end in the middle of a line; the unfinished part waits here for the next read.
    std::string pending;
    bool ready = false;
    const auto deadline = std::chrono::steady_clock::now() + start_timeout;
    while (!ready && std::chrono::steady_clock::now() < deadline) {
        pollfd readable{out[0], POLLIN, 0};
        // Waits at most a second so that the deadline is checked again; a timeout and an
        // interrupted poll both just go round once more.
        if (::poll(&readable, 1, 1000) <= 0) continue;
        char buffer[4096];
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        // End of file means that the child has closed its output, normally by exiting, so a failed
        // start is noticed without waiting out the deadline.
        if (got <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(got));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line == "ready") ready = true;
            // Splits at the first space: "ca-file /tmp/a b" is kept as "ca-file" with the value
            // "/tmp/a b". A line with no space, such as "ready", stores nothing.
            const auto space = line.find(' ');
            if (space != std::string::npos)
                process->printed_[line.substr(0, space)] = line.substr(space + 1);
        }
    }
    ::close(out[0]);
    if (!ready) {
        // A child that has already exited is still unreaped here, so stop() gets its real status,
        // for example 127 when the exec failed.
        const int status = process->stop();
        throw std::runtime_error("kesto-local-bridge did not start (exit status " +
                                 std::to_string(status) + ")");
    }
    return process;
}

LocalBridgeProcess::~LocalBridgeProcess() {
    stop();
}

int LocalBridgeProcess::stop() {
    // Also makes a second call harmless: kill with -1 would signal every process this user may
    // signal.
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + stop_timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // waitpid has no timeout of its own, so it is polled without blocking. Once the child is
        // reaped its number may be reused, hence pid_ is cleared at once.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // A child ended by a signal has no exit status and gives -1 as well.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(20ms);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
}

const std::string& LocalBridgeProcess::printed(const std::string& name) const {
    const auto found = printed_.find(name);
    if (found == printed_.end()) throw std::runtime_error("kesto-local-bridge printed no " + name);
    return found->second;
}

std::uint16_t LocalBridgeProcess::port() const {
    const std::string& url = bridge_url();
    return static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
}

nlohmann::json LocalBridgeProcess::control(const std::string& name, const nlohmann::json& body) {
    const std::string& url = printed("control-url");
    const auto port = std::stoi(url.substr(url.rfind(':') + 1));
    httplib::Client client("127.0.0.1", port);
    // Mining and paying answer only after a whole bridge round, which can outlast the library's
    // default timeout.
    client.set_read_timeout(std::chrono::seconds(120));
    const auto response = client.Post(("/" + name).c_str(), body.dump(), "application/json");
    if (!response)
        throw std::runtime_error("control " + name + ": " + httplib::to_string(response.error()));
    // Parsing without exceptions lets an error answer that isn't JSON be reported by its raw body
    // below.
    const auto answer = nlohmann::json::parse(response->body, nullptr, false);
    if (response->status != 200)
        throw std::runtime_error(
            "control " + name + ": " +
            (answer.is_object() ? answer.value("error", response->body) : response->body));
    return answer;
}

void LocalBridgeProcess::mine(const std::string& chain, int blocks) {
    nlohmann::json body = {{"blocks", blocks}};
    if (!chain.empty()) body["chain"] = chain;
    control("mine", body);
}

std::string LocalBridgeProcess::pay(const std::string& chain, const std::string& address,
                                    const std::string& amount) {
    return control("pay", {{"chain", chain}, {"address", address}, {"amount", amount}})["txid"];
}

}  // namespace localbridge
