// unlock's passphrase rounds against the bare SHA-512 they are made of.
//
// RawSha512Round: one SHA-512 of 64 bytes on a reused OpenSSL context, the floor.
// UnlockRound: unlock of a wallet whose one master-key record demands 200,000 rounds; the
// time per round (items) includes the one AES decryption, spread over the rounds.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "keys/unlock.h"

namespace {

// The machine is shared: the fastest repetition is the one least disturbed by others.
double fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

constexpr std::uint32_t rounds = 200000;

void RawSha512Round(benchmark::State& state) {
    EVP_MD* method = EVP_MD_fetch(nullptr, "SHA512", nullptr);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned char digest[64] = {1, 2, 3};
    for (auto _ : state) {
        if (EVP_DigestInit_ex2(context, method, nullptr) != 1 ||
            EVP_DigestUpdate(context, digest, sizeof digest) != 1 ||
            EVP_DigestFinal_ex(context, digest, nullptr) != 1)
            std::abort();
        benchmark::DoNotOptimize(digest);
    }
    state.SetItemsProcessed(state.iterations());
    EVP_MD_CTX_free(context);
    EVP_MD_free(method);
}
BENCHMARK(RawSha512Round)->ComputeStatistics("min", fastest);

void UnlockRound(benchmark::State& state) {
    walletdat::WalletFile wallet;
    // No encrypted key to test against: the record's 48-byte key decrypts to whatever the
    // rounds give, and a wrong passphrase is the common case unlock must spend its time on.
    wallet.master_keys.push_back(
        {walletdat::Bytes(48, 0x5a), walletdat::Bytes(8, 0x11), 0, rounds});
    const std::string passphrase = "correct horse battery staple";
    const walletdat::ByteView bytes(reinterpret_cast<const std::uint8_t*>(passphrase.data()),
                                    passphrase.size());
    for (auto _ : state) {
        auto result = walletdat::unlock(wallet, bytes);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * rounds);
}
BENCHMARK(UnlockRound)->ComputeStatistics("min", fastest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
