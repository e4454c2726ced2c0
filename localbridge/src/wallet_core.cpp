/*
 * Passes JSON requests to the wallet core's C interface and turns its error answers into
 * exceptions, on which the address lookups build.
 */
#include "wallet_core.h"

#include "dwc.h"

namespace localbridge {

nlohmann::json wallet_core(const nlohmann::json& request) {
    char* answer = dwc_call(request.dump().c_str());
    // Parsed without exceptions, so that the answer is freed on bad JSON too; the object check
    // below then reports it.
    nlohmann::json parsed = nlohmann::json::parse(answer, nullptr, false);
    dwc_free(answer);
    if (!parsed.is_object()) throw WalletCoreError("the wallet core gave no JSON object");
    if (parsed.contains("error")) throw WalletCoreError(parsed["error"].get<std::string>());
    return parsed;
}

const nlohmann::json& regtest_versions() {
    static const nlohmann::json versions = {
        {"p2pkh", 0x6f}, {"p2sh", 0x3a}, {"wif", 0xef}, {"hrp", "rltc"}};
    return versions;
}

std::string script_of_address(const std::string& address) {
    return wallet_core({{"op", "decodeAddress"}, {"address", address}})["script"];
}

std::string script_of_any_address(const std::string& address) {
    try {
        return script_of_address(address);
    } catch (const WalletCoreError& mainnet_error) {
        try {
            return wallet_core({{"op", "decodeAddress"},
                                {"address", address},
                                {"versions", regtest_versions()}})["script"];
        } catch (const WalletCoreError&) {
            // When both forms fail, the caller gets the message about the mainnet form, not the
            // one about the regtest retry.
            throw mainnet_error;
        }
    }
}

}  // namespace localbridge
