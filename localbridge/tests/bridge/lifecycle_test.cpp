/*
 * Checks the bridge as a process: what it listens on, what remains after it stops, how it fails
 * when its port is taken, and what a data folder keeps between two runs. Each test starts its own
 * LocalBridgeProcess, because it stops the bridge or inspects its process. Ports, sockets and
 * child processes are checked from outside, through /proc and plain connections, and not by the
 * bridge's own word.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "support/bridge_test.h"
#include "temporary_home.h"

namespace localbridge::test {
namespace {

using LifecycleTest = OwnBridgeTest;
using nlohmann::json;

// The socket inodes that a process holds open.
std::set<std::string> socket_inodes(pid_t pid) {
    std::set<std::string> inodes;
    // With an error code, a folder that cannot be opened gives no entries and a link that has
    // vanished gives an empty path, where the plain calls would throw.
    std::error_code error;
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
        // Cuts the number out of the link's text: "socket:[12345]" has 14 characters, so 5 are
        // taken from position 8.
        if (target.starts_with("socket:[")) inodes.insert(target.substr(8, target.size() - 9));
    }
    return inodes;
}

// The local addresses ("0100007F:1F90") of the listening TCP sockets among the inodes.
std::vector<std::string> listening_addresses(const std::set<std::string>& inodes) {
    std::vector<std::string> addresses;
    // These tables list the sockets of the whole network namespace, not of one process, so the
    // inodes are needed to pick out the right ones.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        // Skips the line of column titles.
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
                timeout >> inode;
            if (state == "0A" && inodes.contains(inode)) addresses.push_back(local);
        }
    }
    return addresses;
}

using kesto::test::TemporaryHome;

// True if something accepts a TCP connection on that loopback port; a port without a listener
// refuses it at once.
bool answers_on(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

TEST_F(LifecycleTest, ListensOnLoopbackOnly) {
    const auto bridge = LocalBridgeProcess::start();
    const auto nodes = children_of(bridge->pid());
    ASSERT_EQ(nodes.size(), 2u);
    std::set<std::string> inodes = socket_inodes(bridge->pid());
    // The nodes are processes of their own, so their sockets do not appear among the bridge's.
    for (const pid_t node : nodes) inodes.merge(socket_inodes(node));
    const auto addresses = listening_addresses(inodes);
    // The bridge, its controls and the two nodes' RPC; no P2P at all.
    EXPECT_EQ(addresses.size(), 4u);
    // A socket open to all interfaces would begin with 00000000, and an IPv6 one has 32 digits;
    // both fail this check.
    for (const std::string& address : addresses)
        EXPECT_TRUE(address.starts_with("0100007F:")) << address;
}

// Nothing is left outside its own data folder either: Debian's /usr/bin/litecoind is a wrapper
// that writes ~/.litecoin/litecoin.conf and DB_CONFIG into the home folder.
TEST_F(LifecycleTest, StopsItsNodesAndLeavesNothingBehindOnSigterm) {
    // Made before the bridge, so that the processes started afterwards find the temporary home
    // folder.
    const TemporaryHome home;
    const auto bridge = LocalBridgeProcess::start();
    const std::filesystem::path data_dir = bridge->printed("data-dir");
    const auto rpc_ports = {std::stoi(bridge->printed("litecoin-rpc-port")),
                            std::stoi(bridge->printed("kesto-rpc-port"))};
    // Makes the later check meaningful: the folder was there and in use before it disappeared.
    ASSERT_TRUE(std::filesystem::exists(data_dir / "ca.pem"));
    // Has to be read while the bridge runs, since a process that has ended has no children to
    // list.
    const auto nodes = children_of(bridge->pid());
    EXPECT_EQ(bridge->stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(data_dir));
    for (const int port : rpc_ports) EXPECT_FALSE(answers_on(static_cast<std::uint16_t>(port)));
    // A process that ended but was not waited for keeps its /proc entry, so the nodes must be both
    // stopped and reaped.
    for (const pid_t node : nodes)
        EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(node)));
    EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

TEST_F(LifecycleTest, FailsAtOnceWhenItsPortIsTaken) {
    const auto bridge = LocalBridgeProcess::start();
    EXPECT_THROW(LocalBridgeProcess::start({"--port", std::to_string(bridge->port())}),
                 std::runtime_error);
    // The failed second start must not disturb the bridge that holds the port.
    EXPECT_EQ(BridgeClient(bridge->port(), bridge->ca_file()).get("api/info").status, 200);
}

TEST_F(LifecycleTest, KeepsItsKeysChainsAndWatchedAddressesInADataFolder) {
    // The process id keeps test runs that go on at the same time apart; removing the folder first
    // clears what an earlier run with the same id may have left.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("kesto-local-bridge-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    const TestWallet wallet = TestWallet::make();
    json signers;
    int height = 0;
    {
        // Lives in a block of its own, so it is stopped and destroyed before a second bridge opens
        // the same folder.
        auto first = LocalBridgeProcess::start({"--data-dir", folder.string()});
        const BridgeClient client(first->port(), first->ca_file());
        signers = client.get("api/info").json["signers"];
        ASSERT_EQ(client.post("api/ltc/watch", {{"address", wallet.address}}).status, 200);
        first->pay("litecoin", wallet.address, "0.7");
        first->mine("litecoin", 1);
        // Noted after the last block and before the stop, as the height the second run must start
        // with.
        height = client.get("api/status").json["litecoinHeight"];
        EXPECT_EQ(first->stop(), 0);
    }
    auto second = LocalBridgeProcess::start({"--data-dir", folder.string()});
    const BridgeClient client(second->port(), second->ca_file());
    EXPECT_EQ(client.get("api/info").json["signers"], signers);
    EXPECT_EQ(client.get("api/status").json["litecoinHeight"], height);
    // No watch request was sent to this second bridge; an unwatched address would give 404, so the
    // answer shows that the list was kept.
    const Answer view = client.get("api/ltc/address/" + wallet.address);
    ASSERT_EQ(view.status, 200) << view.body;
    EXPECT_EQ(view.json["confirmed"], "0.7");
    // Stopped before the folder is removed, so nothing is still writing to it.
    EXPECT_EQ(second->stop(), 0);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace localbridge::test
