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
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "await_task.h"
#include "local_bridge_process.h"
#include "model/app_model.h"
#include "review_scene.h"
#include "services/bridge/network_access.h"
#include "services/bridge/tls_trust.h"
#include "support/model_access.h"
#include "support/private_home.h"

namespace kesto {
namespace {

using bench::amountText;
using bench::await;
using bench::coinValue;
using bench::Scene;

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

        const PendingPayment payment = *model->review();
        inputs = payment.plan.totalIn / coinValue;
        scene.expectConfirmation(payment);

        watch.start();
        clock.start();
        await(model->payments().confirm(payment));
        confirmed += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        noteStall(2);

        reviewed += first;
        state.SetIterationTime(first / 1e3);
        scene.endModel(std::move(model));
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

// The local bridge (two regtest nodes), once a benchmark has started it.
std::unique_ptr<localbridge::LocalBridgeProcess> localBridge;

void trustAuthorityIn(const QByteArray& file) {
    qputenv(extraCaFileVariable, file);
    trustExtraCertificateAuthorities();
}

// Arguments: the funding transactions of the wallet's address on the local bridge, one coin of
// 0.01 LTC each. Review only: a confirmation would spend the coins the next iteration reviews.
void ReviewOnLocalBridge(benchmark::State& state) {
    if (const auto reason = localbridge::LocalBridgeProcess::unavailable_reason()) {
        state.SkipWithError(reason->c_str());
        return;
    }
    if (!localBridge) localBridge = localbridge::LocalBridgeProcess::start();
    trustAuthorityIn(QByteArray::fromStdString(localBridge->ca_file()));
    const SecretBytes key = WalletCore::newKey();
    const QString address = WalletCore::keyInfo(key);
    const QString payee = WalletCore::keyInfo(WalletCore::newKey());
    const auto fundings = static_cast<int>(state.range(0));
    for (int i = 0; i < fundings; ++i) {
        localBridge->pay("litecoin", address.toStdString(), "0.01");
        // Within the node's limit on a chain of unconfirmed payments.
        if (i % 20 == 19) localBridge->mine("litecoin", 1);
    }
    localBridge->mine("litecoin", 6);
    test::holdWallet(address, QString::fromStdString(localBridge->bridge_url()));
    ScriptedVaultPrompt prompt;
    VaultOptions cheap;
    cheap.newVaultCost = PassphraseCost::minimum();
    prompt.choose(bench::passphrase);
    bench::await(storeWalletKey(QString::fromLatin1(key.view()), prompt, cheap));
    const QString amount = amountText(static_cast<quint64>(fundings - 20) * coinValue);

    StallWatch watch;
    QElapsedTimer clock;
    double reviewed = 0;
    double again = 0;
    std::array<double, 2> cpuStall{};
    std::size_t coins = 0;
    for (auto _ : state) {
        AppModel::Options options;
        options.startLoops = false;
        options.explorer = QUrl(QString::fromStdString(localBridge->explorer_url()));
        auto model = std::make_unique<AppModel>(options);
        model->setVault(prompt, cheap);
        await(model->refresh());
        coins = model->ltc() ? model->ltc()->utxos.size() : 0;

        watch.start();
        clock.start();
        await(model->payments().prepareSend(Network::litecoin, payee, amount));
        const double first = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        watch.stop();
        cpuStall[0] = std::max(cpuStall[0], watch.longestCpu());

        watch.start();
        clock.start();
        await(model->payments().prepareSend(Network::litecoin, payee, amount));
        again += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        watch.stop();
        cpuStall[1] = std::max(cpuStall[1], watch.longestCpu());

        reviewed += first;
        state.SetIterationTime(first / 1e3);
        model.reset();
        forgetConnections();
    }
    trustAuthorityIn(test::HttpsTestServer::trustedAuthorityFile().toUtf8());
    const auto perIteration = [](double total) {
        return benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    };
    state.counters["review_ms"] = perIteration(reviewed);
    state.counters["again_ms"] = perIteration(again);
    state.counters["review_busy_ms"] = cpuStall[0];
    state.counters["again_busy_ms"] = cpuStall[1];
    state.counters["coins"] = static_cast<double>(coins);
}

BENCHMARK(ReviewOnLocalBridge)
    ->ArgNames({"fundings"})
    ->Args({420})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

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
    kesto::localBridge.reset();
    return 0;
}
