// Scan-key derivation against the primitives one child costs.
//
// RawChildPrimitives: one HMAC-SHA512 (32-byte key, 37-byte message), one
// secp256k1_ec_seckey_tweak_add and one public key (create and serialise), the floor.
// WildcardChild: keys_for_scan of wpkh(XPUB/*) over 10,000 children; time per child (items).
// SingleKeyDescriptors/n: keys_for_scan of n descriptors wpkh(XPUB/0/i), each one fixed
// key; time per descriptor (items) stays flat as n grows.
// SharedIdDescriptors/n: wallet_keys of a file of n descriptors pkh(HEX) that all share one
// id, with the n key records of that id; time per descriptor (items) stays flat as n grows.

#include <benchmark/benchmark.h>
#include <secp256k1.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bip32/extended_key.h"
#include "common/crypto/hash.h"
#include "common/crypto/secp256k1_context.h"
#include "common/encoding/hex.h"
#include "extract/wallet_keys.h"
#include "keys/secret.h"
#include "scan/scan.h"

namespace {

// The machine is shared: the fastest repetition is the one least disturbed by others.
double fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

walletdat::bip32::ExtendedPrivKey account_key() {
    return *walletdat::bip32::parse_xprv(
        "xprv9s21ZrQH143K3GJpoapnV8SFfukcVBSfeCficPSGfubmSFDxo1kuHnLisriDvSnRRuL2Qrg5ggqHKNVpxR86QE"
        "C8w35uxmGoggxtQTPvfUu");
}

void RawChildPrimitives(benchmark::State& state) {
    const auto key = account_key();
    std::uint8_t data[37] = {0x02};
    std::uint32_t index = 0;
    for (auto _ : state) {
        data[36] = static_cast<std::uint8_t>(index++);
        const auto mac = kesto::hmac_sha512(key.chain_code, data);
        kesto::SecretArray<32> secret = key.secret;
        if (secp256k1_ec_seckey_tweak_add(kesto::secp256k1_ctx(), secret.data(), mac.data()) != 1)
            std::abort();
        secp256k1_pubkey point;
        if (secp256k1_ec_pubkey_create(kesto::secp256k1_ctx(), &point, secret.data()) != 1)
            std::abort();
        std::uint8_t out[33];
        std::size_t length = sizeof out;
        secp256k1_ec_pubkey_serialize(kesto::secp256k1_ctx(), out, &length, &point,
                                      SECP256K1_EC_COMPRESSED);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RawChildPrimitives)->ComputeStatistics("min", fastest);

walletdat::ExtractedDescriptor descriptor(const walletdat::bip32::ExtendedPrivKey& key,
                                          const std::string& path, std::int32_t range_end) {
    walletdat::ExtractedDescriptor d;
    d.public_text = "wpkh(" + key.to_xpub_string() + path + ")";
    d.extended_keys.push_back(key);
    d.range_end = range_end;
    return d;
}

void WildcardChild(benchmark::State& state) {
    constexpr std::int32_t children = 10000;
    walletdat::Extracted extracted;
    extracted.descriptors.push_back(descriptor(account_key(), "/*", children - 1));
    for (auto _ : state) {
        const auto keys = extracted.keys_for_scan(1);
        if (keys.keys.size() != children) std::abort();
        benchmark::DoNotOptimize(keys.keys.data());
    }
    state.SetItemsProcessed(state.iterations() * children);
}
BENCHMARK(WildcardChild)->ComputeStatistics("min", fastest)->Unit(benchmark::kMillisecond);

void SingleKeyDescriptors(benchmark::State& state) {
    const auto key = account_key();
    walletdat::Extracted extracted;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        extracted.descriptors.push_back(descriptor(key, "/0/" + std::to_string(i), 0));
    for (auto _ : state) {
        const auto keys = extracted.keys_for_scan(1);
        if (static_cast<std::int64_t>(keys.keys.size()) != state.range(0)) std::abort();
        benchmark::DoNotOptimize(keys.keys.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(SingleKeyDescriptors)
    ->ComputeStatistics("min", fastest)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A wallet file of n plain-key descriptors under one id: every descriptor record names the
// id that all n key records belong to.
walletdat::WalletFile shared_id_file(std::int64_t n) {
    walletdat::WalletFile file;
    walletdat::DescriptorId id{};
    id[0] = 7;
    for (std::int64_t i = 0; i < n; ++i) {
        walletdat::Secret secret;
        secret[0] = 1;
        secret[30] = static_cast<std::uint8_t>(i >> 8);
        secret[31] = static_cast<std::uint8_t>(i + 1);
        const auto public_key = *walletdat::public_key_bytes(secret, true);
        // The DER form the reader reads: SEQUENCE { 1, OCTET STRING secret }.
        kesto::SecureBytes der = {0x30, 0x81, 0x25, 0x02, 0x01, 0x01, 0x04, 0x20};
        der.insert(der.end(), secret.data(), secret.data() + 32);
        file.descriptor_keys.push_back({id, public_key, std::move(der)});
        walletdat::DescriptorRecord record;
        record.descriptor = "pkh(" + kesto::hex_encode(public_key) + ")";
        record.id = id;
        file.descriptors.push_back(std::move(record));
    }
    return file;
}

void SharedIdDescriptors(benchmark::State& state) {
    const walletdat::WalletFile file = shared_id_file(state.range(0));
    for (auto _ : state) {
        auto keys = walletdat::wallet_keys(file, std::nullopt, 1);
        if (!keys || static_cast<std::int64_t>(keys->keys.size()) != state.range(0)) std::abort();
        benchmark::DoNotOptimize(keys->keys.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(SharedIdDescriptors)
    ->ComputeStatistics("min", fastest)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(1500)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
