// Signing cost per P2WPKH input against one raw libsecp256k1 signature of the same run.
#include <benchmark/benchmark.h>

#include <secp256k1.h>

#include <chrono>

#include "common/crypto/hash.h"
#include "common/crypto/secp256k1_context.h"
#include "common/encoding/hex.h"
#include "lib/key.h"
#include "lib/planner.h"
#include "lib/sighash.h"
#include "lib/signing.h"

namespace {

dwc::Key bench_key() {
    std::array<std::uint8_t, 32> bytes{};
    bytes[0] = 0x5a;
    bytes[31] = 0x01;
    return dwc::Key::from_bytes(bytes).value();
}

// A plan of n P2WPKH inputs of the key and two outputs, as plan_payment makes them.
dwc::Plan bench_plan(const dwc::Key& key, std::size_t inputs) {
    dwc::Plan plan;
    plan.from_script = key.destination().pk_script();
    dwc::Transaction& tx = plan.unsigned_tx;
    tx.version = 2;
    for (std::size_t i = 0; i < inputs; ++i) {
        dwc::TxIn input;
        input.previous.txid.bytes[0] = static_cast<std::uint8_t>(i);
        input.previous.txid.bytes[1] = static_cast<std::uint8_t>(i >> 8);
        input.previous.vout = static_cast<std::uint32_t>(i % 3);
        input.sequence = 0xFFFFFFFD;
        input.spent_value = 100'000;
        input.spent_script = plan.from_script;
        tx.inputs.push_back(std::move(input));
    }
    tx.outputs.push_back(dwc::TxOut{10'000, plan.from_script});
    tx.outputs.push_back(dwc::TxOut{90'000 * inputs, plan.from_script});
    plan.unsigned_hex = kesto::hex_encode(dwc::encode_tx(tx));
    return plan;
}

void RawEcdsaSign(benchmark::State& state) {
    const dwc::Key key = bench_key();
    const secp256k1_context* context = kesto::secp256k1_ctx();
    kesto::Hash256 digest = kesto::sha256(key.secret().span());
    secp256k1_ecdsa_signature signature;
    for (auto _ : state) {
        benchmark::DoNotOptimize(secp256k1_ecdsa_sign(context, &signature, digest.data(),
                                                      key.secret().data(), nullptr, nullptr));
        digest[0] ^= 1;
    }
}
BENCHMARK(RawEcdsaSign);

// The per-input work of a signer: the shared hashes once, then for each input its digest,
// its signature and its witness.  Each iteration also makes n raw signatures, interleaved, so
// that "vs_raw" compares the two under the same load: the cost per input over one raw sign.
void SignInputs(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const dwc::Key key = bench_key();
    const std::size_t inputs = static_cast<std::size_t>(state.range(0));
    const dwc::Plan plan = bench_plan(key, inputs);
    const auto public_key = key.public_key();
    const kesto::Hash160 key_hash = kesto::hash160(public_key);
    const secp256k1_context* context = kesto::secp256k1_ctx();
    kesto::Hash256 digest = kesto::sha256(key.secret().span());
    Clock::duration ours{}, raw{};
    for (auto _ : state) {
        const auto start = Clock::now();
        dwc::Transaction signed_tx = plan.unsigned_tx;
        const dwc::SighashContext sighash(plan.unsigned_tx);
        for (std::size_t i = 0; i < inputs; ++i) {
            auto signature = dwc::sign_ecdsa(key, sighash.segwit_v0(i, key_hash));
            signed_tx.inputs[i].witness = {std::move(*signature),
                                           dwc::Bytes(public_key.begin(), public_key.end())};
        }
        benchmark::DoNotOptimize(signed_tx);
        const auto middle = Clock::now();
        secp256k1_ecdsa_signature signature;
        for (std::size_t i = 0; i < inputs; ++i) {
            benchmark::DoNotOptimize(secp256k1_ecdsa_sign(context, &signature, digest.data(),
                                                          key.secret().data(), nullptr, nullptr));
            digest[0] ^= 1;
        }
        const auto end = Clock::now();
        ours += middle - start;
        raw += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(inputs));
    state.counters["vs_raw"] = static_cast<double>(ours.count()) / static_cast<double>(raw.count());
}
BENCHMARK(SignInputs)->Arg(1)->Arg(100)->Arg(1000)->UseManualTime();

// sign_plan whole: also the key's public point, serialising, the output check and the txid.
void SignPlan(benchmark::State& state) {
    const dwc::Key key = bench_key();
    const std::size_t inputs = static_cast<std::size_t>(state.range(0));
    const dwc::Plan plan = bench_plan(key, inputs);
    for (auto _ : state) benchmark::DoNotOptimize(dwc::sign_plan(key, plan));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(inputs));
}
BENCHMARK(SignPlan)->Arg(1)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
