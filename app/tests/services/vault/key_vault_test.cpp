/*
 * Runs the wallet key's whole life against real files: storing, unwrapping and removing it, with a
 * scripted prompt in place of the user. A test queues answers in the prompt, runs the coroutine to
 * its end with waitForTask, then compares the error text, the bytes of both files and what the
 * prompt recorded. The enclave file holds a private key sealed under the passphrase, and the
 * wallet file holds the wallet key wrapped for that key, so neither opens without the other. Hence
 * the order many tests share: storeNew first, then a change to one file, then an unwrap.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <functional>
#include <memory>

#include "services/vault/key_vault.h"
#include "vault_fixture.h"

namespace kesto {
namespace {

using VaultStore = VaultTest;
using VaultUnwrap = VaultTest;
using VaultRemove = VaultTest;

// An odd number of digits, a sign, a blank or a digit outside ASCII makes the whole text
// unreadable, where a lenient number parser might take "+1" or " 1" as a byte. The empty text is
// readable and gives zero bytes, so a caller that needs a certain length must check it separately.
TEST(VaultHex, ReadsPairsOfEitherCase) {
    struct Case {
        const char16_t* text;
        std::optional<std::vector<std::uint8_t>> bytes;
    };
    const Case cases[] = {
        {u"", std::vector<std::uint8_t>{}},
        {u"00ff", std::vector<std::uint8_t>{0x00, 0xff}},
        {u"ABcd", std::vector<std::uint8_t>{0xab, 0xcd}},
        {u"0", std::nullopt},
        {u"abc", std::nullopt},
        {u"0g", std::nullopt},
        {u"+1", std::nullopt},
        {u" 1", std::nullopt},
        {u"\uff10\uff11", std::nullopt},  // full-width digits
    };
    for (const Case& c : cases) {
        const std::optional<SecretBytes> bytes = hexBytes(c.text);
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        // An assertion that ends the test here, since *c.bytes below may be read only when both
        // sides hold a value.
        ASSERT_EQ(bytes.has_value(), c.bytes.has_value());
        if (bytes) {
            EXPECT_EQ(std::vector<std::uint8_t>(bytes->span().begin(), bytes->span().end()),
                      *c.bytes);
        }
    }
}

TEST(VaultHex, WritesLowerCasePairs) {
    // 0x00 and 0x0a show that a byte below sixteen keeps its leading zero, so the text always has
    // two digits per byte and can be read back in pairs.
    const std::uint8_t bytes[] = {0x00, 0x0a, 0xab, 0xff};
    EXPECT_EQ(hexString(bytes).text(), "000aabff");
    EXPECT_EQ(hexString({}).text(), "");
    EXPECT_EQ(utf8Data(u"k\u00e4"), QByteArray("k\xc3\xa4"));
}

TEST(VaultPaths, LiveInAPrivateFolderOfTheDataFolder) {
    EXPECT_EQ(vaultFolder(), qEnvironmentVariable("XDG_DATA_HOME") + "/KESTO Wallet");
    EXPECT_EQ(walletKeyURL(), vaultFolder() + "/wallet-key.bin");
    EXPECT_EQ(enclaveKeyURL(), vaultFolder() + "/enclave-wrap.bin");
    // The salt enters the HKDF step that derives the wrapping key, so different salt bytes would
    // no longer open wallet keys already stored. This line pins only its length.
    EXPECT_EQ(vaultSalt().size(), 28);
}

TEST_F(VaultStore, RefusesKeyTextsThatAreNot32BytesAndWritesNothing) {
    const std::string digits64(keyHex);
    // In turn 31 bytes, 33 bytes, an odd digit count, two texts of 64 characters with a last one
    // that is no hex digit, and nothing at all. hexBytes reads the empty text as zero bytes, so
    // readable digits alone don't make a key.
    const std::string refused[] = {
        digits64.substr(0, 62),       digits64 + "00",
        digits64.substr(0, 63),       digits64.substr(0, 62) + "0g",
        digits64.substr(0, 63) + " ", "",
    };
    for (const std::string& text : refused) {
        EXPECT_EQ(vaultErrorOf([&] {
                      waitForTask(storeWalletKey(QString::fromStdString(text), prompt, options));
                  }),
                  "invalid key")
            << text;
    }
    EXPECT_TRUE(vaultEntries().isEmpty());
    EXPECT_TRUE(prompt.refusalsShown.empty());

    // The same texts again with a vault in place: a refused key must leave the one already stored
    // untouched, byte for byte.
    storeNew();
    const QByteArray stored = fileBytes(walletKeyURL());
    for (const std::string& text : refused) {
        EXPECT_EQ(vaultErrorOf([&] {
                      waitForTask(storeWalletKey(QString::fromStdString(text), prompt, options));
                  }),
                  "invalid key");
    }
    EXPECT_EQ(fileBytes(walletKeyURL()), stored);
}

TEST_F(VaultStore, NeedsAProtectedKeyStoreBeforeAnythingElse) {
    options.keyStoreReady = [] { return false; };
    const std::string sentence =
        "This computer has no protected key store, which the wallet needs to protect your key.";
    EXPECT_EQ(vaultErrorOf([&] {
                  waitForTask(storeWalletKey(QString::fromLatin1(keyHex), prompt, options));
              }),
              sentence);
    // This text is no key either, yet the answer is about the key store and not "invalid key",
    // which shows that the key store is checked first.
    EXPECT_EQ(vaultErrorOf([&] { waitForTask(storeWalletKey(u"not a key", prompt, options)); }),
              sentence);
    EXPECT_TRUE(vaultEntries().isEmpty());
    EXPECT_TRUE(protectedKeyStoreReady());
}

TEST_F(VaultStore, FirstStoreAsksForANewPassphraseAndUnwrapAsksWithTheReason) {
    prompt.choose(passphrase);
    // Upper-case digits go in and keyHex comes back below, because the vault keeps the key's bytes
    // and not its text.
    waitForTask(storeWalletKey(QString::fromLatin1(keyHex).toUpper(), prompt, options));
    // The prompt records the refusal shown with each request for a new passphrase. A single null
    // string therefore means one request, with nothing refused before it.
    EXPECT_EQ(prompt.refusalsShown, std::vector<QString>{QString()});
    EXPECT_TRUE(prompt.reasonsAsked.empty());
    // 65 bytes of ephemeral public key, 12 of nonce and 48 for the sealed key, which is the key's
    // 32 bytes and 16 more.
    EXPECT_EQ(fileBytes(walletKeyURL()).size(), 125);

    prompt.passphrases.push_back(passphrase);
    EXPECT_EQ(unwrap(prompt, QStringLiteral("Sign the payment of 1 LTC")), keyHex);
    EXPECT_EQ(prompt.reasonsAsked,
              std::vector<QString>{QStringLiteral("Sign the payment of 1 LTC")});
}

TEST_F(VaultStore, LaterStoresAskNothingAndKeepTheEnclaveKey) {
    storeNew();
    const QByteArray first = fileBytes(walletKeyURL());
    const QByteArray enclave = fileBytes(enclaveKeyURL());

    // Wrapping needs only the enclave key's public half, which can be read from its file without
    // the passphrase, so a second store has nothing to ask. The one refusal counted below is the
    // null one from storeNew.
    waitForTask(storeWalletKey(QString::fromLatin1(keyHex), prompt, options));
    const QByteArray second = fileBytes(walletKeyURL());
    EXPECT_EQ(prompt.refusalsShown.size(), 1u);
    EXPECT_TRUE(prompt.reasonsAsked.empty());
    EXPECT_EQ(fileBytes(enclaveKeyURL()), enclave);
    // Has to hold before the slices below, which need at least 77 bytes.
    ASSERT_EQ(second.size(), 125);
    // A fresh ephemeral key and a fresh nonce each time.
    EXPECT_NE(second.first(65), first.first(65));
    EXPECT_NE(second.sliced(65, 12), first.sliced(65, 12));

    prompt.passphrases.push_back(passphrase);
    EXPECT_EQ(unwrap(prompt), keyHex);
}

TEST_F(VaultStore, AsksAgainWhileTheChoiceIsRefused) {
    prompt.choices.emplace_back(std::pair("", ""));
    prompt.choices.emplace_back(std::pair("seven..", "seven.."));
    prompt.choices.emplace_back(std::pair("long enough", "long enuogh"));
    // Four answers make four requests, and each shows why the answer before it was refused: none
    // at first, then empty, seven characters, and a mismatch.
    prompt.choose(passphrase);
    waitForTask(storeWalletKey(QString::fromLatin1(keyHex), prompt, options));
    EXPECT_EQ(prompt.refusalsShown,
              (std::vector<QString>{QString(), "Choose a passphrase of at least 8 characters.",
                                    "The passphrase must have at least 8 characters.",
                                    "The two passphrases don't match."}));

    // The first half of the mismatched pair is long enough by itself, so this proves that it was
    // not kept as the vault's passphrase.
    prompt.passphrases.push_back("long enough");
    EXPECT_EQ(unwrapErrorOf(prompt), refusedText);
    prompt.passphrases.push_back(passphrase);
    EXPECT_EQ(unwrap(prompt), keyHex);
}

TEST(VaultPassphraseChoice, CountsCharactersAndWantsTheSameTextTwice) {
    struct Case {
        const char* passphrase;
        const char* repeated;
        std::optional<QString> refusal;
    };
    // An empty passphrase is reported as such even when the repetition differs, so that check
    // comes before the comparison. In the last row the first text is the start of the second,
    // which a comparison over the first one's length alone would take for a match.
    const Case cases[] = {
        {"", "", "Choose a passphrase of at least 8 characters."},
        {"", "anything goes", "Choose a passphrase of at least 8 characters."},
        {"1234567", "1234567", "The passphrase must have at least 8 characters."},
        // Seven characters in fourteen bytes.
        {"\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4", "\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4",
         "The passphrase must have at least 8 characters."},
        {"12345678", "12345678", std::nullopt},
        {"\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4",
         "\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4", std::nullopt},
        {"12345678", "", "The two passphrases don't match."},
        {"12345678", "12345679", "The two passphrases don't match."},
        {"12345678", "123456789", "The two passphrases don't match."},
    };
    for (const Case& c : cases) {
        const PassphraseChoice choice{SecretBytes::fromUtf8(QString::fromUtf8(c.passphrase)),
                                      SecretBytes::fromUtf8(QString::fromUtf8(c.repeated))};
        EXPECT_EQ(passphraseChoiceRefusal(choice), c.refusal)
            << c.passphrase << " / " << c.repeated;
    }
}

TEST_F(VaultStore, CancelledChoiceStoresNothing) {
    // A null choice ends the request instead of starting another round. No enclave key may be left
    // behind, or the next store would find one sealed under a passphrase that nobody chose.
    prompt.choices.push_back(std::nullopt);
    EXPECT_EQ(vaultErrorOf([&] {
                  waitForTask(storeWalletKey(QString::fromLatin1(keyHex), prompt, options));
              }),
              "could not protect the key");
    EXPECT_TRUE(vaultEntries().isEmpty());
}

TEST_F(VaultStore, NeverReplacesAnEnclaveKeyItCannotRead) {
    // A folder in the file's place makes reading fail for whoever runs the test, with an error
    // other than a missing file. Only a missing file may lead to a new enclave key: replacing one
    // that merely can't be read would leave an existing wallet key with nothing to open it.
    ASSERT_TRUE(QDir().mkpath(enclaveKeyURL()));
    EXPECT_EQ(vaultErrorOf([&] {
                  waitForTask(storeWalletKey(QString::fromLatin1(keyHex), prompt, options));
              }),
              "Couldn't read the wallet's protected key store: Is a directory.");
    EXPECT_TRUE(prompt.refusalsShown.empty());
    EXPECT_TRUE(QFileInfo(enclaveKeyURL()).isDir());
    EXPECT_FALSE(QFileInfo::exists(walletKeyURL()));
}

TEST_F(VaultStore, RefusesADamagedEnclaveKeyAndLeavesIt) {
    storeNew();
    const QByteArray wallet = fileBytes(walletKeyURL());
    QByteArray enclave = fileBytes(enclaveKeyURL());
    // The first two have a wrong length, the next two a changed byte among the first five. The
    // passes stand in bytes 5 to 8 and the memory in KiB in bytes 9 to 12, highest byte first: 00
    // 20 00 00 is 2,097,152 KiB, or 2 GiB. These literals contain zero bytes, so their length is
    // given; without it the array would end at the first zero.
    const QByteArray damaged[] = {
        enclave.first(153),
        enclave + '\0',
        QByteArray("KVEX") + enclave.sliced(4),
        enclave.first(4) + '\2' + enclave.sliced(5),
        // 4,096 passes, and 2 GiB of memory: more than any file of this program asks for.
        enclave.first(5) + QByteArray("\0\0\x10\0", 4) + enclave.sliced(9),
        enclave.first(9) + QByteArray("\0\x20\0\0", 4) + enclave.sliced(13),
        // Just past the bounds: 33 passes, and 256 MiB and 1 KiB.
        enclave.first(5) + QByteArray("\0\0\0\x21", 4) + enclave.sliced(9),
        enclave.first(9) + QByteArray("\0\x04\0\x01", 4) + enclave.sliced(13),
        // A public key off the curve.
        enclave.first(93) + char(enclave[93] ^ 1) + enclave.sliced(94),
    };
    // Storing and unwrapping both read this file, so both must refuse it, and neither may repair
    // or replace it.
    for (const QByteArray& bytes : damaged) {
        writeBytes(enclaveKeyURL(), bytes);
        EXPECT_EQ(
            vaultErrorOf([&] {
                waitForTask(storeWalletKey(QString::fromLatin1(otherKeyHex), prompt, options));
            }),
            "enclave-wrap.bin is damaged");
        EXPECT_EQ(unwrapErrorOf(prompt), "enclave-wrap.bin is damaged");
        EXPECT_EQ(fileBytes(enclaveKeyURL()), bytes);
        EXPECT_EQ(fileBytes(walletKeyURL()), wallet);
    }
    // The damage is found before the user is asked for anything; the one recorded refusal comes
    // from storeNew.
    EXPECT_TRUE(prompt.reasonsAsked.empty());
    EXPECT_EQ(prompt.refusalsShown.size(), 1u);
}

// What an enclave key's file may ask of Argon2id: from libsodium's least up to 32 passes (the
// most a fast machine gives a new vault) and 256 MiB, four times the memory of the vaults this
// program makes.
TEST_F(VaultStore, TakesArgon2idCostsWithinBoundsOnly) {
    storeNew();
    const QByteArray enclave = fileBytes(enclaveKeyURL());
    // Overwrites both numbers in a copy of a good file, highest byte first, and leaves the rest
    // alone. For 8 passes and 262,144 KiB it writes 00 00 00 08 and 00 04 00 00.
    const auto withCost = [&](std::uint32_t passes, std::uint32_t memoryKiB) {
        QByteArray bytes = enclave;
        for (int i = 0; i < 4; ++i) {
            bytes[5 + i] = static_cast<char>(passes >> (24 - 8 * i));
            bytes[9 + i] = static_cast<char>(memoryKiB >> (24 - 8 * i));
        }
        return bytes;
    };
    struct Case {
        PassphraseCost cost;
        bool taken;
    };
    // Both upper bounds are allowed together, as the fourth row shows. Each refused row breaks one
    // bound only, with the other number in range, so a missing check can't hide behind another.
    // The cost matters because Argon2id has to be run with it before a passphrase can be judged.
    const Case cases[] = {
        {PassphraseCost::minimum(), true},
        {PassphraseCost::standard(), true},
        {{8, 256 * 1024}, true},
        {{32, 256 * 1024}, true},
        {{33, 8}, false},
        {{1, 256 * 1024 + 1}, false},
        {{0, 8}, false},
        {{1, 7}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cost.passes) + " passes, " +
                     std::to_string(c.cost.memoryKiB) + " KiB");
        const QByteArray bytes = withCost(c.cost.passes, c.cost.memoryKiB);
        if (c.taken) {
            // The bytes are only parsed and not unsealed: a different cost makes Argon2id give a
            // different key, so the passphrase would no longer open them.
            EXPECT_EQ(EnclaveStandIn::fromFileBytes(bytes).cost(), c.cost);
        } else {
            EXPECT_EQ(vaultErrorOf([&] { EnclaveStandIn::fromFileBytes(bytes); }),
                      "enclave-wrap.bin is damaged");
        }
    }
}

// A new vault's passes make one unwrap take about a second on the machine that timed them: the
// memory's setting up (what one pass and two share) counted once, never fewer than 3 passes
// nor more than a file may ask for, and timings too close to tell apart counted as all passes.
TEST(PassphraseTuning, GivesThePassesOfAboutASecond) {
    using std::chrono::milliseconds;
    struct Case {
        int onePass;
        int twoPasses;
        std::uint32_t passes;
    };
    // For 60 and 100 ms the second pass adds 40 ms, which leaves 20 ms of setting up: (1000 - 20)
    // / 40 is 24.5, rounded to 25. For 500 and 1000 ms only 2 passes fit, raised to 3. When two
    // passes seem faster than one, as with 50 and 40 ms, the whole 50 ms counts as one pass, which
    // gives 20. Two zero timings must not end in a division by zero.
    const Case cases[] = {
        {45, 90, 22},    {60, 100, 25}, {10, 20, 32},  {500, 1000, 3},
        {1000, 2000, 3}, {50, 40, 20},  {30, 100, 32}, {0, 0, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.onePass) + " ms, " + std::to_string(c.twoPasses) + " ms");
        EXPECT_EQ(
            passesFor(std::chrono::seconds(1), milliseconds(c.onePass), milliseconds(c.twoPasses)),
            c.passes);
    }
}

// Up to its public key a file holds no key at all; any other length than the 125 bytes of a
// wrapped key is a damaged one, never a wrong passphrase, and nothing is asked.
TEST_F(VaultUnwrap, AWalletKeyFileOfAnotherLengthIsNoKeyOrDamaged) {
    storeNew();
    const QByteArray stored = fileBytes(walletKeyURL());
    ASSERT_EQ(stored.size(), 125);
    ASSERT_TRUE(QFile::remove(walletKeyURL()));
    EXPECT_EQ(unwrapErrorOf(prompt), "No wallet key on this computer.");
    const char* const noKey = "No wallet key on this computer.";
    const char* const damaged = "wallet-key.bin is damaged";
    struct Case {
        qsizetype size;
        const char* failure;
    };
    // The limit between the two answers is the 65 bytes of the ephemeral public key: a file of 65
    // bytes still counts as no key, one of 66 as a damaged one.
    const Case cases[] = {{0, noKey},     {1, noKey},     {64, noKey},    {65, noKey},
                          {66, damaged},  {92, damaged},  {93, damaged},  {100, damaged},
                          {124, damaged}, {126, damaged}, {200, damaged}, {1 << 20, damaged}};
    for (const Case& c : cases) {
        // Starts with the real file's bytes and fills up with 0x01, so that the length is what
        // gives the file away. Size 100 takes the first 100 bytes and adds none; size 200 takes
        // all 125 and adds 75.
        QByteArray bytes = stored.first(std::min(c.size, stored.size()));
        bytes.append(QByteArray(c.size - bytes.size(), '\x01'));
        writeBytes(walletKeyURL(), bytes);
        EXPECT_EQ(unwrapErrorOf(prompt), c.failure) << c.size;
    }
    EXPECT_TRUE(prompt.reasonsAsked.empty());
    writeBytes(walletKeyURL(), stored);
    prompt.passphrases.push_back(passphrase);
    EXPECT_EQ(unwrap(prompt), keyHex);
}

TEST_F(VaultUnwrap, RefusesAnAlteredWrappedKeyAfterAsking) {
    storeNew();
    const QByteArray stored = fileBytes(walletKeyURL());
    // Flips one bit in each byte after the ephemeral key, nonce included. Such damage shows only
    // when the key is opened, so each round uses up a passphrase, 125 - 65 = 60 in all, and ends
    // in the same text as a wrong passphrase.
    for (qsizetype offset = 65; offset < stored.size(); ++offset) {
        QByteArray altered = stored;
        altered[offset] = char(altered[offset] ^ 0x01);
        writeBytes(walletKeyURL(), altered);
        prompt.passphrases.push_back(passphrase);
        EXPECT_EQ(unwrapErrorOf(prompt), refusedText) << offset;
    }
    EXPECT_EQ(prompt.reasonsAsked.size(), 60u);

    // An ephemeral key that isn't an uncompressed point is refused before asking.
    QByteArray compressed = stored;
    // A P-256 point in uncompressed form starts with 0x04, while 0x02 marks a compressed one. The
    // file keeps its 125 bytes, so it passes the length check and fails on the point itself, with
    // the count of requests still at 60.
    compressed[0] = '\x02';
    writeBytes(walletKeyURL(), compressed);
    EXPECT_EQ(unwrapErrorOf(prompt), "invalid P-256 public key");
    EXPECT_EQ(prompt.reasonsAsked.size(), 60u);
}

// The vault's files have one length each; a longer one is refused as soon as a byte past it is
// read, before anything is asked.
TEST_F(VaultUnwrap, RefusesFilesLongerThanTheirFormBeforeReadingThemWhole) {
    storeNew();
    const QByteArray wallet = fileBytes(walletKeyURL());
    const QByteArray enclave = fileBytes(enclaveKeyURL());
    struct Case {
        const char* name;
        std::function<void()> plant;
        const char* failure;
    };
    const Case cases[] = {
        {"wallet key and one byte", [&] { writeBytes(walletKeyURL(), wallet + '\0'); },
         "wallet-key.bin is damaged"},
        {"wallet key of 1 MiB",
         [&] { writeBytes(walletKeyURL(), wallet + QByteArray(1 << 20, '\x01')); },
         "wallet-key.bin is damaged"},
        {"enclave key and one byte", [&] { writeBytes(enclaveKeyURL(), enclave + '\0'); },
         "enclave-wrap.bin is damaged"},
    };
    for (const Case& c : cases) {
        c.plant();
        EXPECT_EQ(unwrapErrorOf(prompt), c.failure) << c.name;
        // Both files are put back whichever one was changed, so that the next case fails by its
        // own change alone.
        writeBytes(walletKeyURL(), wallet);
        writeBytes(enclaveKeyURL(), enclave);
    }
    EXPECT_TRUE(prompt.reasonsAsked.empty());
}

TEST_F(VaultUnwrap, RefusesAWrongOrCancelledPassphraseAndChangesNothing) {
    storeNew();
    const QStringList entries = vaultEntries();
    const QByteArray wallet = fileBytes(walletKeyURL());
    const QByteArray enclave = fileBytes(enclaveKeyURL());

    prompt.passphrases.push_back("correct horse battery ");
    EXPECT_EQ(unwrapErrorOf(prompt), refusedText);
    // A cancelled request gives the same text as a wrong or an empty passphrase, so a caller can't
    // tell them apart by the message.
    prompt.passphrases.push_back(std::nullopt);
    EXPECT_EQ(unwrapErrorOf(prompt), refusedText);
    prompt.passphrases.push_back("");
    EXPECT_EQ(unwrapErrorOf(prompt), refusedText);

    EXPECT_EQ(vaultEntries(), entries);
    EXPECT_EQ(fileBytes(walletKeyURL()), wallet);
    EXPECT_EQ(fileBytes(enclaveKeyURL()), enclave);
    // Three refusals in a row leave no trace: the right passphrase still opens the vault at once.
    prompt.passphrases.push_back(passphrase);
    EXPECT_EQ(unwrap(prompt), keyHex);
}

TEST_F(VaultUnwrap, NeedsTheEnclaveKeyFile) {
    storeNew();
    ASSERT_TRUE(QFile::remove(enclaveKeyURL()));
    // A store may create a missing enclave key, but an unwrap can't: without the old one no
    // passphrase opens the wallet key, so the user isn't asked for it.
    EXPECT_EQ(unwrapErrorOf(prompt),
              "Couldn't read the wallet's protected key store: No such file or directory.");
    EXPECT_TRUE(prompt.reasonsAsked.empty());
}

TEST_F(VaultUnwrap, AsksOnTheMainThreadAndFinishesLater) {
    storeNew();
    struct ThreadNotingPrompt final : VaultPrompt {
        QThread* askedOn = nullptr;
        std::optional<SecretBytes> askPassphrase(const QString&) override {
            askedOn = QThread::currentThread();
            return SecretBytes::fromUtf8(QString::fromLatin1(passphrase));
        }
        std::optional<PassphraseChoice> choosePassphrase(const QString&) override {
            return std::nullopt;
        }
    } threadNoting;

    // Every worker thread held, so that the unwrap's work waits in the pool's queue however the
    // threads are scheduled.
    QThreadPool& pool = *QThreadPool::globalInstance();
    // One blocking job per thread fills the pool, and anything started later has to queue behind
    // them.
    const int threads = pool.maxThreadCount();
    // Shared: a thread may still be waking in acquire() after the test has ended.
    const auto held = std::make_shared<QSemaphore>();
    for (int i = 0; i < threads; ++i) pool.start([held] { held->acquire(); });

    // A QCoro task starts running when it is called, so the passphrase has been asked for by the
    // time this returns. askedOn would still be null if it had not.
    QCoro::Task<SecretBytes> task = unwrapWalletKey(QStringLiteral("test"), threadNoting);
    EXPECT_EQ(threadNoting.askedOn, QCoreApplication::instance()->thread());
    // The work was handed to a worker thread, so the task can't have ended yet.
    EXPECT_FALSE(task.isReady());
    // One permit for each blocked thread. With fewer, a thread would stay in acquire() and the
    // pool could never finish its work.
    held->release(threads);
    EXPECT_EQ(waitForTask(std::move(task)).text(), keyHex);
}

TEST_F(VaultRemove, CompletesWithoutFiles) {
    EXPECT_NO_THROW(removeWalletKey());
    storeNew();
    // Leaves the enclave key alone in the folder. Removing must get past the missing wallet key
    // and still delete the other file.
    ASSERT_TRUE(QFile::remove(walletKeyURL()));
    EXPECT_NO_THROW(removeWalletKey());
    EXPECT_TRUE(vaultEntries().isEmpty());
}

TEST_F(VaultRemove, DeletesBothFilesSoTheNextStoreAsksForANewPassphrase) {
    storeNew();
    removeWalletKey();
    EXPECT_TRUE(vaultEntries().isEmpty());

    prompt.choose("a new passphrase");
    waitForTask(storeWalletKey(QString::fromLatin1(otherKeyHex), prompt, options));
    // One request from storeNew and one from the store above, which shows that a new enclave key
    // was made. The old passphrase is refused next because it belonged to the deleted one.
    EXPECT_EQ(prompt.refusalsShown.size(), 2u);
    prompt.passphrases.push_back(passphrase);
    EXPECT_EQ(unwrapErrorOf(prompt), refusedText);
    prompt.passphrases.push_back("a new passphrase");
    EXPECT_EQ(unwrap(prompt), otherKeyHex);
}

TEST_F(VaultRemove, ReportsEveryOtherFailureAndKeepsTheEnclaveKey) {
    storeNew();
    const QByteArray enclave = fileBytes(enclaveKeyURL());
    ASSERT_TRUE(QFile::remove(walletKeyURL()));
    // A folder that isn't empty can't be unlinked, whoever runs the tests.
    ASSERT_TRUE(QDir().mkpath(walletKeyURL() + "/inside"));
    EXPECT_EQ(vaultErrorOf([] { removeWalletKey(); }),
              "Couldn't delete the wallet key: Is a directory.");
    // A wallet key that couldn't be deleted must keep the enclave key that opens it, so a failure
    // on the first file has to stop the removal before it reaches the second.
    EXPECT_EQ(fileBytes(enclaveKeyURL()), enclave);
}

}  // namespace
}  // namespace kesto
