// Preparing a Litecoin send from 5,000 coins in 500 funding transactions, against a scripted
// HTTPS bridge on 127.0.0.1. Every figure is the main thread's CPU time, so the server's
// threads and the wait for them are not counted: prepare_ms is the whole preparation,
// requests_ms the same 500 requests through the same bridge client alone (the network's part),
// core_ms the wallet core's planPayment of the same coins plus one decode of each funding
// transaction. The aim: own_over_core, the preparation less its requests over the core's
// part, within 1.5.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <time.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "await_task.h"
#include "model/app_model.h"
#include "services/bridge/api.h"
#include "services/bridge/network_access.h"
#include "services/core_client/wallet_core.h"
#include "support/amount_texts.h"
#include "support/funding_transactions.h"
#include "support/https_test_server.h"
#include "support/model_access.h"
#include "support/private_home.h"

namespace kesto {
namespace {

constexpr int fundingCount = 500;
constexpr int coinsPerFunding = 10;
constexpr quint64 coinValue = 1'000'000;
const QString amountText = QStringLiteral("5");
constexpr quint64 amount = 500'000'000;
constexpr quint64 feeRate = 3;

using bench::await;

// The wallet, its coins and a bridge that serves their funding transactions.
struct Scene {
    Scene() {
        key = WalletCore::newKey();
        address = WalletCore::keyInfo(key);
        payee = WalletCore::keyInfo(WalletCore::newKey());
        const QString script =
            WalletCore::string({{QStringLiteral("op"), QStringLiteral("decodeAddress")},
                                {QStringLiteral("address"), address}},
                               u"script");
        const std::vector<quint64> values(coinsPerFunding, coinValue);
        for (int i = 0; i < fundingCount; ++i) {
            test::FundingTransaction funding =
                test::fundingTransaction(script, values, static_cast<quint32>(i), 6);
            const std::string body =
                QJsonDocument(QJsonObject{{QStringLiteral("hex"), funding.hex}})
                    .toJson(QJsonDocument::Compact)
                    .toStdString();
            bridge.answer("/api/ltc/rawtx/" + funding.txid.toStdString(),
                          test::ScriptedAnswer::json(200, body));
            coins.insert(coins.end(), funding.coins.begin(), funding.coins.end());
            rawTxs.insert(funding.txid, funding.hex);
        }
        bridge.answer("/api/info", test::ScriptedAnswer::json(200, infoJson()));

        test::holdWallet(address, bridge.url().toString());

        AppModel::Options options;
        options.startLoops = false;
        options.explorer = bridge.url(QStringLiteral("explorer"));
        model = std::make_unique<AppModel>(options);
        test::ModelAccess(*model).setLtc(
            AddressView{address, test::ltc(u"50"), QStringLiteral("0"), coins, {}});
    }

    static std::string infoJson() {
        return R"({"litecoinNetwork":"regtest","kestoNetwork":"regtest","pegAddress":"peg",)"
               R"("reserveAddress":"reserve","signers":{"required":1,"publicKeys":[]},)"
               R"("depositConfirmations":6,"vmFee":"0.0001","ltcFeeRate":3,)"
               R"("minDeposit":"0.001","minPegOut":"0.001","maxDeposit":"0",)"
               R"("maxCirculating":"1000","ltcWallet":true})";
    }

    test::HttpsTestServer bridge;
    SecretBytes key;
    QString address;
    QString payee;
    std::vector<Utxo> coins;
    WalletCore::RawTransactions rawTxs;
    std::unique_ptr<AppModel> model;
};

Scene* scene = nullptr;

// The main thread's CPU time in milliseconds.
double cpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

QCoro::Task<> fetchEveryTransaction() {
    for (auto it = scene->rawTxs.begin(); it != scene->rawTxs.end(); ++it) {
        benchmark::DoNotOptimize(
            co_await scene->model->api().rawTransaction(it.key(), Network::litecoin));
    }
}

void planAndDecode() {
    for (auto it = scene->rawTxs.begin(); it != scene->rawTxs.end(); ++it) {
        benchmark::DoNotOptimize(WalletCore::decodeTx(it.value()));
    }
    benchmark::DoNotOptimize(WalletCore::planPayment(scene->address, scene->coins, scene->rawTxs,
                                                     scene->payee, amount, std::nullopt, feeRate));
}

// Each iteration takes the three measures one after another, so that the machine's load
// weighs on them alike. The iteration's time is the preparation's own work: its CPU time less
// that of the same requests made alone.
void PreparationAgainstTheCore(benchmark::State& state) {
    double prepared = 0;
    double fetched = 0;
    double core = 0;
    for (auto _ : state) {
        const double start = cpuMilliseconds();
        await(fetchEveryTransaction());
        const double afterFetch = cpuMilliseconds();
        await(scene->model->payments().prepareSend(Network::litecoin, scene->payee, amountText));
        const double afterPrepare = cpuMilliseconds();
        planAndDecode();
        const double afterCore = cpuMilliseconds();
        fetched += afterFetch - start;
        prepared += afterPrepare - afterFetch;
        core += afterCore - afterPrepare;
        state.SetIterationTime(std::max(0.0, (afterPrepare - afterFetch) - (afterFetch - start)) /
                               1e3);
    }
    if (!scene->model->review() || scene->model->review()->utxos.size() != scene->coins.size()) {
        state.SkipWithError("the preparation did not offer every coin");
        return;
    }
    const auto perIteration = [&](double total) {
        return benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    };
    state.counters["prepare_ms"] = perIteration(prepared);
    state.counters["requests_ms"] = perIteration(fetched);
    state.counters["core_ms"] = perIteration(core);
    state.counters["own_over_core"] = (prepared - fetched) / core;
}

BENCHMARK(PreparationAgainstTheCore)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(5);

}  // namespace
}  // namespace kesto

int main(int argc, char** argv) {
    QTemporaryDir home;
    kesto::test::usePrivateFolders(home.path());
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        kesto::Scene scene;
        kesto::scene = &scene;
        benchmark::RunSpecifiedBenchmarks();
        kesto::scene = nullptr;
        kesto::forgetConnections();
    }
    benchmark::Shutdown();
    return 0;
}
