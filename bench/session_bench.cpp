// Costs of opening wallet files into sessions, next to the costs of their parts, and how long
// a session sweep holds the store's lock.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bip32/extended_key.h"
#include "descriptor/scan.h"
#include "encoding/hex.h"
#include "keys/unlock.h"
#include "lib/transaction.h"
#include "session/clock.h"
#include "session/open.h"
#include "session/reader.h"
#include "session/session.h"
#include "session/store.h"
#include "storage/load.h"

namespace {

namespace fs = std::filesystem;
using namespace dwc;

const fs::path shared_wallets = fs::path(KESTO_SHARED_DIR) / "fixtures" / "wallets";
// The reader's own generated fixtures, beside this program's source.
const fs::path generated_wallets = fs::path(__FILE__).parent_path().parent_path() / "walletdat" / "tests" / "data" / "generated";

void no_thread(session::SessionStore&) {}

session::SessionStore& bench_store() {
    static auto* store = new session::SessionStore(session::boot_clock(), no_thread);
    return *store;
}

struct WalletCase {
    fs::path path;
    const char* passphrase;
};

const WalletCase sqlite_fixture{shared_wallets / "bitcoincore-0.21.1-wallet.dat", "btcr-test-password"};
const WalletCase generated_descriptors{generated_wallets / "keys-bip.sqlite", "fixture-pass"};

// Returns: the kind of each scan key the open gave.
std::vector<AddressKind> open_once(const WalletCase& wallet, std::uint32_t gap, benchmark::State& state) {
    auto opened = session::open(session::walletdat_reader(), bench_store(), wallet.path.string(),
                                wallet.passphrase, gap);
    if (!opened) {
        state.SkipWithError(opened.error().message.c_str());
        return {};
    }
    session::close(bench_store(), opened->id);
    std::vector<AddressKind> kinds;
    for (const auto& a : opened->addresses) kinds.push_back(a.kind);
    return kinds;
}

void BM_Open(benchmark::State& state, const WalletCase& wallet) {
    const auto gap = static_cast<std::uint32_t>(state.range(0));
    std::size_t keys = 0;
    for (auto _ : state) keys = open_once(wallet, gap, state).size();
    state.counters["scan_keys"] = static_cast<double>(keys);
}

// The parts of an open: the passphrase derivation, and one child derivation and one address
// (of the same kind) for each scan key the open gives.
void BM_OpenParts(benchmark::State& state, const WalletCase& wallet) {
    const auto gap = static_cast<std::uint32_t>(state.range(0));
    auto file = walletdat::load(wallet.path.string());
    if (!file) {
        state.SkipWithError(file.error().display().c_str());
        return;
    }
    const std::vector<AddressKind> kinds = open_once(wallet, gap, state);
    const std::string passphrase = wallet.passphrase;
    const walletdat::ByteView passphrase_bytes(reinterpret_cast<const std::uint8_t*>(passphrase.data()),
                                               passphrase.size());
    walletdat::bip32::ExtendedPrivKey parent;
    for (std::size_t i = 0; i < 32; ++i) parent.secret[i] = static_cast<std::uint8_t>(i + 1);
    const walletdat::bip32::ChildDeriver deriver(parent);
    for (auto _ : state) {
        auto master = walletdat::unlock(*file, passphrase_bytes);
        benchmark::DoNotOptimize(master);
        for (std::uint32_t i = 0; i < kinds.size(); ++i) {
            auto child = deriver.derive(i);
            const auto kind = static_cast<walletdat::AddressKind>(static_cast<std::uint8_t>(kinds[i]));
            const auto key = walletdat::ScanKey::from_derived(*child, kind, 0, false, i);
            auto address = key.address(walletdat::WalletNetwork::Mainnet);
            benchmark::DoNotOptimize(address);
        }
    }
    state.counters["scan_keys"] = static_cast<double>(kinds.size());
}

BENCHMARK_CAPTURE(BM_Open, sqlite_fixture, sqlite_fixture)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenParts, sqlite_fixture, sqlite_fixture)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Open, generated_descriptors, generated_descriptors)->Arg(50)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenParts, generated_descriptors, generated_descriptors)
    ->Arg(50)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

// A session over the plain regtest wallet and one funding transaction per coin, each paying
// one of its P2WPKH addresses.
struct SweepFixture {
    std::string id;
    std::vector<session::SessionInput> inputs;
    RawTxs raw_txs;
    std::string to;
    std::string unsigned_hex;
    std::string failure;
};

SweepFixture make_sweep(std::size_t coins) {
    SweepFixture f;
    auto opened = session::open(session::walletdat_reader(), bench_store(),
                                (shared_wallets / "ltc-regtest-plain-wallet.dat").string(), std::nullopt, 50);
    if (!opened) {
        f.failure = opened.error().message;
        return f;
    }
    f.id = opened->id;
    std::vector<const session::SessionAddress*> owners;
    for (const auto& a : opened->addresses)
        if (a.kind == AddressKind::P2wpkh) owners.push_back(&a);
    for (std::size_t i = 0; i < coins; ++i) {
        Transaction funding;
        funding.version = 2;
        TxIn in;
        in.previous.vout = static_cast<std::uint32_t>(i);
        funding.inputs.push_back(in);
        const auto* owner = owners[i % owners.size()];
        funding.outputs.push_back({1'000'000, owner->script});
        const Bytes raw = encode_tx(funding);
        const std::string txid = *dwc::txid(raw);
        f.raw_txs[txid] = kesto::hex_encode(raw);
        f.inputs.push_back({txid, 0, owner->key_ref});
    }
    f.to = opened->addresses.front().address;
    auto plan = session::plan_session_sweep(bench_store(), f.id, f.inputs, f.raw_txs, f.to, 1, std::nullopt);
    if (!plan) {
        f.failure = plan.error();
        return f;
    }
    f.unsigned_hex = plan->plan.unsigned_hex;
    return f;
}

// session::build runs entirely under the store's lock, so its time is the time the lock is held.
void BM_BuildSweepSessionLockHeld(benchmark::State& state) {
    SweepFixture f = make_sweep(static_cast<std::size_t>(state.range(0)));
    if (!f.failure.empty()) {
        state.SkipWithError(f.failure.c_str());
        return;
    }
    for (auto _ : state) {
        auto signed_tx = session::build(bench_store(), f.id, f.inputs, f.raw_txs, f.to, 1, f.unsigned_hex);
        if (!signed_tx) state.SkipWithError(signed_tx.error().c_str());
        benchmark::DoNotOptimize(signed_tx);
    }
    session::close(bench_store(), f.id);
}
BENCHMARK(BM_BuildSweepSessionLockHeld)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
