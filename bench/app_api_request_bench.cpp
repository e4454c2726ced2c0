// The main thread's event loop while the bridge client has 100 requests in flight: a 1 ms
// timer ticks throughout, and the largest gap between its ticks is how long the window could
// not have answered the user.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "services/bridge/api.h"
#include "support/https_test_server.h"
#include "support/result_of.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using kesto::AddressView;
using kesto::API;
using kesto::test::HttpsTestServer;
using kesto::test::ScriptedAnswer;

constexpr int inFlight = 100;

// An address view of 50 coins and 50 history entries, about 14 kB: decoding it is main-thread
// work too.
std::string addressViewJson() {
    std::string utxos;
    std::string history;
    for (int i = 0; i < 50; ++i) {
        const std::string txid(64, static_cast<char>('a' + i % 6));
        utxos += (i ? "," : "") + std::string(R"({"txid":")") + txid + R"(","vout":)" +
                 std::to_string(i) +
                 R"(,"value":"150000000","script":"0014751e76e8199196d454941c45d1b3a323f1433bd6",)"
                 R"("confirmations":12})";
        history += (i ? "," : "") + std::string(R"({"txid":")") + txid +
                   R"(","net":"-0.025","confirmations":3,"time":1765800000})";
    }
    return R"({"address":"ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9","confirmed":"12.5",)"
           R"("pending":"0","utxos":[)" +
           utxos + R"(],"history":[)" + history + "]}";
}

QCoro::Task<> requestOne(API& api, int& finished, bool& failed, QEventLoop& loop) {
    try {
        co_await api.addressView("ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9",
                                 kesto::Network::litecoin);
    } catch (const std::exception&) {
        failed = true;
    }
    if (++finished == inFlight) loop.quit();
}

// A 1 ms timer on the main thread's event loop: the gaps between its ticks, and the
// largest share of one gap that the main thread spent busy.
class Ticker {
  public:
    Ticker() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            const double cpuNow = threadCpuMs();
            gapsMs_.push_back(std::chrono::duration<double, std::milli>(now - last_).count());
            largestBusyMs_ = std::max(largestBusyMs_, cpuNow - lastCpuMs_);
            last_ = now;
            lastCpuMs_ = cpuNow;
        });
    }

    void start() {
        last_ = Clock::now();
        lastCpuMs_ = threadCpuMs();
        timer_.start();
    }
    void stop() { timer_.stop(); }

    void report(benchmark::State& state) {
        std::sort(gapsMs_.begin(), gapsMs_.end());
        const bool none = gapsMs_.empty();
        state.counters["largest_gap_ms"] = none ? 0 : gapsMs_.back();
        state.counters["p99_gap_ms"] =
            none ? 0 : gapsMs_[static_cast<size_t>(static_cast<double>(gapsMs_.size()) * 0.99)];
        state.counters["largest_busy_ms"] = largestBusyMs_;
        state.counters["ticks"] = static_cast<double>(gapsMs_.size());
    }

  private:
    // The main thread's own processor time: what of a gap it spent working rather than
    // waiting for the machine.
    static double threadCpuMs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }

    QTimer timer_;
    Clock::time_point last_;
    double lastCpuMs_ = 0;
    double largestBusyMs_ = 0;
    std::vector<double> gapsMs_;
};

// The floor: the same ticker with nothing else to do, for as long as the slower run below.
void BM_EventLoopIdle(benchmark::State& state) {
    Ticker ticker;
    for (auto _ : state) {
        QEventLoop loop;
        ticker.start();
        QTimer::singleShot(900, &loop, &QEventLoop::quit);
        loop.exec();
        ticker.stop();
    }
    ticker.report(state);
}
BENCHMARK(BM_EventLoopIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Arg: how long the server holds each answer, in milliseconds.
void BM_EventLoopWhileRequestsAreInFlight(benchmark::State& state) {
    HttpsTestServer server;
    ScriptedAnswer answer = ScriptedAnswer::json(200, addressViewJson());
    answer.delay = std::chrono::milliseconds(state.range(0));
    server.answer("/api/ltc/address/ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9", answer);
    API api(server.url());
    // The first request also loads the system's authorities and opens the connections.
    kesto::test::resultOf(
        api.addressView("ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9", kesto::Network::litecoin));

    Ticker ticker;
    for (auto _ : state) {
        QEventLoop loop;
        int finished = 0;
        bool failed = false;
        ticker.start();
        // The requests start inside the loop, so that starting them counts as well.
        QTimer::singleShot(0, [&] {
            for (int i = 0; i < inFlight; ++i) requestOne(api, finished, failed, loop);
        });
        loop.exec();
        ticker.stop();
        if (failed) state.SkipWithError("a request failed");
    }
    ticker.report(state);
    state.counters["requests_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * inFlight), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EventLoopWhileRequestsAreInFlight)
    ->Arg(0)
    ->Arg(10)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
