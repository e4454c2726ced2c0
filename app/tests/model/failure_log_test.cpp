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
    void TearDown() override {
        ModelTest::TearDown();
        QLoggingCategory::setFilterRules(QString());
    }
};

// A pass whose watch request fails goes on without a word to the user: the debug category
// says which step failed when asked, and nothing by default; never the address.
TEST_F(FailureLog, NamesTheSwallowedStepOnlyWhenAskedAndNeverTheAddress) {
    EXPECT_FALSE(lcModel().isDebugEnabled());
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "asked for" : "by default");
        QLoggingCategory::setFilterRules(asked ? QStringLiteral("kesto.model.debug=true")
                                               : QString());
        HttpsTestServer bridge;
        store(QStringLiteral("server"), bridge.url().toString());
        holdWallet();
        bridge.answer("/api/info", ok(answers::info("regtest", true)));
        bridge.answer("/api/status", ok(answers::status()));
        bridge.answer("/api/address/" + ownAddress.toStdString(),
                      ok(answers::addressView(ownAddress)));
        bridge.answer(litecoinView, ScriptedAnswer::json(404, "{}"));
        bridge.answer("/api/ltc/watch",
                      ScriptedAnswer::json(
                          500, R"({"error":"cannot watch )" + ownAddress.toStdString() + R"("})"));
        bridge.answer("/api/deposits/" + ownAddress.toStdString(), ok(json::array()));
        AppModel& m = startModel();

        const QtMessageWatch watch({QString()});
        run(m.refresh());
        const std::vector<QString> seen = watch.seen();
        EXPECT_EQ(m.ltcNote(), QStringLiteral("Starting to watch your Litecoin address…"));
        endModel();

        const auto aboutTheWatch =
            std::count_if(seen.begin(), seen.end(), [](const QString& message) {
                return message == u"Asking the bridge to watch the Litecoin address failed.";
            });
        EXPECT_EQ(aboutTheWatch, asked ? 1 : 0);
        for (const QString& message : seen)
            EXPECT_FALSE(message.contains(ownAddress)) << message.toStdString();
    }
}

}  // namespace
}  // namespace kesto::test
