#include "scan/scan.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <variant>

#include "common/encoding/hex.h"
#include "descriptor/checksum.h"
#include "descriptor/tokens.h"
#include "keys/crypto.h"

namespace walletdat {
namespace {

constexpr std::string_view unsupported_form =
    "only pkh, wpkh, sh(wpkh) and key-path tr descriptors are derived";
constexpr std::string_view nested_form = "script trees and multi-key descriptors are not derived";
constexpr std::string_view multipath_form = "multipath descriptors are not derived";
constexpr std::string_view unterminated_origin = "unterminated key origin";
constexpr std::string_view unrecognised_key = "unrecognised key";
constexpr std::string_view bad_step = "bad derivation step";
constexpr std::string_view wildcard_not_last = "wildcard is not last in the path";
constexpr std::string_view plain_key_derivation = "derivation from a plain key";
constexpr std::string_view uncompressed_segwit = "uncompressed key in a segwit descriptor";
constexpr std::string_view no_private_key = "no private key in the wallet";
constexpr std::string_view too_deep = "the derivation passes BIP 32's depth limit of 255";

constexpr std::uint32_t max_children_per_chain = 100000;

enum class Wildcard : std::uint8_t { None, Unhardened, Hardened };

struct ParsedKey {
    bool extended = false;
    // Extended: the 33-byte compressed key.  Plain: 33 or 65 bytes, or 32 (x-only) in tr().
    PublicKeyBytes public_key;
};

struct ParsedDescriptor {
    AddressKind kind = AddressKind::P2pkh;
    ParsedKey key;
    std::vector<std::uint32_t> steps;
    Wildcard wildcard = Wildcard::None;
};

using ParseOutcome = std::variant<ParsedDescriptor, std::string_view>;

std::string_view trim(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

struct Form {
    std::string_view prefix;
    std::string_view suffix;
    AddressKind kind;
};

constexpr Form forms[] = {
    {"sh(wpkh(", "))", AddressKind::P2shP2wpkh},
    {"wpkh(", ")", AddressKind::P2wpkh},
    {"pkh(", ")", AddressKind::P2pkh},
    {"tr(", ")", AddressKind::P2tr},
};

std::optional<ParsedKey> parse_key(std::string_view text, AddressKind kind) {
    if (const auto xpub = bip32::parse_xpub(text))
        return ParsedKey{true, PublicKeyBytes(xpub->public_key.begin(), xpub->public_key.end())};
    if (const auto xprv = bip32::parse_xprv(text)) {
        auto public_key = public_key_bytes(xprv->secret, true);
        if (!public_key) return std::nullopt;
        return ParsedKey{true, std::move(*public_key)};
    }
    if (auto bytes = kesto::hex_decode(text)) {
        const bool point =
            (bytes->size() == 33 || bytes->size() == 65) && is_valid_public_key(*bytes);
        const bool x_only = bytes->size() == 32 && kind == AddressKind::P2tr;
        if (!point && !x_only) return std::nullopt;
        return ParsedKey{false, std::move(*bytes)};
    }
    if (const auto wif = parse_wif(text)) {
        auto public_key = public_key_bytes(wif->secret, wif->compressed);
        if (!public_key) return std::nullopt;
        return ParsedKey{false, std::move(*public_key)};
    }
    return std::nullopt;
}

// One step of a path: a decimal below 2^31, or "*", optionally marked hardened.
bool parse_step(std::string_view step, ParsedDescriptor& parsed) {
    bool is_hardened = false;
    if (!step.empty() && (step.back() == 'h' || step.back() == 'H' || step.back() == '\'')) {
        is_hardened = true;
        step.remove_suffix(1);
    }
    if (step == "*") {
        parsed.wildcard = is_hardened ? Wildcard::Hardened : Wildcard::Unhardened;
        return true;
    }
    if (!step.empty() && step.front() == '+') step.remove_prefix(1);
    if (step.empty()) return false;
    std::uint64_t value = 0;
    for (const char c : step) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value >= bip32::hardened) return false;
    }
    const auto index = static_cast<std::uint32_t>(value);
    parsed.steps.push_back(is_hardened ? index + bip32::hardened : index);
    return true;
}

ParseOutcome parse_descriptor(std::string_view text) {
    const std::string_view body = trim(descriptor::descriptor_body(text));
    const Form* form = nullptr;
    for (const Form& candidate : forms) {
        if (body.size() >= candidate.prefix.size() + candidate.suffix.size() &&
            body.starts_with(candidate.prefix) && body.ends_with(candidate.suffix)) {
            form = &candidate;
            break;
        }
    }
    if (form == nullptr) return unsupported_form;
    std::string_view inner =
        body.substr(form->prefix.size(), body.size() - form->prefix.size() - form->suffix.size());
    if (inner.find_first_of("(),{}") != std::string_view::npos) return nested_form;
    if (inner.find('<') != std::string_view::npos) return multipath_form;
    if (inner.starts_with('[')) {
        const auto close = inner.find(']');
        if (close == std::string_view::npos) return unterminated_origin;
        inner.remove_prefix(close + 1);
    }

    ParsedDescriptor parsed;
    parsed.kind = form->kind;
    const auto first_slash = inner.find('/');
    auto key = parse_key(inner.substr(0, first_slash), form->kind);
    if (!key) return unrecognised_key;
    parsed.key = std::move(*key);
    if (first_slash != std::string_view::npos) {
        std::string_view rest = inner.substr(first_slash + 1);
        while (true) {
            const auto slash = rest.find('/');
            if (parsed.wildcard != Wildcard::None) return wildcard_not_last;
            if (!parse_step(rest.substr(0, slash), parsed)) return bad_step;
            if (slash == std::string_view::npos) break;
            rest.remove_prefix(slash + 1);
        }
    }
    if (!parsed.key.extended) {
        if (!parsed.steps.empty() || parsed.wildcard != Wildcard::None) return plain_key_derivation;
        if (parsed.key.public_key.size() == 65 && parsed.kind != AddressKind::P2pkh)
            return uncompressed_segwit;
    }
    return parsed;
}

// A chain as the coverage set knows it: kind, key, steps and wildcard in one byte string.
std::string chain_identity(AddressKind kind, const PublicKeyBytes& key,
                           const std::vector<std::uint32_t>& steps, Wildcard wildcard) {
    std::string identity;
    identity.reserve(2 + key.size() + 4 * steps.size());
    identity.push_back(static_cast<char>(kind));
    identity.push_back(static_cast<char>(wildcard));
    identity.append(key.begin(), key.end());
    for (const std::uint32_t step : steps)
        for (int shift = 24; shift >= 0; shift -= 8)
            identity.push_back(static_cast<char>(step >> shift));
    return identity;
}

bool same_bytes(ByteView a, ByteView b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

const descriptor::PlainKey* find_plain_key(const ExtractedDescriptor& descriptor,
                                           const PublicKeyBytes& parsed) {
    for (const descriptor::PlainKey& key : descriptor.plain_keys) {
        if (same_bytes(key.public_key, parsed)) return &key;
        if (parsed.size() == 32 && key.public_key.size() == 33 &&
            std::equal(parsed.begin(), parsed.end(), key.public_key.begin() + 1))
            return &key;
    }
    return nullptr;
}

const bip32::ExtendedPrivKey* find_extended_key(const ExtractedDescriptor& descriptor,
                                                const PublicKeyBytes& parsed) {
    for (const bip32::ExtendedPrivKey& key : descriptor.extended_keys) {
        std::array<std::uint8_t, 33> public_key{};
        if (compressed_public_key(key.secret, public_key) && same_bytes(public_key, parsed))
            return &key;
    }
    return nullptr;
}

std::uint32_t wildcard_bound(const ExtractedDescriptor& descriptor, std::uint32_t gap) {
    const std::int64_t used =
        std::max<std::int64_t>({descriptor.next_index, descriptor.range_end, 0});
    return static_cast<std::uint32_t>(std::min<std::int64_t>(used + gap, max_children_per_chain));
}

// One piece of the derivation, decided before any key is derived: a plain key taken as it is,
// an extended key derived along its steps, or a wildcard chain of `bound` children.
struct Work {
    std::size_t descriptor = 0;
    AddressKind kind = AddressKind::P2pkh;
    const descriptor::PlainKey* plain = nullptr;
    const bip32::ExtendedPrivKey* extended = nullptr;
    std::vector<std::uint32_t> steps;
    Wildcard wildcard = Wildcard::None;
    std::uint32_t bound = 0;

    // The keys it gives at most (a derivation that fails gives fewer).
    std::uint64_t keys() const { return wildcard == Wildcard::None ? 1 : bound; }
};

// Everything the descriptors will yield, in the order their keys come out, and the skips.
struct Plan {
    std::vector<Work> work;
    std::vector<ScanSkip> skipped;
    std::uint64_t keys = 0;  // the legacy keys' too
};

Plan plan_scan(const Extracted& extracted, std::uint32_t gap) {
    Plan plan;
    for (const ExtractedKey& key : extracted.keys) {
        if (!key.mweb_keychain()) plan.keys += key.compressed ? 3 : 1;
    }

    std::vector<ParseOutcome> parsed;
    parsed.reserve(extracted.descriptors.size());
    for (const ExtractedDescriptor& descriptor : extracted.descriptors)
        parsed.push_back(parse_descriptor(descriptor.public_text));

    std::unordered_set<std::string> covered;
    for (const ParseOutcome& outcome : parsed) {
        const auto* descriptor = std::get_if<ParsedDescriptor>(&outcome);
        if (descriptor != nullptr && descriptor->key.extended)
            covered.insert(chain_identity(descriptor->kind, descriptor->key.public_key,
                                          descriptor->steps, descriptor->wildcard));
    }

    const auto add = [&plan](Work work) {
        plan.keys += work.keys();
        plan.work.push_back(std::move(work));
    };
    for (std::size_t index = 0; index < extracted.descriptors.size(); ++index) {
        const ExtractedDescriptor& descriptor = extracted.descriptors[index];
        if (const auto* reason = std::get_if<std::string_view>(&parsed[index])) {
            plan.skipped.push_back({std::string(*reason), index});
            continue;
        }
        const auto& parsed_descriptor = std::get<ParsedDescriptor>(parsed[index]);
        Work work;
        work.descriptor = index;
        work.kind = parsed_descriptor.kind;
        if (!parsed_descriptor.key.extended) {
            work.plain = find_plain_key(descriptor, parsed_descriptor.key.public_key);
            if (work.plain == nullptr) {
                plan.skipped.push_back({std::string(no_private_key), index});
                continue;
            }
            add(std::move(work));
            continue;
        }
        work.extended = find_extended_key(descriptor, parsed_descriptor.key.public_key);
        if (work.extended == nullptr) {
            plan.skipped.push_back({std::string(no_private_key), index});
            continue;
        }
        const auto& steps = parsed_descriptor.steps;
        // A key below depth 255 can't be derived, so it is skipped like any other.
        const std::size_t depth = std::size_t{work.extended->depth} + steps.size() +
                                  (parsed_descriptor.wildcard == Wildcard::None ? 0 : 1);
        if (depth > 255) {
            plan.skipped.push_back({std::string(too_deep), index});
            continue;
        }
        work.steps = steps;
        work.wildcard = parsed_descriptor.wildcard;
        if (work.wildcard == Wildcard::None) {
            add(std::move(work));
            continue;
        }
        work.bound = wildcard_bound(descriptor, gap);
        std::optional<Work> sibling;
        if (!steps.empty() && (steps.back() == 0 || steps.back() == 1)) {
            std::vector<std::uint32_t> sibling_steps = steps;
            sibling_steps.back() = 1 - sibling_steps.back();
            if (covered
                    .insert(chain_identity(parsed_descriptor.kind, parsed_descriptor.key.public_key,
                                           sibling_steps, parsed_descriptor.wildcard))
                    .second) {
                sibling = work;
                sibling->steps = std::move(sibling_steps);
            }
        }
        add(std::move(work));
        if (sibling) add(std::move(*sibling));
    }
    return plan;
}

void derive_chain(const Work& work, kesto::SecretVector<ScanKey>& out, StopToken stop) {
    auto chain = work.extended->derive_path(work.steps);
    if (!chain) return;
    const bool change = !work.steps.empty() && work.steps.back() == 1;
    const bip32::ChildDeriver deriver(*chain);
    for (std::uint32_t i = 0; i < work.bound; ++i) {
        if (stop.stop_requested()) return;
        const std::uint32_t child_index =
            work.wildcard == Wildcard::Hardened ? i + bip32::hardened : i;
        auto child = deriver.derive(child_index);
        if (!child) continue;
        out.push_back(ScanKey::from_derived(*child, work.kind, work.descriptor, change, i));
    }
}

void derive(const Work& work, kesto::SecretVector<ScanKey>& out, StopToken stop) {
    if (work.plain != nullptr) {
        ScanKey scan;
        scan.descriptor = work.descriptor;
        scan.public_key = work.plain->public_key;
        scan.secret = work.plain->secret;
        scan.compressed = work.plain->compressed;
        scan.kind = work.kind;
        out.push_back(std::move(scan));
        return;
    }
    if (work.wildcard != Wildcard::None) return derive_chain(work, out, stop);
    auto derived = work.extended->derive_path(work.steps);
    if (derived)
        out.push_back(ScanKey::from_derived(*derived, work.kind, work.descriptor,
                                            !work.steps.empty() && work.steps.back() == 1,
                                            std::nullopt));
}

}  // namespace

ScanKey ScanKey::from_derived(const bip32::ExtendedPrivKey& key, AddressKind kind,
                              std::optional<std::size_t> descriptor, bool change,
                              std::optional<std::uint32_t> child) {
    ScanKey scan;
    scan.descriptor = descriptor;
    scan.public_key.resize(33);
    compressed_public_key(key.secret, std::span<std::uint8_t, 33>(scan.public_key.data(), 33));
    scan.child = child;
    scan.secret = key.secret;
    scan.compressed = true;
    scan.change = change;
    scan.kind = kind;
    return scan;
}

bool is_mweb_keychain_path(std::string_view path) {
    return path.starts_with("x/");
}

bool ExtractedKey::mweb_keychain() const {
    return hd_key_path && is_mweb_keychain_path(*hd_key_path);
}

ScanKeys Extracted::keys_for_scan(std::uint32_t gap, StopToken stop) const {
    Plan plan = plan_scan(*this, gap);
    ScanKeys result;
    result.keys.reserve(3 * keys.size());
    for (const ExtractedKey& key : keys) {
        if (key.mweb_keychain()) continue;
        const kesto::Hash160 key_hash = crypto::hash160(key.public_key);
        const auto add = [&](AddressKind kind) {
            ScanKey scan;
            scan.public_key = key.public_key;
            scan.key_hash = key_hash;
            scan.secret = key.secret;
            scan.compressed = key.compressed;
            scan.kind = kind;
            result.keys.push_back(std::move(scan));
        };
        add(AddressKind::P2pkh);
        if (key.compressed) {
            add(AddressKind::P2shP2wpkh);
            add(AddressKind::P2wpkh);
        }
    }
    for (const Work& work : plan.work) {
        if (stop.stop_requested()) break;
        derive(work, result.keys, stop);
    }
    result.skipped = std::move(plan.skipped);
    return result;
}

std::uint64_t Extracted::scan_key_count(std::uint32_t gap) const {
    return plan_scan(*this, gap).keys;
}

}  // namespace walletdat
