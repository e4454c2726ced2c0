/*
 * Recognises standard output scripts by their exact bytes and builds data pushes. classify_script
 * tries script_destination first, then a data output, and falls back to Other, so a script of any
 * length gets an answer. The payload of a data output is checked once more for a withdrawal
 * instruction, whose kind and program go through the same make step as the script patterns.
 */
#include "lib/script.h"

#include "lib/messages.h"

#include <algorithm>

namespace dwc {
namespace {

constexpr std::uint8_t op_return = 0x6a;
constexpr std::uint8_t op_pushdata1 = 0x4c;
constexpr std::string_view withdrawal_magic = "XJQT";

bool starts_with(std::span<const std::uint8_t> script, std::initializer_list<std::uint8_t> prefix) {
    // The size test comes first so that std::equal can't read past a short script.
    return script.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), script.begin());
}

// Turns a refusal by Destination::make into nothing, dropping its reason.
std::optional<Destination> make(std::uint8_t kind, std::span<const std::uint8_t> program) {
    auto destination = Destination::make(kind, program);
    if (!destination) return std::nullopt;
    return std::move(*destination);
}

// The destination a withdrawal instruction names: "XJQT", a kind byte, then exactly that
// kind's program.
std::optional<Destination> withdrawal_destination(std::span<const std::uint8_t> data) {
    // At least 5 bytes are needed before data[4] is read; with exactly 5 the program is empty and
    // make decides.
    if (data.size() < 5 ||
        !std::equal(withdrawal_magic.begin(), withdrawal_magic.end(), data.begin()))
        return std::nullopt;
    return make(data[4], data.subspan(5));
}

}  // namespace

std::optional<Destination> script_destination(std::span<const std::uint8_t> script) {
    // The length is compared first, which keeps the fixed indexes in range: 3 opcode bytes, 20 of
    // hash and 2 closing bytes make 25.
    if (script.size() == 25 && starts_with(script, {0x76, 0xa9, 0x14}) && script[23] == 0x88 &&
        script[24] == 0xac)
        return make(Destination::p2pkh, script.subspan(3, 20));
    if (script.size() == 23 && starts_with(script, {0xa9, 0x14}) && script[22] == 0x87)
        return make(Destination::p2sh, script.subspan(2, 20));
    if (script.size() == 22 && starts_with(script, {0x00, 0x14}))
        return make(Destination::p2wpkh, script.subspan(2));
    if (script.size() == 34 && starts_with(script, {0x00, 0x20}))
        return make(Destination::p2wsh, script.subspan(2));
    if (script.size() == 34 && starts_with(script, {0x51, 0x20}))
        return make(Destination::p2tr, script.subspan(2));
    return std::nullopt;
}

ScriptClass classify_script(std::span<const std::uint8_t> script) {
    if (auto destination = script_destination(script))
        return {ScriptClass::Address{std::move(*destination)}};
    // The push must end the script: 6a 02 aa bb is data, but one more byte makes it Other. 6a 00
    // is data with an empty payload.
    if (script.size() >= 2 && script[0] == op_return && script[1] < op_pushdata1 &&
        script.size() == std::size_t{script[1]} + 2) {
        const auto data = script.subspan(2);
        return {ScriptClass::Data{{data.begin(), data.end()}, withdrawal_destination(data)}};
    }
    return {ScriptClass::Other{}};
}

kesto::Result<std::vector<std::uint8_t>> push_data(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out;
    // 75 bytes get the prefix 4b, 76 get 4c 4c, and 255 get 4c ff.
    if (bytes.size() < op_pushdata1) {
        out.reserve(bytes.size() + 1);
    } else if (bytes.size() <= 0xff) {
        out.reserve(bytes.size() + 2);
        out.push_back(op_pushdata1);
    } else {
        return kesto::Failure{message::push_too_large};
    }
    out.push_back(static_cast<std::uint8_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

}  // namespace dwc
