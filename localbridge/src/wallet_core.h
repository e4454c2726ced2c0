#pragma once

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace localbridge {

// A request that the wallet core refused; what() is the core's own message.
class WalletCoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One request to the wallet core through dwc_call.  Throws WalletCoreError.
nlohmann::json wallet_core(const nlohmann::json& request);

// The regtest prefixes of the nodes' own address and key forms, as "versions" of a request.
const nlohmann::json& regtest_versions();

// The output script (hex) of an address in the form the wallet writes (Litecoin mainnet).
// Throws WalletCoreError with the core's message for anything else.
std::string script_of_address(const std::string& address);

// The output script of an address in the wallet's form or in the nodes' regtest form.
std::string script_of_any_address(const std::string& address);

}  // namespace localbridge
