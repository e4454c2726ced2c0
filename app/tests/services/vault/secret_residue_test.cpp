#include <gtest/gtest.h>

#include <QTest>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <dlfcn.h>
#include <pthread.h>
#include <sodium.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "memory_mappings.h"
#include "services/vault/enclave_stand_in.h"
#include "services/vault/key_vault.h"
#include "services/vault/vault_crypto.h"
#include "support/patience.h"
#include "vault_fixture.h"

// This test program's own crypto_pwhash stands in front of libsodium's and keeps a copy of every
// Argon2id output, and where it was written.

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Sought {
    const std::uint8_t* bytes;
    std::size_t size;
    bool found;
};

// Looks for each of `sought` in this thread's stack below the caller's frame, down to the
// stack's end. The dead frames down there belong to no object, so they are read past the
// address sanitizer; once the bounds are known the search calls nothing, so that no frame of
// its own covers what it looks for. Not for the main thread, whose stack's end isn't mapped.
__attribute__((no_sanitize("address"), noinline)) void searchDeadStack(Sought* sought,
                                                                       std::size_t count) {
    pthread_attr_t attributes;
    void* lowest = nullptr;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) std::abort();
    pthread_attr_getstack(&attributes, &lowest, &size);
    pthread_attr_destroy(&attributes);
    const auto* bottom = static_cast<const volatile std::uint8_t*>(lowest);
    const auto* top = static_cast<const volatile std::uint8_t*>(__builtin_frame_address(0));
    for (Sought* each = sought; each != sought + count; ++each) {
        for (const volatile std::uint8_t* at = bottom; !each->found && at + each->size <= top;
             ++at) {
            std::size_t matched = 0;
            while (matched < each->size && at[matched] == each->bytes[matched]) ++matched;
            each->found = matched == each->size;
        }
    }
}

struct ArgonTap {
    std::mutex mutex;
    std::vector<Bytes> outputs;
    pthread_t derivedOn{};
    const void* derivedInto = nullptr;  // the buffer of the last output
};

ArgonTap& tap() {
    static ArgonTap* instance = new ArgonTap;
    return *instance;
}

template <typename Function>
Function realFunction(const char* name) {
    void* symbol = dlsym(RTLD_NEXT, name);
    if (symbol == nullptr) std::abort();
    return reinterpret_cast<Function>(symbol);
}

}  // namespace

int crypto_pwhash(unsigned char* const out, unsigned long long outlen, const char* const passwd,
                  unsigned long long passwdlen, const unsigned char* const salt,
                  unsigned long long opslimit, size_t memlimit, int alg) {
    using Real = int (*)(unsigned char*, unsigned long long, const char*, unsigned long long,
                         const unsigned char*, unsigned long long, size_t, int);
    static const Real real = realFunction<Real>("crypto_pwhash");
    ArgonTap& argon = tap();
    std::lock_guard lock(argon.mutex);
    // Room for the copy before the call, so that nothing after it runs deeper than the copy
    // and covers what the derivation left on the stack.
    Bytes& copy = argon.outputs.emplace_back(static_cast<std::size_t>(outlen));
    const int result = real(out, outlen, passwd, passwdlen, salt, opslimit, memlimit, alg);
    for (std::size_t i = 0; i < copy.size(); ++i) copy[i] = out[i];
    argon.derivedOn = pthread_self();
    argon.derivedInto = out;
    return result;
}

namespace kesto {
namespace {

using VaultResidue = VaultTest;

struct KnownSecret {
    const char* name;
    Bytes bytes;
};

Bytes bytesOf(QByteArrayView view) {
    return Bytes(view.begin(), view.end());
}

Bytes bytesOf(const SecretBytes& secret) {
    return Bytes(secret.data(), secret.data() + secret.size());
}

// The names of the secrets this thread's dead stack holds.
std::vector<std::string> secretsOnDeadStack(const std::vector<KnownSecret>& secrets) {
    std::vector<Sought> sought;
    for (const KnownSecret& secret : secrets)
        sought.push_back({secret.bytes.data(), secret.bytes.size(), false});
    searchDeadStack(sought.data(), sought.size());
    std::vector<std::string> found;
    for (std::size_t i = 0; i < secrets.size(); ++i) {
        if (sought[i].found) found.emplace_back(secrets[i].name);
    }
    return found;
}

void forgetOutputs() {
    std::lock_guard lock(tap().mutex);
    tap().outputs.clear();
}

// The Argon2id output that opens the enclave key is written into memory of the secret heap,
// out of swap and core dumps, and is overwritten there once the unwrap is done, whether the
// passphrase opens the vault or not.
TEST_F(VaultResidue, TheDerivedKeyIsWipedWhetherThePassphraseOpensTheVaultOrNot) {
    storeNew();
    for (const bool opens : {true, false}) {
        forgetOutputs();
        if (opens) {
            prompt.passphrases.push_back(passphrase);
            EXPECT_EQ(unwrap(prompt), keyHex);
        } else {
            prompt.passphrases.push_back("not the passphrase");
            EXPECT_EQ(unwrapErrorOf(prompt), refusedText);
        }
        std::lock_guard lock(tap().mutex);
        ASSERT_EQ(tap().outputs.size(), 1u) << opens;
        const Bytes& output = tap().outputs.front();
        EXPECT_TRUE(test::hasFlag(test::mappingFlags(tap().derivedInto), "dd")) << opens;
        const auto left = test::processMemory(tap().derivedInto, output.size());
        ASSERT_TRUE(left) << opens;
        EXPECT_FALSE(test::containsBytes(*left, output)) << opens;
    }
}

// Nor does any secret of an unwrap stay on the stack of its worker thread, which lives on,
// idle, in the thread pool, whether the passphrase opens the vault or not.
TEST_F(VaultResidue, NoSecretOfAnUnwrapStaysOnTheStackOfItsWorkerThread) {
    storeNew();
    const QByteArray walletFile = fileBytes(walletKeyURL());
    const EnclaveStandIn standIn = EnclaveStandIn::fromFileBytes(fileBytes(enclaveKeyURL()));
    const std::optional<P256PrivateKey> enclaveKey =
        standIn.unseal(SecretBytes::fromUtf8(QString::fromLatin1(passphrase)));
    ASSERT_TRUE(enclaveKey);
    const SecretBytes shared =
        enclaveKey->sharedSecret(P256PublicKey::fromX963(QByteArrayView(walletFile).first(65)));
    const std::vector<KnownSecret> secrets = {
        {"passphrase", bytesOf(QByteArrayView(passphrase))},
        {"enclave scalar", bytesOf(enclaveKey->scalar())},
        {"shared secret", bytesOf(shared)},
        {"wrapping key", bytesOf(hkdfSha256(shared, vaultSalt(), 32))},
        {"wallet key", bytesOf(QByteArray::fromHex(keyHex))},
        {"wallet key's digits", bytesOf(QByteArrayView(keyHex))},
    };

    QThreadPool& pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    for (const char* typed : {passphrase, "a wrong passphrase"}) {
        SCOPED_TRACE(typed);
        // One worker thread, made afresh: the search below runs on the thread that unwrapped.
        ASSERT_TRUE(pool.waitForDone());
        pool.setMaxThreadCount(1);
        forgetOutputs();
        prompt.passphrases.push_back(typed);
        const std::string outcome = unwrapErrorOf(prompt);
        EXPECT_EQ(outcome, typed == passphrase ? "no error" : refusedText);
        std::vector<KnownSecret> sought = secrets;
        sought.push_back({"the typed passphrase", bytesOf(QByteArrayView(typed))});
        {
            std::lock_guard lock(tap().mutex);
            ASSERT_EQ(tap().outputs.size(), 1u);
            sought.push_back({"Argon2id output", tap().outputs.front()});
        }
        pthread_t searchedOn{};
        QFuture<std::vector<std::string>> search = QtConcurrent::run([&] {
            searchedOn = pthread_self();
            return secretsOnDeadStack(sought);
        });
        // Not waitForFinished: it would run a task that no thread has taken yet on this one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return search.isFinished(); }, test::patienceMs));
        pool.setMaxThreadCount(threads);
        ASSERT_TRUE(pthread_equal(searchedOn, tap().derivedOn));
        EXPECT_EQ(search.result(), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace kesto
