/*
 * Runs the wallet core client against the real core and checks both directions of each exchange:
 * the request that was recorded on its way out and the result or error that came back. The
 * successful calls are rows of a table, each pairing a callback with the JSON it must have sent,
 * and the failures are rows pairing a callback with a message and a code. A small made-up chain
 * state, one coin with its parent transaction, feeds the payment cases. The recorder is shared by
 * the whole program, so each table row clears it before it counts requests.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core_client_test.h"
#include "funding.h"
#include "services/core_client/wallet_core.h"

namespace kesto::test {
namespace {

// Private key 1, its public key G and its addresses and scripts on Litecoin mainnet.
const QString keyOne =
    QStringLiteral("0000000000000000000000000000000000000000000000000000000000000001");
// Key 1 in the form that marks its public key as compressed; the parseKey and wif cases use the
// pair in opposite directions.
const QString wifOne = QStringLiteral("T33ydQRKp4FCW5LCLLUB7deioUMoveiwekdwUwyfRDeGZm76aUjV");
const QString addressOne = QStringLiteral("ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9");
// A version 0 witness program: 00, a push of 20 bytes (14), and the same 20-byte hash that
// addressOne encodes and pegOutOne ends with.
const QString scriptOne = QStringLiteral("0014751e76e8199196d454941c45d1b3a323f1433bd6");
// Key 2's address, and the deposit address of key 1's under the signers G, 2G, 3G, 2 of 3.
const QString addressTwo = QStringLiteral("ltc1qq6hag67dl53wl99vzg42z8eyzfz2xlkvz9zn23");
const QString scriptTwo = QStringLiteral("001406afd46bcdfd22ef94ac122aa11f241244a37ecc");
// Compressed keys, 33 bytes each. Their order matters to the depositAddress case, since JSON
// arrays are compared element by element.
const std::vector<QString> signerKeys = {
    QStringLiteral("0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798"),
    QStringLiteral("02c6047f9441ed7d6d3045406e95c07cd85c778e4b8cef3ca7abac09b95c709ee5"),
    QStringLiteral("02f9308a019258c31049344f85f89d5229b531c845836f99b08601f113bce036f9"),
};
// Longer than addressOne because it encodes a 32-byte script hash instead of a 20-byte key hash.
const QString depositOne =
    QStringLiteral("ltc1qmseazcp9ukse2pkj5qa5aamcr4788lcyednet9gkqrv6rf042n7sg7agsc");
// The withdrawal instruction naming addressOne: "XJQT", kind 2, the program.
const QString pegOutOne = QStringLiteral("584a515402751e76e8199196d454941c45d1b3a323f1433bd6");

SecretBytes secret(const QString& text) {
    return SecretBytes(text.toUtf8());
}

QString text(const SecretBytes& secret) {
    return QString::fromUtf8(secret.view());
}

// `json` with each "$name" replaced by its value.
QByteArray filled(QString json, const std::map<QString, QString>& values) {
    // Values are put in one name after another in the map's key order, so no name may be the
    // beginning of another in the same map: "$g1" would also hit "$g10". Nor may a value contain a
    // "$name" that comes later.
    for (const auto& [name, value] : values) json.replace(u'$' + name, value);
    return json.toUtf8();
}

// Key 1's one coin of 1,000,000 litoshis, with its funding transaction.
struct CoinOfKeyOne {
    // Must stay the first member: the initializers below read it, and members are initialized in
    // the order of their declaration.
    Funding funding = fundingTransaction({{1'000'000, scriptOne}}, '\x11');
    // The coin is output 0 of the funding transaction with 6 confirmations. Value and script
    // repeat what the transaction pays, because the core checks the coin against it.
    std::vector<Utxo> utxos = {{funding.txid, 0, QStringLiteral("1000000"), scriptOne, 6}};
    WalletCore::RawTransactions rawTxs = {{funding.txid, funding.hex}};
    // The placeholders that the expected requests leave open, as neither text is known before the
    // transaction has been built.
    std::map<QString, QString> values = {{QStringLiteral("txid"), funding.txid},
                                         {QStringLiteral("hex"), funding.hex}};
};

struct RequestCase {
    const char* name;
    std::function<void()> run;  // calls the builder and checks what it read
    QByteArray request;         // exactly what it must send
};

// The callbacks keep a reference to `coin`, so it must outlive the returned cases. The planned
// outputs and `change` are locals of this function and are therefore captured by value.
std::vector<RequestCase> requestCases(const CoinOfKeyOne& coin) {
    // The part that planning and building requests have in common. The coin's value travels as
    // text while vout and confirmations are numbers, and $txid and $hex stay open until filled()
    // is called on the whole request.
    const QString utxos =
        QStringLiteral(R"("utxos":[{"txid":"$txid","vout":0,"value":"1000000","script":")") +
        scriptOne + QStringLiteral(R"(","confirmations":6}],"rawTxs":{"$txid":"$hex"})");
    const PlannedOutput paid{250'000, scriptTwo, QStringLiteral("address"), addressTwo,
                             std::nullopt};
    // An output of value 0 whose script is 6a (OP_RETURN) and a push of 0x19 = 25 bytes: 4 for
    // "XJQT", 1 for the kind and 20 for the program. It has no address of its own; addressOne is
    // the destination read out of the data.
    const PlannedOutput instruction{0, QStringLiteral("6a19") + pegOutOne, QStringLiteral("data"),
                                    std::nullopt, addressOne};
    // What is left over goes back to key 1, so the change output differs between the cases only in
    // its value.
    const auto change = [](quint64 value) {
        return PlannedOutput{value, scriptOne, QStringLiteral("address"), addressOne, std::nullopt};
    };
    return {
        {"newKey",
         [] {
             // A new key is random, so only its shape can be checked: 32 bytes as 64 lowercase hex
             // digits.
             const QString key = text(WalletCore::newKey());
             EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(key).hasMatch())
                 << key.toStdString();
         },
         R"({"op":"newKey"})"},
        {"parseKey of a WIF", [] { EXPECT_EQ(text(WalletCore::parseKey(wifOne)), keyOne); },
         filled(QStringLiteral(R"({"op":"parseKey","text":"$wif"})"),
                {{QStringLiteral("wif"), wifOne}})},
        {"keyInfo", [] { EXPECT_EQ(WalletCore::keyInfo(secret(keyOne)), addressOne); },
         filled(QStringLiteral(R"({"op":"keyInfo","key":"$key"})"),
                {{QStringLiteral("key"), keyOne}})},
        {"wif", [] { EXPECT_EQ(text(WalletCore::wif(secret(keyOne))), wifOne); },
         filled(QStringLiteral(R"({"op":"wif","key":"$key"})"), {{QStringLiteral("key"), keyOne}})},
        {"decodeAddress", [] { WalletCore::decodeAddress(addressOne); },
         filled(QStringLiteral(R"({"op":"decodeAddress","address":"$a"})"),
                {{QStringLiteral("a"), addressOne}})},
        {"parseLtc", [] { EXPECT_EQ(WalletCore::parseLtc(QStringLiteral("1.5")), 150'000'000u); },
         R"({"op":"parseLtc","text":"1.5"})"},
        {"depositAddress",
         [] { EXPECT_EQ(WalletCore::depositAddress(addressOne, 2, signerKeys), depositOne); },
         filled(
             QStringLiteral(
                 R"({"op":"depositAddress","address":"$a","signers":{"required":2,"publicKeys":["$g1","$g2","$g3"]}})"),
             {{QStringLiteral("a"), addressOne},
              {QStringLiteral("g1"), signerKeys[0]},
              {QStringLiteral("g2"), signerKeys[1]},
              {QStringLiteral("g3"), signerKeys[2]}})},
        {"pegOutData", [] { EXPECT_EQ(WalletCore::pegOutData(addressOne), pegOutOne); },
         filled(QStringLiteral(R"({"op":"pegOutData","address":"$a"})"),
                {{QStringLiteral("a"), addressOne}})},
        {"decodeTx",
         [&coin, change] {
             const DecodedTransaction decoded = WalletCore::decodeTx(coin.funding.hex);
             EXPECT_EQ(decoded.txid, coin.funding.txid);
             // The funding transaction spends output 0 of a txid made of 32 bytes of 0x11. With
             // equal bytes the reversed notation makes no difference, so it reads as 64 ones.
             EXPECT_EQ(decoded.inputs,
                       std::vector<QString>{QString(64, u'1') + QStringLiteral(":0")});
             EXPECT_EQ(decoded.outputs, std::vector<PlannedOutput>{change(1'000'000)});
         },
         filled(QStringLiteral(R"({"op":"decodeTx","hex":"$hex"})"), coin.values)},
        {"planPayment without data or fee rate",
         [&coin, paid, change] {
             // With both optionals empty the request must have neither a "data" nor a "feeRate"
             // member, instead of null or a default. The change is 1,000,000 - 250,000 - 282 =
             // 749,718.
             const PaymentPlan plan =
                 WalletCore::planPayment(addressOne, coin.utxos, coin.rawTxs, addressTwo, 250'000,
                                         std::nullopt, std::nullopt);
             // 141 virtual bytes at the core's own rate of 2.
             EXPECT_EQ(plan,
                       (PaymentPlan{{paid, change(1'000'000 - 250'000 - 282)}, 282, 1'000'000}));
         },
         filled(QStringLiteral(R"({"op":"planPayment","fromAddress":")") + addressOne +
                    QStringLiteral(R"(",)") + utxos + QStringLiteral(R"(,"toAddress":")") +
                    addressTwo + QStringLiteral(R"(","amount":"250000"})"),
                coin.values)},
        {"planPayment with data at rate 0",
         [&coin, paid, instruction, change] {
             // A rate of 0 is a value and not an absence, so "feeRate":0 has to be in the request.
             // The data output comes between payment and change, and the change is 1,000,000 -
             // 250,000 - 1 = 749,999.
             const PaymentPlan plan = WalletCore::planPayment(addressOne, coin.utxos, coin.rawTxs,
                                                              addressTwo, 250'000, pegOutOne, 0);
             // At rate 0 the fee is a thousandth of the virtual size, at least 1 litoshi.
             EXPECT_EQ(
                 plan,
                 (PaymentPlan{{paid, instruction, change(1'000'000 - 250'000 - 1)}, 1, 1'000'000}));
         },
         filled(QStringLiteral(R"({"op":"planPayment","fromAddress":")") + addressOne +
                    QStringLiteral(R"(",)") + utxos + QStringLiteral(R"(,"toAddress":")") +
                    addressTwo + QStringLiteral(R"(","amount":"250000","data":")") + pegOutOne +
                    QStringLiteral(R"(","feeRate":0})"),
                coin.values)},
        {"buildPayment",
         [&coin] {
             // The request carries the key in place of the sender's address. A signed transaction
             // can't be compared with a fixed text here, so it is checked against the plan for the
             // same coins, amount, data and rate.
             const SignedTransaction built = WalletCore::buildPayment(
                 secret(keyOne), coin.utxos, coin.rawTxs, addressTwo, 250'000, pegOutOne, 3);
             const PaymentPlan plan = WalletCore::planPayment(addressOne, coin.utxos, coin.rawTxs,
                                                              addressTwo, 250'000, pegOutOne, 3);
             EXPECT_EQ(built.fee, plan.fee);
             // Decoding the signed hex shows that the reported txid belongs to it, that it spends
             // the one coin, and that its outputs are those of the plan in the same order.
             const DecodedTransaction decoded = WalletCore::decodeTx(built.hex);
             EXPECT_EQ(decoded.txid, built.txid);
             EXPECT_EQ(decoded.inputs,
                       std::vector<QString>{coin.funding.txid + QStringLiteral(":0")});
             EXPECT_EQ(decoded.outputs, plan.outputs);
             // The steps above sent three requests of their own. Clearing them and building once
             // more leaves the single buildPayment request that the test counts and compares.
             CoreTap::reset();
             WalletCore::buildPayment(secret(keyOne), coin.utxos, coin.rawTxs, addressTwo, 250'000,
                                      pegOutOne, 3);
         },
         filled(QStringLiteral(R"({"op":"buildPayment","key":")") + keyOne +
                    QStringLiteral(R"(",)") + utxos + QStringLiteral(R"(,"toAddress":")") +
                    addressTwo + QStringLiteral(R"(","amount":"250000","data":")") + pegOutOne +
                    QStringLiteral(R"(","feeRate":3})"),
                coin.values)},
    };
}

class Requests : public CoreClientTest {};

// Requests are compared as parsed objects, so a missing, extra or differently typed member fails
// the test but the order of members doesn't matter.
TEST_F(Requests, EachBuilderSendsExactlyItsFieldsAndReadsTheRealAnswer) {
    const CoinOfKeyOne coin;
    for (const RequestCase& c : requestCases(coin)) {
        SCOPED_TRACE(c.name);
        CoreTap::reset();
        c.run();
        // One request for each builder: a second one would mean that the client asks the core for
        // more than the caller wanted. The assertion also guards back() below against an empty
        // list.
        ASSERT_EQ(CoreTap::requests().size(), 1u);
        const std::string& sent = CoreTap::requests().back();
        EXPECT_EQ(lastRequest(), jsonObject(c.request)) << sent;
        // Compact: none of these values holds white space.
        EXPECT_EQ(sent.find_first_of(" \n"), std::string::npos) << sent;
    }
}

// 2^63 is one more than the largest signed 64-bit integer, which is the widest integer a Qt JSON
// value keeps exactly. The client refuses it by itself, with the bare "bad request" and no detail
// after it, and nothing reaches the core.
TEST_F(Requests, FeeRatesBeyondWhatAJsonNumberHoldsAreRefusedBeforeTheCall) {
    const CoinOfKeyOne coin;
    const auto error = coreErrorOf([&] {
        WalletCore::planPayment(addressOne, coin.utxos, coin.rawTxs, addressTwo, 250'000,
                                std::nullopt, quint64(1) << 63);
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), QStringLiteral("bad request"));
    EXPECT_TRUE(CoreTap::requests().empty());
}

// The second amount is 84 million LTC, 84,000,000 x 100,000,000 litoshis. As text it doesn't
// depend on how a JSON reader treats large numbers.
TEST_F(Requests, AmountsTravelAsPlainDecimalTextsOfLitoshis) {
    const CoinOfKeyOne coin;
    for (const quint64 amount : {quint64(2'500'000), quint64(8'400'000'000'000'000)}) {
        // Both amounts exceed the coin of 1,000,000, so planning can't succeed. The error is
        // caught and dropped because only the request that was sent matters here.
        coreErrorOf([&] {
            WalletCore::planPayment(addressOne, coin.utxos, coin.rawTxs, addressTwo, amount,
                                    std::nullopt, 2);
        });
        EXPECT_EQ(lastRequest().value(u"amount"), QString::number(amount));
    }
}

struct FailureCase {
    const char* name;
    std::function<void()> run;
    QString message;
    // Cases that leave this out expect an error without any code, not merely one whose code goes
    // unchecked.
    std::optional<QString> code = std::nullopt;  // coins that fall short have one
};

class CoreFailures : public CoreClientTest {};

// The messages are compared whole, which pins that the client passes on the core's sentence
// without adding to it or rewording it.
TEST_F(CoreFailures, ReachTheCallerAsTheCoreWroteThemWithTheirCode) {
    const CoinOfKeyOne coin;
    // The same point as signerKeys[0], written with both coordinates after the prefix 04. The
    // refusal is therefore about the encoding and not about the key.
    const QString uncompressedG = QStringLiteral(
        "0479be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798"
        "483ada7726a3c4655da4fbfc0e1108a8fd17b448a68554199c47d08ffb10d4b8");
    // Returns a callback to run later, so amount, rate and the raw transactions are copied into
    // it: the empty map passed below is a temporary that is gone by then. Only `coin` is held by
    // reference.
    const auto plan = [&coin](quint64 amount, const WalletCore::RawTransactions& rawTxs,
                              std::optional<quint64> rate) {
        return [&coin, amount, rawTxs, rate] {
            WalletCore::planPayment(addressOne, coin.utxos, rawTxs, addressTwo, amount,
                                    std::nullopt, rate);
        };
    };
    const FailureCase cases[] = {
        {"parseKey of a short text", [] { WalletCore::parseKey(u"nope"); },
         QStringLiteral("too short")},
        {"keyInfo of key 0", [] { WalletCore::keyInfo(secret(QString(64, u'0'))); },
         QStringLiteral("not a valid private key")},
        {"wif of a key that isn't hex", [] { WalletCore::wif(secret(QStringLiteral("abc"))); },
         QStringLiteral("key is not hex")},
        {"decodeAddress of Bitcoin's",
         [] {
             WalletCore::decodeAddress(
                 QStringLiteral("bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kdf3exm"));
         },
         QStringLiteral("address is for a different network")},
        {"decodeAddress of an MWEB address",
         [] {
             WalletCore::decodeAddress(
                 QStringLiteral("ltcmweb1qq0hdczfzp2mfl4g37gxuy7jx4pdw4z8vq5z7yyyn0w8uyxwhp6hkcqjnj"
                                "6z5ytq8lgrvj2gu3y4yhp34m0tr84ckz3cd6g5cgv6nlf2jjsukknch"));
         },
         QStringLiteral("MWEB addresses aren't supported; use an ltc1 address")},
        {"parseLtc of nine places", [] { WalletCore::parseLtc(QStringLiteral("1.123456789")); },
         QStringLiteral("enter an amount like 0.025")},
        {"parseLtc above 84 million",
         [] { WalletCore::parseLtc(QStringLiteral("84000000.00000001")); },
         QStringLiteral("more than 84 million LTC")},
        {"depositAddress of an uncompressed signer",
         [&] { WalletCore::depositAddress(addressOne, 1, {uncompressedG}); },
         QStringLiteral("signer keys must be compressed")},
        {"depositAddress of 2 of 1",
         [] { WalletCore::depositAddress(addressOne, 2, {signerKeys[0]}); },
         QStringLiteral("invalid signer set")},
        {"depositAddress of a signer that isn't hex",
         [] { WalletCore::depositAddress(addressOne, 1, {QStringLiteral("zz")}); },
         QStringLiteral("signer key is not hex")},
        {"pegOutData of a text that isn't an address",
         [] { WalletCore::pegOutData(QStringLiteral("nope")); }, QStringLiteral("too short")},
        {"decodeTx of one byte", [] { WalletCore::decodeTx(QStringLiteral("00")); },
         QStringLiteral("truncated transaction")},
        {"planPayment under the dust limit", plan(1000, coin.rawTxs, 2),
         QStringLiteral("the smallest payment on Litecoin is 5,460 litoshis (0.0000546 LTC)")},
        {"planPayment of nothing at rate 0", plan(0, coin.rawTxs, 0),
         QStringLiteral("the smallest payment is 1 litoshi")},
        {"planPayment of more than there is", plan(2'000'000, coin.rawTxs, std::nullopt),
         QStringLiteral("not enough confirmed LTC: have 0.01, need 0.02000282 including the fee"),
         QStringLiteral("notEnoughFunds")},
        {"planPayment without the raw transaction", plan(250'000, {}, 2),
         QStringLiteral("no transaction ") + coin.funding.txid},
        {"buildPayment with a key that owns none of the coins",
         [&coin] {
             WalletCore::buildPayment(secret(QString(63, u'0') + u'2'), coin.utxos, coin.rawTxs,
                                      addressOne, 250'000, std::nullopt, 2);
         },
         QStringLiteral("not enough confirmed LTC: have 0, need 0.0025 including the fee"),
         QStringLiteral("notEnoughFunds")},
    };
    // Most rows name the core's check in their message, so a row that trips an earlier check than
    // intended shows up as a different sentence. For example, 2,000,000 needs 2,000,000 + 282 =
    // 2,000,282 litoshis, written as 0.02000282.
    for (const FailureCase& c : cases) {
        const auto error = coreErrorOf(c.run);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->message(), c.message) << c.name;
        EXPECT_EQ(error->code(), c.code) << c.name;
    }
}

// Goes through call() directly, since the builders have no way to send an unknown operation. Only
// the beginning of the message is compared; the rest is left open.
TEST_F(CoreFailures, ARequestTheCoreCantDecodeIsItsBadRequest) {
    const auto error = coreErrorOf([] {
        WalletCore::call({{QStringLiteral("op"), QStringLiteral("frob")}});
    });
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->message().startsWith(QStringLiteral("bad request: unknown variant `frob`")))
        << error->message().toStdString();
    EXPECT_EQ(error->code(), std::nullopt);
}

// Qt writes a lone surrogate as a \u escape, which the core refuses to decode.
TEST_F(CoreFailures, ATextThatIsntUnicodeIsABadRequest) {
    // 0xd800 is the first half of a surrogate pair and has no second half here. Unlike the
    // client's own bare "bad request", the expected message goes on after a colon, which shows
    // that the core gave the refusal.
    const QString lone = QStringLiteral("ltc1q") + QChar(0xd800);
    const auto error = coreErrorOf([&] { WalletCore::decodeAddress(lone); });
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->message().startsWith(QStringLiteral("bad request: ")))
        << error->message().toStdString();
}

}  // namespace
}  // namespace kesto::test
