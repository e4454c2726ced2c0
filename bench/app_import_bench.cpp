// The import sheet over the 4,000-key encrypted wallet file of bench/data, against a scripted
// HTTPS bridge on 127.0.0.1. Wall-clock figures, taken one after another in each iteration:
// sheet_ms is the sheet's own road (inspection, the open off the main thread and its check,
// then the scan of the file's addresses and the summary of the coins found); core_open_ms the
// wallet core's open of the same file alone, scan_ms the model's scan of the same addresses
// alone (its polling waits and the bridge's answers), inspect_ms the core's inspection alone.
// The aims: sheet_over_parts, sheet_ms over core_open_ms + scan_ms, within 1.5; and the longest
// the main thread's event loop went without turning, within 16 ms: open_stall_ms while the
// sheet inspects and opens, scan_stall_ms while it scans and sums up, model_scan_stall_ms
// while the model scans alone.
//
// The file is a regtest wallet, which the sheet refuses once it is open; its scan therefore
// runs from the opened session with its first address put in mainnet form.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "model/app_model.h"
#include "services/network_access.h"
#include "services/wallet_core.h"
#include "shell/import_wallet_dat_sheet.h"
#include "support/https_test_server.h"
#include "support/private_home.h"

namespace kesto {
namespace {

const QString walletFile =
    QStringLiteral(KESTO_BENCH_DATA_DIR "/ltc-regtest-4000-keys-encrypted.dat");
const QString passphrase = QStringLiteral("bench-passphrase");
constexpr std::chrono::milliseconds scanPoll{20};

// Runs the event loop until `task` ends; aborts on a failure, which would make the figures lie.
template <class T>
std::optional<T> await(QCoro::Task<T> task) {
    QEventLoop loop;
    bool finished = false;
    std::optional<T> result;
    auto run = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await std::move(task));
        } catch (const std::exception& error) {
            qFatal("the benchmark's work failed: %s", error.what());
        }
        finished = true;
        loop.quit();
    };
    QCoro::Task<> running = run();
    if (!finished) loop.exec();
    return result;
}

void awaitVoid(QCoro::Task<> task) {
    QEventLoop loop;
    bool finished = false;
    auto run = [&]() -> QCoro::Task<> {
        co_await std::move(task);
        finished = true;
        loop.quit();
    };
    QCoro::Task<> running = run();
    if (!finished) loop.exec();
}

// The longest gap between turns of the main thread's event loop while it runs.
class StallMeter {
  public:
    StallMeter() {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
    }
    void start() {
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    void stop() { timer_.stop(); }
    double longestMilliseconds() const { return static_cast<double>(longest_) / 1e6; }

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// The wallet, a bridge that scans, and the file's addresses as the core derives them.
struct Scene {
    Scene() {
        const SecretText key = WalletCore::newKey();
        address = WalletCore::keyInfo(key);
        const QString ownScript =
            WalletCore::string({{QStringLiteral("op"), QStringLiteral("decodeAddress")},
                                {QStringLiteral("address"), address}},
                               u"script");
        session = WalletCore::openWalletDat(walletFile, passphrase);
        WalletCore::closeSession(session.id);
        // In mainnet form, so that the sheet's network check lets the scan run.
        session.addresses.front().address = address;
        session.addresses.front().script = ownScript;
        for (const ScanAddress& entry : session.addresses) addresses.push_back(entry.address);

        // A coin at every tenth address.
        QJsonArray utxos;
        for (std::size_t i = 0; i < session.addresses.size(); i += 10) {
            utxos.append(QJsonObject{{QStringLiteral("txid"), QString(64, u'a')},
                                     {QStringLiteral("vout"), static_cast<qint64>(i)},
                                     {QStringLiteral("script"), session.addresses[i].script},
                                     {QStringLiteral("value"), QStringLiteral("100000")},
                                     {QStringLiteral("height"), 100}});
        }
        bridge.answer("/api/ltc/scan", test::ScriptedAnswer::json(200, R"({"id":"job"})"));
        const QJsonObject done{{QStringLiteral("status"), QStringLiteral("done")},
                               {QStringLiteral("utxos"), utxos}};
        bridge.answer("/api/ltc/scan/job",
                      test::ScriptedAnswer::json(
                          200, QJsonDocument(done).toJson(QJsonDocument::Compact).toStdString()));

        test::holdWallet(address, bridge.url().toString());

        AppModel::Options options;
        options.startLoops = false;
        options.timings.scanPoll = scanPoll;
        model = std::make_unique<AppModel>(options);
    }

    test::HttpsTestServer bridge;
    QString address;
    WalletDatSession session;
    std::vector<QString> addresses;
    std::unique_ptr<AppModel> model;
};

Scene* scene = nullptr;

double millisecondsOf(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void ImportAgainstItsParts(benchmark::State& state) {
    double sheetTotal = 0;
    double openTotal = 0;
    double scanTotal = 0;
    double longestOpenStall = 0;
    double longestModelStall = 0;
    double inspectTotal = 0;
    double longestStall = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        std::optional<PendingPayment> prepared;
        StallMeter stalls;
        QElapsedTimer clock;

        ImportWalletDatSheet opening(*scene->model, prepared);
        opening.show();
        stalls.start();
        clock.start();
        opening.takeFile(walletFile);
        opening.findChild<QLineEdit*>(QStringLiteral("passphrase"))->setText(passphrase);
        opening.unlock();
        if (!QTest::qWaitFor([&] { return !opening.busy(); }, 120'000)) {
            state.SkipWithError("the open did not end");
            return;
        }
        stalls.stop();
        const double openStall = stalls.longestMilliseconds();
        ImportWalletDatSheet scanning(*scene->model, prepared);
        scanning.show();
        StallMeter scanStalls;
        scanStalls.start();
        awaitVoid(scanning.checkOpened(scene->session, {}));
        const double sheet = millisecondsOf(clock);
        scanStalls.stop();
        if (!scanning.found()) {
            state.SkipWithError("the scan found nothing");
            return;
        }
        found = scanning.found()->size();

        clock.restart();
        const WalletDatSession alone = WalletCore::openWalletDat(walletFile, passphrase);
        const double open = millisecondsOf(clock);
        WalletCore::closeSession(alone.id);

        clock.restart();
        benchmark::DoNotOptimize(WalletCore::inspectWalletDat(walletFile));
        const double inspect = millisecondsOf(clock);

        StallMeter modelStalls;
        modelStalls.start();
        clock.restart();
        await(scene->model->scanCoins(scene->addresses, {}));
        const double scan = millisecondsOf(clock);
        modelStalls.stop();

        sheetTotal += sheet;
        openTotal += open;
        scanTotal += scan;
        longestOpenStall = std::max(longestOpenStall, openStall);
        longestModelStall = std::max(longestModelStall, modelStalls.longestMilliseconds());
        inspectTotal += inspect;
        longestStall = std::max(longestStall, scanStalls.longestMilliseconds());
        state.SetIterationTime(sheet / 1e3);
    }
    const auto perIteration = [&](double total) {
        return benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    };
    state.counters["addresses"] = static_cast<double>(scene->addresses.size());
    state.counters["coins_found"] = static_cast<double>(found);
    state.counters["sheet_ms"] = perIteration(sheetTotal);
    state.counters["core_open_ms"] = perIteration(openTotal);
    state.counters["scan_ms"] = perIteration(scanTotal);
    state.counters["sheet_over_parts"] = sheetTotal / (openTotal + scanTotal);
    state.counters["open_stall_ms"] = longestOpenStall;
    state.counters["scan_stall_ms"] = longestStall;
    state.counters["model_scan_stall_ms"] = longestModelStall;
    state.counters["inspect_ms"] = perIteration(inspectTotal);
}

BENCHMARK(ImportAgainstItsParts)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
}  // namespace kesto

int main(int argc, char** argv) {
    QTemporaryDir home;
    kesto::test::usePrivateFolders(home.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        kesto::Scene scene;
        kesto::scene = &scene;
        benchmark::RunSpecifiedBenchmarks();
        kesto::scene = nullptr;
        kesto::networkAccess().clearConnectionCache();
    }
    benchmark::Shutdown();
    return 0;
}
