#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>
#include <map>
#include <vector>

#include "core_client_test.h"
#include "funding.h"
#include "services/core_client/wallet_core.h"

namespace kesto::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Private key 1, its public key G and its addresses and scripts on Litecoin mainnet.
const QString keyOne = u"0000000000000000000000000000000000000000000000000000000000000001"_s;
const QString wifOne = u"T33ydQRKp4FCW5LCLLUB7deioUMoveiwekdwUwyfRDeGZm76aUjV"_s;
const QString addressOne = u"ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9"_s;
const QString scriptOne = u"0014751e76e8199196d454941c45d1b3a323f1433bd6"_s;
// Key 2's address, and the deposit address of key 1's under the signers G, 2G, 3G, 2 of 3.
const QString addressTwo = u"ltc1qq6hag67dl53wl99vzg42z8eyzfz2xlkvz9zn23"_s;
const QString scriptTwo = u"001406afd46bcdfd22ef94ac122aa11f241244a37ecc"_s;
const std::vector<QString> signerKeys = {
    u"0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798"_s,
    u"02c6047f9441ed7d6d3045406e95c07cd85c778e4b8cef3ca7abac09b95c709ee5"_s,
    u"02f9308a019258c31049344f85f89d5229b531c845836f99b08601f113bce036f9"_s,
};
const QString depositOne = u"ltc1qmseazcp9ukse2pkj5qa5aamcr4788lcyednet9gkqrv6rf042n7sg7agsc"_s;
// The withdrawal instruction naming addressOne: "XJQT", kind 2, the program.
const QString pegOutOne = u"584a515402751e76e8199196d454941c45d1b3a323f1433bd6"_s;

SecretBytes secret(const QString& text) {
    return SecretBytes(text.toUtf8());
}

QString text(const SecretBytes& secret) {
    return QString::fromUtf8(secret.view());
}

// `json` with each "$name" replaced by its value.
QByteArray filled(QString json, const std::map<QString, QString>& values) {
    for (const auto& [name, value] : values) json.replace(u'$' + name, value);
    return json.toUtf8();
}

// Key 1's one coin of 1,000,000 litoshis, with its funding transaction.
struct CoinOfKeyOne {
    Funding funding = fundingTransaction({{1'000'000, scriptOne}}, '\x11');
    std::vector<Utxo> utxos = {{funding.txid, 0, u"1000000"_s, scriptOne, 6}};
    WalletCore::RawTransactions rawTxs = {{funding.txid, funding.hex}};
    std::map<QString, QString> values = {{u"txid"_s, funding.txid}, {u"hex"_s, funding.hex}};
};

struct RequestCase {
    const char* name;
    std::function<void()> run;  // calls the builder and checks what it read
    QByteArray request;         // exactly what it must send
};

std::vector<RequestCase> requestCases(const CoinOfKeyOne& coin) {
    const QString utxos = uR"("utxos":[{"txid":"$txid","vout":0,"value":"1000000","script":")"_s +
                          scriptOne + uR"(","confirmations":6}],"rawTxs":{"$txid":"$hex"})"_s;
    const PlannedOutput paid{250'000, scriptTwo, u"address"_s, addressTwo, std::nullopt};
    const PlannedOutput instruction{0, u"6a19"_s + pegOutOne, u"data"_s, std::nullopt, addressOne};
    const auto change = [](quint64 value) {
        return PlannedOutput{value, scriptOne, u"address"_s, addressOne, std::nullopt};
    };
    return {
        {"newKey",
         [] {
             const QString key = text(WalletCore::newKey());
             EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{64}$"_s).match(key).hasMatch())
                 << key.toStdString();
         },
         R"({"op":"newKey"})"},
        {"parseKey of a WIF", [] { EXPECT_EQ(text(WalletCore::parseKey(wifOne)), keyOne); },
         filled(uR"({"op":"parseKey","text":"$wif"})"_s, {{u"wif"_s, wifOne}})},
        {"keyInfo", [] { EXPECT_EQ(WalletCore::keyInfo(secret(keyOne)), addressOne); },
         filled(uR"({"op":"keyInfo","key":"$key"})"_s, {{u"key"_s, keyOne}})},
        {"wif", [] { EXPECT_EQ(text(WalletCore::wif(secret(keyOne))), wifOne); },
         filled(uR"({"op":"wif","key":"$key"})"_s, {{u"key"_s, keyOne}})},
        {"decodeAddress", [] { WalletCore::decodeAddress(addressOne); },
         filled(uR"({"op":"decodeAddress","address":"$a"})"_s, {{u"a"_s, addressOne}})},
        {"parseLtc", [] { EXPECT_EQ(WalletCore::parseLtc(u"1.5"_s), 150'000'000u); },
         R"({"op":"parseLtc","text":"1.5"})"},
        {"depositAddress",
         [] { EXPECT_EQ(WalletCore::depositAddress(addressOne, 2, signerKeys), depositOne); },
         filled(
             uR"({"op":"depositAddress","address":"$a","signers":{"required":2,"publicKeys":["$g1","$g2","$g3"]}})"_s,
             {{u"a"_s, addressOne},
              {u"g1"_s, signerKeys[0]},
              {u"g2"_s, signerKeys[1]},
              {u"g3"_s, signerKeys[2]}})},
        {"pegOutData", [] { EXPECT_EQ(WalletCore::pegOutData(addressOne), pegOutOne); },
         filled(uR"({"op":"pegOutData","address":"$a"})"_s, {{u"a"_s, addressOne}})},
        {"decodeTx",
         [&coin, change] {
             const DecodedTransaction decoded = WalletCore::decodeTx(coin.funding.hex);
             EXPECT_EQ(decoded.txid, coin.funding.txid);
             EXPECT_EQ(decoded.inputs, std::vector<QString>{QString(64, u'1') + u":0"_s});
             EXPECT_EQ(decoded.outputs, std::vector<PlannedOutput>{change(1'000'000)});
         },
         filled(uR"({"op":"decodeTx","hex":"$hex"})"_s, coin.values)},
        {"planPayment without data or fee rate",
         [&coin, paid, change] {
             const PaymentPlan plan =
                 WalletCore::planPayment(addressOne, coin.utxos, coin.rawTxs, addressTwo, 250'000,
                                         std::nullopt, std::nullopt);
             // 141 virtual bytes at the core's own rate of 2.
             EXPECT_EQ(plan,
                       (PaymentPlan{{paid, change(1'000'000 - 250'000 - 282)}, 282, 1'000'000}));
         },
         filled(uR"({"op":"planPayment","fromAddress":")"_s + addressOne + uR"(",)"_s + utxos +
                    uR"(,"toAddress":")"_s + addressTwo + uR"(","amount":"250000"})"_s,
                coin.values)},
        {"planPayment with data at rate 0",
         [&coin, paid, instruction, change] {
             const PaymentPlan plan = WalletCore::planPayment(addressOne, coin.utxos, coin.rawTxs,
                                                              addressTwo, 250'000, pegOutOne, 0);
             // At rate 0 the fee is a thousandth of the virtual size, at least 1 litoshi.
             EXPECT_EQ(
                 plan,
                 (PaymentPlan{{paid, instruction, change(1'000'000 - 250'000 - 1)}, 1, 1'000'000}));
         },
         filled(uR"({"op":"planPayment","fromAddress":")"_s + addressOne + uR"(",)"_s + utxos +
                    uR"(,"toAddress":")"_s + addressTwo + uR"(","amount":"250000","data":")"_s +
                    pegOutOne + uR"(","feeRate":0})"_s,
                coin.values)},
        {"buildPayment",
         [&coin] {
             const SignedTransaction built = WalletCore::buildPayment(
                 secret(keyOne), coin.utxos, coin.rawTxs, addressTwo, 250'000, pegOutOne, 3);
             const PaymentPlan plan = WalletCore::planPayment(addressOne, coin.utxos, coin.rawTxs,
                                                              addressTwo, 250'000, pegOutOne, 3);
             EXPECT_EQ(built.fee, plan.fee);
             const DecodedTransaction decoded = WalletCore::decodeTx(built.hex);
             EXPECT_EQ(decoded.txid, built.txid);
             EXPECT_EQ(decoded.inputs, std::vector<QString>{coin.funding.txid + u":0"_s});
             EXPECT_EQ(decoded.outputs, plan.outputs);
             CoreTap::reset();
             WalletCore::buildPayment(secret(keyOne), coin.utxos, coin.rawTxs, addressTwo, 250'000,
                                      pegOutOne, 3);
         },
         filled(uR"({"op":"buildPayment","key":")"_s + keyOne + uR"(",)"_s + utxos +
                    uR"(,"toAddress":")"_s + addressTwo + uR"(","amount":"250000","data":")"_s +
                    pegOutOne + uR"(","feeRate":3})"_s,
                coin.values)},
    };
}

class Requests : public CoreClientTest {};

TEST_F(Requests, EachBuilderSendsExactlyItsFieldsAndReadsTheRealAnswer) {
    const CoinOfKeyOne coin;
    for (const RequestCase& c : requestCases(coin)) {
        SCOPED_TRACE(c.name);
        CoreTap::reset();
        c.run();
        ASSERT_EQ(CoreTap::requests().size(), 1u);
        const std::string& sent = CoreTap::requests().back();
        EXPECT_EQ(lastRequest(), jsonObject(c.request)) << sent;
        // Compact: none of these values holds white space.
        EXPECT_EQ(sent.find_first_of(" \n"), std::string::npos) << sent;
    }
}

TEST_F(Requests, FeeRatesBeyondWhatAJsonNumberHoldsAreRefusedBeforeTheCall) {
    const CoinOfKeyOne coin;
    const auto error = coreErrorOf([&] {
        WalletCore::planPayment(addressOne, coin.utxos, coin.rawTxs, addressTwo, 250'000,
                                std::nullopt, quint64(1) << 63);
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), u"bad request"_s);
    EXPECT_TRUE(CoreTap::requests().empty());
}

TEST_F(Requests, AmountsTravelAsPlainDecimalTextsOfLitoshis) {
    const CoinOfKeyOne coin;
    for (const quint64 amount : {quint64(2'500'000), quint64(8'400'000'000'000'000)}) {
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
};

class CoreFailures : public CoreClientTest {};

TEST_F(CoreFailures, ReachTheCallerAsTheCoreWroteThemWithoutACode) {
    const CoinOfKeyOne coin;
    const QString uncompressedG =
        u"0479be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798"
        "483ada7726a3c4655da4fbfc0e1108a8fd17b448a68554199c47d08ffb10d4b8"_s;
    const auto plan = [&coin](quint64 amount, const WalletCore::RawTransactions& rawTxs,
                              std::optional<quint64> rate) {
        return [&coin, amount, rawTxs, rate] {
            WalletCore::planPayment(addressOne, coin.utxos, rawTxs, addressTwo, amount,
                                    std::nullopt, rate);
        };
    };
    const FailureCase cases[] = {
        {"parseKey of a short text", [] { WalletCore::parseKey(u"nope"); }, u"too short"_s},
        {"keyInfo of key 0", [] { WalletCore::keyInfo(secret(QString(64, u'0'))); },
         u"not a valid private key"_s},
        {"wif of a key that isn't hex", [] { WalletCore::wif(secret(u"abc"_s)); },
         u"key is not hex"_s},
        {"decodeAddress of Bitcoin's",
         [] { WalletCore::decodeAddress(u"bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kdf3exm"_s); },
         u"address is for a different network"_s},
        {"decodeAddress of an MWEB address",
         [] {
             WalletCore::decodeAddress(
                 u"ltcmweb1qq0hdczfzp2mfl4g37gxuy7jx4pdw4z8vq5z7yyyn0w8uyxwhp6hkcqjnj6z5ytq8lgrvj2gu3y4yhp34m0tr84ckz3cd6g5cgv6nlf2jjsukknch"_s);
         },
         u"MWEB addresses aren't supported; use an ltc1 address"_s},
        {"parseLtc of nine places", [] { WalletCore::parseLtc(u"1.123456789"_s); },
         u"enter an amount like 0.025"_s},
        {"parseLtc above 84 million", [] { WalletCore::parseLtc(u"84000000.00000001"_s); },
         u"more than 84 million LTC"_s},
        {"depositAddress of an uncompressed signer",
         [&] { WalletCore::depositAddress(addressOne, 1, {uncompressedG}); },
         u"signer keys must be compressed"_s},
        {"depositAddress of 2 of 1",
         [] { WalletCore::depositAddress(addressOne, 2, {signerKeys[0]}); },
         u"invalid signer set"_s},
        {"depositAddress of a signer that isn't hex",
         [] { WalletCore::depositAddress(addressOne, 1, {u"zz"_s}); }, u"signer key is not hex"_s},
        {"pegOutData of a text that isn't an address", [] { WalletCore::pegOutData(u"nope"_s); },
         u"too short"_s},
        {"decodeTx of one byte", [] { WalletCore::decodeTx(u"00"_s); }, u"truncated transaction"_s},
        {"planPayment under the dust limit", plan(1000, coin.rawTxs, 2),
         u"the smallest payment on Litecoin is 5,460 litoshis (0.0000546 LTC)"_s},
        {"planPayment of nothing at rate 0", plan(0, coin.rawTxs, 0),
         u"the smallest payment is 1 litoshi"_s},
        {"planPayment of more than there is", plan(2'000'000, coin.rawTxs, std::nullopt),
         u"not enough confirmed LTC: have 0.01, need 0.02000282 including the fee"_s},
        {"planPayment without the raw transaction", plan(250'000, {}, 2),
         u"no transaction "_s + coin.funding.txid},
        {"buildPayment with a key that owns none of the coins",
         [&coin] {
             WalletCore::buildPayment(secret(QString(63, u'0') + u'2'), coin.utxos, coin.rawTxs,
                                      addressOne, 250'000, std::nullopt, 2);
         },
         u"not enough confirmed LTC: have 0, need 0.0025 including the fee"_s},
    };
    for (const FailureCase& c : cases) {
        const auto error = coreErrorOf(c.run);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->message(), c.message) << c.name;
        EXPECT_EQ(error->code(), std::nullopt) << c.name;
    }
}

TEST_F(CoreFailures, ARequestTheCoreCantDecodeIsItsBadRequest) {
    const auto error = coreErrorOf([] { WalletCore::call({{u"op"_s, u"frob"_s}}); });
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->message().startsWith(u"bad request: unknown variant `frob`"_s))
        << error->message().toStdString();
    EXPECT_EQ(error->code(), std::nullopt);
}

// Qt writes a lone surrogate as a \u escape, which the core refuses to decode.
TEST_F(CoreFailures, ATextThatIsntUnicodeIsABadRequest) {
    const QString lone = u"ltc1q"_s + QChar(0xd800);
    const auto error = coreErrorOf([&] { WalletCore::decodeAddress(lone); });
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->message().startsWith(u"bad request: "_s)) << error->message().toStdString();
}

}  // namespace
}  // namespace kesto::test
