// Costs of opening wallet files into sessions, next to the costs of their parts, and how long
// a session sweep holds the store's lock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bip32/extended_key.h"
#include "common/crypto/hash.h"
#include "common/encoding/hex.h"
#include "keys/aes.h"
#include "keys/secret.h"
#include "keys/unlock.h"
#include "lib/transaction.h"
#include "scan/scan.h"
#include "session/clock.h"
#include "session/open.h"
#include "session/reader.h"
#include "session/session.h"
#include "session/store.h"
#include "storage/load.h"

namespace {

namespace fs = std::filesystem;
using namespace dwc;

// Times opening wallet files into sessions, the separate steps such an open needs, and the signing
// of a session's sweep. A wallet case pairs a file with its passphrase; the open benchmarks open
// and close a session in every iteration, while the parts and floor benchmarks load the file once
// and repeat only the cryptography. All sessions go through one store shared by the whole program,
// and closing them keeps it from filling up as iterations repeat. The sweep benchmark instead
// keeps one session open across its iterations, over funding transactions made up for it.
const fs::path real_wallets = KESTO_WALLETS_DIR;
// The reader's own generated fixtures, beside this program's source.
const fs::path generated_wallets =
    fs::path(__FILE__).parent_path().parent_path() / "walletdat" / "tests" / "data" / "generated";
const fs::path bench_data = fs::path(__FILE__).parent_path() / "data";

void no_thread(session::SessionStore&) {}

// Made on the first call and then the same for every caller, so a session opened in one function
// can be closed from another. It is never deleted, so no destructor runs for it at exit.
session::SessionStore& bench_store() {
    static auto* store = new session::SessionStore(session::boot_clock(), no_thread);
    return *store;
}

struct WalletCase {
    fs::path path;
    // Must not be null, since passphrase_bytes measures it with strlen; it points at a literal and
    // is not owned.
    const char* passphrase;
};

const WalletCase sqlite_fixture{real_wallets / "bitcoincore-0.21.1-wallet.dat",
                                "btcr-test-password"};
const WalletCase generated_descriptors{generated_wallets / "keys-bip.sqlite", "fixture-pass"};
const WalletCase encrypted_legacy{bench_data / "ltc-regtest-4000-keys-encrypted.dat",
                                  "bench-passphrase"};

// Returns: the kind of each scan key the open gave.
std::vector<AddressKind> open_once(const WalletCase& wallet, std::uint32_t gap,
                                   benchmark::State& state) {
    auto opened = session::open(session::walletdat_reader(), bench_store(), wallet.path.string(),
                                wallet.passphrase, gap);
    if (!opened) {
        state.SkipWithError(opened.error().message.c_str());
        return {};
    }
    // Closed at once, so that repeated opens do not pile up sessions in the store. The addresses
    // are still read below, from the result itself. The close is part of the time BM_Open
    // measures.
    session::close(bench_store(), opened->id);
    std::vector<AddressKind> kinds;
    for (const auto& a : opened->addresses) kinds.push_back(a.kind);
    return kinds;
}

// The wallet's file as the reader loads it; a failure skips the benchmark.
auto load_or_skip(const WalletCase& wallet, benchmark::State& state) {
    auto file = walletdat::load(wallet.path.string());
    // SkipWithError only marks the run; the caller must still test the result and return before
    // using the file.
    if (!file) state.SkipWithError(file.error().display().c_str());
    return file;
}

walletdat::ByteView passphrase_bytes(const WalletCase& wallet) {
    return {reinterpret_cast<const std::uint8_t*>(wallet.passphrase),
            std::strlen(wallet.passphrase)};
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
    const auto file = load_or_skip(wallet, state);
    if (!file) return;
    // One untimed open tells how many keys to derive and of which kinds. If it fails, the run is
    // already marked as skipped and the timed loop does not run.
    const std::vector<AddressKind> kinds = open_once(wallet, gap, state);
    walletdat::bip32::ExtendedPrivKey parent;
    // Bytes 1 to 32 make a fixed, valid private key; the children need not belong to the wallet,
    // as only their cost counts.
    for (std::size_t i = 0; i < 32; ++i) parent.secret[i] = static_cast<std::uint8_t>(i + 1);
    const walletdat::bip32::ChildDeriver deriver(parent);
    for (auto _ : state) {
        auto master = walletdat::unlock(*file, passphrase_bytes(wallet));
        benchmark::DoNotOptimize(master);
        for (std::uint32_t i = 0; i < kinds.size(); ++i) {
            auto child = deriver.derive(i);
            // The two AddressKind enums are separate types converted by number, so their values
            // must stay in step or the wrong kind of address is timed.
            const auto kind =
                static_cast<walletdat::AddressKind>(static_cast<std::uint8_t>(kinds[i]));
            const auto key = walletdat::ScanKey::from_derived(*child, kind, 0, false, i);
            auto address = key.address(walletdat::WalletNetwork::Mainnet);
            benchmark::DoNotOptimize(address);
        }
    }
    state.counters["scan_keys"] = static_cast<double>(kinds.size());
}

BENCHMARK_CAPTURE(BM_Open, sqlite_fixture, sqlite_fixture)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenParts, sqlite_fixture, sqlite_fixture)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Open, generated_descriptors, generated_descriptors)
    ->Arg(50)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenParts, generated_descriptors, generated_descriptors)
    ->Arg(50)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

// The floor of opening an encrypted legacy wallet: one unlock of the file, then for every
// encrypted key one AES decryption (with its IV), one public key and the hash160 of each of
// its three addresses (P2PKH, P2SH-P2WPKH's redeem script, P2WPKH).
bool legacy_floor_once(const walletdat::WalletFile& file, walletdat::ByteView passphrase,
                       benchmark::State& state) {
    auto master = walletdat::unlock(file, passphrase);
    if (!master) {
        state.SkipWithError(master.error().display().c_str());
        return false;
    }
    for (const auto& record : file.crypted_keys) {
        // The IV is the first 16 bytes of the double SHA-256 of the public key, so each key has
        // its own and can be decrypted independently.
        const kesto::Hash256 iv = kesto::sha256d(record.public_key);
        auto plain = walletdat::aes256_cbc_decrypt(master->span(),
                                                   std::span<const std::uint8_t, 16>(iv.data(), 16),
                                                   record.encrypted_secret);
        const walletdat::Secret secret(std::span<const std::uint8_t, 32>(plain->data(), 32));
        // A compressed public key has 33 bytes, an uncompressed one 65; the derived key takes the
        // recorded form, because its hash160 depends on it.
        auto public_key = walletdat::public_key_bytes(secret, record.public_key.size() == 33);
        const kesto::Hash160 key_hash = kesto::hash160(*public_key);
        // Witness version 0, a push of 20 bytes (0x14), then the hash from offset 2: 2 + 20 = 22
        // bytes.
        std::array<std::uint8_t, 22> redeem{0x00, 0x14};
        std::copy(key_hash.begin(), key_hash.end(), redeem.begin() + 2);
        const kesto::Hash160 script_hash = kesto::hash160(redeem);
        // Gives the same value as key_hash, but counts as the third address's hash; reusing the
        // first would lower the floor.
        const kesto::Hash160 witness_hash = kesto::hash160(*public_key);
        benchmark::DoNotOptimize(script_hash);
        benchmark::DoNotOptimize(witness_hash);
    }
    return true;
}

void BM_LegacyOpenFloor(benchmark::State& state, const WalletCase& wallet) {
    const auto file = load_or_skip(wallet, state);
    if (!file) return;
    for (auto _ : state)
        if (!legacy_floor_once(*file, passphrase_bytes(wallet), state)) return;
    state.counters["keys"] = static_cast<double>(file->crypted_keys.size());
}

// An open and its floor in every iteration, each timed, so that both see the same load:
// `vs_floor` is the open's time over the floor's.
void BM_OpenVsLegacyFloor(benchmark::State& state, const WalletCase& wallet) {
    const auto file = load_or_skip(wallet, state);
    if (!file) return;
    using Clock = std::chrono::steady_clock;
    Clock::duration open_time{}, floor_time{};
    for (auto _ : state) {
        const auto start = Clock::now();
        // A failed open gives no kinds, and leaving here keeps the totals from gaining half a
        // pair. The open starts from the path, the floor from the file loaded above the loop.
        if (open_once(wallet, 50, state).empty()) return;
        const auto middle = Clock::now();
        if (!legacy_floor_once(*file, passphrase_bytes(wallet), state)) return;
        floor_time += Clock::now() - middle;
        open_time += middle - start;
    }
    // Mean per iteration: totals of 300 ms and 200 ms over 10 iterations give 30 and 20, and
    // vs_floor 1.5. The iteration count cancels out of the ratio.
    const auto milliseconds = [&](Clock::duration total) {
        return std::chrono::duration<double, std::milli>(total).count() /
               static_cast<double>(state.iterations());
    };
    state.counters["open_ms"] = milliseconds(open_time);
    state.counters["floor_ms"] = milliseconds(floor_time);
    state.counters["vs_floor"] = milliseconds(open_time) / milliseconds(floor_time);
}

BENCHMARK_CAPTURE(BM_Open, encrypted_legacy, encrypted_legacy)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LegacyOpenFloor, encrypted_legacy, encrypted_legacy)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenVsLegacyFloor, encrypted_legacy, encrypted_legacy)
    ->Unit(benchmark::kMillisecond);

// A session over the plain regtest wallet and one funding transaction per coin, each paying
// one of its P2WPKH addresses.
struct SweepFixture {
    // The session stays open after make_sweep, because build works through it; the benchmark
    // closes it by this id.
    std::string id;
    std::vector<session::SessionInput> inputs;
    RawTxs raw_txs;
    std::string to;
    std::string unsigned_hex;
    // Empty on success; otherwise the message, and the fields after the failing step are unset.
    std::string failure;
};

SweepFixture make_sweep(std::size_t coins) {
    SweepFixture f;
    auto opened =
        session::open(session::walletdat_reader(), bench_store(),
                      (real_wallets / "ltc-regtest-plain-wallet.dat").string(), std::nullopt, 50);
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
        // The index makes each funding transaction differ. With two owners, coins 0 and 2 pay the
        // same script, and without it would share one txid and one entry in raw_txs.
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
    // The sweep is planned once, untimed; build later gets the same inputs, destination and 1
    // together with the hex planned here.
    auto plan = session::plan_session_sweep(bench_store(), f.id, f.inputs, f.raw_txs, f.to, 1,
                                            std::nullopt);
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
        auto signed_tx =
            session::build(bench_store(), f.id, f.inputs, f.raw_txs, f.to, 1, f.unsigned_hex);
        if (!signed_tx) state.SkipWithError(signed_tx.error().c_str());
        benchmark::DoNotOptimize(signed_tx);
    }
    // Only after the loop, since every iteration signs through the same session.
    session::close(bench_store(), f.id);
}
BENCHMARK(BM_BuildSweepSessionLockHeld)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
