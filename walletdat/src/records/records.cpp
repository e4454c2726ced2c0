#include "records/records.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "common/crypto/hash.h"
#include "common/encoding/compact_size.h"
#include "common/encoding/endian.h"
#include "common/encoding/utf8.h"

namespace walletdat::records {
namespace {

using error::Error;
using error::Result;
using kesto::Failure;

Failure<Error> corrupt(std::string text) {
    return {Error::Corrupt(std::move(text))};
}

std::size_t remaining(const Cursor& cursor) {
    return cursor.bytes.size() - cursor.position;
}

// The next `width` bytes, which the cursor moves past.
Result<const std::uint8_t*> take(Cursor& cursor, std::size_t width) {
    if (remaining(cursor) < width) return corrupt("record is truncated");
    const std::uint8_t* bytes = cursor.bytes.data() + cursor.position;
    cursor.position += width;
    return bytes;
}

// A compact size; on failure the cursor is left where it was.
Result<std::uint64_t> read_compact_size(Cursor& cursor) {
    const auto size = kesto::read_compact_size(cursor.bytes.subspan(cursor.position));
    if (!size) return corrupt("record is truncated");
    if (size->length != kesto::compact_size_length(size->value))
        return corrupt("non-canonical length in record");
    cursor.position += size->length;
    return size->value;
}

// The bytes of a compact-size-prefixed field, still in place.
Result<std::span<const std::uint8_t>> read_var_view(Cursor& cursor) {
    Cursor probe = cursor;
    auto length = read_compact_size(probe);
    if (!length) return length.failure();
    if (*length > std::numeric_limits<std::uint64_t>::max() - probe.position) {
        return corrupt("record length overflows");
    }
    if (*length > remaining(probe)) return corrupt("record is truncated");
    auto view = probe.bytes.subspan(probe.position, static_cast<std::size_t>(*length));
    probe.position += view.size();
    cursor = probe;
    return view;
}

template <std::size_t N>
Result<std::array<std::uint8_t, N>> read_fixed(Cursor& cursor) {
    if (remaining(cursor) < N) return corrupt("record is truncated");
    std::array<std::uint8_t, N> bytes;
    std::copy_n(cursor.bytes.begin() + static_cast<std::ptrdiff_t>(cursor.position), N,
                bytes.begin());
    cursor.position += N;
    return bytes;
}

Result<std::int32_t> read_i32(Cursor& cursor) {
    auto value = read_u32(cursor);
    if (!value) return value.failure();
    return static_cast<std::int32_t>(*value);
}

bool equals(std::span<const std::uint8_t> bytes, std::string_view name) {
    return std::equal(bytes.begin(), bytes.end(), name.begin(), name.end(),
                      [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); });
}

// Reads a checksum and tests it, or accepts its absence when `optional` and no bytes remain.
Result<void> check_trailing_checksum(Cursor& value,
                                     std::span<const std::span<const std::uint8_t>> parts,
                                     std::string_view label, bool optional) {
    if (optional && remaining(value) == 0) return {};
    auto stored = read_bytes32(value);
    if (!stored) return stored.failure();
    return verify_record_checksum(parts, *stored, label);
}

// Types that count as a wallet's own though their contents are not needed.
constexpr std::string_view counted_only[] = {
    "tx",
    "watchs",
    "settings",
    "destdata",
    "watchmeta",
    "bestblock",
    "bestblock_nomerkle",
    "defaultkey",
    "lockedutxo",
    "orderposnext",
    "activeinternalspk",
    "activeexternalspk",
    "walletdescriptorcache",
    "walletdescriptorlhcache",
    "acentry",
    "cscript",
    "pool",
};

class Parser {
  public:
    // Returns: whether the type was recognised, or the failure of a fatal record.
    Result<bool> parse(std::span<const std::uint8_t> type, Cursor& key, Cursor& value);
    WalletFile take() { return std::move(file_); }

  private:
    Result<void> key_record(Cursor& key, Cursor& value);
    Result<void> crypted_key_record(Cursor& key, Cursor& value);
    Result<void> master_key_record(Cursor& key, Cursor& value);
    void key_metadata_record(Cursor& key, Cursor& value);
    Result<void> hd_chain_record(Cursor& value);
    void text_map_record(std::map<std::string, std::string>& map, Cursor& key, Cursor& value);
    void script_record(Cursor& value);
    Result<void> descriptor_record(Cursor& key, Cursor& value);
    Result<void> descriptor_key_record(Cursor& key, Cursor& value);
    Result<void> descriptor_crypted_key_record(Cursor& key, Cursor& value);

    WalletFile file_;
};

Result<bool> Parser::parse(std::span<const std::uint8_t> type, Cursor& key, Cursor& value) {
    Result<void> fatal;
    if (equals(type, "key")) {
        fatal = key_record(key, value);
    } else if (equals(type, "ckey")) {
        fatal = crypted_key_record(key, value);
    } else if (equals(type, "mkey")) {
        fatal = master_key_record(key, value);
    } else if (equals(type, "keymeta")) {
        key_metadata_record(key, value);
    } else if (equals(type, "hdchain")) {
        fatal = hd_chain_record(value);
    } else if (equals(type, "name")) {
        text_map_record(file_.names, key, value);
    } else if (equals(type, "purpose")) {
        text_map_record(file_.purposes, key, value);
    } else if (equals(type, "version") || equals(type, "minversion")) {
        auto number = read_u32(value);
        if (!number) return number.failure();
        (equals(type, "version") ? file_.version : file_.minversion) = *number;
    } else if (equals(type, "flags")) {
        auto flags = read_u64(value);
        if (!flags) return flags.failure();
        file_.flags = *flags;
    } else if (equals(type, "walletdescriptor")) {
        fatal = descriptor_record(key, value);
    } else if (equals(type, "walletdescriptorkey")) {
        fatal = descriptor_key_record(key, value);
    } else if (equals(type, "walletdescriptorckey")) {
        fatal = descriptor_crypted_key_record(key, value);
    } else if (equals(type, "cscript")) {
        script_record(value);
    } else if (std::none_of(std::begin(counted_only), std::end(counted_only),
                            [&](std::string_view name) { return equals(type, name); })) {
        return false;
    }
    if (!fatal) return fatal.failure();
    return true;
}

// A key's nested SegWit address keeps its witness program (0x00 0x14 and the key's hash) as a
// script; the sweep finds that coin by the key. Any other script, or one that doesn't read,
// may hold coins the sweep leaves behind.
void Parser::script_record(Cursor& value) {
    auto script = read_var_view(value);
    const bool key_program =
        script && script->size() == 22 && (*script)[0] == 0x00 && (*script)[1] == 0x14;
    if (!key_program) ++file_.script_count;
}

Result<void> Parser::key_record(Cursor& key, Cursor& value) {
    auto public_key = read_public_key(key);
    if (!public_key) return public_key.failure();
    auto private_key = read_var_bytes(value);
    if (!private_key) return private_key.failure();
    const std::span<const std::uint8_t> parts[] = {*public_key, *private_key};
    if (auto checked = check_trailing_checksum(value, parts, "key", true); !checked) return checked;
    file_.keys.push_back({std::move(*public_key), std::move(*private_key)});
    return {};
}

Result<void> Parser::crypted_key_record(Cursor& key, Cursor& value) {
    auto public_key = read_public_key(key);
    if (!public_key) return public_key.failure();
    auto secret = read_var_view(value);
    if (!secret) return secret.failure();
    const std::span<const std::uint8_t> parts[] = {*secret};
    if (auto checked = check_trailing_checksum(value, parts, "encrypted key", true); !checked)
        return checked;
    file_.crypted_keys.push_back({std::move(*public_key), Bytes(secret->begin(), secret->end())});
    return {};
}

Result<void> Parser::master_key_record(Cursor& key, Cursor& value) {
    if (auto id = read_u32(key); !id) return id.failure();
    auto encrypted_key = read_var_view(value);
    if (!encrypted_key) return encrypted_key.failure();
    auto salt = read_var_view(value);
    if (!salt) return salt.failure();
    auto method = read_u32(value);
    if (!method) return method.failure();
    auto iterations = read_u32(value);
    if (!iterations) return iterations.failure();
    file_.master_keys.push_back({Bytes(encrypted_key->begin(), encrypted_key->end()),
                                 Bytes(salt->begin(), salt->end()), *method, *iterations});
    return {};
}

void Parser::key_metadata_record(Cursor& key, Cursor& value) {
    auto public_key = read_public_key(key);
    if (!public_key) return;
    auto version = read_i32(value);
    if (!version) return;
    if (!read_u64(value)) return;
    if (*version < 10) return;
    auto path = read_string(value);
    if (!path || path->empty()) return;
    file_.key_paths[std::move(*public_key)] = std::move(*path);
}

Result<void> Parser::hd_chain_record(Cursor& value) {
    auto version = read_i32(value);
    if (!version) return version.failure();
    if (auto external = read_u32(value); !external) return external.failure();
    auto seed_id = read_bytes20(value);
    if (!seed_id) return seed_id.failure();
    if (*version > 1) {
        if (auto internal = read_u32(value); !internal) return internal.failure();
    }
    file_.hd_seed_id = *seed_id;
    return {};
}

void Parser::text_map_record(std::map<std::string, std::string>& map, Cursor& key, Cursor& value) {
    auto address = read_string(key);
    if (!address) return;
    auto text = read_string(value);
    if (!text) return;
    map[std::move(*address)] = std::move(*text);
}

Result<void> Parser::descriptor_record(Cursor& key, Cursor& value) {
    auto id = read_bytes32(key);
    if (!id) return id.failure();
    auto descriptor = read_string(value);
    if (!descriptor) return descriptor.failure();
    auto creation_time = read_u64(value);
    if (!creation_time) return creation_time.failure();
    auto next_index = read_i32(value);
    if (!next_index) return next_index.failure();
    auto range_start = read_i32(value);
    if (!range_start) return range_start.failure();
    auto range_end = read_i32(value);
    if (!range_end) return range_end.failure();
    file_.descriptors.push_back(
        {std::move(*descriptor), *id, *creation_time, *next_index, *range_start, *range_end});
    return {};
}

Result<void> Parser::descriptor_key_record(Cursor& key, Cursor& value) {
    auto id = read_bytes32(key);
    if (!id) return id.failure();
    auto public_key = read_public_key(key);
    if (!public_key) return public_key.failure();
    auto private_key = read_var_bytes(value);
    if (!private_key) return private_key.failure();
    const std::span<const std::uint8_t> parts[] = {*public_key, *private_key};
    if (auto checked = check_trailing_checksum(value, parts, "descriptor key", false); !checked) {
        return checked;
    }
    file_.descriptor_keys.push_back({*id, std::move(*public_key), std::move(*private_key)});
    return {};
}

Result<void> Parser::descriptor_crypted_key_record(Cursor& key, Cursor& value) {
    auto id = read_bytes32(key);
    if (!id) return id.failure();
    auto public_key = read_public_key(key);
    if (!public_key) return public_key.failure();
    auto secret = read_var_view(value);
    if (!secret) return secret.failure();
    file_.descriptor_crypted_keys.push_back(
        {*id, std::move(*public_key), Bytes(secret->begin(), secret->end())});
    return {};
}

}  // namespace

Result<kesto::SecureBytes> read_var_bytes(Cursor& cursor) {
    auto view = read_var_view(cursor);
    if (!view) return view.failure();
    return kesto::SecureBytes(view->begin(), view->end());
}

Result<std::string> read_string(Cursor& cursor) {
    Cursor probe = cursor;
    auto view = read_var_view(probe);
    if (!view) return view.failure();
    std::string_view text(reinterpret_cast<const char*>(view->data()), view->size());
    if (!kesto::is_utf8(text)) return corrupt("text in a record is not UTF-8");
    cursor = probe;
    return std::string(text);
}

Result<Bytes> read_public_key(Cursor& cursor) {
    Cursor probe = cursor;
    auto view = read_var_view(probe);
    if (!view) return view.failure();
    bool compressed = view->size() == 33 && ((*view)[0] == 0x02 || (*view)[0] == 0x03);
    bool uncompressed = view->size() == 65 && (*view)[0] == 0x04;
    if (!compressed && !uncompressed) return corrupt("public key in a key record is malformed");
    cursor = probe;
    return Bytes(view->begin(), view->end());
}

Result<std::uint32_t> read_u32(Cursor& cursor) {
    auto bytes = take(cursor, 4);
    if (!bytes) return bytes.failure();
    return kesto::read_le32(*bytes);
}

Result<std::uint64_t> read_u64(Cursor& cursor) {
    auto bytes = take(cursor, 8);
    if (!bytes) return bytes.failure();
    return kesto::read_le64(*bytes);
}

Result<DescriptorId> read_bytes32(Cursor& cursor) {
    return read_fixed<32>(cursor);
}

Result<SeedId> read_bytes20(Cursor& cursor) {
    return read_fixed<20>(cursor);
}

Result<void> verify_record_checksum(std::span<const std::span<const std::uint8_t>> parts,
                                    std::span<const std::uint8_t, 32> stored,
                                    std::string_view label) {
    if (std::all_of(stored.begin(), stored.end(), [](std::uint8_t b) { return b == 0; })) return {};
    kesto::SecureBytes joined;
    for (auto part : parts) joined.insert(joined.end(), part.begin(), part.end());
    kesto::Hash256 digest = kesto::sha256d(joined);
    if (!std::equal(digest.begin(), digest.end(), stored.begin())) {
        return corrupt(std::string(label) + " record fails its checksum");
    }
    return {};
}

Need need_of(std::span<const std::uint8_t> key) {
    static constexpr std::string_view whole[] = {
        "key",
        "ckey",
        "mkey",
        "keymeta",
        "hdchain",
        "name",
        "purpose",
        "version",
        "minversion",
        "flags",
        "walletdescriptor",
        "walletdescriptorkey",
        "walletdescriptorckey",
        "cscript",
    };
    Cursor cursor{key};
    auto type = read_var_view(cursor);
    if (!type) return Need::Nothing;
    const auto is = [&](std::string_view name) { return equals(*type, name); };
    if (std::any_of(std::begin(whole), std::end(whole), is)) return Need::Whole;
    if (std::any_of(std::begin(counted_only), std::end(counted_only), is)) return Need::Key;
    return Need::Nothing;
}

Result<WalletFile> parse_records(const RecordPairs& pairs) {
    Parser parser;
    std::uint64_t recognised = 0;
    for (const RecordPair& pair : pairs) {
        Cursor key{pair.key};
        Cursor value{pair.value};
        auto type = read_var_view(key);
        if (!type) continue;
        auto counted = parser.parse(*type, key, value);
        if (!counted) return counted.failure();
        if (*counted) ++recognised;
    }
    WalletFile file = parser.take();
    file.recognised = recognised;
    return file;
}

}  // namespace walletdat::records
