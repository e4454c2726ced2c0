// One unwrap of the wallet key at the vault's standard Argon2id cost, and what it is made of.
//
// UnwrapWalletKey: unwrapWalletKey whole, with a prompt that answers at once: both files read
// and parsed, then on a worker thread Argon2id, the scalar's box, ECDH, HKDF and the key's box;
// wall-clock time, awaited on the event loop as the application awaits it.
// Argon2id: crypto_pwhash alone at the stored cost (3 passes, 64 MiB).
// UnwrapWithoutArgon2id: everything else of an unwrap, on this thread: both files read and
// parsed, the scalar's box opened with a sealing key derived beforehand, the private key
// rebuilt, ECDH, HKDF, the key's box opened and the key written as hex. The aim: under 1 ms,
// so that Argon2id is all the user waits for.
// TunedCost: the timing a new vault makes of Argon2id (one pass, then two, at 64 MiB), with
// the passes it gives for an unwrap of about a second as the counter "passes".

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <vector>

#include "await_task.h"
#include "services/vault/enclave_stand_in.h"
#include "services/vault/key_vault.h"
#include "services/vault/vault_crypto.h"
#include "services/vault/vault_files.h"

namespace {

using namespace kesto;

// The machine is shared: the fastest repetition is the one least disturbed by others.
double fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

constexpr char keyHex[] = "1f2e3d4c5b6a79880011223344556677c0ffee00deadbeef8badf00d5ca1ab1e";
constexpr char passphrase[] = "correct horse battery";

SecretBytes passphraseBytes() {
    return SecretBytes::copyOf(
        {reinterpret_cast<const std::uint8_t*>(passphrase), sizeof passphrase - 1});
}

class AnsweringPrompt final : public VaultPrompt {
  public:
    std::optional<SecretBytes> askPassphrase(const QString&) override { return passphraseBytes(); }
    std::optional<PassphraseChoice> choosePassphrase(const QString&) override {
        return PassphraseChoice{passphraseBytes(), passphraseBytes()};
    }
};

SecretBytes unwrapOnce(AnsweringPrompt& prompt) {
    QEventLoop loop;
    std::optional<SecretBytes> key;
    auto run = [&]() -> QCoro::Task<> {
        try {
            key = co_await unwrapWalletKey(QStringLiteral("benchmark"), prompt);
        } catch (...) {
        }
        loop.quit();
    };
    QCoro::Task<> running = run();
    if (!key) loop.exec();
    if (!key || key->text() != keyHex) std::abort();
    return std::move(*key);
}

void UnwrapWalletKey(benchmark::State& state) {
    AnsweringPrompt prompt;
    for (auto _ : state) benchmark::DoNotOptimize(unwrapOnce(prompt));
}
BENCHMARK(UnwrapWalletKey)
    ->ComputeStatistics("min", fastest)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// "wallet-key.bin": the ephemeral public key, then the AES-GCM box.
constexpr qsizetype walletKeyFileSize = 65 + 12 + 32 + 16;

// Bytes 13 to 28 of "enclave-wrap.bin" are its Argon2id salt.
QByteArray argonSalt() {
    return readVaultFile(enclaveKeyURL(), EnclaveStandIn::fileSize)->sliced(13, 16);
}

SecretBytes sealingKey() {
    const PassphraseCost cost = PassphraseCost::standard();
    const QByteArray salt = argonSalt();
    SecretBytes key(32);
    if (crypto_pwhash(key.data(), key.size(), passphrase, sizeof passphrase - 1,
                      reinterpret_cast<const unsigned char*>(salt.data()), cost.passes,
                      std::size_t{cost.memoryKiB} * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0)
        std::abort();
    return key;
}

void Argon2id(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(sealingKey());
}
BENCHMARK(Argon2id)->ComputeStatistics("min", fastest)->Unit(benchmark::kMillisecond);

void TunedCost(benchmark::State& state) {
    PassphraseCost cost;
    for (auto _ : state) cost = tunedPassphraseCost(std::chrono::seconds(1));
    state.counters["passes"] = cost.passes;
}
BENCHMARK(TunedCost)->ComputeStatistics("min", fastest)->Unit(benchmark::kMillisecond);

void UnwrapWithoutArgon2id(benchmark::State& state) {
    const SecretBytes sealKey = sealingKey();
    for (auto _ : state) {
        const QByteArray wrapped = *readVaultFile(walletKeyURL(), walletKeyFileSize);
        const QByteArray standInBytes = *readVaultFile(enclaveKeyURL(), EnclaveStandIn::fileSize);
        const P256PublicKey ephemeralKey = P256PublicKey::fromX963(wrapped.first(65));
        const EnclaveStandIn standIn = EnclaveStandIn::fromFileBytes(standInBytes);
        const std::optional<SecretBytes> scalar =
            openBox(sealKey, QByteArrayView(standInBytes).sliced(94),
                    QByteArrayView(standInBytes).first(94));
        const P256PrivateKey enclaveKey = P256PrivateKey::fromScalar(*scalar, standIn.publicKey());
        const SecretBytes wrappingKey =
            hkdfSha256(enclaveKey.sharedSecret(ephemeralKey), vaultSalt(), 32);
        const std::optional<SecretBytes> key = openBox(wrappingKey, wrapped.sliced(65));
        benchmark::DoNotOptimize(hexString(key->span()));
    }
}
BENCHMARK(UnwrapWithoutArgon2id)->ComputeStatistics("min", fastest)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir data;
    if (!data.isValid()) return EXIT_FAILURE;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QCoreApplication application(argc, argv);

    AnsweringPrompt prompt;
    VaultOptions standard;
    standard.newVaultCost = PassphraseCost::standard();
    bench::await(storeWalletKey(QString::fromLatin1(keyHex), prompt, standard));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return EXIT_FAILURE;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
