/*
 * Decodes sample bridge answers into records and checks both outcomes: the values of a good answer
 * and the exact message of the DecodingError for a bad one. The samples at the top are whole and
 * valid; the tests of failures mostly parse one, alter a single value with changed() and hand it
 * to failureOf, which turns the thrown error into text. expectKeyRules and expectRefused run that
 * path over tables of keys and bad values. Further tests cover what the records do once decoded:
 * equality and hashing, the choice of a confirmation tier, and the sentences made from them.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QLocale>
#include <QSet>

#include <string_view>
#include <utility>
#include <vector>

#include "services/bridge/bridge_records.h"
#include "services/network.h"
#include "services/server_text.h"

namespace kesto {
namespace {

// The text must be one that readSigned accepts, since value() throws on an empty optional. The
// sign is held beside the size: "-0.25" is 25,000,000 litoshis with the minus flag set.
SignedAmount ltc(QStringView text) {
    return StrictDecimalLtc::readSigned(text).value();
}

// Amounts are texts and counts are numbers, and the decoder holds to that difference. Every key
// that the tests call optional is present, because removing a key that was never there would pass
// without testing anything.
const char* const bridgeInfoAnswer = R"({
  "litecoinNetwork": "mainnet",
  "kestoNetwork": "kesto-mainnet",
  "pegAddress": "ltc1qv8cwp6s6r2u5h0e8d4mcn2xk6l3fh0ddnpaq9y",
  "reserveAddress": "kst1q9z5r6lw0y8x2c4e6g7h3j5k8m0n2p4q6r8s0tu",
  "signers": {
    "required": 2,
    "publicKeys": [
      "0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798",
      "02c6047f9441ed7d6d3045406e95c07cd85c778e4b8cef3ca7abac09b95c709ee5",
      "02f9308a019258c31049344f85f89d5229b531c845836f99b08601f113bce036f9"
    ]
  },
  "depositConfirmations": 6,
  "vmFee": "0.001",
  "ltcFeeRate": 3,
  "payoutFee": "0.00021",
  "minDeposit": "0.01",
  "minPegOut": "0.02",
  "maxDeposit": "50",
  "maxCirculating": "10000",
  "ltcWallet": true,
  "confirmationTiers": [
    {"upTo": "0.1", "confirmations": 1},
    {"upTo": "1", "confirmations": 3}
  ],
  "version": "1.4.2",
  "motd": {"text": "Beta", "until": 1767225600}
})";

// The optional objects litecoinSync, audit and paused are filled in, so that a path such as
// "audit.locked" reaches a key inside them.
const char* const bridgeStatusAnswer = R"({
  "kestoHeight": 1204417,
  "litecoinHeight": 2876543,
  "litecoinSync": {"headers": 2876545, "progress": 0.99998, "syncing": false},
  "audit": {"locked": "1250.5", "circulating": "1249.75", "solvent": true},
  "paused": {"reason": "Signer maintenance until 14:00 UTC."},
  "litecoinBlockTime": 1765800000
})";

// Two units meet here: confirmed, pending and net are decimal LTC, while a coin's value is a count
// of litoshis, so the "150000000" of the first coin equals the "1.5" of confirmed. The first
// history entry has no time, which puts the absent case in the sample itself.
const char* const addressViewAnswer = R"({
  "address": "ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9",
  "confirmed": "1.5",
  "pending": "-0.25",
  "utxos": [
    {
      "txid": "4a5e1e4baab89f3a32518a88c31bc87f618f76673e2cc77ab2127b7afdeda33b",
      "vout": 1,
      "value": "150000000",
      "script": "0014751e76e8199196d454941c45d1b3a323f1433bd6",
      "confirmations": 12
    },
    {
      "txid": "0e3e2357e806b6cdb1f70b54c3a3a17b6714ee1f0e68bebb44a74b1efd512098",
      "vout": 0,
      "value": "25000000",
      "script": "0014751e76e8199196d454941c45d1b3a323f1433bd6",
      "confirmations": 0
    }
  ],
  "history": [
    {
      "txid": "0e3e2357e806b6cdb1f70b54c3a3a17b6714ee1f0e68bebb44a74b1efd512098",
      "net": "-0.25",
      "confirmations": 0
    },
    {
      "txid": "4a5e1e4baab89f3a32518a88c31bc87f618f76673e2cc77ab2127b7afdeda33b",
      "net": "1.75",
      "confirmations": 12,
      "time": 1765790000
    }
  ]
})";

// The three entries show `credited` in its three forms: an amount, null and absent. The root is an
// array, so paths into this sample begin with an index, as in "1.vout".
const char* const depositsAnswer = R"([
  {
    "txid": "9b0fc92260312ce44e74ef369f5c66bbb85848f2eddd5a7a1cde251e54ccfdd5",
    "vout": 0,
    "amount": "0.5",
    "confirmations": 6,
    "required": 6,
    "status": "credited",
    "credited": "0.499",
    "creditTxid": "d5ada064c6417ca25c4308bd158c34b77e1c0eca2a73cda16c737e7424afba2f"
  },
  {
    "txid": "b1fea52486ce0c62bb442b530a3f0132b826c74e473d1f2c220bfa78111c5082",
    "vout": 3,
    "amount": "75",
    "confirmations": 2,
    "required": 6,
    "status": "held",
    "reason": "Above the beta limit of 50 LTC; it will be refunded.",
    "credited": null
  },
  {
    "txid": "e9a66845e05d5abc0ad04ec80f774a7e585c6e8db975962d069a522137b80c1d",
    "vout": 1,
    "amount": "0.02",
    "confirmations": 1,
    "required": 1,
    "status": "crediting"
  }
])";

const char* const pegOutAnswer = R"({
  "status": "paid",
  "pays": "0.4998",
  "paymentTxid": "f4184fc596403b9d638783cf57adfe4c75c605f6356fbc91338530e9831e9e16",
  "paymentConfirmations": 2
})";

// The second coin has no height, so that one sample covers a coin with a height and one without.
const char* const scanStatusAnswer = R"({
  "status": "done",
  "progress": 100,
  "utxos": [
    {
      "txid": "4a5e1e4baab89f3a32518a88c31bc87f618f76673e2cc77ab2127b7afdeda33b",
      "vout": 2,
      "script": "76a91462e907b15cbf27d5425399ebf6f0fb50ebb88f1888ac",
      "value": "1000000",
      "height": 2870001
    },
    {
      "txid": "0e3e2357e806b6cdb1f70b54c3a3a17b6714ee1f0e68bebb44a74b1efd512098",
      "vout": 0,
      "script": "0014751e76e8199196d454941c45d1b3a323f1433bd6",
      "value": "42"
    }
  ]
})";

// Gives an object or an array only; tests that need a bare text or number as the whole answer
// build the QJsonValue themselves. Text that doesn't parse records a failure and comes back as an
// empty object, so the messages that follow it may be misleading.
QJsonValue parse(const char* json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// `root` with the value at `path` ("signers.publicKeys.1") replaced, or removed when nothing.
QJsonValue changed(const QJsonValue& root, QStringView path,
                   const std::optional<QJsonValue>& replacement) {
    // Takes the first step off the path and recurses with the rest: "signers.publicKeys.1" goes
    // through two objects and ends at index 1 of an array. No replacement removes the value,
    // whereas a replacement of QJsonValue::Null writes a null, and the two give different
    // messages.
    const qsizetype dot = path.indexOf(u'.');
    const QStringView step = dot < 0 ? path : path.first(dot);
    bool isIndex = false;
    const int index = step.toInt(&isIndex);
    // A step that reads as a number is always an array index, even where the value is an object,
    // so these paths can't name an object key made of digits.
    if (isIndex) {
        // A copy is edited and returned, and each level above stores the copy it gets back, so
        // `root` keeps its value and one parsed sample can serve many cases. The index must
        // already exist in the array.
        QJsonArray array = root.toArray();
        if (dot >= 0) {
            array[index] = changed(array.at(index), path.sliced(dot + 1), replacement);
        } else if (replacement) {
            array[index] = *replacement;
        } else {
            array.removeAt(index);
        }
        return array;
    }
    // A value that isn't an object gives an empty one here, so a path through an absent key
    // creates it instead of failing. A misspelt path therefore adds a stray key and leaves the
    // real one as it was.
    QJsonObject object = root.toObject();
    const QString key = step.toString();
    if (dot >= 0) {
        object[key] = changed(object.value(key), path.sliced(dot + 1), replacement);
    } else if (replacement) {
        object[key] = *replacement;
    } else {
        object.remove(key);
    }
    return object;
}

// The decoder's message for `value`, or nothing when it decodes.
template <class T>
std::optional<std::string> failureOf(const QJsonValue& value) {
    // Only a DecodingError becomes text; an exception of another type passes through and fails the
    // test. The decoded value is dropped. The empty second argument stands for the root, which the
    // messages call "the answer".
    try {
        JsonValueDecoder<T>::decode(value, {});
        return std::nullopt;
    } catch (const DecodingError& error) {
        return error.what();
    }
}

// Every required key, removed or null, fails the whole answer naming the key; every optional
// key may be absent or null.
template <class T>
void expectKeyRules(const char* answer, std::initializer_list<const char*> required,
                    std::initializer_list<const char*> optional) {
    const QJsonValue good = parse(answer);
    // The sample has to decode before it is altered, or a later failure couldn't be put down to
    // the one key changed. The ASSERT leaves this helper only; the calling test goes on after it.
    ASSERT_EQ(failureOf<T>(good), std::nullopt);
    // "utxos.0.script" is written "utxos[0].script" in the messages.
    const auto quoted = [](const QString& path) {
        std::string text;
        for (const QString& step : path.split(u'.')) {
            bool isIndex = false;
            step.toInt(&isIndex);
            if (isIndex) {
                text += '[' + step.toStdString() + ']';
            } else {
                // The dot goes before a name and only when something precedes it, so "0.txid"
                // becomes "[0].txid" with no leading dot, and "signers.required" is left as it is.
                if (!text.empty()) text += '.';
                text += step.toStdString();
            }
        }
        return '"' + text + '"';
    };
    for (const char* key : required) {
        const QString path = QString::fromUtf8(key);
        EXPECT_EQ(failureOf<T>(changed(good, path, std::nullopt)), quoted(path) + " is missing");
        // Null has a message of its own, distinct from that of a missing key. What follows "where"
        // depends on the type the key expects, so only the beginning is compared.
        const std::optional<std::string> nullFailure =
            failureOf<T>(changed(good, path, QJsonValue::Null));
        // Must stop here when null was accepted, since the next line reads through the optional.
        ASSERT_TRUE(nullFailure) << key << " accepted null";
        EXPECT_TRUE(nullFailure->starts_with(quoted(path) + " holds null where ")) << *nullFailure;
    }
    for (const char* key : optional) {
        const QString path = QString::fromUtf8(key);
        // This shows only that the answer still decodes; what the field then holds is checked in
        // the tests that decode a record.
        EXPECT_EQ(failureOf<T>(changed(good, path, std::nullopt)), std::nullopt) << key;
        EXPECT_EQ(failureOf<T>(changed(good, path, QJsonValue::Null)), std::nullopt) << key;
    }
}

// One replacement and its full message. The path is written for changed(), with dots before
// indexes, while the message has the decoder's form: "signers.publicKeys.1" against
// "signers.publicKeys[1]".
struct BadField {
    const char* path;
    QJsonValue value;
    const char* message;
};

template <class T>
void expectRefused(const char* answer, std::initializer_list<BadField> cases) {
    const QJsonValue good = parse(answer);
    for (const BadField& c : cases) {
        // Each case starts again from the good answer, so the cases can't affect one another. If
        // the decoder takes the value, failureOf gives nothing, which equals no message, and the
        // case fails.
        EXPECT_EQ(failureOf<T>(changed(good, QString::fromUtf8(c.path), c.value)),
                  std::string(c.message))
            << c.path;
    }
}

TEST(BridgeInfo, DecodesTheBridgesAnswer) {
    const BridgeInfo info = BridgeInfo::fromJson(parse(bridgeInfoAnswer));
    EXPECT_EQ(info.litecoinNetwork, "mainnet");
    EXPECT_EQ(info.kestoNetwork, "kesto-mainnet");
    EXPECT_EQ(info.pegAddress, "ltc1qv8cwp6s6r2u5h0e8d4mcn2xk6l3fh0ddnpaq9y");
    EXPECT_EQ(info.reserveAddress, "kst1q9z5r6lw0y8x2c4e6g7h3j5k8m0n2p4q6r8s0tu");
    EXPECT_EQ(info.signers.required, 2);
    ASSERT_EQ(info.signers.publicKeys.size(), 3u);
    EXPECT_EQ(info.signers.publicKeys[2],
              "02f9308a019258c31049344f85f89d5229b531c845836f99b08601f113bce036f9");
    EXPECT_EQ(info.depositConfirmations, 6);
    // One LTC is 100,000,000 litoshis, so "0.001" reads as 100,000 and the payout fee of "0.00021"
    // below as 21,000.
    EXPECT_EQ(info.vmFee, SignedAmount{Litoshis(100'000)});
    EXPECT_EQ(info.ltcFeeRate, 3);
    EXPECT_EQ(info.payoutFee, StrictTermFee(SignedAmount{Litoshis(21'000)}));
    // The three limits stay texts, whereas maxCirculating is read into an amount: 10,000 LTC is
    // 1,000,000,000,000 litoshis.
    EXPECT_EQ(info.minDeposit, "0.01");
    EXPECT_EQ(info.minPegOut, "0.02");
    EXPECT_EQ(info.maxDeposit, "50");
    EXPECT_EQ(info.maxCirculating, Litoshis(1'000'000'000'000));
    EXPECT_EQ(info.ltcWallet, true);
    ASSERT_TRUE(info.confirmationTiers);
    ASSERT_EQ(info.confirmationTiers->size(), 2u);
    EXPECT_EQ(info.confirmationTiers->at(1).upTo, Litoshis(100'000'000));
    EXPECT_EQ(info.confirmationTiers->at(1).confirmations, 3);
}

// A fee that isn't an amount is held as nothing, never as a number the bridge didn't send; the
// answer still decodes, with the limits as the bridge wrote them (the wallet core reads them).
// An absent payout fee is told apart from an unreadable one.
TEST(BridgeInfo, HoldsATermThatDoesNotReadAsNothing) {
    // The last text is one litoshi above the supply of 84,000,000 LTC: it has the form of an
    // amount but is out of range, and so is held as nothing like the others.
    for (const char* text : {"lots", "0.5x", "-1", "1e3", "84000000.00000001"}) {
        SCOPED_TRACE(text);
        QJsonValue answer = parse(bridgeInfoAnswer);
        for (const char16_t* key : {u"vmFee", u"payoutFee", u"minDeposit", u"maxDeposit"}) {
            answer = changed(answer, key, QJsonValue(QString::fromUtf8(text)));
        }
        const BridgeInfo info = BridgeInfo::fromJson(answer);
        EXPECT_EQ(info.minDeposit, QString::fromUtf8(text));
        EXPECT_EQ(info.maxDeposit, QString::fromUtf8(text));
        // minPegOut was left alone, so it shows that the unreadable terms around it don't disturb
        // a good one.
        EXPECT_EQ(info.minPegOut, "0.02");
        // "-1" is the one text of the five that vmFee does read, because a signed amount can hold
        // it: 100,000,000 litoshis with the minus flag set.
        if (std::string_view(text) == "-1") {
            EXPECT_EQ(info.vmFee, (SignedAmount{Litoshis(100'000'000), true}));
        } else {
            EXPECT_EQ(info.vmFee, std::nullopt);
            // payoutFee has two layers. The outer one is empty when the key is absent; here it is
            // filled and the inner one is empty, which means that a fee was sent but didn't read.
            ASSERT_TRUE(info.payoutFee);
            EXPECT_EQ(*info.payoutFee, std::nullopt);
        }
    }
}

TEST(BridgeInfo, LeavesOutTheOptionalFields) {
    QJsonObject answer = parse(bridgeInfoAnswer).toObject();
    for (const char* key : {"ltcFeeRate", "payoutFee", "ltcWallet", "confirmationTiers"}) {
        answer.remove(QString::fromUtf8(key));
    }
    const BridgeInfo info = BridgeInfo::fromJson(answer);
    EXPECT_EQ(info.ltcFeeRate, std::nullopt);
    EXPECT_EQ(info.payoutFee, std::nullopt);
    EXPECT_EQ(info.ltcWallet, std::nullopt);
    EXPECT_FALSE(info.confirmationTiers);
    // The same answer, already without its four optional keys, now loses a required one as well.
    // The message names vmFee alone, so the earlier absences aren't what fails.
    answer.remove(QStringLiteral("vmFee"));
    EXPECT_EQ(failureOf<BridgeInfo>(answer), R"("vmFee" is missing)");
}

TEST(BridgeInfo, FailsWithoutARequiredKey) {
    // An optional list doesn't make its contents optional: confirmationTiers may be absent, but a
    // tier that is present needs both upTo and confirmations.
    expectKeyRules<BridgeInfo>(
        bridgeInfoAnswer,
        {"litecoinNetwork", "kestoNetwork", "pegAddress", "reserveAddress", "signers",
         "signers.required", "signers.publicKeys", "depositConfirmations", "vmFee", "minDeposit",
         "minPegOut", "maxDeposit", "maxCirculating", "confirmationTiers.0.upTo",
         "confirmationTiers.1.confirmations"},
        {"ltcFeeRate", "payoutFee", "ltcWallet", "confirmationTiers"});
}

TEST(BridgeInfo, RefusesAValueOfAnotherType) {
    // A number with a fraction is quoted by value, as in "holds 2.5", while a value of the wrong
    // kind is named by its kind, as in "holds text". Nothing is converted: "2" isn't taken for a
    // number, 1 isn't taken for true, and 0.001 isn't taken for an amount, which has to come as
    // text.
    expectRefused<BridgeInfo>(
        bridgeInfoAnswer,
        {
            {"ltcFeeRate", 2.5, R"("ltcFeeRate" holds 2.5 where a whole number is expected)"},
            {"ltcFeeRate", "2", R"("ltcFeeRate" holds text where a whole number is expected)"},
            {"depositConfirmations", true,
             R"("depositConfirmations" holds a boolean where a whole number is expected)"},
            {"vmFee", 0.001, R"("vmFee" holds a number where text is expected)"},
            {"ltcWallet", "true", R"("ltcWallet" holds text where true or false is expected)"},
            {"ltcWallet", 1, R"("ltcWallet" holds a number where true or false is expected)"},
            {"signers", QJsonArray(), R"("signers" holds an array where an object is expected)"},
            {"signers.required", "2",
             R"("signers.required" holds text where a whole number is expected)"},
            {"signers.publicKeys", "02c6",
             R"("signers.publicKeys" holds text where an array is expected)"},
            {"signers.publicKeys.1", 2,
             R"("signers.publicKeys[1]" holds a number where text is expected)"},
            {"confirmationTiers", QJsonObject(),
             R"("confirmationTiers" holds an object where an array is expected)"},
            {"confirmationTiers.1", "1",
             R"("confirmationTiers[1]" holds text where an object is expected)"},
            {"confirmationTiers.1.upTo", 1,
             R"("confirmationTiers[1].upTo" holds a number where text is expected)"},
        });
}

TEST(BridgeInfo, IgnoresKeysItDoesNotList) {
    // changed() creates the key, since "threshold" isn't in the sample's signers object.
    const QJsonValue answer =
        changed(parse(bridgeInfoAnswer), u"signers.threshold", QJsonValue("2-of-3"));
    EXPECT_EQ(BridgeInfo::fromJson(answer).signers.required, 2);
    // A key that differs from a listed one only in case is added beside it, and the answer still
    // decodes.
    EXPECT_EQ(failureOf<BridgeInfo>(changed(answer, u"LitecoinNetwork", QJsonValue("x"))),
              std::nullopt);
}

TEST(BridgeInfo, RefusesAnAnswerThatIsNoObject) {
    // At the root there is no key to name, so the message begins with "the answer" in place of a
    // quoted path.
    EXPECT_EQ(failureOf<BridgeInfo>(parse("[1, 2]")),
              "the answer holds an array where an object is expected");
    EXPECT_EQ(failureOf<BridgeInfo>(QJsonValue("info")),
              "the answer holds text where an object is expected");
}

TEST(WholeNumbers, KeepSixtyFourBitsAndRefuseFractions) {
    struct Case {
        const char* json;
        // Nothing here means that the number must be refused, and only then is `message` read; the
        // rows that decode leave it null.
        std::optional<qint64> value;
        const char* message;
    };
    // 9007199254740993 is 2^53 + 1, which a double can't hold, so its row passes only if the
    // integer is never rounded through one. "2.0" and "1e3" are whole in value and are taken
    // despite their form. 9223372036854775808 is one above the 64-bit maximum, and the message
    // shows it as 9223372036854776000 because by then it is a double.
    const Case cases[] = {
        {"0", 0, nullptr},
        {"-7", -7, nullptr},
        {"9007199254740993", 9'007'199'254'740'993, nullptr},
        {"9223372036854775807", std::numeric_limits<qint64>::max(), nullptr},
        {"-9223372036854775808", std::numeric_limits<qint64>::min(), nullptr},
        {"2.0", 2, nullptr},
        {"1e3", 1'000, nullptr},
        {"2.5", std::nullopt, R"("litecoinBlockTime" holds 2.5 where a whole number is expected)"},
        {"-0.5", std::nullopt,
         R"("litecoinBlockTime" holds -0.5 where a whole number is expected)"},
        {"1e-3", std::nullopt,
         R"("litecoinBlockTime" holds 0.001 where a whole number is expected)"},
        {"9223372036854775808", std::nullopt,
         R"("litecoinBlockTime" holds 9223372036854776000, beyond the 64-bit range of a whole number)"},
        {"1e300", std::nullopt,
         R"("litecoinBlockTime" holds 1e+300, beyond the 64-bit range of a whole number)"},
        {R"("12")", std::nullopt,
         R"("litecoinBlockTime" holds text where a whole number is expected)"},
    };
    // A time, unlike a height, may be any whole number.
    for (const Case& c : cases) {
        // The number is pasted in as text and then parsed, so that its written form, such as "1e3"
        // or "2.0", goes through the JSON parser as it would in a real answer.
        const std::string answer =
            std::string(R"({"litecoinHeight": 1, "kestoHeight": 1, "litecoinBlockTime": )") +
            c.json + "}";
        const QJsonValue value = parse(answer.c_str());
        if (c.value) {
            EXPECT_EQ(BridgeStatus::fromJson(value).litecoinBlockTime, *c.value) << c.json;
        } else {
            EXPECT_EQ(failureOf<BridgeStatus>(value), std::string(c.message)) << c.json;
        }
    }
}

// A height below 0 would show as "KESTO block -5": it fails the answer, naming the key.
TEST(BlockHeights, AreWholeNumbersFromZeroUp) {
    // Two checks run in order: first that the number is whole, then that it is at least 0. So -5
    // is refused as a block height, but -0.5 already fails as a whole number.
    expectRefused<BridgeStatus>(
        bridgeStatusAnswer,
        {
            {"kestoHeight", -5, R"("kestoHeight" holds -5 where a block height is expected)"},
            {"litecoinHeight", -1, R"("litecoinHeight" holds -1 where a block height is expected)"},
            {"litecoinSync.headers", -2,
             R"("litecoinSync.headers" holds -2 where a block height is expected)"},
            {"kestoHeight", -0.5, R"("kestoHeight" holds -0.5 where a whole number is expected)"},
            {"kestoHeight", "5", R"("kestoHeight" holds text where a whole number is expected)"},
        });
    expectRefused<ScanStatus>(
        scanStatusAnswer,
        {{"utxos.0.height", -1, R"("utxos[0].height" holds -1 where a block height is expected)"}});
    // 0 is the lowest height taken. The answer is also the smallest that decodes, with nothing but
    // the two required keys.
    const BridgeStatus genesis =
        BridgeStatus::fromJson(parse(R"({"kestoHeight": 0, "litecoinHeight": 0})"));
    EXPECT_EQ(genesis.kestoHeight, 0);
    EXPECT_EQ(genesis.litecoinHeight, 0);
    const ScanStatus atGenesis =
        ScanStatus::fromJson(changed(parse(scanStatusAnswer), u"utxos.0.height", 0));
    EXPECT_EQ(atGenesis.utxos->at(0).height, 0);
}

TEST(BridgeStatus, DecodesTheBridgesAnswer) {
    const BridgeStatus status = BridgeStatus::fromJson(parse(bridgeStatusAnswer));
    EXPECT_EQ(status.kestoHeight, 1'204'417);
    EXPECT_EQ(status.litecoinHeight, 2'876'543);
    ASSERT_TRUE(status.litecoinSync);
    EXPECT_EQ(status.litecoinSync->headers, 2'876'545);
    EXPECT_DOUBLE_EQ(status.litecoinSync->progress, 0.99998);
    EXPECT_FALSE(status.litecoinSync->syncing);
    ASSERT_TRUE(status.audit);
    // 1250.5 LTC is 125,050,000,000 litoshis, and 1249.75 LTC is 124,975,000,000.
    EXPECT_EQ(status.audit->locked, Litoshis(125'050'000'000));
    EXPECT_EQ(status.audit->circulating, Litoshis(124'975'000'000));
    EXPECT_TRUE(status.audit->solvent);
    ASSERT_TRUE(status.paused);
    EXPECT_EQ(status.paused->reason, "Signer maintenance until 14:00 UTC.");
    EXPECT_EQ(status.litecoinBlockTime, 1'765'800'000);

    // Parts that weren't sent come as nothing and not as zeros, so a missing audit can't be taken
    // for one with 0 locked.
    const BridgeStatus running =
        BridgeStatus::fromJson(parse(R"({"kestoHeight": 5, "litecoinHeight": 7})"));
    EXPECT_FALSE(running.litecoinSync);
    EXPECT_FALSE(running.audit);
    EXPECT_FALSE(running.paused);
    EXPECT_EQ(running.litecoinBlockTime, std::nullopt);
}

TEST(BridgeStatus, FailsWithoutARequiredKey) {
    // litecoinSync, audit and paused may each be absent, but once present they must be complete:
    // an audit without `solvent` fails the whole status.
    expectKeyRules<BridgeStatus>(bridgeStatusAnswer,
                                 {"kestoHeight", "litecoinHeight", "litecoinSync.headers",
                                  "litecoinSync.progress", "litecoinSync.syncing", "audit.locked",
                                  "audit.circulating", "audit.solvent", "paused.reason"},
                                 {"litecoinSync", "audit", "paused", "litecoinBlockTime"});
}

TEST(BridgeStatus, RefusesAValueOfAnotherType) {
    // 1250.5 is the very amount in the sample, yet as a JSON number it is refused, because amounts
    // are taken from text alone.
    expectRefused<BridgeStatus>(
        bridgeStatusAnswer,
        {
            {"litecoinSync.progress", "0.5",
             R"("litecoinSync.progress" holds text where a number is expected)"},
            {"litecoinSync.syncing", 0,
             R"("litecoinSync.syncing" holds a number where true or false is expected)"},
            {"audit.locked", 1250.5, R"("audit.locked" holds a number where text is expected)"},
            {"paused", "maintenance", R"("paused" holds text where an object is expected)"},
            {"litecoinBlockTime", 1765800000.5,
             R"("litecoinBlockTime" holds 1765800000.5 where a whole number is expected)"},
        });
    // A progress written as a whole number is still a number.
    const QJsonValue whole = changed(parse(bridgeStatusAnswer), u"litecoinSync.progress", 1);
    EXPECT_EQ(BridgeStatus::fromJson(whole).litecoinSync->progress, 1.0);
}

TEST(AddressView, DecodesCoinsAndHistory) {
    const AddressView view = AddressView::fromJson(parse(addressViewAnswer));
    EXPECT_EQ(view.address, "ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9");
    EXPECT_EQ(view.confirmed, Litoshis(150'000'000));
    // `pending` may be negative, so it is compared with a signed amount, unlike `confirmed` above.
    EXPECT_EQ(view.pending.reading(), ltc(u"-0.25"));
    ASSERT_EQ(view.utxos.size(), 2u);
    // The coin is compared as a whole, so a wrong value in any one field fails the check. Its
    // value is given as the text that was sent; the count read from that text is checked further
    // down.
    EXPECT_EQ(view.utxos[0],
              (Utxo{.txid = "4a5e1e4baab89f3a32518a88c31bc87f618f76673e2cc77ab2127b7afdeda33b",
                    .vout = 1,
                    .value = QStringLiteral("150000000"),
                    .script = "0014751e76e8199196d454941c45d1b3a323f1433bd6",
                    .confirmations = 12}));
    ASSERT_EQ(view.history.size(), 2u);
    EXPECT_EQ(view.history[0].net, ltc(u"-0.25"));
    EXPECT_EQ(view.utxos[0].value.reading(), Litoshis(150'000'000));
    EXPECT_EQ(view.history[0].time, std::nullopt);
    EXPECT_EQ(view.history[1].time, 1'765'790'000);
    EXPECT_EQ(view.history[1].id(), view.history[1].txid);

    // An empty list is a valid history, for an address without transactions, while a missing or
    // null one fails.
    const QJsonValue empty = changed(parse(addressViewAnswer), u"history", QJsonArray());
    EXPECT_TRUE(AddressView::fromJson(empty).history.empty());
}

TEST(AddressView, FailsAsAWholeOnOneBadCoin) {
    // The keys are spread over both coins and both history entries, which shows that a fault in a
    // later element fails the answer as much as one in the first. Only history entry 1 carries a
    // time, so the optional key is tested there.
    expectKeyRules<AddressView>(
        addressViewAnswer,
        {"address", "confirmed", "pending", "utxos", "history", "utxos.0.txid", "utxos.1.vout",
         "utxos.0.value", "utxos.1.script", "utxos.0.confirmations", "history.1.txid",
         "history.0.net", "history.1.confirmations"},
        {"history.1.time"});
    // The coin's value is the sample's own number without its quotes, and is refused for its type
    // alone. A null list isn't read as an empty one.
    expectRefused<AddressView>(
        addressViewAnswer,
        {
            {"utxos.1.value", 25000000,
             R"("utxos[1].value" holds a number where text is expected)"},
            {"utxos.0.vout", -1.5,
             R"("utxos[0].vout" holds -1.5 where a whole number is expected)"},
            {"history.0.confirmations", "0",
             R"("history[0].confirmations" holds text where a whole number is expected)"},
            {"utxos", QJsonValue::Null, R"("utxos" holds null where an array is expected)"},
        });
}

// A balance that isn't a number, or that passes the supply, would show as the wallet's.
TEST(AddressView, RefusesAmountsThatDontReadOrPassTheSupply) {
    // "-1" is refused for confirmed but the sign alone is no fault in pending or net, which are
    // changes and not balances. "777e0" would be 777 as a JSON number, but an exponent isn't read
    // in an amount. 84000000.00000001 exceeds the supply by a single litoshi.
    expectRefused<AddressView>(
        addressViewAnswer,
        {
            {"confirmed", "NaN",
             R"("confirmed" holds "NaN" where an amount of LTC within the supply is expected)"},
            {"confirmed", "777e0",
             R"("confirmed" holds "777e0" where an amount of LTC within the supply is expected)"},
            {"confirmed", "-1",
             R"("confirmed" holds "-1" where an amount of LTC within the supply is expected)"},
            {"pending", "84000000.00000001",
             R"("pending" holds "84000000.00000001" where an amount of LTC within the supply )"
             R"(is expected)"},
            {"history.1.net", "99999999999",
             R"("history[1].net" holds "99999999999" where an amount of LTC within the supply )"
             R"(is expected)"},
            {"history.0.net", "NaN",
             R"("history[0].net" holds "NaN" where an amount of LTC within the supply is )"
             R"(expected)"},
            {"history.0.net", "",
             R"("history[0].net" holds "" where an amount of LTC within )"
             R"(the supply is expected)"},
        });
    // At the supply, and a change as large the other way, still read.
    const QJsonValue whole = changed(changed(parse(addressViewAnswer), u"confirmed", "84000000"),
                                     u"pending", "-84000000");
    // The supply itself is still within the bound, on either side of zero. That `confirmed` at
    // 84000000 is taken shows in the decode not throwing.
    EXPECT_EQ(AddressView::fromJson(whole).pending.reading(), ltc(u"-84000000"));
}

TEST(AddressView, RefusesATransactionListedTwiceWithDifferentAmounts) {
    const QJsonValue answer = parse(addressViewAnswer);
    const QString first = answer[u"history"][0][u"txid"].toString();
    // Entry 1 now has the txid of entry 0 but keeps its own net, so one transaction claims both
    // -0.25 and 1.75.
    const QJsonValue twice = changed(answer, u"history.1.txid", first);
    EXPECT_EQ(failureOf<AddressView>(twice),
              R"("history" lists a transaction twice with different amounts)");
    // Listed twice with one amount, it says nothing contradictory.
    const QJsonValue same =
        changed(changed(twice, u"history.1.net", "-0.25"), u"history.0.net", "-0.25000000");
    // The amounts are compared as values and not as texts: "-0.25" and "-0.25000000" are both
    // minus 25,000,000 litoshis. Both entries stay in the list; the repeat isn't merged.
    EXPECT_EQ(AddressView::fromJson(same).history.size(), 2u);
    // Nor do "0" and "-0".
    const QJsonValue zero =
        changed(changed(twice, u"history.1.net", "-0"), u"history.0.net", "0.0");
    // The minus flag doesn't count when the size is 0, otherwise "-0" and "0.0" would contradict
    // each other.
    EXPECT_EQ(AddressView::fromJson(zero).history.size(), 2u);
}

TEST(DepositEntry, DecodesTheDepositList) {
    const std::vector<DepositEntry> deposits = decodeArray<DepositEntry>(parse(depositsAnswer));
    ASSERT_EQ(deposits.size(), 3u);
    EXPECT_EQ(deposits[0].status.text(), "credited");
    EXPECT_EQ(deposits[0].credited, ltc(u"0.499"));
    EXPECT_EQ(deposits[0].creditTxid,
              "d5ada064c6417ca25c4308bd158c34b77e1c0eca2a73cda16c737e7424afba2f");
    EXPECT_EQ(deposits[0].reason, std::nullopt);
    EXPECT_EQ(deposits[1].vout, 3);
    EXPECT_EQ(deposits[1].amount, ltc(u"75"));
    EXPECT_EQ(deposits[1].required, 6);
    EXPECT_EQ(deposits[1].confirmations, 2);
    EXPECT_EQ(deposits[1].reason, "Above the beta limit of 50 LTC; it will be refunded.");
    // This entry has `credited` as null in the sample, and it reads the same as an absent key.
    EXPECT_EQ(deposits[1].credited, std::nullopt);
    // The id joins txid and vout, because one transaction can have several outputs and its txid
    // alone wouldn't tell two deposits apart.
    EXPECT_EQ(deposits[1].id(),
              "b1fea52486ce0c62bb442b530a3f0132b826c74e473d1f2c220bfa78111c5082:3");
    EXPECT_EQ(deposits[2].id(),
              "e9a66845e05d5abc0ad04ec80f774a7e585c6e8db975962d069a522137b80c1d:1");
    EXPECT_TRUE(decodeArray<DepositEntry>(QJsonArray()).empty());
}

// A state the application doesn't know is still the bridge's word: shown and kept as it came.
TEST(StateWords, NameTheKnownCasesAndKeepAnyWord) {
    const std::vector<DepositEntry> deposits = decodeArray<DepositEntry>(parse(depositsAnswer));
    EXPECT_EQ(deposits[0].status.is(), DepositStatus::credited);
    EXPECT_EQ(deposits[1].status.is(), DepositStatus::held);
    EXPECT_EQ(deposits[2].status.is(), DepositStatus::crediting);
    // Each word is read by all three decoders, so a row also shows that a word known to one kind
    // of state is `other` for the rest, as "paid" is for a deposit. Case matters: "Credited" is no
    // known word. "unknown" is a word of its own for a withdrawal and not the same as `other`.
    const struct {
        const char* word;
        DepositStatus deposit;
        WithdrawalStatus withdrawal;
        ScanStatusWord scan;
    } cases[] = {
        {"waiting_for_capacity", DepositStatus::waitingForCapacity, WithdrawalStatus::other,
         ScanStatusWord::other},
        {"refunded", DepositStatus::refunded, WithdrawalStatus::other, ScanStatusWord::other},
        {"paid", DepositStatus::other, WithdrawalStatus::paid, ScanStatusWord::other},
        {"unknown", DepositStatus::other, WithdrawalStatus::unknown, ScanStatusWord::other},
        {"running", DepositStatus::other, WithdrawalStatus::other, ScanStatusWord::running},
        {"Credited", DepositStatus::other, WithdrawalStatus::other, ScanStatusWord::other},
        {"queued for review", DepositStatus::other, WithdrawalStatus::other, ScanStatusWord::other},
        {"", DepositStatus::other, WithdrawalStatus::other, ScanStatusWord::other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const QJsonValue word(QString::fromUtf8(c.word));
        const auto deposit = JsonValueDecoder<DepositState>::decode(word, {});
        const auto withdrawal = JsonValueDecoder<WithdrawalState>::decode(word, {});
        const auto scan = JsonValueDecoder<ScanState>::decode(word, {});
        EXPECT_EQ(deposit.is(), c.deposit);
        EXPECT_EQ(withdrawal.is(), c.withdrawal);
        EXPECT_EQ(scan.is(), c.scan);
        // The text has to survive even where the word is `other`, since that is the only place an
        // unlisted word is still held.
        EXPECT_EQ(deposit.text(), word.toString());
        EXPECT_EQ(withdrawal.text(), word.toString());
        EXPECT_EQ(scan.text(), word.toString());
    }
    EXPECT_EQ(failureOf<DepositState>(QJsonValue(2)),
              "the answer holds a number where text is expected");
}

// The bridge's own words that the program shows or stores (state words, reasons, a scan's
// error, a text quoted in a refusal) arrive fit to show: on one line, without controls that
// turn or hide words, and no longer than the limit.
TEST(BridgeWords, AreMadeFitToShowAsTheyArrive) {
    // Holds two marks that change the direction of text, a line break and a bell. The marks and
    // the bell vanish and the break becomes a space, which leaves "pay live now".
    const QString override = QStringLiteral("pay \u202Elive\u202C\nnow\a");
    const QString huge(1'000'000, u'w');
    // The ellipsis counts towards the limit: serverTextLimit - 1 letters and the one character
    // make exactly serverTextLimit.
    const QString cut = QString(serverTextLimit - 1, u'w') + QStringLiteral("\u2026");

    const auto withdrawal = JsonValueDecoder<WithdrawalState>::decode(QJsonValue(huge), {});
    EXPECT_EQ(withdrawal.text(), cut);
    EXPECT_EQ(withdrawal.is(), WithdrawalStatus::other);
    EXPECT_EQ(JsonValueDecoder<DepositState>::decode(QJsonValue(override), {}).text(),
              "pay live now");
    // A known word with a line break after it is still that word's text, but not that word.
    const auto paid = JsonValueDecoder<WithdrawalState>::decode(QJsonValue("paid\n"), {});
    EXPECT_EQ(paid.text(), "paid");

    QJsonObject paused = parse(bridgeStatusAnswer).toObject();
    paused["paused"] = QJsonObject{{"reason", override}};
    EXPECT_EQ(BridgeStatus::fromJson(paused).paused->reason, "pay live now");

    QJsonArray deposits = parse(depositsAnswer).toArray();
    // One deposit is taken out of the list and decoded by itself, so the array that holds it
    // doesn't need to be rebuilt.
    QJsonObject held = deposits[1].toObject();
    held["reason"] = huge;
    EXPECT_EQ(DepositEntry::fromJson(held).reason, cut);

    const QJsonObject failed{{"status", "failed"}, {"error", override}};
    EXPECT_EQ(ScanStatus::fromJson(failed).error, "pay live now");

    // A refusal that quotes the bridge's text quotes it so too.
    QJsonObject view = parse(addressViewAnswer).toObject();
    view["confirmed"] = override;
    try {
        AddressView::fromJson(view);
        // Reached only when the decode didn't throw; without this line the test would pass in
        // silence in that case.
        ADD_FAILURE() << "an amount that doesn't read was taken";
    } catch (const DecodingError& error) {
        EXPECT_TRUE(error.message().contains(u"\"pay live now\"")) << error.what();
    }
}

// A coin's value goes to the wallet core as the bridge wrote it; the application counts it
// only when it is digits.
TEST(Coins, KeepTheirValueTextAndCountOnlyDigits) {
    // 18446744073709551615 is the largest 64-bit unsigned count, and one more no longer reads. A
    // leading "+" or zeros do read, to 42 and 7, while a space, a fraction, a minus or an empty
    // text gives no count.
    const struct {
        const char* text;
        std::optional<quint64> counted;
    } cases[] = {
        {"150000000", 150'000'000},
        {"+42", 42},
        {"007", 7},
        {"18446744073709551615", 18'446'744'073'709'551'615ULL},
        {"18446744073709551616", std::nullopt},
        {" 42", std::nullopt},
        {"1.5", std::nullopt},
        {"-1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QJsonValue answer =
            changed(parse(addressViewAnswer), u"utxos.0.value", QString::fromUtf8(c.text));
        const Utxo coin = AddressView::fromJson(answer).utxos[0];
        // The text is compared even in rows that give no count: a value that doesn't read neither
        // fails the answer nor changes the text.
        EXPECT_EQ(coin.value.text(), QString::fromUtf8(c.text));
        EXPECT_EQ(coin.value.reading(),
                  c.counted ? std::optional(Litoshis(*c.counted)) : std::nullopt);
        const ScannedCoin found =
            ScanStatus::fromJson(
                changed(parse(scanStatusAnswer), u"utxos.0.value", QString::fromUtf8(c.text)))
                .utxos->at(0);
        // The same text goes through the other coin type, which holds a plain amount with no text
        // beside it: where Utxo has no reading, as for "1.5", ScannedCoin has 0.
        EXPECT_EQ(found.value, Litoshis(c.counted.value_or(0)));
    }
}

TEST(DepositEntry, OneBadDepositFailsTheList) {
    // The whole list is decoded as one value, so a missing key in any entry fails all three
    // deposits. The indexes vary because an optional key can be tested only in an entry that has
    // it: `reason` is in entry 1, `credited` with an amount in entry 0.
    expectKeyRules<std::vector<DepositEntry>>(
        depositsAnswer,
        {"0.txid", "1.vout", "2.amount", "0.confirmations", "1.required", "2.status"},
        {"0.credited", "0.creditTxid", "1.reason"});
    // Without a name before it the index opens the path, as in "[2].vout", and a null entry is
    // refused instead of skipped.
    expectRefused<std::vector<DepositEntry>>(
        depositsAnswer,
        {
            {"2.vout", 0.5, R"("[2].vout" holds 0.5 where a whole number is expected)"},
            {"1.reason", 4, R"("[1].reason" holds a number where text is expected)"},
            {"0", QJsonValue::Null, R"("[0]" holds null where an object is expected)"},
        });
    EXPECT_EQ(failureOf<std::vector<DepositEntry>>(parse(pegOutAnswer)),
              "the answer holds an object where an array is expected");
}

TEST(PegOutStatus, DecodesPaidAndUnknownWithdrawals) {
    const PegOutStatus paid = PegOutStatus::fromJson(parse(pegOutAnswer));
    EXPECT_EQ(paid.status.text(), "paid");
    ASSERT_TRUE(paid.pays);
    // `pays` keeps the text it came in beside the amount read from it, so both are checked.
    EXPECT_EQ(paid.pays->text(), "0.4998");
    EXPECT_EQ(paid.pays->reading(), ltc(u"0.4998"));
    EXPECT_EQ(paid.paymentTxid, "f4184fc596403b9d638783cf57adfe4c75c605f6356fbc91338530e9831e9e16");
    EXPECT_EQ(paid.paymentConfirmations, 2);
    // The status alone makes a valid answer, and every payment field is then nothing.
    const PegOutStatus unknown = PegOutStatus::fromJson(parse(R"({"status": "unknown"})"));
    EXPECT_EQ(unknown.status.text(), "unknown");
    EXPECT_EQ(unknown.pays, std::nullopt);
    EXPECT_EQ(unknown.paymentTxid, std::nullopt);
    EXPECT_EQ(unknown.paymentConfirmations, std::nullopt);
    expectKeyRules<PegOutStatus>(pegOutAnswer, {"status"},
                                 {"pays", "paymentTxid", "paymentConfirmations"});
    expectRefused<PegOutStatus>(
        pegOutAnswer, {{"paymentConfirmations", "2",
                        R"("paymentConfirmations" holds text where a whole number is expected)"}});
}

TEST(ScanStatus, DecodesTheCoinsFound) {
    const ScanStatus done = ScanStatus::fromJson(parse(scanStatusAnswer));
    EXPECT_EQ(done.status.text(), "done");
    EXPECT_EQ(done.progress, 100.0);
    ASSERT_TRUE(done.utxos);
    ASSERT_EQ(done.utxos->size(), 2u);
    EXPECT_EQ(done.utxos->at(0).height, 2'870'001);
    // Nothing, and not 0, which is a valid height of its own.
    EXPECT_EQ(done.utxos->at(1).height, std::nullopt);
    EXPECT_EQ(done.utxos->at(1).value, Litoshis(42));
    EXPECT_EQ(done.error, std::nullopt);

    // A failed scan carries an error in place of coins. The list is then absent, which differs
    // from a scan that ended with an empty list.
    const ScanStatus failed =
        ScanStatus::fromJson(parse(R"({"status": "failed", "error": "node unavailable"})"));
    EXPECT_EQ(failed.error, "node unavailable");
    EXPECT_FALSE(failed.utxos);
    EXPECT_EQ(failed.progress, std::nullopt);

    // A coin that was found needs its txid, vout, script and value, though the list that holds it
    // may be absent, as may the coin's height.
    expectKeyRules<ScanStatus>(
        scanStatusAnswer,
        {"status", "utxos.0.txid", "utxos.1.vout", "utxos.0.script", "utxos.1.value"},
        {"progress", "utxos", "utxos.0.height"});
    expectRefused<ScanStatus>(
        scanStatusAnswer,
        {
            {"utxos.0.value", 1000000, R"("utxos[0].value" holds a number where text is expected)"},
            {"progress", "50", R"("progress" holds text where a number is expected)"},
        });
}

TEST(Coins, AreEqualAndHashedOverEveryField) {
    const AddressView view = AddressView::fromJson(parse(addressViewAnswer));
    Utxo copy = view.utxos[0];
    EXPECT_EQ(copy, view.utxos[0]);
    // Equal coins must hash alike, or the set below could keep the same coin twice.
    EXPECT_EQ(qHash(copy), qHash(view.utxos[0]));
    copy.confirmations += 1;
    EXPECT_NE(copy, view.utxos[0]);
    // Four go in and three stay: the repeated first coin falls away, while the copy with one more
    // confirmation counts as a different coin.
    const QSet<Utxo> utxos{view.utxos[0], view.utxos[1], view.utxos[0], copy};
    EXPECT_EQ(utxos.size(), 3);

    HistoryEntry entry = view.history[1];
    // An entry without a time differs from the same one with it, so the set below holds three:
    // both originals and this one.
    entry.time.reset();
    EXPECT_NE(entry, view.history[1]);
    const QSet<HistoryEntry> history{view.history[0], view.history[1], entry, view.history[1]};
    EXPECT_EQ(history.size(), 3);

    const ScanStatus done = ScanStatus::fromJson(parse(scanStatusAnswer));
    ScannedCoin coin = done.utxos->at(0);
    EXPECT_EQ(coin, done.utxos->at(0));
    coin.height.reset();
    EXPECT_NE(coin, done.utxos->at(0));
    // `coin` goes in twice and counts once; its original, which differs only in having a height,
    // stays beside it.
    const QSet<ScannedCoin> coins{coin, done.utxos->at(0), done.utxos->at(1), coin};
    EXPECT_EQ(coins.size(), 3);
}

// Tiers as the bridge writes them: each limit a text, read as the answer is.
BridgeInfo withTiers(std::vector<std::pair<const char*, qint64>> tiers, qint64 otherwise) {
    BridgeInfo info;
    // The list is made present even when `tiers` is empty, so a test that wants it absent has to
    // reset it afterwards. The other fields of the record keep their defaults.
    info.confirmationTiers.emplace();
    for (const auto& [upTo, confirmations] : tiers) {
        // Each tier goes through the real decoder, so the limits are read by the same rules as in
        // an answer, which the test of lenient limits depends on.
        info.confirmationTiers->push_back(BridgeInfo::ConfirmationTier::fromJson(
            QJsonObject{{QStringLiteral("upTo"), QString::fromUtf8(upTo)},
                        {QStringLiteral("confirmations"), confirmations}}));
    }
    info.depositConfirmations = otherwise;
    return info;
}

TEST(BridgeInfo, TakesTheConfirmationsOfTheFirstTierThatCoversADeposit) {
    const BridgeInfo unsorted = withTiers({{"1", 2}, {"0.5", 1}}, 6);
    const BridgeInfo sorted = withTiers({{"0.1", 1}, {"1", 3}}, 6);
    BridgeInfo untiered = withTiers({}, 12);
    BridgeInfo absent = untiered;
    absent.confirmationTiers.reset();
    struct Case {
        const BridgeInfo* info;
        quint64 amount;
        qint64 confirmations;
    };
    // The order of the tiers decides, not their size: in `unsorted` 0.4 LTC takes 2 from the first
    // tier, although the later 0.5 tier would ask for 1. A limit includes its own amount:
    // 10,000,000 litoshis are within "0.1" and take 1, one more takes 3, and above the last tier
    // depositConfirmations applies. An empty list and an absent one both give that number at once.
    const Case cases[] = {
        {&unsorted, 40'000'000, 2},  {&unsorted, 100'000'000, 2},
        {&unsorted, 100'000'001, 6}, {&sorted, 0, 1},
        {&sorted, 10'000'000, 1},    {&sorted, 10'000'001, 3},
        {&sorted, 100'000'000, 3},   {&sorted, 100'000'001, 6},
        {&untiered, 1, 12},          {&absent, 0, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.info->confirmations(Litoshis(c.amount)), c.confirmations) << c.amount;
    }
}

TEST(BridgeInfo, ReadsTierLimitsLeniently) {
    // A limit that doesn't read covers only a deposit of 0, a negative one keeps its fraction,
    // and a fraction that doesn't read counts as none.
    const BridgeInfo info = withTiers({{"lots", 1}, {"-0.5", 2}, {"2.5 LTC", 3}}, 6);
    EXPECT_EQ(info.confirmations(Litoshis(0)), 1);
    EXPECT_EQ(info.confirmations(Litoshis(50'000'000)), 2);
    EXPECT_EQ(info.confirmations(Litoshis(50'000'001)), 3);
    EXPECT_EQ(info.confirmations(Litoshis(200'000'000)), 3);
    EXPECT_EQ(info.confirmations(Litoshis(200'000'001)), 6);
}

// Runs each test under the locale named by its parameter. The default locale belongs to the whole
// process, so it has to be put back or the tests that run later would format under the wrong one.
class ConfirmationsSummary : public testing::TestWithParam<const char*> {
  protected:
    void SetUp() override { QLocale::setDefault(QLocale(QString::fromUtf8(GetParam()))); }
    void TearDown() override { QLocale::setDefault(saved_); }

  private:
    // A default-made QLocale is a copy of the current default. The fixture is constructed before
    // SetUp runs, so this holds the locale from before the change.
    QLocale saved_;
};

TEST_P(ConfirmationsSummary, NamesEveryTierInTheBridgesOrder) {
    // The word "confirmation" follows the first count alone and agrees with it; the later counts
    // stand bare. The number for larger deposits always comes last.
    EXPECT_EQ(withTiers({{"0.1", 1}, {"1", 3}}, 6).confirmationsSummary(),
              "1 confirmation for up to 0.1 LTC, 3 for up to 1 LTC, and 6 for anything larger");
    EXPECT_EQ(withTiers({{"0.5", 2}}, 6).confirmationsSummary(),
              "2 confirmations for up to 0.5 LTC, and 6 for anything larger");
    // Thousands get a comma and the needless last zero goes, so "1000.50" becomes "1,000.5". The
    // same text is expected under de_DE, whose own form would be "1.000,5": the sentence is
    // English whatever the locale.
    EXPECT_EQ(withTiers({{"1000.50", 1}, {"25000", 1}}, 3).confirmationsSummary(),
              "1 confirmation for up to 1,000.5 LTC, 1 for up to 25,000 LTC, and 3 for anything "
              "larger");
    EXPECT_EQ(withTiers({}, 12).confirmationsSummary(), "12 confirmations");
    BridgeInfo absent = withTiers({}, 1);
    // An absent list and an empty one give the same short sentence, with no mention of limits.
    absent.confirmationTiers.reset();
    EXPECT_EQ(absent.confirmationsSummary(), "1 confirmation");
}

// Both locales run the same expectations, so a number formatted with the default locale would fail
// in one of them.
INSTANTIATE_TEST_SUITE_P(Locales, ConfirmationsSummary, testing::Values("en_US", "de_DE"));

TEST(ConfirmationsText, IsSingularOnlyForOne) {
    EXPECT_EQ(confirmationsText(0), "0 confirmations");
    EXPECT_EQ(confirmationsText(1), "1 confirmation");
    EXPECT_EQ(confirmationsText(2), "2 confirmations");
    // The singular is for exactly 1, not for a size of 1.
    EXPECT_EQ(confirmationsText(-1), "-1 confirmations");
}

TEST(ScanRequest, IsWrittenAsOneObject) {
    const ScanRequest request{.addresses = {"ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9",
                                            "LVg2kJoFNg45Nbpy53h7Fe1wKyeXVRhMH9"}};
    // The bytes are compared exactly, so the array has to keep the order in which the addresses
    // were given.
    EXPECT_EQ(QJsonDocument(request.toJson()).toJson(QJsonDocument::Compact),
              R"({"addresses":["ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9",)"
              R"("LVg2kJoFNg45Nbpy53h7Fe1wKyeXVRhMH9"]})");
    // Without addresses the key is still written, with an empty array, and isn't left out.
    EXPECT_EQ(QJsonDocument(ScanRequest{}.toJson()).toJson(QJsonDocument::Compact),
              R"({"addresses":[]})");
}

TEST(APIError, DescribesItselfByItsMessageAlone) {
    for (int status : {0, 400, 404, 503}) {
        // The status is kept apart from the text: what() gives the message with no number in it,
        // whichever status is set.
        const APIError error(status, "Deposits are paused.");
        EXPECT_EQ(error.status(), status);
        EXPECT_EQ(error.message(), "Deposits are paused.");
        EXPECT_STREQ(error.what(), "Deposits are paused.");
    }
    try {
        throw APIError(429, "slow down");
    } catch (const UserError& error) {
        EXPECT_EQ(error.message(), "slow down");
    }
}

TEST(AnyCodable, TakesEveryJsonValue) {
    for (const char* json : {R"({"a": [1, {"b": null}]})", "[true, \"x\", 2.5]"}) {
        EXPECT_EQ(failureOf<AnyCodable>(parse(json)), std::nullopt) << json;
    }
    // A default-made QJsonValue is null. Undefined, which is what Qt gives for an absent key, is
    // taken too, so a decode as AnyCodable puts no condition on the answer.
    for (const QJsonValue& value :
         {QJsonValue(), QJsonValue(QJsonValue::Undefined), QJsonValue(false), QJsonValue(7)}) {
        EXPECT_EQ(failureOf<AnyCodable>(value), std::nullopt);
    }
}

TEST(Network, HasItsRawTextAsItsJsonForm) {
    for (Network network : allNetworks) {
        EXPECT_EQ(toJson(network), QJsonValue(rawText(network)));
        // There and back gives the same network for every one in allNetworks, so the text written
        // is the text that is read.
        EXPECT_EQ(JsonValueDecoder<Network>::decode(toJson(network), {}), network);
    }
    // The match is exact in case, and a word that isn't known fails. State words differ in this:
    // an unknown one is kept as `other` with its text.
    EXPECT_EQ(failureOf<Network>(QJsonValue("Litecoin")),
              R"(the answer holds "Litecoin" where "kesto" or "litecoin" is expected)");
    EXPECT_EQ(failureOf<Network>(QJsonValue(1)),
              "the answer holds a number where text is expected");
}

}  // namespace
}  // namespace kesto
