#pragma once

#include <cstdint>
#include <string>

namespace dwc {

// Address and key prefixes of one network.
struct Versions {
    std::uint8_t p2pkh = 0;
    std::uint8_t p2sh = 0;
    std::uint8_t wif = 0;
    std::string hrp;

    friend bool operator==(const Versions&, const Versions&) = default;
};

// The Litecoin main network: what a request without "versions" uses.
inline Versions litecoin_main_versions() {
    return {0x30, 0x32, 0xB0, "ltc"};
}
// Testnet, testnet4 and signet sessions.
inline Versions litecoin_test_versions() {
    return {0x6F, 0x3A, 0xEF, "tltc"};
}
inline Versions litecoin_regtest_versions() {
    return {0x6F, 0x3A, 0xEF, "rltc"};
}

}  // namespace dwc
