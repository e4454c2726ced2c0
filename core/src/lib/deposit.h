#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/util/result.h"
#include "lib/destination.h"
#include "lib/versions.h"

namespace dwc {

// The bridge's multisig signer set.
struct Signers {
    std::uint8_t required = 0;
    std::vector<std::string> public_keys;

    friend bool operator==(const Signers&, const Signers&) = default;
};

// The m-of-n OP_CHECKMULTISIG script of a signer set, keys in the order given.
// Returns: the script; "invalid signer set" (unless 1 <= m <= n <= 15),
//          "signer key is not hex" or "signer keys must be compressed" (not 33 bytes).
kesto::Result<std::vector<std::uint8_t>> multisig(const Signers& signers);

// push(kind, program) OP_DROP, then the multisig script: the witness script of a deposit
// credited to the depositor.  Fails as multisig does.
kesto::Result<std::vector<std::uint8_t>> deposit_redeem_script(const Destination& depositor,
                                                               const Signers& signers);

// The P2WSH address of the deposit witness script.  Fails as multisig does.
kesto::Result<std::string> deposit_address(const Destination& depositor, const Signers& signers,
                                           const Versions& versions);

// The withdrawal instruction: "XJQT", the kind byte, the program (25 or 37 bytes).
std::vector<std::uint8_t> peg_out_data(const Destination& destination);

}  // namespace dwc
