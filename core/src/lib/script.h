#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "common/util/result.h"
#include "lib/destination.h"

namespace dwc {

// The destination whose output script this is exactly, or nothing.
std::optional<Destination> script_destination(std::span<const std::uint8_t> script);

// What an output script is.
struct ScriptClass {
    // The output script of a destination.
    struct Address {
        Destination destination;
    };
    // OP_RETURN with one direct push; withdrawal_to is set when the pushed bytes are a
    // withdrawal instruction ("XJQT", kind byte, program).
    struct Data {
        std::vector<std::uint8_t> data;
        std::optional<Destination> withdrawal_to;
    };
    // Anything else.
    struct Other {};

    std::variant<Address, Data, Other> value;
};
ScriptClass classify_script(std::span<const std::uint8_t> script);

// The one way bytes are pushed inside a script: a direct push below 76 bytes, OP_PUSHDATA1
// up to 255.  Returns: the push, or "push too large" from 256 bytes on.
kesto::Result<std::vector<std::uint8_t>> push_data(std::span<const std::uint8_t> bytes);

}  // namespace dwc
