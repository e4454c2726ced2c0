// kesto-local-bridge: the bridge and the explorer on 127.0.0.1, backed by two regtest nodes,
// for trying the wallet and for its tests.  Prints its addresses once it answers and runs
// until SIGINT or SIGTERM.
#include <signal.h>

#include <cstring>
#include <iostream>
#include <variant>

#include "local_bridge.h"
#include "settings.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::cout << localbridge::usage();
            return 0;
        }
    }
    const auto parsed = localbridge::parse_command_line(argc, argv);
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        std::cerr << "kesto-local-bridge: " << *error << "\n";
        return 2;
    }

    // Every thread leaves these signals to the main thread, which waits for them below; the
    // nodes' processes get the default handling back.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    try {
        localbridge::LocalBridge bridge(std::get<localbridge::Settings>(parsed));
        bridge.print_addresses(std::cout);
        int received = 0;
        sigwait(&stop_signals, &received);
    } catch (const std::exception& error) {
        std::cerr << "kesto-local-bridge: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
