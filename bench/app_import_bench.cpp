// The import sheet over two wallet files, against a scripted HTTPS bridge on 127.0.0.1 that
// finds a coin at every tenth address: the 4,000-key encrypted legacy wallet of bench/data,
// and a 100 MB descriptor wallet that bench/data/make_large_wallet.py writes into a temporary
// folder when the program starts (12,000 addresses under 100 MB of transaction records).
//
// Wall-clock figures, taken one after another in each iteration: sheet_ms is the sheet's own
// road from taking the file to the found-coins summary (the inspection and the open off the
// main thread, the check, the scan and the summary); core_open_ms the wallet core's open of
// the same file alone, scan_ms the model's scan of the same addresses alone (its polling waits
// and the bridge's answers), inspect_ms the core's inspection alone, match_ms the matching of
// the scanned coins to the file's addresses alone. The aims: sheet_over_parts, sheet_ms over
// core_open_ms + scan_ms, within 1.35 (sheet_over_core counts the inspection in too); and
// the longest the main thread's event loop went without turning (road_stall_ms), within
// 16 ms, from taking the file in a sheet already painted to the summary. road_busy_ms is the
// most processor time the main thread itself spent inside one gap: the rest of a gap is the
// machine running other threads. open_stall_ms and scan_stall_ms split the road of the
// 4,000-key file; model_scan_stall_ms and model_scan_busy_ms are the model's scan alone.
//
// The 4,000-key file is a regtest wallet, which the sheet refuses once it is open; its scan
// therefore runs in a second sheet from the opened session with its first address put in
// mainnet form. The 100 MB file is a mainnet wallet, whose road runs in one sheet.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "model/app_model.h"
#include "model/found_coins.h"
#include "process_figures.h"
#include "services/bridge/network_access.h"
#include "services/core_client/wallet_core.h"
#include "services/core_client/wallet_file_session.h"
#include "shell/import_wallet_dat_sheet.h"
#include "support/https_test_server.h"
#include "support/private_home.h"

namespace kesto {
namespace {

const QString keysWallet =
    QStringLiteral(KESTO_BENCH_DATA_DIR "/ltc-regtest-4000-keys-encrypted.dat");
const QString keysPassphrase = QStringLiteral("bench-passphrase");
constexpr std::chrono::milliseconds scanPoll{20};
constexpr int roadTimeout = 300'000;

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

// The longest gap between turns of the main thread's event loop while it runs, on the wall
// clock, and the most processor time the main thread itself spent inside one gap (the rest
// of a gap is the machine running other threads).
class StallMeter {
  public:
    StallMeter() {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            const double busy = bench::threadSeconds();
            longest_ = std::max(longest_, now - last_);
            busiest_ = std::max(busiest_, busy - lastBusy_);
            last_ = now;
            lastBusy_ = busy;
        });
    }
    void start() {
        clock_.start();
        last_ = 0;
        lastBusy_ = bench::threadSeconds();
        timer_.start();
    }
    void stop() { timer_.stop(); }
    double longestMilliseconds() const { return static_cast<double>(longest_) / 1e6; }
    double busiestMilliseconds() const { return busiest_ * 1e3; }

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    double lastBusy_ = 0;
    double busiest_ = 0;
};

double millisecondsOf(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// One wallet file as the benchmark imports it.
struct WalletCase {
    QString path;
    std::optional<QString> passphrase;
    // The file's own network is mainnet: its road runs in one sheet.
    bool mainnet = false;
    // What the core's open gives, the first address in mainnet form when the file's isn't.
    WalletDatSession session;
    std::vector<QString> addresses;
    QByteArray scanAnswer;
};

// The wallet, a bridge that scans, and the two files with the addresses the core derives.
struct Scene {
    Scene() {
        const SecretBytes key = WalletCore::newKey();
        address = WalletCore::keyInfo(key);
        test::holdWallet(address, bridge.url().toString());
        AppModel::Options options;
        options.startLoops = false;
        options.timings.scanPoll = scanPoll;
        model = std::make_unique<AppModel>(options);
        bridge.answer("/api/ltc/scan", test::ScriptedAnswer::json(200, R"({"id":"job"})"));
        // The found coins, at block 100, are deep: none of their transactions is fetched.
        bridge.answer("/api/status", test::ScriptedAnswer::json(
                                         200, R"({"kestoHeight":1000,"litecoinHeight":1000})"));

        keys = prepared(keysWallet, keysPassphrase, false);
        const QString large = folder.filePath(QStringLiteral("large-wallet.dat"));
        const int made = QProcess::execute(
            QStringLiteral("python3"),
            {QStringLiteral(KESTO_BENCH_DATA_DIR "/make_large_wallet.py"), large});
        if (made == 0) largeWallet = prepared(large, std::nullopt, true);
    }

    WalletCase prepared(const QString& path, std::optional<QString> passphrase, bool mainnet) {
        WalletCase wallet{path, passphrase, mainnet, {}, {}, {}};
        wallet.session = WalletCore::openWalletDat(path, passphrase);
        WalletCore::closeSession(wallet.session.id);
        if (!mainnet) {
            wallet.session.addresses.front().address = address;
            wallet.session.addresses.front().script =
                WalletCore::string({{QStringLiteral("op"), QStringLiteral("decodeAddress")},
                                    {QStringLiteral("address"), address}},
                                   u"script");
        }
        for (const ScanAddress& entry : wallet.session.addresses) {
            wallet.addresses.push_back(entry.address);
        }
        QJsonArray utxos;
        for (std::size_t i = 0; i < wallet.session.addresses.size(); i += 10) {
            utxos.append(QJsonObject{{QStringLiteral("txid"), QString(64, u'a')},
                                     {QStringLiteral("vout"), static_cast<qint64>(i)},
                                     {QStringLiteral("script"), wallet.session.addresses[i].script},
                                     {QStringLiteral("value"), QStringLiteral("100000")},
                                     {QStringLiteral("height"), 100}});
        }
        const QJsonObject done{{QStringLiteral("status"), QStringLiteral("done")},
                               {QStringLiteral("utxos"), utxos}};
        wallet.scanAnswer = QJsonDocument(done).toJson(QJsonDocument::Compact);
        return wallet;
    }

    QTemporaryDir folder;
    test::HttpsTestServer bridge;
    QString address;
    std::unique_ptr<AppModel> model;
    WalletCase keys;
    std::optional<WalletCase> largeWallet;
};

Scene* scene = nullptr;

// Takes the file in `sheet` and waits for the core's answer to the inspection, then types the
// passphrase when it asks for one.
bool takeAndUnlock(ImportWalletDatSheet& sheet, const WalletCase& wallet) {
    sheet.takeFile(wallet.path);
    if (!QTest::qWaitFor([&] { return sheet.state().info || sheet.state().error; }, roadTimeout))
        return false;
    if (!sheet.state().needsPassphrase()) return true;
    if (!wallet.passphrase) return false;
    sheet.findChild<QLineEdit*>(QStringLiteral("passphrase"))->setText(*wallet.passphrase);
    sheet.unlock();
    return true;
}

void ImportRoad(benchmark::State& state, const WalletCase* wallet) {
    if (!wallet) return state.SkipWithError("the large wallet could not be written (python3?)");
    scene->bridge.answer("/api/ltc/scan/job",
                         test::ScriptedAnswer::json(200, wallet->scanAnswer.toStdString()));
    double sheetTotal = 0;
    double openTotal = 0;
    double scanTotal = 0;
    double inspectTotal = 0;
    double matchTotal = 0;
    double longestRoadStall = 0;
    double busiestRoad = 0;
    double longestOpenStall = 0;
    double longestScanStall = 0;
    double longestModelStall = 0;
    double busiestModel = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        StallMeter road;
        QElapsedTimer clock;
        std::optional<std::vector<FoundCoin>> coins;

        // Both painted once before the file is taken, as the sheet is when a user chooses.
        ImportWalletDatSheet opening(*scene->model);
        ImportWalletDatSheet scanning(*scene->model);
        for (ImportWalletDatSheet* sheet : {&opening, &scanning}) {
            if (sheet == &scanning && wallet->mainnet) continue;
            sheet->show();
            if (!QTest::qWaitForWindowExposed(sheet)) return state.SkipWithError("no sheet");
            QCoreApplication::processEvents();
        }
        // As the open hands it over: moved, not copied.
        WalletDatSession session = wallet->session;
        road.start();
        clock.start();
        if (!takeAndUnlock(opening, *wallet) ||
            !QTest::qWaitFor([&] { return !opening.state().busy; }, roadTimeout)) {
            return state.SkipWithError("the open did not end");
        }
        if (wallet->mainnet) {
            coins = opening.state().found;
        } else {
            longestOpenStall = std::max(longestOpenStall, road.longestMilliseconds());
            StallMeter scanStalls;
            scanStalls.start();
            scanning.import().checkOpened(std::make_shared<WalletFileSession>(session.id),
                                          std::move(session));
            const bool scanned =
                QTest::qWaitFor([&] { return !scanning.state().busy; }, roadTimeout);
            scanStalls.stop();
            longestScanStall = std::max(longestScanStall, scanStalls.longestMilliseconds());
            if (!scanned) return state.SkipWithError("the scan did not end");
            coins = scanning.state().found;
        }
        const double sheet = millisecondsOf(clock);
        road.stop();
        if (!coins) return state.SkipWithError("the scan found nothing");
        found = coins->size();

        clock.restart();
        const WalletDatSession alone = WalletCore::openWalletDat(wallet->path, wallet->passphrase);
        const double open = millisecondsOf(clock);
        WalletCore::closeSession(alone.id);

        clock.restart();
        benchmark::DoNotOptimize(WalletCore::inspectWalletDat(wallet->path));
        const double inspect = millisecondsOf(clock);

        StallMeter modelStalls;
        modelStalls.start();
        clock.restart();
        const std::optional<std::vector<ScannedCoin>> scanned =
            await(scene->model->payments().scanCoins(wallet->addresses, {}));
        const double scan = millisecondsOf(clock);
        modelStalls.stop();

        clock.restart();
        benchmark::DoNotOptimize(foundCoins(wallet->session.addresses, *scanned));
        const double match = millisecondsOf(clock);

        sheetTotal += sheet;
        openTotal += open;
        scanTotal += scan;
        inspectTotal += inspect;
        matchTotal += match;
        longestRoadStall = std::max(longestRoadStall, road.longestMilliseconds());
        busiestRoad = std::max(busiestRoad, road.busiestMilliseconds());
        longestModelStall = std::max(longestModelStall, modelStalls.longestMilliseconds());
        busiestModel = std::max(busiestModel, modelStalls.busiestMilliseconds());
        state.SetIterationTime(sheet / 1e3);
    }
    const auto perIteration = [&](double total) {
        return benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    };
    state.counters["addresses"] = static_cast<double>(wallet->addresses.size());
    state.counters["coins_found"] = static_cast<double>(found);
    state.counters["sheet_ms"] = perIteration(sheetTotal);
    state.counters["core_open_ms"] = perIteration(openTotal);
    state.counters["scan_ms"] = perIteration(scanTotal);
    state.counters["sheet_over_parts"] = sheetTotal / (openTotal + scanTotal);
    state.counters["sheet_over_core"] = sheetTotal / (inspectTotal + openTotal + scanTotal);
    state.counters["inspect_ms"] = perIteration(inspectTotal);
    state.counters["match_ms"] = perIteration(matchTotal);
    state.counters["road_stall_ms"] = longestRoadStall;
    state.counters["road_busy_ms"] = busiestRoad;
    if (!wallet->mainnet) {
        state.counters["open_stall_ms"] = longestOpenStall;
        state.counters["scan_stall_ms"] = longestScanStall;
    }
    state.counters["model_scan_stall_ms"] = longestModelStall;
    state.counters["model_scan_busy_ms"] = busiestModel;
}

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
        const auto road = [](const char* name, const kesto::WalletCase* wallet) {
            benchmark::RegisterBenchmark(name, kesto::ImportRoad, wallet)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(5);
        };
        road("ImportRoad/keys_4000_encrypted", &scene.keys);
        road("ImportRoad/descriptors_100MB", scene.largeWallet ? &*scene.largeWallet : nullptr);
        benchmark::RunSpecifiedBenchmarks();
        kesto::scene = nullptr;
        kesto::forgetConnections();
    }
    benchmark::Shutdown();
    return 0;
}
