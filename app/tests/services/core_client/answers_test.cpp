/*
 * Checks how the wallet core client turns raw answer text into typed results or a CoreError. A
 * test queues an answer with CoreTap::scriptNextAnswer and then makes one WalletCore call, which
 * takes that answer from the front of the queue; with the queue empty, the call goes on to the
 * real core. Thrown errors are caught with coreErrorOf and compared by message and code. The cases
 * draw a line between fields whose absence fails the call and fields that fall back to a default.
 * The last test leaves the tap alone and checks how an amount is written as decimal text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core_client_test.h"
#include "services/core_client/wallet_core.h"

// How the client reads answers, with answers scripted in the core's place: the shapes and
// failures that the real core never gives.

namespace kesto::test {
namespace {

// Expected when an answer arrived but is not one JSON object. A call that got no answer at all has
// a different message, so the two failures can be told apart.
const QString unreadable = QStringLiteral("the wallet core returned an unreadable answer");

// The view ends at the terminating zero, so the text can't carry zero bytes of its own.
SecretBytes secret(const char* text) {
    return SecretBytes(QByteArrayView(text));
}

// The inherited TearDown also covers the calls that throw: a client that skipped releasing an
// answer, or wiping its request, on an error path would fail here even when the message is right.
class Answers : public CoreClientTest {};

// A text "error" makes the whole answer a refusal, even with a "key" beside it. The code is
// optional: a number or null there reads as no code and doesn't spoil the message.
TEST_F(Answers, FailureAnswersCarryTheirTextAndATextCodeOnly) {
    struct Case {
        std::string answer;
        QString message;
        std::optional<QString> code;
    };
    const Case cases[] = {
        {R"({"error":"there is nothing to sweep"})", QStringLiteral("there is nothing to sweep"),
         std::nullopt},
        {R"({"error":"The wallet file is in use.","code":"inUse"})",
         QStringLiteral("The wallet file is in use."), QStringLiteral("inUse")},
        {R"({"error":"busy","code":7})", QStringLiteral("busy"), std::nullopt},
        {R"({"error":"busy","code":null})", QStringLiteral("busy"), std::nullopt},
        {R"({"error":"\u00e9t\u00e9 \"quoted\"","key":"00"})", QStringLiteral("été \"quoted\""),
         std::nullopt},
    };
    for (const Case& c : cases) {
        CoreTap::scriptNextAnswer(c.answer);
        // Catches CoreError and nothing else; another exception type would escape and fail the
        // test.
        const auto error = coreErrorOf([] {
            WalletCore::call({{QStringLiteral("op"), QStringLiteral("newKey")}});
        });
        // Must be an ASSERT, because the lines below dereference the optional.
        ASSERT_TRUE(error) << c.answer;
        EXPECT_EQ(error->message(), c.message) << c.answer;
        EXPECT_EQ(error->code(), c.code) << c.answer;
    }
}

// The type of "error" decides, not its presence: null or an object there leaves the answer a
// normal one, and its fields stay readable.
TEST_F(Answers, AnErrorThatIsNotTextIsAnOrdinaryField) {
    CoreTap::scriptNextAnswer(R"({"error":null,"key":"abc"})");
    EXPECT_EQ(WalletCore::string({{QStringLiteral("op"), QStringLiteral("newKey")}}, u"key"),
              QStringLiteral("abc"));
    // An answer serves a single request, so the same text has to be queued again before the next
    // call.
    CoreTap::scriptNextAnswer(R"({"error":null,"key":"abc"})");
    EXPECT_EQ(WalletCore::newKey().view(), QByteArrayView("abc"));
    CoreTap::scriptNextAnswer(R"({"error":{"text":"no"}})");
    EXPECT_EQ(WalletCore::call({{QStringLiteral("op"), QStringLiteral("newKey")}})
                  .value(u"error")
                  .toObject()
                  .value(u"text"),
              QStringLiteral("no"));
}

// A broken answer must fail: read as empty, an address check would pass on it.
TEST_F(Answers, AnAnswerThatIsNotAJsonObjectFailsClosed) {
    // closeSession must stay last: the loop below recognizes it by its position and expects the
    // opposite result from it.
    const std::function<void()> callers[] = {
        [] {
            WalletCore::call({{QStringLiteral("op"), QStringLiteral("newKey")}});
        },
        [] {
            WalletCore::decodeAddress(
                QStringLiteral("ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9"));
        },
        [] { WalletCore::newKey(); },
        [] { WalletCore::wif(secret("01")); },
        [] { WalletCore::decodeTx(QStringLiteral("00")); },
        [] { WalletCore::closeSession(QStringLiteral("00")); },
    };
    // Covers arrays, bare values, empty text and plain garbage, then objects that are cut short or
    // followed by more text. In the last group a lenient parser could still find "key" and go on,
    // so reading a leading object is not enough.
    for (const char* answer : {"[]", R"([{"key":"00"}])", "7", "null", R"("text")", "", "not json",
                               R"({"key":"00")", R"({"key":"00"} {})", R"({"key":"00"},)"}) {
        for (std::size_t i = 0; i < std::size(callers); ++i) {
            CoreTap::scriptNextAnswer(answer);
            const auto error = coreErrorOf(callers[i]);
            // With six callers this holds at i = 5. The continue skips the checks below, which
            // need an error to look at.
            if (i + 1 == std::size(callers)) {
                EXPECT_FALSE(error) << "closeSession never throws";
                continue;
            }
            ASSERT_TRUE(error) << answer << " #" << i;
            EXPECT_EQ(error->message(), unreadable) << answer << " #" << i;
            EXPECT_EQ(error->code(), std::nullopt);
        }
    }
}

TEST_F(Answers, NoAnswerAtAllIsTheClientsOwnFailure) {
    // An empty optional makes the tap return a null pointer. The request is still recorded, but
    // nothing is noted as unreleased, so TearDown expects no release for it.
    CoreTap::scriptNextAnswer(std::nullopt);
    const auto error = coreErrorOf([] {
        WalletCore::call({{QStringLiteral("op"), QStringLiteral("newKey")}});
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), QStringLiteral("the wallet core did not answer"));
    EXPECT_EQ(error->code(), std::nullopt);
}

// The field must be text and sit at the top level of the answer: a number, null, an array or a
// nested field counts as missing. The message names the field that was asked for, and these errors
// have no code, since the core itself refused nothing.
TEST_F(Answers, RequiredTextFieldsNameWhatIsMissing) {
    struct Case {
        const char* name;
        std::function<void()> run;
        std::string answer;
        QString message;
    };
    const Case cases[] = {
        {"newKey without key", [] { WalletCore::newKey(); }, "{}",
         QStringLiteral("the wallet core returned no key")},
        {"newKey with a number", [] { WalletCore::newKey(); }, R"({"key":1})",
         QStringLiteral("the wallet core returned no key")},
        {"newKey with the key nested", [] { WalletCore::newKey(); }, R"({"a":{"key":"00"}})",
         QStringLiteral("the wallet core returned no key")},
        {"parseKey", [] { WalletCore::parseKey(u"x"); }, R"({"wif":"x"})",
         QStringLiteral("the wallet core returned no key")},
        {"wif", [] { WalletCore::wif(secret("01")); }, R"({"key":"x"})",
         QStringLiteral("the wallet core returned no wif")},
        {"keyInfo", [] { WalletCore::keyInfo(secret("01")); }, R"({"address":null})",
         QStringLiteral("the wallet core returned no address")},
        {"depositAddress", [] { WalletCore::depositAddress(QStringLiteral("a"), 1, {}); },
         R"({"redeemScript":"00"})", QStringLiteral("the wallet core returned no address")},
        {"pegOutData", [] { WalletCore::pegOutData(QStringLiteral("a")); }, R"({"data":["00"]})",
         QStringLiteral("the wallet core returned no data")},
        {"parseLtc", [] { WalletCore::parseLtc(QStringLiteral("1")); }, R"({"litoshis":100000000})",
         QStringLiteral("the wallet core returned no litoshis")},
        {"string",
         [] {
             // The field name comes from the caller and shows up in the message. The answer holds
             // "things", so a match on part of a name would wrongly succeed.
             WalletCore::string({{QStringLiteral("op"), QStringLiteral("x")}}, u"thing");
         },
         R"({"things":"1"})", QStringLiteral("the wallet core returned no thing")},
        {"openWalletDat", [] { WalletCore::openWalletDat(QStringLiteral("w"), std::nullopt); },
         R"({"addresses":[],"session":7})", QStringLiteral("the wallet core returned no session")},
        {"openWalletDat with a passphrase",
         [] { WalletCore::openWalletDat(QStringLiteral("w"), u"p"); }, R"({"format":"legacy"})",
         QStringLiteral("the wallet core returned no session")},
    };
    for (const Case& c : cases) {
        CoreTap::scriptNextAnswer(c.answer);
        const auto error = coreErrorOf(c.run);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->message(), c.message) << c.name;
        EXPECT_EQ(error->code(), std::nullopt) << c.name;
    }
}

// Both readers of a count in an answer: parseLtc's "litoshis" and a signed transaction's fee.
TEST_F(Answers, AmountsReadOnlyAnUnsignedCount) {
    struct Case {
        // Put between the quotes of a JSON string as it stands, so 150000000 becomes
        // {"litoshis":"150000000"}.
        const char* litoshis;
        std::optional<quint64> value;
    };
    // The top of the range is 2^64 - 1; one more must be refused, not wrapped round to 0. A
    // leading plus is allowed, but a sign alone, a space, a fraction, an exponent or a digit
    // outside ASCII is not.
    const Case cases[] = {
        {"150000000", 150'000'000},
        {"+7", 7},
        {"0", 0},
        {"18446744073709551615", 18'446'744'073'709'551'615u},
        {"18446744073709551616", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-1", std::nullopt},
        {"1.5", std::nullopt},
        {" 1", std::nullopt},
        {"1e3", std::nullopt},
        {"\u0661", std::nullopt},  // an Arabic-Indic digit
    };
    for (const Case& c : cases) {
        CoreTap::scriptNextAnswer(std::string(R"({"litoshis":")") + c.litoshis + "\"}");
        // Stays empty when parseLtc throws, because the assignment is never reached. One
        // comparison with c.value thus covers both the good and the refused counts.
        std::optional<quint64> read;
        const auto error =
            coreErrorOf([&read] { read = WalletCore::parseLtc(QStringLiteral("1")); });
        EXPECT_EQ(read, c.value) << c.litoshis;
        if (!c.value) {
            ASSERT_TRUE(error) << c.litoshis;
            EXPECT_EQ(error->message(), QStringLiteral("bad amount"));
        }

        // The hex and txid are fine here, so a failure can come from the fee alone. The same bad
        // count is reported differently by the two readers: "bad amount" above, a missing
        // transaction here.
        CoreTap::scriptNextAnswer(std::string(R"({"hex":"00","txid":"ab","fee":")") + c.litoshis +
                                  "\"}");
        std::optional<quint64> fee;
        const auto feeError = coreErrorOf([&fee] {
            fee = WalletCore::buildPayment(secret("01"), {}, {}, QStringLiteral("b"), 1,
                                           std::nullopt, 2)
                      .fee;
        });
        EXPECT_EQ(fee, c.value) << c.litoshis;
        if (!c.value) {
            ASSERT_TRUE(feeError) << c.litoshis;
            EXPECT_EQ(feeError->message(),
                      QStringLiteral("the wallet core returned no transaction"));
        }
    }
}

// planWithAnswer compares these names as text and takes any name but "planPayment" for the sweep.
const char* const paymentOps[] = {"planPayment", "planSweepSession"};

// Runs either planner on the same scripted answer and returns the part they share, so one
// expectation can be checked against both. The scripted text decides the plan, whatever amounts
// are passed in.
PaymentPlan planWithAnswer(const std::string& op, const std::string& answer) {
    CoreTap::scriptNextAnswer(answer);
    if (op == "planPayment") {
        return WalletCore::planPayment(QStringLiteral("a"), {}, {}, QStringLiteral("b"), 1,
                                       std::nullopt, 2);
    }
    return WalletCore::planSweepSession(QStringLiteral("s"), {}, {}, QStringLiteral("b"), 2).plan;
}

TEST_F(Answers, PlansNeedTheirFeeAndTotalAsAmountTexts) {
    for (const std::string op : paymentOps) {
        // Apart from the empty object, the answers carry unsignedHex, so a sweep plan fails over
        // its fee or total and not over a missing transaction. "3x" must fail as a whole, not read
        // as 3.
        for (const char* answer : {"{}", R"({"fee":300,"totalIn":"1000","unsignedHex":"00"})",
                                   R"({"fee":"300","unsignedHex":"00"})",
                                   R"({"fee":"3x","totalIn":"1000","unsignedHex":"00"})",
                                   R"({"fee":"300","totalIn":"-1000","unsignedHex":"00"})"}) {
            const auto error = coreErrorOf([&] { planWithAnswer(op, answer); });
            ASSERT_TRUE(error) << op << " " << answer;
            EXPECT_EQ(error->message(), QStringLiteral("the wallet core returned no plan"))
                << answer;
        }
    }
    // A sweep plan needs its unsigned transaction; a payment plan doesn't read it.
    const char* withoutHex = R"({"fee":"300","totalIn":"1000"})";
    // The values are the outputs, the fee and the total, in that order.
    EXPECT_EQ(planWithAnswer("planPayment", withoutHex), (PaymentPlan{{}, 300, 1000}));
    const auto error = coreErrorOf([&] { planWithAnswer("planSweepSession", withoutHex); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), QStringLiteral("the wallet core returned no plan"));
}

// Outputs are read leniently where the fee and total are strict. A value that is missing,
// malformed or a JSON number becomes 0, so "12ab" gives 0 and not 12, and 600 without quotes gives
// 0 too. A kind that isn't text becomes "other", and an unreadable address stays unset.
TEST_F(Answers, PlannedOutputsReadWhatIsThereAndDefaultTheRest) {
    const std::string answer =
        R"({"fee":"+300","totalIn":"1000","unsignedHex":"00","outputs":[)"
        R"({"value":"600","script":"0014ab","kind":"address","address":"ltc1x"},)"
        R"({"script":"6a00","kind":"data","withdrawalTo":"ltc1y"},)"
        R"({"value":"12ab","script":7},)"
        R"({"value":600,"kind":null,"address":5}]})";
    const PaymentPlan expected{
        {
            {600, QStringLiteral("0014ab"), QStringLiteral("address"), QStringLiteral("ltc1x"),
             std::nullopt},
            {0, QStringLiteral("6a00"), QStringLiteral("data"), std::nullopt,
             QStringLiteral("ltc1y")},
            {0, QString(), QStringLiteral("other"), std::nullopt, std::nullopt},
            {0, QString(), QStringLiteral("other"), std::nullopt, std::nullopt},
        },
        300,
        1000};
    for (const std::string op : paymentOps) EXPECT_EQ(planWithAnswer(op, answer), expected) << op;
}

// One entry that isn't an object empties the whole list: [{"value":"1"},7] gives no outputs, not
// one. The plan itself still succeeds.
TEST_F(Answers, OutputsThatAreNotAllObjectsGiveNone) {
    for (const char* outputs : {R"("none")", "{}", R"([{"value":"1"},7])", "null"}) {
        const std::string answer =
            std::string(R"({"fee":"1","totalIn":"2","unsignedHex":"00","outputs":)") + outputs +
            "}";
        for (const std::string op : paymentOps) {
            EXPECT_TRUE(planWithAnswer(op, answer).outputs.empty()) << op << " " << outputs;
        }
    }
}

TEST_F(Answers, SignedTransactionsNeedHexTxidAndAReadableFee) {
    // Both branches have to return the same type, since the lambda's return type is deduced from
    // them.
    const auto build = [](const std::string& op) {
        if (op == "buildPayment") {
            return WalletCore::buildPayment(secret("01"), {}, {}, QStringLiteral("b"), 1,
                                            std::nullopt, 2);
        }
        return WalletCore::buildSweepSession(QStringLiteral("s"), {}, {}, QStringLiteral("b"), 2,
                                             QStringLiteral("00"));
    };
    for (const std::string op : {"buildPayment", "buildSweepSession"}) {
        // Each answer lacks one required field, or all of them; the last has a fee of 1 as a
        // number, which is refused because amounts must be text.
        for (const char* answer :
             {"{}", R"({"hex":"00","txid":"ab"})", R"({"hex":"00","fee":"1"})",
              R"({"txid":"ab","fee":"1"})", R"({"hex":"00","txid":"ab","fee":1})"}) {
            CoreTap::scriptNextAnswer(answer);
            const auto error = coreErrorOf([&] { build(op); });
            ASSERT_TRUE(error) << op << " " << answer;
            EXPECT_EQ(error->message(), QStringLiteral("the wallet core returned no transaction"));
        }
        // Unknown fields such as "extra" are ignored.
        CoreTap::scriptNextAnswer(R"({"hex":"00","txid":"ab","fee":"12","extra":true})");
        EXPECT_EQ(build(op), (SignedTransaction{QStringLiteral("00"), QStringLiteral("ab"), 12}))
            << op;
    }
}

TEST_F(Answers, DecodedTransactionsRequireNothing) {
    CoreTap::scriptNextAnswer("{}");
    EXPECT_EQ(WalletCore::decodeTx(QStringLiteral("00")), DecodedTransaction{});
    // The number among the inputs drops the whole list, "a:0" included, and a txid that isn't text
    // reads as empty. The output survives with its value of 5 and defaults for the rest.
    CoreTap::scriptNextAnswer(R"({"txid":5,"inputs":["a:0",1],"outputs":[{"value":"5"}]})");
    EXPECT_EQ(
        WalletCore::decodeTx(QStringLiteral("00")),
        (DecodedTransaction{
            QString(), {}, {{5, QString(), QStringLiteral("other"), std::nullopt, std::nullopt}}}));
    CoreTap::scriptNextAnswer(R"({"txid":"ab","inputs":["a:0","b:1"]})");
    EXPECT_EQ(WalletCore::decodeTx(QStringLiteral("00")),
              (DecodedTransaction{
                  QStringLiteral("ab"), {QStringLiteral("a:0"), QStringLiteral("b:1")}, {}}));
}

TEST_F(Answers, WalletFileInfoDefaultsWhatIsMissing) {
    struct Case {
        std::string answer;
        WalletDatInfo info;
    };
    // A field of the wrong type counts as missing: "yes" is not true, and neither 2.5 nor "3" is a
    // key count. 9007199254740993 is 2^53 + 1, which a double can't hold, so the count must be
    // read as an integer or it would come out one lower.
    const Case cases[] = {
        {"{}", {QString(), false, 0, std::nullopt}},
        {R"({"format":"legacy","encrypted":true,"keyCount":69,"network":"regtest","storage":"sqlite"})",
         {QStringLiteral("legacy"), true, 69, QStringLiteral("regtest")}},
        {R"({"format":1,"encrypted":"yes","keyCount":2.5,"network":null})",
         {QString(), false, 0, std::nullopt}},
        {R"({"keyCount":"3","network":7})", {QString(), false, 0, std::nullopt}},
        {R"({"keyCount":9007199254740993})",
         {QString(), false, 9'007'199'254'740'993, std::nullopt}},
    };
    for (const Case& c : cases) {
        CoreTap::scriptNextAnswer(c.answer);
        EXPECT_EQ(WalletCore::inspectWalletDat(QStringLiteral("w")), c.info) << c.answer;
    }
}

TEST_F(Answers, OpenedWalletsDropAddressesThatDontReadAndKeepTheOrder) {
    // B has its keyRef as text, D has no kind and E's keyRef is 4.5, so these three are dropped.
    // A, C and F keep their own keyRefs 0, 2 and 5, which are not renumbered to close the gaps.
    // Skipped entries are treated differently: one without readable text stays, with empty
    // strings. The last piece needs the j delimiter because tr(x)" would end a plain raw string.
    CoreTap::scriptNextAnswer(
        R"({"session":"ab","network":null,"encrypted":true,"keyCount":4,"scriptCount":2,)"
        R"("addresses":[)"
        R"({"address":"A","script":"00","kind":"p2pkh","keyRef":0,"change":false},)"
        R"({"address":"B","script":"01","kind":"p2wpkh","keyRef":"1"},)"
        R"({"address":"C","script":"02","kind":"p2tr","keyRef":2},)"
        R"({"address":"D","script":"03","keyRef":3},)"
        R"({"address":"E","script":"04","kind":"p2pkh","keyRef":4.5},)"
        R"({"address":"F","script":"05","kind":"p2shP2wpkh","keyRef":5}],)"
        R"j("skipped":[{"descriptor":"tr(x)","reason":"no key"},{"reason":3},{}]})j");
    const WalletDatSession session = WalletCore::openWalletDat(QStringLiteral("w"), std::nullopt);
    EXPECT_EQ(session,
              (WalletDatSession{
                  QStringLiteral("ab"),
                  QString(),
                  true,
                  QString(),
                  {{QStringLiteral("A"), QStringLiteral("00"), QStringLiteral("p2pkh"), 0},
                   {QStringLiteral("C"), QStringLiteral("02"), QStringLiteral("p2tr"), 2},
                   {QStringLiteral("F"), QStringLiteral("05"), QStringLiteral("p2shP2wpkh"), 5}},
                  {{QStringLiteral("tr(x)"), QStringLiteral("no key")},
                   {QString(), QString()},
                   {QString(), QString()}},
                  2}));

    // An entry that isn't an object empties its list, so [{},1] gives no skipped entries, though
    // {} alone was kept above. A missing scriptCount reads as 0.
    for (const char* lists :
         {R"("addresses":{},"skipped":"none")", R"("addresses":[7],"skipped":[{},1])"}) {
        CoreTap::scriptNextAnswer(std::string(R"({"session":"ab",)") + lists + "}");
        const WalletDatSession other = WalletCore::openWalletDat(QStringLiteral("w"), std::nullopt);
        EXPECT_TRUE(other.addresses.empty()) << lists;
        EXPECT_TRUE(other.skipped.empty()) << lists;
        EXPECT_EQ(other.scriptCount, 0) << lists;
    }
}

TEST_F(Answers, ClosingASessionNeverFails) {
    // A refusal, no answer at all and an answer that isn't an object: closeSession must swallow
    // all three, and an exception would fail the test.
    for (std::optional<std::string> answer : std::initializer_list<std::optional<std::string>>{
             R"({"error":"gone"})", std::nullopt, "[]"}) {
        CoreTap::scriptNextAnswer(answer);
        WalletCore::closeSession(QStringLiteral("ab"));
    }
    // The queue is empty by now, so this request reaches the real core with a session it never
    // gave out.
    WalletCore::closeSession(QStringLiteral("never opened"));
    // Three scripted calls and the real one. The count shows that closeSession did send its
    // requests and didn't pass by doing nothing.
    EXPECT_EQ(CoreTap::requests().size(), 4u);
}

// The amount is split at 100,000,000: 123456789012 gives 1234 and a rest of 56789012. The rest is
// padded to eight digits, so 1 becomes 0.00000001 and the largest amount keeps the zero in
// .09551615. That last case also needs integer arithmetic, since a double would round it up to
// 2^64.
TEST(LtcDecimal, WritesEightPlacesWithoutGrouping) {
    const std::pair<quint64, QString> cases[] = {
        {0, QStringLiteral("0.00000000")},
        {1, QStringLiteral("0.00000001")},
        {250'000'000, QStringLiteral("2.50000000")},
        {123'456'789'012, QStringLiteral("1234.56789012")},
        {8'400'000'000'000'000, QStringLiteral("84000000.00000000")},
        {18'446'744'073'709'551'615u, QStringLiteral("184467440737.09551615")},
    };
    for (const auto& [litoshis, text] : cases) EXPECT_EQ(ltcDecimal(litoshis), text) << litoshis;
}

}  // namespace
}  // namespace kesto::test
