/*
 * Runs the same failing refresh under different logging rules and compares the messages seen. Each
 * round has its own scripted bridge and model, and the rule's filter is in place before either
 * exists. A round checks three things: that the wanted lines appear, that the unwanted ones don't,
 * and that no message holds the wallet's address.
 */
#include <QLoggingCategory>

#include <algorithm>

#include "model/model_log.h"
#include "support/bridge_answers.h"
#include "support/https_test_server.h"
#include "support/model_test.h"
#include "support/qt_message_watch.h"
#include "support/scripted_answers.h"

namespace kesto::test {
namespace {

using answers::json;

class FailureLog : public ModelTest {
  protected:
    // Filter rules hold for the whole process, so they are reset here, or a later test would run
    // with debug output on.
    void TearDown() override {
        ModelTest::TearDown();
        QLoggingCategory::setFilterRules(QString());
    }
};

// The filter rules of one round and the lines that must then appear; any other known line must be
// absent.
struct LogRule {
    const char* name;
    QString rules;
    std::vector<QString> lines;
};

// A pass whose watch request fails goes on without a word to the user: the model's category
// says which step failed and why, the bridge's which request and what it answered, each only
// when asked and never with the address, which the failed paths and the answer hold.
TEST_F(FailureLog, SaysWhatFailedOnlyWhenAskedAndNeverTheAddress) {
    // The "by default" round means something only if the category is off to begin with.
    EXPECT_FALSE(lcModel().isDebugEnabled());
    const QString modelLine = QStringLiteral(
        "Asking the bridge to watch the Litecoin address failed: cannot watch <address>");
    const std::vector<QString> bridgeLines = {
        QStringLiteral("A request to api/ltc/address/<address> failed (404): request failed (404)"),
        QStringLiteral("A request to api/ltc/watch failed (500): cannot watch <address>"),
    };
    const LogRule rules[] = {
        {"by default", QString(), {}},
        {"the model's", QStringLiteral("kesto.model.debug=true"), {modelLine}},
        {"the bridge's", QStringLiteral("kesto.bridge.debug=true"), bridgeLines},
    };
    for (const LogRule& rule : rules) {
        SCOPED_TRACE(rule.name);
        QLoggingCategory::setFilterRules(rule.rules);
        HttpsTestServer bridge;
        store(QStringLiteral("server"), bridge.url().toString());
        holdWallet();
        bridge.answer("/api/info", ok(answers::info("regtest", true)));
        bridge.answer("/api/status", ok(answers::status()));
        bridge.answer("/api/address/" + ownAddress.toStdString(),
                      ok(answers::addressView(ownAddress)));
        bridge.answer(litecoinView, ScriptedAnswer::json(404, "{}"));
        // The error text repeats the address, so blanking it in request paths alone wouldn't be
        // enough: the bridge's answer must be blanked too.
        bridge.answer("/api/ltc/watch",
                      ScriptedAnswer::json(
                          500, R"({"error":"cannot watch )" + ownAddress.toStdString() + R"("})"));
        bridge.answer("/api/deposits/" + ownAddress.toStdString(), ok(json::array()));
        AppModel& m = startModel();

        const QtMessageWatch watch({QString()});
        run(m.refresh());
        // Taken before the model ends, so that messages from its closing aren't counted.
        const std::vector<QString> seen = watch.seen();
        EXPECT_EQ(m.ltcNote(), QStringLiteral("Starting to watch your Litecoin address…"));
        endModel();

        // Goes through all known lines, not just the rule's own, so one category's line showing up
        // under another's rule fails as well.
        for (const QString& line : {modelLine, bridgeLines[0], bridgeLines[1]}) {
            const bool expected =
                std::find(rule.lines.begin(), rule.lines.end(), line) != rule.lines.end();
            EXPECT_EQ(std::count(seen.begin(), seen.end(), line) > 0, expected)
                << line.toStdString();
        }
        // Covers messages outside the known lines too.
        for (const QString& message : seen)
            EXPECT_FALSE(message.contains(ownAddress)) << message.toStdString();
    }
}

}  // namespace
}  // namespace kesto::test
