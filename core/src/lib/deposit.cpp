/*
 * Builds the scripts and data that tie a bridge deposit or withdrawal to a destination. A deposit
 * script starts with the depositor's kind and program, drops them, and goes on with the signers'
 * multisig; its hash gives the deposit address. The depositor's bytes thus change the address
 * without changing who can sign. Withdrawal data carries the same kind and program behind a fixed
 * prefix.
 */
#include "lib/deposit.h"

#include <algorithm>
#include <iterator>

#include "common/crypto/hash.h"
#include "common/encoding/hex.h"
#include "lib/messages.h"
#include "lib/script.h"

namespace dwc {
namespace {

constexpr std::uint8_t op_0 = 0x50;  // OP_m is op_0 + m for m from 1 to 16
constexpr std::uint8_t op_drop = 0x75;
constexpr std::uint8_t op_checkmultisig = 0xae;
constexpr std::size_t max_signers = 15;

}  // namespace

kesto::Result<std::vector<std::uint8_t>> multisig(const Signers& signers) {
    const std::size_t required = signers.required;
    const std::size_t count = signers.public_keys.size();
    // Also refuses an empty signer set, and keeps both numbers small enough for the one-byte
    // opcodes below.
    if (required < 1 || required > count || count > max_signers)
        return kesto::Failure{message::invalid_signer_set};
    std::vector<std::uint8_t> script;
    // Three opcodes, plus a length byte and 33 key bytes for each signer: 2-of-3 takes 105 bytes.
    script.reserve(3 + 34 * count);
    script.push_back(static_cast<std::uint8_t>(op_0 + required));
    for (const std::string& text : signers.public_keys) {
        const auto key = kesto::hex_decode(text);
        if (!key) return kesto::Failure{message::signer_key_not_hex};
        // The bridge vouches for its keys; only their length is checked here.
        if (key->size() != 33) return kesto::Failure{message::signer_keys_compressed};
        // Pushes the next 33 bytes. The keys are not sorted, so another order gives another script
        // and another address.
        script.push_back(0x21);
        script.insert(script.end(), key->begin(), key->end());
    }
    script.push_back(static_cast<std::uint8_t>(op_0 + count));
    script.push_back(op_checkmultisig);
    return script;
}

kesto::Result<std::vector<std::uint8_t>> deposit_redeem_script(const Destination& depositor,
                                                               const Signers& signers) {
    auto keys = multisig(signers);
    if (!keys) return keys.failure();
    std::vector<std::uint8_t> tag{depositor.kind()};
    tag.insert(tag.end(), depositor.program().begin(), depositor.program().end());
    // 21 or 33 bytes: always a direct push.
    std::vector<std::uint8_t> script = push_data(tag).value();
    // Takes the tag off the stack again, so the multisig part runs as if it stood alone.
    script.push_back(op_drop);
    script.insert(script.end(), keys->begin(), keys->end());
    return script;
}

kesto::Result<std::string> deposit_address(const Destination& depositor, const Signers& signers,
                                           const Versions& versions) {
    const auto script = deposit_redeem_script(depositor, signers);
    if (!script) return script.failure();
    // A SHA-256 hash has the 32 bytes a P2WSH program needs, so value() holds. Any changed byte of
    // the script leads to another address.
    return Destination::make(Destination::p2wsh, kesto::sha256(*script)).value().address(versions);
}

std::vector<std::uint8_t> peg_out_data(const Destination& destination) {
    std::vector<std::uint8_t> data{'X', 'J', 'Q', 'T', destination.kind()};
    std::ranges::copy(destination.program(), std::back_inserter(data));
    return data;
}

}  // namespace dwc
