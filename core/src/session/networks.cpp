/*
 * Maps the network a wallet file reports to address prefixes and to a display name. The two
 * version tables must branch alike, since a session checks a key's address with one and shows it
 * with the other.
 */
#include "session/networks.h"

namespace dwc::session {

using walletdat::WalletNetwork;

Versions versions_for(WalletNetwork network) {
    switch (network) {
        case WalletNetwork::Mainnet:
            return litecoin_main_versions();
        case WalletNetwork::Regtest:
            return litecoin_regtest_versions();
        // Unknown lands here too, so it gets test prefixes even though network_name gives it no
        // name.
        default:
            return litecoin_test_versions();
    }
}

Versions check_versions_for(WalletNetwork network) {
    switch (network) {
        case WalletNetwork::Mainnet:
            return {0x00, 0x05, 0x80, "bc"};
        case WalletNetwork::Regtest:
            return {0x6F, 0xC4, 0xEF, "bcrt"};
        default:
            return {0x6F, 0xC4, 0xEF, "tb"};
    }
}

// Testnet, testnet4 and signet share their prefixes but keep separate names here.
std::optional<std::string_view> network_name(WalletNetwork network) {
    switch (network) {
        case WalletNetwork::Mainnet:
            return "mainnet";
        case WalletNetwork::Testnet:
            return "testnet";
        case WalletNetwork::Testnet4:
            return "testnet4";
        case WalletNetwork::Signet:
            return "signet";
        case WalletNetwork::Regtest:
            return "regtest";
        case WalletNetwork::Unknown:
            break;
    }
    return std::nullopt;
}

}  // namespace dwc::session
