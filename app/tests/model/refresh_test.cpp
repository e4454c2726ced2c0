/*
 * Drives the model's refresh pass against a scripted HTTPS server and checks which requests it
 * makes, in which order, and what the model holds afterwards. A pass reads the bridge's
 * information and status, then, with a wallet held, the address on both chains, the deposits and
 * the followed withdrawals. Settings and wallet are put in place before the model starts, answers
 * are scripted per path, and the server's request log is compared with the expected paths. Delayed
 * or held answers keep a pass open while a test asks for another one, changes the server or
 * wallet, or ends the model.
 */
#include "record_samples.h"
#include "support/bridge_answers.h"
#include "support/https_test_server.h"
#include "support/model_test.h"
#include "support/notification_server.h"
#include "support/patience.h"
#include "support/scripted_answers.h"

namespace kesto::test {
namespace {

using namespace std::chrono_literals;
using answers::json;

const std::string depositsPath = "/api/deposits/" + ownAddress.toStdString();

// The body has no "error" text, so what the model reports can come only from the status code. A
// delay keeps a pass waiting long enough for a test to act in the middle of it.
ScriptedAnswer failed(int status, std::chrono::milliseconds delay = 0ms) {
    ScriptedAnswer answer = ScriptedAnswer::json(status, "{}");
    answer.delay = delay;
    return answer;
}

// Gives each test its own bridge, so request counts start at zero and no scripted answer carries
// over from another test.
class Refresh : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        // Stored before a test starts its model, so the first pass already goes to this server. A
        // test that needs another server stores its own address over it, also before the start.
        store(QStringLiteral("server"), bridge.url().toString());
    }

    // A bridge that answers every request of a pass.
    void scriptBridge(bool ltcWallet = true) {
        // Scripting a path again replaces its answer for later requests. Tests rely on this to set
        // up a working bridge first and then break or change a single path.
        bridge.answer("/api/info", ok(answers::info("regtest", ltcWallet)));
        bridge.answer("/api/status", ok(answers::status()));
        bridge.answer(kestoView, ok(answers::addressView(ownAddress)));
        bridge.answer(litecoinView, ok(answers::addressView(ownAddress)));
        bridge.answer(depositsPath, ok(json::array()));
    }

    // In order of arrival, so comparing the whole list checks the sequence of a pass as well as
    // its contents.
    std::vector<std::string> paths() const {
        std::vector<std::string> seen;
        for (const RecordedRequest& request : bridge.requests()) seen.push_back(request.path);
        return seen;
    }

    std::size_t count(const std::string& path) const {
        const std::vector<std::string> seen = paths();
        return static_cast<std::size_t>(std::count(seen.begin(), seen.end(), path));
    }

    HttpsTestServer bridge;
};

// No wallet is held here, so the pass has no address to ask about and stops after the status.
TEST_F(Refresh, WithoutAWalletReadsOnlyTheBridge) {
    scriptBridge();
    AppModel& m = startModel();
    run(m.refresh());
    EXPECT_EQ(paths(), (std::vector<std::string>{"/api/info", "/api/status"}));
    ASSERT_TRUE(m.info());
    EXPECT_EQ(m.info()->litecoinNetwork, "regtest");
    ASSERT_TRUE(m.status());
    EXPECT_EQ(m.status()->kestoHeight, 100);
    EXPECT_FALSE(m.connectionError());

    // The information is read once per server.
    run(m.refresh());
    // The list covers both passes: the second adds a status request but no information request.
    EXPECT_EQ(paths(), (std::vector<std::string>{"/api/info", "/api/status", "/api/status"}));
}

TEST_F(Refresh, AFailedInformationRequestEndsThePass) {
    holdWallet();
    bridge.answer("/api/info", ScriptedAnswer::json(503, R"({"error":"The bridge is starting."})"));
    AppModel& m = startModel();
    run(m.refresh());
    // Although a wallet is held, neither the status nor an address view is requested: the rest of
    // a pass depends on the information.
    EXPECT_EQ(paths(), std::vector<std::string>{"/api/info"});
    EXPECT_EQ(m.connectionError(), "The bridge is starting.");
    EXPECT_FALSE(m.info());

    scriptBridge();
    run(m.refresh());
    // The failed attempt left no information behind, so the next pass asks for it again instead of
    // treating it as read.
    EXPECT_EQ(count("/api/info"), 2u);
    EXPECT_FALSE(m.connectionError());
}

TEST_F(Refresh, AFailedStatusKeepsTheOldOneAndAGoodOneClearsTheError) {
    scriptBridge();
    AppModel& m = startModel();
    run(m.refresh());
    // The body is HTML, with no "error" to quote, so the message falls back to the status code.
    bridge.answer("/api/status", ScriptedAnswer::json(500, "<html>oops</html>"));
    run(m.refresh());
    EXPECT_EQ(m.connectionError(), "request failed (500)");
    ASSERT_TRUE(m.status());
    // Height 100 comes from the first pass. The failure sets the error next to it and doesn't
    // clear what was known.
    EXPECT_EQ(m.status()->kestoHeight, 100);

    bridge.answer("/api/status", ok(answers::status(101)));
    run(m.refresh());
    EXPECT_FALSE(m.connectionError());
    EXPECT_EQ(m.status()->kestoHeight, 101);
}

// A bridge's "error" text went into the sidebar whole: a megabyte of it, a right-to-left
// override that turned words around, line breaks, tabs and BEL.
TEST_F(Refresh, TheBridgesWordsReachTheModelOnOneBoundedLine) {
    // The wallet is needed for the last part, where the same text arrives through the Litecoin
    // view.
    holdWallet();
    scriptBridge();
    AppModel& m = startModel();
    run(m.refresh());
    const std::string override = "pay \u202elive\u202c\r\nnow\t\u0007";

    const auto failing = [](int status, const std::string& error) {
        return ScriptedAnswer::json(status, json({{"error", error}}).dump());
    };
    bridge.answer("/api/status", failing(500, std::string(1'000'000, 'e')));
    run(m.refresh());
    // A million letters are cut to 299 plus the ellipsis, 300 characters in all.
    EXPECT_EQ(m.connectionError(), QString(299, u'e') + QStringLiteral("…"));

    bridge.answer("/api/status", failing(503, override));
    run(m.refresh());
    // The two direction marks vanish, the carriage return and line feed become one space each,
    // which gives the two spaces before "now", and the tab and BEL at the end leave nothing
    // behind.
    EXPECT_EQ(m.connectionError(), "pay live  now");

    bridge.answer("/api/status", ok(answers::status(101)));
    // The status is good again, so this failure belongs to the Litecoin balance alone: it goes to
    // the note and leaves the connection error empty.
    bridge.answer(litecoinView, failing(500, override));
    run(m.refresh());
    EXPECT_FALSE(m.connectionError());
    EXPECT_EQ(m.ltcNote(), "Can't load your Litecoin balance: pay live  now");
}

TEST_F(Refresh, AnUnreachableBridgeSaysSo) {
    store(QStringLiteral("server"), "https://127.0.0.1:1/");
    AppModel& m = startModel();
    run(m.refresh());
    ASSERT_TRUE(m.connectionError());
    // Only the start of the message is compared, and the full text is printed if the check fails.
    EXPECT_TRUE(m.connectionError()->startsWith(QStringLiteral("Can't reach the bridge: ")))
        << m.connectionError()->toStdString();
}

TEST_F(Refresh, APassReadsTheWalletOnBothChainsThenItsDepositsAndWithdrawals) {
    holdWallet();
    scriptBridge();
    const QDateTime t = clock.now();
    // The KESTO history contains transaction 1, which is also stored below as an outgoing payment.
    // Payment 2 is in neither chain's history.
    bridge.answer(kestoView,
                  ok(answers::addressView(ownAddress,
                                          json::array({answers::historyEntry(sampleTxid(1), 1)}))));
    bridge.answer(litecoinView, ok(answers::addressView(ownAddress, json::array(), "2.25")));
    bridge.answer(depositsPath, ok(json::array({answers::deposit(sampleTxid(7), 0, "pending")})));
    bridge.answer("/api/pegout/" + sampleTxid(3).toStdString(), ok(answers::pegOut("pending")));
    // Both lists are stored under the wallet's address, and the model reads them when it starts,
    // so they have to be in place before that.
    store(QStringLiteral("outgoing.") + ownAddress,
          storedText(std::vector{sampleOutgoing(1, t), sampleOutgoing(2, t, Network::litecoin)}));
    store(QStringLiteral("withdrawals.") + ownAddress,
          storedText(std::vector{sampleWithdrawal(3, t)}));

    AppModel& m = startModel();
    run(m.refresh());
    EXPECT_EQ(paths(), (std::vector<std::string>{"/api/info", "/api/status", kestoView,
                                                 litecoinView, depositsPath,
                                                 "/api/pegout/" + sampleTxid(3).toStdString()}));
    ASSERT_TRUE(m.vm() && m.ltc());
    // 2.25 LTC at 100,000,000 litoshis each.
    EXPECT_EQ(m.ltc()->confirmed, Litoshis(225'000'000));
    EXPECT_FALSE(m.ltcNote());
    // Payment 1 has turned up in the KESTO history and is dropped from the outgoing list. Payment
    // 2 hasn't been seen on Litecoin yet, so it stays.
    ASSERT_EQ(m.outgoing().size(), 1u);
    EXPECT_EQ(m.outgoing()[0].txid, sampleTxid(2));
    ASSERT_EQ(m.deposits().size(), 1u);
    // Deposits are keyed by transaction id and output index, here output 0 of transaction 7, since
    // one transaction can pay several deposits.
    EXPECT_EQ(m.knownDepositStatus()->value(sampleTxid(7) + QStringLiteral(":0")).text(),
              "pending");
    // The record was stored as "sending", so "pending" shows that the bridge's answer was taken
    // over.
    EXPECT_EQ(m.withdrawals()[0].status.text(), "pending");
    EXPECT_FALSE(m.refreshing() || m.refreshAgain());
}

TEST_F(Refresh, FailuresOfTheWalletsOwnRequestsAreDroppedAndThePassGoesOn) {
    holdWallet();
    scriptBridge();
    bridge.answer("/api/pegout/" + sampleTxid(3).toStdString(), ok(answers::pegOut("pending")));
    store(QStringLiteral("withdrawals.") + ownAddress,
          storedText(std::vector{sampleWithdrawal(3, clock.now())}));
    AppModel& m = startModel();
    run(m.refresh());
    ASSERT_TRUE(m.vm());

    bridge.answer(kestoView, ScriptedAnswer::json(500, "{}"));
    // An object where a list is expected: the request succeeds but its answer doesn't decode.
    bridge.answer(depositsPath, ok(json::object()));
    run(m.refresh());
    EXPECT_TRUE(m.vm());
    EXPECT_FALSE(m.connectionError());
    // An empty map, not an absent one: the first pass read an empty list, and the undecodable
    // answer didn't undo that.
    EXPECT_EQ(m.knownDepositStatus(), AppModel::DepositStatuses{});
    // One request in each pass. The withdrawal comes last, so the second one shows that neither
    // failure before it ended the pass.
    EXPECT_EQ(count("/api/pegout/" + sampleTxid(3).toStdString()), 2u);
}

// A view that can't be the wallet's own is refused, and both balances and lists keep their
// last good state.
TEST_F(Refresh, AViewThatCantBeTheWalletsKeepsTheLastGoodOne) {
    // This history's change of 0.5 is what must survive every bad view below.
    const json goodHistory = json::array({answers::historyEntry(sampleTxid(1), 3, "0.5")});
    // The balances 777 and 888 differ from the good view's 1.5, so any part of this answer that
    // was taken over would show up in the checks.
    json otherAddress =
        answers::addressView(QStringLiteral("ltc1qotheraddress"), goodHistory, "777");
    otherAddress["pending"] = "888";
    // Each view fails one check, and its reason is the text expected after the note's fixed
    // beginning. 99999999999 is well formed as a number but far beyond Litecoin's 84 million
    // coins. The last case lists one transaction with both 5 and -7, so there is no telling which
    // amount is right.
    const struct {
        const char* what;
        json view;
        QString reason;
    } cases[] = {
        {"another address", otherAddress, QStringLiteral("the answer is about another address")},
        {"a change beyond the supply",
         answers::addressView(
             ownAddress, json::array({answers::historyEntry(sampleTxid(2), 1, "99999999999")})),
         QStringLiteral("\"history[0].net\" holds \"99999999999\" where an amount of LTC within "
                        "the supply is expected")},
        {"a change that isn't a number",
         answers::addressView(ownAddress,
                              json::array({answers::historyEntry(sampleTxid(2), 1, "NaN")})),
         QStringLiteral("\"history[0].net\" holds \"NaN\" where an amount of LTC within the "
                        "supply is expected")},
        {"one transaction with two amounts",
         answers::addressView(ownAddress,
                              json::array({answers::historyEntry(sampleTxid(2), 1, "5"),
                                           answers::historyEntry(sampleTxid(2), 1, "-7")})),
         QStringLiteral("\"history\" lists a transaction twice with different amounts")},
    };
    holdWallet();
    scriptBridge();
    bridge.answer(kestoView, ok(answers::addressView(ownAddress, goodHistory)));
    bridge.answer(litecoinView, ok(answers::addressView(ownAddress, goodHistory)));
    AppModel& m = startModel();
    run(m.refresh());
    ASSERT_TRUE(m.vm() && m.ltc());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both chains get the bad view. Only the Litecoin refusal is reported, through the note;
        // the KESTO one is seen only in that the old view stays.
        bridge.answer(kestoView, ok(c.view));
        bridge.answer(litecoinView, ok(c.view));
        run(m.refresh());
        for (const std::optional<AddressView>& view : {m.vm(), m.ltc()}) {
            ASSERT_TRUE(view);
            EXPECT_EQ(view->address, ownAddress);
            // The good view's 1.5 LTC, held since the first pass and through every case so far.
            EXPECT_EQ(view->confirmed, Litoshis(150'000'000));
            ASSERT_EQ(view->history.size(), 1u);
            EXPECT_EQ(view->history[0].net, SignedAmount{Litoshis(50'000'000)});
        }
        EXPECT_EQ(m.ltcNote(), QStringLiteral("Can't load your Litecoin balance: ") + c.reason);
        EXPECT_FALSE(m.connectionError());
    }
    bridge.answer(litecoinView, ok(answers::addressView(ownAddress)));
    run(m.refresh());
    // The next good view clears the note left by the last case.
    EXPECT_FALSE(m.ltcNote());
}

TEST_F(Refresh, TwoRequestsDuringAPassMakeOneMorePass) {
    scriptBridge();
    // The delay keeps the first pass open while the two other requests are made.
    bridge.answer("/api/status", ok(answers::status(), 300ms));
    AppModel& m = startModel();
    // The pass starts with the call and runs up to its first wait, so it counts as refreshing
    // before the event loop turns again.
    QCoro::Task<> first = m.refresh();
    EXPECT_TRUE(m.refreshing());
    // This returns while the first pass is still running: it only marks that another pass is
    // wanted. The third request finds the mark already set and adds nothing.
    run(m.refresh());
    EXPECT_TRUE(m.refreshAgain());
    run(m.refresh());
    run(std::move(first));
    // One status request from the first pass and one from the pass that followed. Waiting for the
    // first task covers both.
    EXPECT_EQ(count("/api/status"), 2u);
    EXPECT_FALSE(m.refreshing() || m.refreshAgain());
}

// One way the Litecoin part of a pass can go, with the view and note it must leave behind.
struct LitecoinCase {
    const char* what;
    bool ltcWallet;
    // The answers to the Litecoin requests, in turn: the view, then the watch and the view again.
    std::vector<ScriptedAnswer> answers;
    bool ltcHeld;  // the view held after the pass, which begins with one held
    // Empty when the pass must leave no note.
    std::optional<QString> note;
};

TEST_F(Refresh, TheLitecoinBalanceSaysWhyItIsMissing) {
    // A 404 means the address isn't watched yet: the model asks for a watch and then for the view
    // again, even if the watch request itself fails. Only a second 404 drops the held view; the
    // other failures keep it and explain themselves in the note.
    const std::vector<LitecoinCase> cases = {
        {"no Litecoin wallet on the bridge",
         false,
         {},
         true,
         QStringLiteral("This bridge doesn't serve Litecoin balances.")},
        {"a good view", true, {ok(answers::addressView(ownAddress))}, true, std::nullopt},
        {"not watched yet, then found",
         true,
         {failed(404), ok(json::object()), ok(answers::addressView(ownAddress))},
         true,
         std::nullopt},
        {"not watched yet, still missing",
         true,
         {failed(404), failed(500), failed(404)},
         false,
         QStringLiteral("Starting to watch your Litecoin address…")},
        {"the node is behind",
         true,
         {failed(503)},
         true,
         QStringLiteral("Shows once the bridge's Litecoin node has caught up.")},
        {"another failure",
         true,
         {ScriptedAnswer::json(502, R"({"error":"Bad gateway."})")},
         true,
         QStringLiteral("Can't load your Litecoin balance: Bad gateway.")},
        {"an answer that doesn't decode",
         true,
         {ok(json::object())},
         true,
         QStringLiteral("Can't load your Litecoin balance: \"address\" is missing")},
    };
    for (const LitecoinCase& litecoin : cases) {
        SCOPED_TRACE(litecoin.what);
        // A new server for each case keeps its queue and request log apart from the others. The
        // model is ended at the bottom of the loop, before this server goes away.
        HttpsTestServer server;
        store(QStringLiteral("server"), server.url().toString());
        holdWallet();
        server.answer("/api/info", ok(answers::info("regtest", litecoin.ltcWallet)));
        server.answer("/api/status", ok(answers::status()));
        ScriptedAnswer view = ok(answers::addressView(ownAddress));
        // Held back, this view stops the pass just before its Litecoin requests, so the answers
        // can be queued at a known point.
        view.held = true;
        server.answer(kestoView, view);
        AppModel& m = startModel();
        // The pass begins with a view held, so the check at the end can tell a view that was
        // dropped from one that was kept.
        ModelAccess(m).setLtc(AddressView{});

        // The Litecoin requests come right after the KESTO view, and take the queued answers.
        QCoro::Task<> pass = m.refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 1; }, test::patienceMs));
        for (const ScriptedAnswer& answer : litecoin.answers) server.enqueue(answer);
        server.release();
        run(std::move(pass));

        std::vector<std::string> seen;
        for (const RecordedRequest& request : server.requests()) seen.push_back(request.path);
        std::vector<std::string> expected = {"/api/info", "/api/status", kestoView};
        // The number of queued answers gives the requests to expect: none without a Litecoin
        // wallet on the bridge, one for a view that settles the matter, three for view, watch and
        // view again.
        if (!litecoin.answers.empty()) expected.push_back(litecoinView);
        if (litecoin.answers.size() == 3) {
            expected.push_back("/api/ltc/watch");
            expected.push_back(litecoinView);
        }
        // Deposits are asked for in every case, whatever became of the Litecoin balance.
        expected.push_back(depositsPath);
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(m.ltc().has_value(), litecoin.ltcHeld);
        EXPECT_EQ(m.ltcNote(), litecoin.note);
        endModel();
    }
}

// A pass that began before a server or wallet change used to land the old server's answers.
TEST_F(Refresh, APassDropsWhatItBringsBackAfterAServerChange) {
    scriptBridge();
    bridge.answer("/api/info", ok(answers::info(), 300ms));
    AppModel& m = startModel();
    QCoro::Task<> pass = m.refresh();
    // Stands for a server change while the information is still on its way. A pass compares the
    // generation it began with to the current one before it uses an answer.
    ModelAccess(m).advanceGeneration();
    run(std::move(pass));
    EXPECT_FALSE(m.info());
    // The late answer also ends the pass: the status isn't requested.
    EXPECT_EQ(paths(), std::vector<std::string>{"/api/info"});

    run(m.refresh());
    ASSERT_TRUE(m.info() && m.status());
    // The same for a failure: an error from before the change mustn't be shown against the new
    // server.
    bridge.answer("/api/status", failed(500, 300ms));
    QCoro::Task<> failing = m.refresh();
    ModelAccess(m).advanceGeneration();
    run(std::move(failing));
    EXPECT_FALSE(m.connectionError());
}

TEST_F(Refresh, APassDropsTheOldWalletsBalances) {
    holdWallet();
    scriptBridge();
    ScriptedAnswer view = ok(answers::addressView(ownAddress));
    view.held = true;
    bridge.answer(kestoView, view);
    AppModel& m = startModel();
    QCoro::Task<> pass = m.refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bridge.heldCount() == 1; }, test::patienceMs));
    // The wallet goes away while its KESTO view is held at the server, and the generation moves on
    // before the answer is released.
    ModelAccess(m).setAddress(std::nullopt);
    ModelAccess(m).advanceGeneration();
    bridge.release();
    run(std::move(pass));
    EXPECT_FALSE(m.vm());
    // The pass stops at the late view instead of asking for the old address on Litecoin.
    EXPECT_EQ(count(litecoinView), 0u);
}

TEST_F(Refresh, AModelGoneDuringAPassIsNotTouched) {
    holdWallet();
    scriptBridge();
    bridge.answer(kestoView, ok(answers::addressView(ownAddress), 300ms));
    AppModel& m = startModel();
    QCoro::Task<> pass = m.refresh();
    // Waits until the pass is well under way. The view's 300 ms delay keeps it from finishing
    // before the model is ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("/api/status") == 1; }, test::patienceMs));
    endModel();
    // The test doesn't wait for the delayed view: the task must already be done once the model has
    // ended.
    EXPECT_TRUE(pass.isReady());
}

}  // namespace
}  // namespace kesto::test
