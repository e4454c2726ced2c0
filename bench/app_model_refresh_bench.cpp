// The model's refresh pass against a scripted HTTPS bridge on 127.0.0.1: a wallet with 200
// deposits, 50 withdrawals still being paid, 50 outgoing payments and 1,000 history entries on
// each chain. Measures the main thread's own work (not the network wait), its longest stretch
// without turning the event loop, and what an idle wallet costs between passes.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "model/app_model.h"
#include "model/stored_settings.h"
#include "services/bridge/api.h"
#include "support/bridge_answers.h"
#include "support/https_test_server.h"
#include "support/private_home.h"

namespace kesto {
namespace {

using nlohmann::json;
using test::HttpsTestServer;
using test::ScriptedAnswer;

const QString ownAddress = QStringLiteral("ltc1qg9stkxrszkdqsuj92lm4c7akvk36zvhqw7p6ck");

QString txid(int number) {
    return QStringLiteral("%1").arg(number, 64, 16, QLatin1Char('0'));
}

double seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

json addressView(int firstTxid) {
    json history = json::array();
    for (int i = 0; i < 1000; ++i) {
        history.push_back({{"txid", txid(firstTxid + i).toStdString()},
                           {"net", "-0.01"},
                           {"confirmations", 3},
                           {"time", 1'700'000'000 + i}});
    }
    return {{"address", ownAddress.toStdString()},
            {"confirmed", "12.5"},
            {"pending", "0"},
            {"utxos", json::array()},
            {"history", history}};
}

// A bridge that answers every request of a pass, and the wallet's stored lists: 50
// withdrawals, of which `unfinished` are still asked about on every pass (the others are paid
// and their payout confirmed).
struct Wallet {
    HttpsTestServer bridge;

    explicit Wallet(int unfinished = 50) {
        const auto answer = [&](const std::string& path, const json& body) {
            bridge.answer(path, ScriptedAnswer::json(200, body.dump()));
        };
        answer("/api/info", test::answers::info());
        answer("/api/status", test::answers::status());
        answer("/api/address/" + ownAddress.toStdString(), addressView(0));
        answer("/api/ltc/address/" + ownAddress.toStdString(), addressView(10'000));
        json deposits = json::array();
        for (int i = 0; i < 200; ++i) {
            deposits.push_back({{"txid", txid(20'000 + i).toStdString()},
                                {"vout", 0},
                                {"amount", "0.5"},
                                {"confirmations", 6},
                                {"required", 6},
                                {"status", i % 2 == 0 ? "credited" : "pending"}});
        }
        answer("/api/deposits/" + ownAddress.toStdString(), deposits);
        bridge.answer("/api/events", [] {
            ScriptedAnswer stream;
            stream.staysOpen = true;
            return stream;
        }());

        QJsonArray withdrawals;
        QJsonArray outgoing;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < 50; ++i) {
            answer("/api/pegout/" + txid(30'000 + i).toStdString(),
                   {{"status", "pending"}, {"pays", "0.0999"}});
            Withdrawal withdrawal;
            withdrawal.txid = txid(30'000 + i);
            withdrawal.to = QStringLiteral("ltc1qpayout");
            withdrawal.amount = QStringLiteral("10000000");
            withdrawal.time = now;
            withdrawal.status = WithdrawalState(QStringLiteral("sending"));
            if (i >= unfinished) {
                withdrawal.status = WithdrawalState(QStringLiteral("paid"));
                withdrawal.pays = QStringLiteral("0.0999");
                withdrawal.paymentTxid = txid(60'000 + i);
                withdrawal.paymentConfirmations = 3;
            }
            withdrawals.append(withdrawal.toJson());
            // Recent and not yet listed: each stays, and each is looked up on every pass.
            Outgoing payment;
            payment.txid = txid(50'000 + i);
            payment.network = Network::kesto;
            payment.kind = PaymentKind::send;
            payment.to = QStringLiteral("ltc1qrecipient");
            payment.amount = Litoshis(100'000);
            payment.change = Litoshis(5'000);
            payment.spent = {txid(40'000 + i) + QStringLiteral(":0")};
            payment.time = now;
            outgoing.append(payment.toJson());
        }
        const bool stored =
            storeSettings({{QStringLiteral("withdrawals.") + ownAddress,
                            QJsonDocument(withdrawals).toJson(QJsonDocument::Compact)},
                           {QStringLiteral("outgoing.") + ownAddress,
                            QJsonDocument(outgoing).toJson(QJsonDocument::Compact)}}) &&
            test::holdWallet(ownAddress, bridge.url().toString());
        if (!stored) std::abort();
    }
};

// The longest stretch between two turns of the event loop, seen by a 1 ms timer: in the main
// thread's own CPU time, and on the wall clock, which also counts the time the machine's other
// work kept the thread off a core.
class StallProbe {
  public:
    StallProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        tick();
        timer_.start(1);
    }
    double longestCpuMs() const { return longestCpu_ * 1000; }
    double longestWallMs() const { return longestWall_ * 1000; }

  private:
    void tick() {
        const double cpu = seconds(CLOCK_THREAD_CPUTIME_ID);
        const double wall = seconds(CLOCK_MONOTONIC);
        if (lastCpu_ > 0) {
            longestCpu_ = std::max(longestCpu_, cpu - lastCpu_);
            longestWall_ = std::max(longestWall_, wall - lastWall_);
        }
        lastCpu_ = cpu;
        lastWall_ = wall;
    }

    QTimer timer_;
    double lastCpu_ = 0;
    double lastWall_ = 0;
    double longestCpu_ = 0;
    double longestWall_ = 0;
};

// A wallet whose bridge information is held already, as on every pass but the first.
struct RefreshedWallet {
    explicit RefreshedWallet(int unfinished) : wallet(unfinished) {
        QCoro::waitFor(model.refresh());
    }

    Wallet wallet;
    AppModel model{[] {
        AppModel::Options options;
        options.startLoops = false;
        return options;
    }()};

    bool whole() const {
        return model.vm() && model.vm()->history.size() == 1000 && model.ltc() &&
               model.ltc()->history.size() == 1000 && model.deposits().size() == 200 &&
               model.withdrawals().size() == 50 && model.outgoing().size() == 50;
    }
};

// The main thread's CPU time for one pass; the network wait costs it nothing. The argument is
// the number of withdrawals still asked about.
void RefreshPass(benchmark::State& state) {
    RefreshedWallet refreshed(static_cast<int>(state.range(0)));
    double wall = 0;
    for (auto _ : state) {
        const double wallStart = seconds(CLOCK_MONOTONIC);
        const double cpuStart = seconds(CLOCK_THREAD_CPUTIME_ID);
        QCoro::waitFor(refreshed.model.refresh());
        state.SetIterationTime(seconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart);
        wall += seconds(CLOCK_MONOTONIC) - wallStart;
    }
    if (!refreshed.whole()) state.SkipWithError("the pass didn't read the whole wallet");
    state.counters["wall_ms"] = wall * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(RefreshPass)
    ->ArgName("unfinished")
    ->Arg(50)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// The floor under every withdrawal a pass asks about: one such request of the bridge client,
// without the model.
void PegOutRequest(benchmark::State& state) {
    Wallet wallet;
    API api(wallet.bridge.url());
    const QString path = QStringLiteral("api/pegout/") + txid(30'000);
    QCoro::waitFor(api.request<PegOutStatus>(path));
    for (auto _ : state) {
        const double cpuStart = seconds(CLOCK_THREAD_CPUTIME_ID);
        QCoro::waitFor(api.request<PegOutStatus>(path));
        state.SetIterationTime(seconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart);
    }
}
BENCHMARK(PegOutRequest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// The longest time the event loop went unturned during a pass.
void RefreshPassStall(benchmark::State& state) {
    RefreshedWallet refreshed(50);
    double longestCpu = 0;
    double longestWall = 0;
    for (auto _ : state) {
        StallProbe probe;
        QCoro::waitFor(refreshed.model.refresh());
        longestCpu = std::max(longestCpu, probe.longestCpuMs());
        longestWall = std::max(longestWall, probe.longestWallMs());
    }
    if (!refreshed.whole()) state.SkipWithError("the pass didn't read the whole wallet");
    state.counters["longest_stall_cpu_ms"] = longestCpu;
    state.counters["longest_stall_wall_ms"] = longestWall;
}
BENCHMARK(RefreshPassStall)->Unit(benchmark::kMillisecond)->Iterations(10);

// The wallet between passes: the event stream open and silent, the poll loop and the price
// loop asleep. The test bridge runs in the same process, so only the main thread is counted.
void IdleWallet(benchmark::State& state) {
    Wallet wallet;
    AppModel model;
    if (!QTest::qWaitFor([&] { return model.streaming() && !model.refreshing(); }, 10'000)) {
        state.SkipWithError("the event stream didn't open");
    }
    double busy = 0;
    double span = 0;
    for (auto _ : state) {
        const double wallStart = seconds(CLOCK_MONOTONIC);
        const double cpuStart = seconds(CLOCK_THREAD_CPUTIME_ID);
        QEventLoop idle;
        QTimer::singleShot(10'000, &idle, &QEventLoop::quit);
        idle.exec();
        busy += seconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
        span += seconds(CLOCK_MONOTONIC) - wallStart;
    }
    state.counters["main_thread_cpu_percent"] = 100 * busy / span;
}
BENCHMARK(IdleWallet)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
}  // namespace kesto

int main(int argc, char** argv) {
    QTemporaryDir home;
    kesto::test::usePrivateFolders(home.path());
    // Notices of the benchmark reach no desktop.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
