// The first bridge answer as the program starts: the extra certificate authorities are read on
// their worker while the first request waits for them, then the request goes out over a fresh
// TLS connection to a local HTTPS server. The time runs from the start of the reading to the
// answer, beside `busy` processes that each spin on a core at the usual priority, as a compile
// in the background does (busy:0 is a quiet machine).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "process_figures.h"
#include "services/bridge/http_exchange.h"
#include "services/bridge/http_transfer.h"
#include "services/bridge/tls_trust.h"
#include "support/https_test_server.h"

namespace kesto {
namespace {

using bench::monotonicSeconds;
using test::HttpsTestServer;
using test::ScriptedAnswer;

// Processes that keep `count` cores busy until this goes.
class BusyLoops {
  public:
    explicit BusyLoops(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                volatile unsigned long spin = 0;
                for (;;) spin = spin + 1;
            }
            if (child > 0) children_.push_back(child);
        }
    }
    ~BusyLoops() {
        for (const pid_t child : children_) kill(child, SIGKILL);
        for (const pid_t child : children_) waitpid(child, nullptr, 0);
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

  private:
    std::vector<pid_t> children_;
};

QCoro::Task<> exchangeOnce(QUrl url, bool& ended, int& status) {
    try {
        const TransferLimits limits{1024, std::chrono::seconds(60), std::chrono::seconds(120)};
        status = (co_await exchange(std::move(url), limits)).status;
    } catch (const std::exception&) {
        status = -1;
    }
    ended = true;
}

void FirstAnswerAfterTheAuthorities(benchmark::State& state) {
    HttpsTestServer server;
    server.answer("/q", ScriptedAnswer::json(200, "{}"));
    const BusyLoops busy(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // As a fresh program finds it: the system's authorities alone, no connection yet.
        qputenv(extraCaFileVariable, "");
        trustExtraCertificateAuthorities();
        qputenv(extraCaFileVariable, HttpsTestServer::trustedAuthorityFile().toUtf8());
        bool ended = false;
        int status = 0;
        const double started = monotonicSeconds();
        startTrustingExtraCertificateAuthorities([](const QString&) {});
        exchangeOnce(server.url(QStringLiteral("q")), ended, status);
        while (!ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(monotonicSeconds() - started);
        if (status != 200) return state.SkipWithError("the request failed");
    }
}
BENCHMARK(FirstAnswerAfterTheAuthorities)
    ->ArgName("busy")
    ->Arg(0)
    ->Arg(static_cast<int>(std::thread::hardware_concurrency()))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace kesto

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
