/*
 * Follows secrets through the client in both directions. On the way out, the tests look for the
 * secret in the recorded request and ask the recorder whether the client's own buffer was zeroed
 * before the answer was released. They also send awkward texts to see that escaping changes
 * nothing, and texts that can't be encoded to see that nothing is sent. On the way back, keys are
 * read from real and scripted answers.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core_client_test.h"
#include "services/core_client/wallet_core.h"
#include "services/secret_bytes.h"

// Keys and passphrases: the texts that carry them are wiped, and they cross to the core intact.

namespace kesto::test {
namespace {

const char secretKey[] = "0000000000000000000000000000000000000000000000000000000000000001";
const QString encryptedWalletFile =
    QStringLiteral(KESTO_APP_TEST_DATA_DIR "/wallets/ltc-regtest-encrypted-wallet.dat");

class SecretRequests : public CoreClientTest {};

// The tap checks at each release that the request it answered is already zeros; here the
// requests are known to have held the secret.
TEST_F(SecretRequests, EveryRequestThatCarriesASecretIsWipedBeforeItsAnswerIsReleased) {
    // The view ends at the terminating zero, so the key is the 64 digits alone.
    const SecretBytes key{QByteArrayView(secretKey)};
    struct Case {
        const char* name;
        std::function<void()> run;
        // Searched for in the raw request text, so it must be a text that JSON writes without
        // escapes.
        std::string secret;
    };
    const Case cases[] = {
        {"parseKey",
         [] { WalletCore::parseKey(u"T30cvCOLl6LZM2INORLX3ldmwZXypbflappsFvipKNyOLb90kXcS"); },
         "T30cvCOLl6LZM2INORLX3ldmwZXypbflappsFvipKNyOLb90kXcS"},
        {"keyInfo", [&key] { WalletCore::keyInfo(key); }, secretKey},
        {"wif", [&key] { WalletCore::wif(key); }, secretKey},
        {"buildPayment",
         [&key] {
             // With no coins there is nothing to pay from, so the call fails. The error is
             // swallowed because the request has carried the key by then, and a failed call must
             // wipe it too.
             coreErrorOf([&key] {
                 WalletCore::buildPayment(
                     key, {}, {}, QStringLiteral("ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9"),
                     10'000, std::nullopt, 2);
             });
         },
         secretKey},
        {"openWalletDat",
         [] {
             // This isn't the file's passphrase; the failure is expected and dropped for the same
             // reason.
             coreErrorOf([] { WalletCore::openWalletDat(encryptedWalletFile, u"a passphrase"); });
         },
         "a passphrase"},
    };
    for (const Case& c : cases) {
        // Clearing for each case ties the wiping result to this call alone, as the recorder
        // otherwise answers for every release so far.
        CoreTap::reset();
        c.run();
        ASSERT_EQ(CoreTap::requests().size(), 1u) << c.name;
        // Without this the wiping check would prove little: a request that never held the secret
        // would pass it as well.
        EXPECT_NE(CoreTap::requests().back().find(c.secret), std::string::npos) << c.name;
        EXPECT_TRUE(CoreTap::requestsWipedBeforeRelease()) << c.name;
    }
}

TEST_F(SecretRequests, KeysComeBackInWipableTexts) {
    SecretBytes key = WalletCore::parseKey(u"T30cvCOLl6LZM2INORLX3ldmwZXypbflappsFvipKNyOLb90kXcS");
    EXPECT_EQ(key.view(), QByteArrayView(secretKey));
    SecretBytes wif = WalletCore::wif(key);
    EXPECT_EQ(wif.view(), QByteArrayView("T30cvCOLl6LZM2INORLX3ldmwZXypbflappsFvipKNyOLb90kXcS"));
    const SecretBytes fresh = WalletCore::newKey();
    EXPECT_EQ(fresh.size(), 64);
    // Two keys in a row must differ, so a constant or cached answer would fail here.
    EXPECT_FALSE(fresh == WalletCore::newKey());
}

// A passphrase may hold anything the user can type; the core must read it back unchanged, so a
// wrong one is a wrong passphrase and never a bad request.
TEST_F(SecretRequests, PassphrasesOfAnyTextReachTheCoreUnchanged) {
    // Covers quotes and backslashes, control characters including NUL, characters of two to four
    // UTF-8 bytes, and a literal backslash-u sequence that must not turn into the letter A.
    const QString passphrases[] = {
        QStringLiteral("quote \" and backslash \\"),
        QStringLiteral("tab\tnew line\ncarriage\rnul") + QChar(0) + QStringLiteral("bell\u0007"),
        QStringLiteral("é, ß, 中文, emoji 🔑"),
        QStringLiteral("/\\u0041 is not an escape"),
        QString(),
    };
    for (const QString& passphrase : passphrases) {
        CoreTap::reset();
        const auto error =
            coreErrorOf([&] { WalletCore::openWalletDat(encryptedWalletFile, passphrase); });
        ASSERT_TRUE(error) << passphrase.toStdString();
        EXPECT_EQ(error->code(), QStringLiteral("wrongPassphrase"))
            << error->message().toStdString();
        EXPECT_EQ(lastRequest().value(u"passphrase"), passphrase) << passphrase.toStdString();
    }
}

// Neither text is a key, so an error is certain. What counts is its kind: a complaint about the
// key shows that the core could decode the request.
TEST_F(SecretRequests, TypedKeysOfAnyTextReachTheCoreUnchanged) {
    for (const QString& text : {QStringLiteral("\"T33y\\"), QStringLiteral("ключ\u0001")}) {
        CoreTap::reset();
        const auto error = coreErrorOf([&] { WalletCore::parseKey(text); });
        ASSERT_TRUE(error);
        EXPECT_FALSE(error->message().startsWith(QStringLiteral("bad request")))
            << error->message().toStdString();
        EXPECT_EQ(lastRequest().value(u"text"), text);
    }
}

TEST_F(SecretRequests, TextsThatArentUnicodeAreBadRequestsAndNeverSent) {
    // A first surrogate half at the end of the text, and two halves in the wrong order. Neither
    // forms a character, so neither has a UTF-8 encoding.
    const QChar lone[] = {QChar(u'a'), QChar(0xd800)};
    const QChar reversed[] = {QChar(0xdc00), QChar(0xd800)};
    const std::function<void()> runs[] = {
        [&] { WalletCore::parseKey(QStringView(lone, 2)); },
        [&] { WalletCore::openWalletDat(encryptedWalletFile, QStringView(reversed, 2)); },
        [] { WalletCore::keyInfo(SecretBytes(QByteArrayView("\xff\xfe"))); },
    };
    for (const auto& run : runs) {
        const auto error = coreErrorOf(run);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), QStringLiteral("bad request"));
        EXPECT_EQ(error->code(), std::nullopt);
    }
    // Checked once after the loop, which covers the three calls together because nothing clears
    // the recorder in between.
    EXPECT_TRUE(CoreTap::requests().empty());
}

// The key is taken from the core's own answer; an answer whose key isn't plain text fails.
TEST_F(SecretRequests, KeyAnswersThatArentPlainTextFail) {
    for (const char* answer : {R"({"key":"00\n"})", R"({"key":"0\"0"})", R"({"key":"\u0030"})"}) {
        CoreTap::scriptNextAnswer(answer);
        const auto error = coreErrorOf([] { WalletCore::newKey(); });
        ASSERT_TRUE(error) << answer;
        EXPECT_EQ(error->message(), QStringLiteral("the wallet core returned an unreadable answer"))
            << answer;
    }
    // The outer "key" must be found although a brace inside a string and a nested object with its
    // own "key" come first, and white space and a number surround it. Taking the first match would
    // give x instead of k1.
    CoreTap::scriptNextAnswer(R"({ "other" : [ "}", {"key":"x"} ] , "key" : "k1" , "n":-1.5e3})");
    EXPECT_EQ(WalletCore::newKey().view(), QByteArrayView("k1"));
}

}  // namespace
}  // namespace kesto::test
