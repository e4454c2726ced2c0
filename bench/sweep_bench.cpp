// Signing a whole sweep against the raw libsecp256k1 signatures it cannot avoid, measured
// interleaved in the same iterations so that both see the same machine load.
#include <benchmark/benchmark.h>

#include <secp256k1.h>
#include <secp256k1_extrakeys.h>
#include <secp256k1_schnorrsig.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "common/crypto/hash.h"
#include "common/crypto/secp256k1_context.h"
#include "common/encoding/hex.h"
#include "lib/sighash.h"
#include "lib/transaction.h"
#include "sweep/sweep.h"
#include "sweep/sweep_key.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t key_count = 4;

std::vector<dwc::SweepKey> bench_keys() {
    std::vector<dwc::SweepKey> keys;
    for (std::size_t i = 0; i < key_count; ++i) {
        std::array<std::uint8_t, 32> bytes{};
        bytes[0] = 0x5a;
        bytes[31] = static_cast<std::uint8_t>(i + 1);
        keys.push_back({dwc::Key::from_bytes(bytes).value(), true});
    }
    return keys;
}

// A plan of n coins of one kind, spread over the keys, each an output of one made-up funding
// transaction, at fee rate 0. Made here rather than by plan_sweep, which refuses a sweep past
// 100,000 virtual bytes (1,000 p2pkh coins): signing is measured beyond that size too.
dwc::SweepPlan bench_plan(const std::vector<dwc::SweepKey>& keys, dwc::AddressKind kind,
                          std::size_t inputs) {
    dwc::Txid funding;
    funding.bytes.fill(0x42);
    dwc::SweepPlan plan;
    plan.transaction.version = 2;
    for (std::size_t i = 0; i < inputs; ++i) {
        dwc::TxIn input;
        input.previous = dwc::OutPoint{funding, static_cast<std::uint32_t>(i)};
        input.sequence = 0xFFFFFFFD;
        input.spent_value = 100'000;
        input.spent_script = keys[i % keys.size()].destination(kind).value()->pk_script();
        plan.transaction.inputs.push_back(std::move(input));
        plan.input_keys.push_back({i % keys.size(), kind});
        plan.total_in += 100'000;
    }
    plan.transaction.outputs.push_back({plan.total_in, dwc::Bytes(22, 0x00)});
    plan.unsigned_hex = kesto::hex_encode(dwc::encode_tx(plan.transaction));
    return plan;
}

// n raw signatures of the kind: ECDSA for the P2WPKH kinds and p2pkh, BIP 340 for p2tr; for
// p2pkh each also hashes (SHA-256d) as many bytes as one legacy preimage has.
class RawSigner {
  public:
    RawSigner(const dwc::SweepKey& key, dwc::AddressKind kind, std::size_t preimage_length)
        : key_(key), kind_(kind), preimage_(preimage_length, 0x5a) {
        digest_ = kesto::sha256(key_.key.secret().span());
        if (secp256k1_keypair_create(kesto::secp256k1_ctx(), &keypair_, key_.key.secret().data()) !=
            1)
            std::abort();
    }

    void sign(std::size_t count) {
        const secp256k1_context* context = kesto::secp256k1_ctx();
        for (std::size_t i = 0; i < count; ++i) {
            if (kind_ == dwc::AddressKind::P2tr) {
                std::array<std::uint8_t, 64> signature;
                const std::array<std::uint8_t, 32> zero{};
                benchmark::DoNotOptimize(secp256k1_schnorrsig_sign32(
                    context, signature.data(), digest_.data(), &keypair_, zero.data()));
            } else {
                if (kind_ == dwc::AddressKind::P2pkh) {
                    preimage_[0] ^= 1;
                    digest_ = kesto::sha256d(preimage_);
                }
                secp256k1_ecdsa_signature signature;
                benchmark::DoNotOptimize(secp256k1_ecdsa_sign(context, &signature, digest_.data(),
                                                              key_.key.secret().data(), nullptr,
                                                              nullptr));
            }
            digest_[0] ^= 1;
        }
    }

  private:
    const dwc::SweepKey& key_;
    dwc::AddressKind kind_;
    dwc::Bytes preimage_;
    kesto::Hash256 digest_;
    secp256k1_keypair keypair_;
};

// sign_sweep whole (addresses, digests, signatures, serialising, the output check, the txid);
// "vs_raw" is its time over that of n raw signatures of the same iterations.
void SignSweep(benchmark::State& state, dwc::AddressKind kind) {
    const auto keys = bench_keys();
    const std::size_t inputs = static_cast<std::size_t>(state.range(0));
    const dwc::SweepPlan plan = bench_plan(keys, kind, inputs);
    const std::size_t preimage_length =
        dwc::legacy_sighash_preimage(plan.transaction, 0).size() + 4;
    RawSigner raw_signer(keys[0], kind, preimage_length);
    Clock::duration ours{}, raw{};
    bool raw_first = false;
    for (auto _ : state) {
        // Alternating the order keeps either side from always meeting the other's cache.
        raw_first = !raw_first;
        Clock::duration raw_time{};
        if (raw_first) {
            const auto start = Clock::now();
            raw_signer.sign(inputs);
            raw_time = Clock::now() - start;
        }
        const auto start = Clock::now();
        auto signed_tx = dwc::sweep::sign_sweep(keys, plan);
        benchmark::DoNotOptimize(signed_tx);
        const auto our_time = Clock::now() - start;
        if (!raw_first) {
            const auto raw_start = Clock::now();
            raw_signer.sign(inputs);
            raw_time = Clock::now() - raw_start;
        }
        if (!signed_tx) state.SkipWithError(signed_tx.error().c_str());
        ours += our_time;
        raw += raw_time;
        state.SetIterationTime(std::chrono::duration<double>(our_time).count());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(inputs));
    state.counters["vs_raw"] = static_cast<double>(ours.count()) / static_cast<double>(raw.count());
}

// "min": the repetition least disturbed by the machine's other work.
void apply_sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(500)->Arg(1000)->Arg(1700)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark->ComputeStatistics("min", [](const std::vector<double>& values) {
        return *std::min_element(values.begin(), values.end());
    });
}

BENCHMARK_CAPTURE(SignSweep, p2shP2wpkh, dwc::AddressKind::P2shP2wpkh)->Apply(apply_sizes);
BENCHMARK_CAPTURE(SignSweep, p2wpkh, dwc::AddressKind::P2wpkh)->Apply(apply_sizes);
BENCHMARK_CAPTURE(SignSweep, p2tr, dwc::AddressKind::P2tr)->Apply(apply_sizes);
BENCHMARK_CAPTURE(SignSweep, p2pkh, dwc::AddressKind::P2pkh)->Apply(apply_sizes);

}  // namespace

BENCHMARK_MAIN();
