/*
 * Turns address text into a Destination and back, and builds the output script that pays one.
 * decode_address trims the text, picks out the forms with a refusal of their own, then gives it to
 * segwit_decode when it starts with the network's hrp and "1", or to base58check_decode when it
 * does not. Both paths end in Destination::make, so address() and pk_script() can rely on kind and
 * length without testing them again. No state is kept between calls; the network's prefixes come
 * in through Versions.
 */
#include "lib/destination.h"

#include <algorithm>
#include <array>

#include "common/crypto/hash.h"
#include "common/encoding/base58.h"
#include "common/encoding/bech32.h"
#include "lib/messages.h"
#include "lib/text.h"

namespace dwc {
namespace {

// Leans on the numbering of the kinds: 0 to 2 carry 20 bytes, 3 and 4 carry 32.
std::size_t program_length(std::uint8_t kind) {
    return kind <= Destination::p2wpkh ? 20 : 32;
}

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equals t.size() when the text is all letters, so callers compare the two before they read
// t[count].
std::size_t leading_letters(std::string_view t) {
    std::size_t count = 0;
    while (count < t.size() && is_ascii_letter(t[count])) ++count;
    return count;
}

// Litecoin's MWEB addresses (ltcmweb1..., tmweb1...) are refused before anything else
// reads them, since their text would otherwise meet a less helpful refusal.
bool is_mweb(std::string_view t) {
    // For "ltcmweb1..." letters is 7, t[7] is the "1" and the four letters from index 3 spell
    // mweb; for "tmweb1..." the count is 5 and the start is index 1.
    const std::size_t letters = leading_letters(t);
    if (letters < 4 || t.size() <= letters || t[letters] != '1') return false;
    constexpr std::string_view mweb = "mweb";
    for (std::size_t i = 0; i < 4; ++i)
        if (ascii_lower(t[letters - 4 + i]) != mweb[i]) return false;
    return true;
}

// Letters, "1" and at least six bech32 characters: a segwit address of some network.
bool has_bech32_shape(std::string_view t) {
    // Computes no checksum, so the result can only choose the wording of a refusal, not accept an
    // address. 83 is the longest prefix that bech32 allows.
    const std::size_t letters = leading_letters(t);
    if (letters < 1 || letters > 83 || t.size() <= letters || t[letters] != '1') return false;
    const std::string_view rest = t.substr(letters + 1);
    return rest.size() > 5 && std::all_of(rest.begin(), rest.end(), [](char c) {
               return kesto::bech32::charset_value(ascii_lower(c)) >= 0;
           });
}

}  // namespace

kesto::Result<Destination> Destination::make(std::uint8_t kind,
                                             std::span<const std::uint8_t> program) {
    // Must come before the length test, as program_length() answers 32 for any number above
    // p2wpkh.
    if (kind > p2tr) return kesto::Failure{message::unknown_address_kind};
    if (program.size() != program_length(kind))
        return kesto::Failure{message::wrong_program_length};
    return Destination(kind, std::vector<std::uint8_t>(program.begin(), program.end()));
}

std::string Destination::address(const Versions& versions) const {
    switch (kind_) {
        case p2pkh:
        case p2sh: {
            // The version byte and the 20 bytes that make() allows these kinds.
            std::array<std::uint8_t, 21> bytes{kind_ == p2pkh ? versions.p2pkh : versions.p2sh};
            std::copy(program_.begin(), program_.end(), bytes.begin() + 1);
            return kesto::base58check_encode(bytes);
        }
        case p2wpkh:
        case p2wsh:
            return kesto::bech32::segwit_encode(versions.hrp, 0, program_);
        default:
            return kesto::bech32::segwit_encode(versions.hrp, 1, program_);
    }
}

std::vector<std::uint8_t> Destination::pk_script() const {
    std::vector<std::uint8_t> script;
    // 25 is the P2PKH length, 3 + 20 + 2. It is a hint and no limit: the 32-byte programs make
    // scripts of 34 bytes.
    script.reserve(25);
    switch (kind_) {
        case p2pkh:
            // OP_DUP, OP_HASH160 and a push of 20 bytes; after the hash come OP_EQUALVERIFY and
            // OP_CHECKSIG.
            script = {0x76, 0xa9, 0x14};
            script.insert(script.end(), program_.begin(), program_.end());
            script.insert(script.end(), {0x88, 0xac});
            return script;
        case p2sh:
            script = {0xa9, 0x14};
            script.insert(script.end(), program_.begin(), program_.end());
            script.push_back(0x87);
            return script;
        case p2wpkh:
            // The witness forms are a version opcode (0x00 for version 0, 0x51 for version 1) and
            // the program's length, 0x14 or 0x20; the program itself is appended after the switch.
            script = {0x00, 0x14};
            break;
        case p2wsh:
            script = {0x00, 0x20};
            break;
        default:
            script = {0x51, 0x20};
            break;
    }
    script.insert(script.end(), program_.begin(), program_.end());
    return script;
}

kesto::Result<Base58Check> base58check_decode(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    auto decoded = kesto::base58_decode(t);
    if (const auto* bad = std::get_if<kesto::Base58BadCharacter>(&decoded)) {
        const char c = t[bad->offset];
        // A byte from 0x80 up is a fragment of a longer UTF-8 character, and quoting it alone
        // would make the message invalid text.
        if (static_cast<unsigned char>(c) < 0x80)
            return kesto::Failure{message::invalid_character(c)};
        return kesto::Failure{message::not_base58};
    }
    const kesto::SecureBytes& bytes = std::get<kesto::SecureBytes>(decoded);
    // One version byte and four checksum bytes are the least. Exactly five give an empty payload,
    // and fewer would put the iterators below out of range.
    if (bytes.size() < 5) return kesto::Failure{message::too_short};
    if (!kesto::base58_checksum_ok(bytes)) return kesto::Failure{message::checksum_mismatch};
    Base58Check out;
    out.version = bytes[0];
    out.payload.assign(bytes.begin() + 1, bytes.end() - 4);
    return out;
}

bool check_address_case(std::string_view text) {
    return text == to_lower_case(text) || text == to_upper_case(text);
}

kesto::Result<SegwitProgram> segwit_decode(std::string_view text, std::string_view hrp) {
    const std::string lower = to_lower_case(text);
    if (text != lower && text != to_upper_case(text)) return kesto::Failure{message::mixed_case};

    // The last "1" is the separator: the data characters of bech32 do not include "1", while a
    // prefix may.
    const std::size_t separator = lower.rfind('1');
    // The text after the last "1" is counted in characters; before it only the length
    // limit needs the count of the whole.
    if (separator == std::string::npos || separator == 0 ||
        count_code_points(std::string_view(lower).substr(separator + 1)) < 6 ||
        count_code_points(lower) > 90)
        return kesto::Failure{message::not_valid_address};
    // Compared before the checksum, so an address of another network is called that even if it
    // also holds a typo. The hrp must be lower case to match.
    if (std::string_view(lower).substr(0, separator) != hrp)
        return kesto::Failure{message::different_network};

    std::vector<std::uint8_t> values;
    values.reserve(lower.size() - separator - 1);
    for (std::size_t i = separator + 1; i < lower.size(); ++i) {
        const int value = kesto::bech32::charset_value(lower[i]);
        if (value < 0) return kesto::Failure{message::invalid_address_character};
        values.push_back(static_cast<std::uint8_t>(value));
    }
    // At least six characters follow the separator and each gave a value, so values[0] exists. It
    // can hold 0 to 31, but witness versions end at 16.
    const std::uint8_t version = values[0];
    if (version > 16) return kesto::Failure{message::not_valid_address};

    // The checksum covers the expanded prefix and all the values, and its constant depends on the
    // version, so a version 1 address carrying the version 0 checksum fails here.
    std::vector<std::uint8_t> checked = kesto::bech32::hrp_expand(hrp);
    checked.insert(checked.end(), values.begin(), values.end());
    if (kesto::bech32::polymod(checked) != kesto::bech32::checksum_constant(version))
        return kesto::Failure{message::checksum_mismatch};
    // Six values are a checksum with no version before it, and the subtraction of 7 below would
    // wrap around.
    if (values.size() < 7) return kesto::Failure{message::not_valid_address};

    // Leaves out the version in front and the six checksum values behind: a 20-byte program is 32
    // groups of 5 bits, so 39 values in all.
    const auto groups = std::span<const std::uint8_t>(values).subspan(1, values.size() - 7);
    auto program = kesto::bech32::convert_bits(groups, 5, 8, false);
    if (!program) return kesto::Failure{message::invalid_padding};
    if (program->size() < 2 || program->size() > 40)
        return kesto::Failure{message::not_valid_address};
    return SegwitProgram{version, std::move(*program)};
}

kesto::Result<Destination> decode_address(std::string_view text, const Versions& versions) {
    const std::string_view t = trim_white_space(text);
    if (is_mweb(t)) return kesto::Failure{message::mweb};

    const bool single_case = check_address_case(t);
    if (single_case && to_lower_case(t).starts_with(versions.hrp + "1")) {
        auto segwit = segwit_decode(t, versions.hrp);
        if (!segwit) return segwit.failure();
        const std::size_t length = segwit->program.size();
        std::uint8_t kind;
        // Other lengths of versions 0 and 1, and all of versions 2 to 16, decode correctly but end
        // in the refusal below.
        if (segwit->version == 0 && length == 20)
            kind = Destination::p2wpkh;
        else if (segwit->version == 0 && length == 32)
            kind = Destination::p2wsh;
        else if (segwit->version == 1 && length == 32)
            kind = Destination::p2tr;
        else
            return kesto::Failure{message::unsupported_segwit};
        return Destination::make(kind, segwit->program);
    }

    const bool bech32_shape = has_bech32_shape(t);
    // The network's own prefix was handled above, so a single-case text of this shape belongs to
    // another network.
    if (single_case && bech32_shape) return kesto::Failure{message::different_network};

    auto decoded = base58check_decode(t);
    if (!decoded) {
        // Base58 text mixes cases by nature and may happen to have this shape, so it gets its try
        // first and is called mixed-case only after that failed.
        if (bech32_shape) return kesto::Failure{message::mixed_case};
        return decoded.failure();
    }
    // A compressed-key WIF, for one, passes the checksum but has a payload of 33 bytes.
    if (decoded->payload.size() != 20) return kesto::Failure{message::not_an_address};
    std::uint8_t kind;
    if (decoded->version == versions.p2pkh)
        kind = Destination::p2pkh;
    else if (decoded->version == versions.p2sh)
        kind = Destination::p2sh;
    else if (decoded->version == 5)
        return kesto::Failure{message::old_p2sh};
    else
        return kesto::Failure{message::different_network};
    return Destination::make(kind, decoded->payload);
}

}  // namespace dwc
