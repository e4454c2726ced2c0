// Real wallets: the Litecoin regtest wallets against their node's own dumps, and the Bitcoin
// Core descriptor wallet against the chain keys the node cached in the file.

#include <gtest/gtest.h>
#include <secp256k1.h>
#include <sqlite3.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <variant>

#include "common/crypto/secp256k1_context.h"
#include "common/encoding/base58.h"
#include "common/encoding/bech32.h"
#include "descriptor/checksum.h"
#include "descriptor/tokens.h"
#include "key_fixtures.h"
#include "storage/load.h"

namespace walletdat {
namespace {

using testing::real_wallets;

// An address reduced to what pays to it, so that Litecoin and Bitcoin forms compare:
// "pkh:", "sh:" or "w<version>:" and the hex of the hash or program.
std::string program_of(const std::string& address) {
    // The bech32 data alphabet has no '1', so the last one is the separator. A base58 address may
    // hold none, or begin with it; either way the prefix is empty and the address goes on to the
    // base58 branch.
    const auto separator = address.rfind('1');
    const std::string hrp = address.substr(0, separator == std::string::npos ? 0 : separator);
    if (hrp == "bc" || hrp == "tb" || hrp == "bcrt" || hrp == "ltc" || hrp == "tltc" ||
        hrp == "rltc") {
        std::vector<std::uint8_t> values;
        for (std::size_t i = separator + 1; i < address.size(); ++i)
            values.push_back(static_cast<std::uint8_t>(kesto::bech32::charset_value(address[i])));
        // Drops the witness version in front and the six checksum values at the end. A
        // 42-character "bc1q" address has 39 values after the separator; 32 remain, and 32 times 5
        // bits make the 20 bytes of the hash.
        const std::vector<std::uint8_t> data(values.begin() + 1, values.end() - 6);
        const auto program = kesto::bech32::convert_bits(data, 5, 8, false);
        return 'w' + std::to_string(values[0]) + ':' + kesto::hex_encode(*program);
    }
    // Throws if the text is not base58, which fails the test.
    const auto decoded = std::get<kesto::SecureBytes>(kesto::base58_decode(address));
    EXPECT_TRUE(kesto::base58_checksum_ok(decoded)) << address;
    const std::uint8_t version = decoded[0];
    // Byte 0 is the version and the next 20 are the hash; the checksum follows.
    const std::string hash = kesto::hex_encode(ByteView(decoded).subspan(1, 20));
    // The P2PKH versions of Bitcoin, of the test networks and of Litecoin. Any other version is
    // taken for a script hash.
    const bool pkh = version == 0x00 || version == 0x6F || version == 0x30;
    return (pkh ? "pkh:" : "sh:") + hash;
}

// Builds the output script in hex from the form program_of gives, so that coins can be compared by
// script. Whatever is neither "pkh" nor "sh" is written as witness version 0 with a 20-byte
// program, so only such programs may be passed.
std::string script_of(const std::string& program) {
    const auto colon = program.find(':');
    const std::string kind = program.substr(0, colon);
    const std::string hash = program.substr(colon + 1);
    if (kind == "pkh") return "76a914" + hash + "88ac";
    if (kind == "sh") return "a914" + hash + "87";
    return "0014" + hash;
}

// The form is part of the identity because the two forms of one secret hash to different
// addresses. The test below reads the last letter back to know how many addresses to expect.
std::string key_id(const Secret& secret, bool compressed) {
    return kesto::hex_encode(secret) + (compressed ? "c" : "u");
}

// What the node's dump says of one secret in one form.
struct DumpKey {
    std::vector<std::string> programs;  // the non-MWEB addresses the node lists
    bool mweb_keychain = false;         // its path is the MWEB keychain's, "x/N"
};

// Maps each key of a dumpwallet text to its addresses. The first field of a line is the private
// key, and the rest is searched for its "addr=" and "hdkeypath=" marks.
std::map<std::string, DumpKey> read_dump(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::map<std::string, DumpKey> keys;
    std::string line;
    while (std::getline(in, line)) {
        // Lines marked "script=1" hold a script and not a key.
        if (line.empty() || line[0] == '#' || line.find("script=1") != std::string::npos) continue;
        std::istringstream fields(line);
        std::string wif;
        fields >> wif;
        const auto key = parse_wif(wif);
        // A line whose first field is no private key is left out quietly; the comparison of key
        // counts in the test would show a key lost this way if the reader finds it.
        if (!key) continue;
        DumpKey& entry = keys[key_id(key->secret, key->compressed)];
        entry.mweb_keychain = line.find("hdkeypath=x/") != std::string::npos;
        const auto at = line.find("addr=");
        // The list starts 5 characters after the mark, past "addr=", and runs to the next space.
        // With the mark at 60 and the space at 105 it starts at 65 and is 40 long.
        std::string list = line.substr(at + 5, line.find(' ', at) - at - 5);
        std::istringstream addresses(list);
        std::string address;
        // MWEB addresses have no form that program_of can reduce.
        while (std::getline(addresses, address, ','))
            if (!address.starts_with("tmweb")) entry.programs.push_back(program_of(address));
    }
    return keys;
}

// One wallet with the node's account of it: the key dump and the unspent coins. No passphrase
// means that the wallet is not encrypted.
struct LitecoinWallet {
    const char* file;
    const char* dump;
    const char* unspent;
    std::optional<std::string_view> passphrase;
};

// gtest calls this to print the parameter; it shows the file name and leaves out the passphrase.
void PrintTo(const LitecoinWallet& wallet, std::ostream* out) {
    *out << wallet.file;
}

class LitecoinRegtestWallets : public ::testing::TestWithParam<LitecoinWallet> {};

// Compares the reader with the node in both directions. Each dumped key outside the MWEB keychain
// must be found, equal counts then rule out extra keys, and the coins give a second check that
// does not depend on the dump.
TEST_P(LitecoinRegtestWallets, GiveTheNodesKeysAndAddresses) {
    const LitecoinWallet& c = GetParam();
    auto wallet = load((real_wallets() / c.file).string());
    ASSERT_TRUE(wallet) << wallet.error().display();
    const Extracted extracted = testing::extracted_from(*wallet, c.passphrase);
    ASSERT_EQ(extracted.info.network, WalletNetwork::Regtest);

    // Several scan keys can share one secret and form, one for each address kind, and they gather
    // here under one id.
    std::map<std::string, std::set<std::string>> ours;
    for (const ScanKey& key : extracted.keys_for_scan(20).keys) {
        // These wallets hold plain key records, so no key may claim a descriptor.
        ASSERT_FALSE(key.descriptor);
        const auto address = key.address(WalletNetwork::Regtest);
        ASSERT_TRUE(address);
        ours[key_id(key.secret, key.compressed)].insert(program_of(*address));
    }
    // Every key of the dump is searched, but those of the MWEB keychain, whose coins are never
    // paid to an address of these kinds.
    const auto dump = read_dump(real_wallets() / c.dump);
    std::size_t mweb_keys = 0;
    std::size_t listed = 0;
    for (const auto& [id, entry] : dump) {
        const auto found = ours.find(id);
        if (entry.mweb_keychain) {
            EXPECT_EQ(found, ours.end()) << "a key of the MWEB keychain is searched";
            ++mweb_keys;
            continue;
        }
        ASSERT_NE(found, ours.end()) << "a key of the dump is missing";
        // A compressed key pays to P2PKH, P2WPKH and P2SH-wrapped P2WPKH; an uncompressed one to
        // P2PKH only.
        EXPECT_EQ(found->second.size(), id.back() == 'c' ? 3u : 1u);
        for (const std::string& program : entry.programs) {
            EXPECT_TRUE(found->second.contains(program)) << program;
            ++listed;
        }
    }
    // Both counters must move, or the loop would have proved nothing about addresses or about the
    // MWEB keychain.
    EXPECT_GT(listed, 0u);
    EXPECT_GT(mweb_keys, 0u);
    // Since the loop found each remaining dump key among ours, equal sizes mean that the reader
    // adds none of its own.
    EXPECT_EQ(ours.size(), dump.size() - mweb_keys);

    // Every coin the node saw pays to one of these keys.
    std::set<std::string> scripts;
    for (const auto& [id, programs] : ours)
        for (const std::string& program : programs) scripts.insert(script_of(program));
    std::ifstream unspent_file(real_wallets() / c.unspent);
    const auto unspent = nlohmann::json::parse(unspent_file);
    ASSERT_FALSE(unspent.empty());
    for (const auto& coin : unspent) {
        const std::string script = coin["scriptPubKey"].get<std::string>();
        // The length is in hex digits: a P2PKH script is 25 bytes, or 50 digits, so the limit of
        // 70 leaves the three forms built by script_of untouched.
        if (script.starts_with("5120") || script.size() > 70) continue;  // no MWEB or other forms
        EXPECT_TRUE(scripts.contains(script)) << script;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shared, LitecoinRegtestWallets,
    ::testing::Values(LitecoinWallet{"ltc-regtest-plain-wallet.dat",
                                     "ltc-regtest-plain-dumpwallet.txt",
                                     "ltc-regtest-plain-listunspent.json", std::nullopt},
                      LitecoinWallet{"ltc-regtest-encrypted-wallet.dat",
                                     "ltc-regtest-encrypted-dumpwallet.txt",
                                     "ltc-regtest-encrypted-listunspent.json", "dwc-fixture-pass"}),
    [](const auto& info) { return info.param.passphrase ? "Encrypted" : "Plain"; });

// The chain keys (xpub form without version) that the node cached for each descriptor.
std::map<DescriptorId, std::vector<std::uint8_t>> cached_chain_keys(
    const std::filesystem::path& path) {
    std::map<DescriptorId, std::vector<std::uint8_t>> out;
    sqlite3* db = nullptr;
    // Opens the file with SQLite directly, so that the expected keys do not pass through the
    // reader under test.
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT key, value FROM main", -1, &statement, nullptr);
    const std::string type = "walletdescriptorcache";
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // SQLite owns these bytes and they last only until the next step, so whatever is kept is
        // copied within this pass.
        const auto* key = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, 0));
        const int key_size = sqlite3_column_bytes(statement, 0);
        const auto* value = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, 1));
        const int value_size = sqlite3_column_bytes(statement, 1);
        // type, descriptor id, key index 0: the parent of the wildcard.
        if (key_size != 1 + 21 + 32 + 4 || key[0] != 21 ||
            std::string(reinterpret_cast<const char*>(key + 1), 21) != type || value_size != 75 ||
            value[0] != 74)
            continue;
        DescriptorId id;
        // The id follows one length byte and the 21 letters of the type, hence offset 22; the
        // index takes the last 4 of the 58 bytes.
        std::copy_n(key + 22, 32, id.begin());
        // Leaves out the length byte in front and keeps the 74 bytes of the chain key.
        out[id].assign(value + 1, value + 75);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return out;
}

// Public child derivation, done apart from the reader's private derivation.
std::vector<std::uint8_t> public_child(const std::vector<std::uint8_t>& chain_key,
                                       std::uint32_t index) {
    // The 74 bytes are depth, parent fingerprint and child number (9 bytes), the chain code (32),
    // then the compressed public key (33), which therefore starts at 41.
    const ByteView chain_code(chain_key.data() + 9, 32);
    std::vector<std::uint8_t> data(chain_key.begin() + 41, chain_key.begin() + 74);
    // The index goes in big-endian: 1004 becomes 00 00 03 EC. Only indexes below 2^31 can be
    // derived this way, since hardened children need the private key.
    for (int shift = 24; shift >= 0; shift -= 8)
        data.push_back(static_cast<std::uint8_t>(index >> shift));
    const auto mac = bip32::hmac_sha512(chain_code, data);
    secp256k1_pubkey point;
    EXPECT_EQ(secp256k1_ec_pubkey_parse(kesto::secp256k1_ctx(), &point, chain_key.data() + 41, 33),
              1);
    // Reads only the first 32 bytes of the MAC, which are the tweak; the other half would be the
    // child's chain code, not needed for a last step. The call fails if the tweak is out of range
    // or the sum is no point.
    EXPECT_EQ(secp256k1_ec_pubkey_tweak_add(kesto::secp256k1_ctx(), &point, mac.data()), 1);
    std::vector<std::uint8_t> out(33);
    std::size_t length = 33;
    secp256k1_ec_pubkey_serialize(kesto::secp256k1_ctx(), out.data(), &length, &point,
                                  SECP256K1_EC_COMPRESSED);
    return out;
}

// Checks the descriptor texts first and then the derived keys, using the parent keys the node left
// in the same file as the reference.
TEST(BitcoinCoreDescriptorWallet, GivesItsSixDescriptorsAndTheirChains) {
    const auto path = real_wallets() / "bitcoincore-0.21.1-wallet.dat";
    auto wallet = load(path.string());
    ASSERT_TRUE(wallet) << wallet.error().display();
    const Extracted extracted = testing::extracted_from(*wallet, "btcr-test-password");
    ASSERT_EQ(extracted.info.network, WalletNetwork::Mainnet);
    ASSERT_EQ(extracted.info.descriptors.size(), 6u);

    std::multiset<std::string> shapes;
    for (const DescriptorInfo& info : extracted.info.descriptors) {
        // Recomputing the checksum over the body must give back the whole text.
        EXPECT_EQ(descriptor::descriptor_checksum(descriptor::descriptor_body(info.public_text)),
                  info.public_text);
        EXPECT_EQ(info.public_text.find("xprv"), std::string::npos);
        EXPECT_TRUE(info.has_keys);
        EXPECT_EQ(info.range_end, 1000);
        const std::string body(descriptor::descriptor_body(info.public_text));
        const auto open = body.find("xpub");
        shapes.insert(body.substr(0, open) + body.substr(body.find('/', open)));
    }
    const std::multiset<std::string> expected{
        "pkh(/44'/0'/0'/0/*)",      "pkh(/44'/0'/0'/1/*)",  "sh(wpkh(/49'/0'/0'/0/*))",
        "sh(wpkh(/49'/0'/0'/1/*))", "wpkh(/84'/0'/0'/0/*)", "wpkh(/84'/0'/0'/1/*)"};
    EXPECT_EQ(shapes, expected);

    const auto cached = cached_chain_keys(path);
    const ScanKeys keys = extracted.keys_for_scan(5);
    EXPECT_TRUE(keys.skipped.empty());
    // The range end of 1000 plus the gap of 5 gives 1005 children, numbered 0 to 1004, for each
    // descriptor.
    ASSERT_EQ(keys.keys.size(), 6u * 1005u);
    std::size_t checked = 0;
    for (const ScanKey& key : keys.keys) {
        // One index serves both lists, so extraction must keep the descriptors in record order.
        const DescriptorRecord& record = wallet->descriptors.at(*key.descriptor);
        const std::string& text = extracted.descriptors[*key.descriptor].public_text;
        EXPECT_EQ(key.change, text.find("/1/*") != std::string::npos);
        const auto address = key.address(WalletNetwork::Mainnet);
        ASSERT_TRUE(address);
        const char* prefix = key.kind == AddressKind::P2pkh        ? "1"
                             : key.kind == AddressKind::P2shP2wpkh ? "3"
                                                                   : "bc1q";
        EXPECT_TRUE(address->starts_with(prefix)) << *address;
        // Children 0 to 24 and the very last one, which lies in the gap beyond the stored range:
        // 26 for each descriptor, 156 in all.
        if (*key.child < 25 || *key.child == 1004) {
            ASSERT_TRUE(cached.contains(record.id));
            // The reader derives from private keys and public_child from the cached public parent,
            // so agreement confirms the path as well as the arithmetic.
            EXPECT_EQ(key.public_key, public_child(cached.at(record.id), *key.child))
                << text << " " << *key.child;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 6u * 26u);
}

}  // namespace
}  // namespace walletdat
