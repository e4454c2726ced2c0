// Review and signing of a Litecoin send from 1,000 and 3,000 coins in 420 funding transactions,
// against a scripted HTTPS bridge on 127.0.0.1 that answers each request after `latency` ms.
// Each iteration is a model just started: its first Review (nothing kept yet), a second Review
// of the same coins, then the confirmation of that payment, from the passphrase's answer to
// the bridge's answer to the broadcast, spending as many coins as a standard transaction holds
// (inputs). review_ms and again_ms are wall time to the payment
// under review (the sheet's content), confirm_ms to the broadcast's answer. stall_ms is the
// longest the main thread's event loop went without turning during any of the three, as seen
// by a 1 ms timer. The aims: review_ms within 2,000 at 3,000 coins, again_ms within 500, and
// stall_ms within 16.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "model/app_model.h"
#include "services/bridge/network_access.h"
#include "services/core_client/wallet_core.h"
#include "services/vault/key_vault.h"
#include "support/amount_texts.h"
#include "support/funding_transactions.h"
#include "support/https_test_server.h"
#include "support/model_access.h"
#include "support/private_home.h"
#include "support/scripted_vault_prompt.h"

namespace kesto {
namespace {

constexpr int fundingCount = 420;
constexpr quint64 coinValue = 1'000'000;
// The inputs a payment spends at most: 1,400 P2WPKH inputs stay within a standard
// transaction's 100,000 virtual bytes, and at 1 litoshi per vbyte within the core's fee cap.
constexpr int mostInputs = 1'400;
const std::string passphrase = "correct horse battery";

// The main thread's CPU time in nanoseconds.
qint64 threadCpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The longest gaps between two turns of the main thread's event loop while it runs: in wall
// time, which a loaded machine lengthens by taking the core away, and in the main thread's own
// CPU time, the work that held the loop.
class StallWatch {
  public:
    StallWatch() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        longestWall_ = 0;
        longestCpu_ = 0;
        clock_.start();
        cpu_ = threadCpuNanoseconds();
        timer_.start();
    }
    void stop() {
        timer_.stop();
        tick();
    }
    // Milliseconds, the timer's own interval included.
    double longestWall() const { return static_cast<double>(longestWall_) / 1e6; }
    double longestCpu() const { return static_cast<double>(longestCpu_) / 1e6; }

  private:
    void tick() {
        const qint64 cpu = threadCpuNanoseconds();
        longestWall_ = std::max(longestWall_, clock_.nsecsElapsed());
        longestCpu_ = std::max(longestCpu_, cpu - cpu_);
        clock_.restart();
        cpu_ = cpu;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 cpu_ = 0;
    qint64 longestWall_ = 0;
    qint64 longestCpu_ = 0;
};

// Runs the event loop until `task` ends; aborts on a failure, which would make the figures lie.
template <class T>
void await(QCoro::Task<T> task) {
    QEventLoop loop;
    bool finished = false;
    auto run = [&]() -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (const std::exception& error) {
            qFatal("the step failed: %s", error.what());
        }
        finished = true;
        loop.quit();
    };
    QCoro::Task<> running = run();
    if (!finished) loop.exec();
}

std::string hexBody(const QString& field, const QString& value) {
    return QJsonDocument(QJsonObject{{field, value}}).toJson(QJsonDocument::Compact).toStdString();
}

// The wallet's key in the vault, and a bridge that serves the funding transactions of its coins.
struct Scene {
    Scene(int coinCount, std::chrono::milliseconds latency) {
        key = WalletCore::newKey();
        address = WalletCore::keyInfo(key);
        payee = WalletCore::keyInfo(WalletCore::newKey());
        const QString script =
            WalletCore::string({{QStringLiteral("op"), QStringLiteral("decodeAddress")},
                                {QStringLiteral("address"), address}},
                               u"script");
        for (int i = 0; i < fundingCount; ++i) {
            const int coinsHere = coinCount / fundingCount + (i < coinCount % fundingCount ? 1 : 0);
            const std::vector<quint64> values(static_cast<std::size_t>(coinsHere), coinValue);
            test::FundingTransaction funding =
                test::fundingTransaction(script, values, static_cast<quint32>(i), 6);
            test::ScriptedAnswer answer =
                test::ScriptedAnswer::json(200, hexBody(QStringLiteral("hex"), funding.hex));
            answer.delay = latency;
            bridge.answer("/api/ltc/rawtx/" + funding.txid.toStdString(), std::move(answer));
            coins.insert(coins.end(), funding.coins.begin(), funding.coins.end());
        }
        test::ScriptedAnswer info = test::ScriptedAnswer::json(200, infoJson());
        info.delay = latency;
        bridge.answer("/api/info", std::move(info));
        const int inputs = std::min(coinCount, mostInputs);
        amount = static_cast<quint64>(inputs - 1) * coinValue;

        test::holdWallet(address, bridge.url().toString());
        VaultOptions cheap;
        cheap.newVaultCost = PassphraseCost::minimum();
        prompt.choose(passphrase);
        storeWalletKey(QString::fromLatin1(key.view()), prompt, cheap);
        vaultOptions = cheap;
    }

    static std::string infoJson() {
        return R"({"litecoinNetwork":"regtest","kestoNetwork":"regtest","pegAddress":"peg",)"
               R"("reserveAddress":"reserve","signers":{"required":1,"publicKeys":[]},)"
               R"("depositConfirmations":6,"vmFee":"0.0001","ltcFeeRate":1,)"
               R"("minDeposit":"0.001","minPegOut":"0.001","maxDeposit":"0",)"
               R"("maxCirculating":"1000","ltcWallet":true})";
    }

    // A model just started over the wallet and its coins.
    std::unique_ptr<AppModel> startModel() {
        AppModel::Options options;
        options.startLoops = false;
        options.explorer = bridge.url(QStringLiteral("explorer"));
        options.timings.refreshAfterBroadcast = std::chrono::hours(1);
        auto model = std::make_unique<AppModel>(options);
        model->setVault(prompt, vaultOptions);
        test::ModelAccess(*model).setLtc(
            AddressView{address, test::ltc(u"50"), QStringLiteral("0"), coins, {}});
        return model;
    }

    test::HttpsTestServer bridge;
    SecretBytes key;
    QString address;
    QString payee;
    quint64 amount = 0;
    std::vector<Utxo> coins;
    ScriptedVaultPrompt prompt;
    VaultOptions vaultOptions;
};

QString amountText(quint64 litoshis) {
    return QString::number(static_cast<double>(litoshis) / 1e8, 'f', 8);
}

// Arguments: the coins, the bridge's latency in milliseconds.
void ReviewAndSign(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), std::chrono::milliseconds(state.range(1)));
    StallWatch watch;
    QElapsedTimer clock;
    double reviewed = 0;
    double again = 0;
    double confirmed = 0;
    // The longest stalls of each step, wall and CPU.
    std::array<double, 3> wallStall{};
    std::array<double, 3> cpuStall{};
    const auto noteStall = [&](std::size_t step) {
        watch.stop();
        wallStall[step] = std::max(wallStall[step], watch.longestWall());
        cpuStall[step] = std::max(cpuStall[step], watch.longestCpu());
    };
    quint64 inputs = 0;
    for (auto _ : state) {
        std::unique_ptr<AppModel> model = scene.startModel();
        const QString amount = amountText(scene.amount);

        watch.start();
        clock.start();
        await(model->payments().prepareSend(Network::litecoin, scene.payee, amount));
        const double first = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        noteStall(0);

        watch.start();
        clock.start();
        await(model->payments().prepareSend(Network::litecoin, scene.payee, amount));
        again += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        noteStall(1);

        // The bridge reports the txid of the transaction the confirmation signs: signatures
        // are deterministic, so signing the reviewed payment here gives the same one.
        const PendingPayment payment = *model->review();
        inputs = payment.plan.totalIn / coinValue;
        const SignedTransaction expected =
            WalletCore::buildPayment(scene.key, payment.utxos, payment.rawTxs, payment.to,
                                     payment.litoshis.count(), std::nullopt, 1);
        scene.bridge.answer(
            "/api/ltc/tx",
            test::ScriptedAnswer::json(200, hexBody(QStringLiteral("txid"), expected.txid)));
        scene.prompt.passphrases.emplace_back(passphrase);

        watch.start();
        clock.start();
        await(model->payments().confirm(payment));
        confirmed += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        noteStall(2);

        reviewed += first;
        state.SetIterationTime(first / 1e3);
        // The next model starts with every coin free again.
        test::ModelAccess(*model).setOutgoing({});
        test::ModelAccess(*model).saveOutgoing();
        model.reset();
        forgetConnections();
    }
    const auto perIteration = [](double total) {
        return benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    };
    state.counters["review_ms"] = perIteration(reviewed);
    state.counters["again_ms"] = perIteration(again);
    state.counters["confirm_ms"] = perIteration(confirmed);
    const char* const steps[] = {"review", "again", "confirm"};
    for (std::size_t step = 0; step < 3; ++step) {
        state.counters[std::string(steps[step]) + "_stall_ms"] = wallStall[step];
        state.counters[std::string(steps[step]) + "_busy_ms"] = cpuStall[step];
    }
    state.counters["inputs"] = static_cast<double>(inputs);
}

BENCHMARK(ReviewAndSign)
    ->ArgNames({"coins", "latency_ms"})
    ->Args({1'000, 0})
    ->Args({3'000, 0})
    ->Args({1'000, 45})
    ->Args({3'000, 45})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace
}  // namespace kesto

int main(int argc, char** argv) {
    QTemporaryDir home;
    kesto::test::usePrivateFolders(home.path());
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
