// Each program's start from a fresh process to the end of its window's first paint, and its
// resident memory then and 3 s later, against the local bridge (two regtest nodes). The programs
// are the builds themselves, unchanged: first_paint_probe, loaded with LD_PRELOAD, watches for the
// first paint of the main window and reports it. bare_window is the floor (a QApplication, a
// QMainWindow and one label); kesto-wallet starts as scripts/run starts it, with the local
// bridge's authority in KESTO_EXTRA_CA_FILE and its own settings and data folders, emptied
// before each start, once over a wallet (the main view) and once without one (onboarding). A
// start that paints another screen than the one set up is an error.
//
// Usage: app_first_paint_bench [--program=<name>:<kesto-wallet>]... [--offscreen]
//                              [benchmark flags]
// Without --program it measures this build's kesto-wallet. The programs start on a virtual X
// display of the benchmark's own when Xvfb is installed, else (or with --offscreen) on the
// offscreen platform; the table names which. Run with repetitions and random
// interleaving, so that every program's starts alternate with the others':
//   --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
// The table at the end gives each one's median start and resident memory, at the paint and
// 3 s later, beside the floor's, and the shared objects loaded by the first paint.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "local_bridge_process.h"
#include "model/stored_settings.h"
#include "process_figures.h"
#include "services/bridge/tls_trust.h"
#include "shell/program.h"
#include "support/private_home.h"
#include "virtual_display.h"

extern char** environ;

namespace kesto {
namespace {

const QString ownAddress = QStringLiteral("ltc1qg9stkxrszkdqsuj92lm4c7akvk36zvhqw7p6ck");

std::unique_ptr<localbridge::LocalBridgeProcess> bridge;

using bench::monotonicSeconds;

enum class Screen { floor, mainView, onboarding };

struct Program {
    std::string name;
    std::string path;
    Screen screen;
};

// Every start's figures, by benchmark name, for the table at the end.
struct Samples {
    std::vector<double> startMs;
    std::vector<double> paintResidentMiB;
    std::vector<double> residentMiB;
    std::vector<double> libraries;
};
std::map<std::string, Samples> samples;
std::vector<std::string> order;
// The platform the programs start on: "xcb" on the virtual display below, or "offscreen".
std::string platform = "offscreen";
std::string display;

// The folders every start finds, emptied before each one: this process keeps the paths it
// found first, as the program does.
QString home;

// The folders of one start, as the program finds them; false when they could not be written.
bool prepareHome(Screen screen) {
    test::emptyPrivateFolders(home);
    const QString server = QString::fromStdString(bridge->bridge_url());
    if (screen == Screen::mainView) return test::holdWallet(ownAddress, server);
    if (screen == Screen::onboarding)
        return storeSettings({{QString(settingsTable.server.key), server}});
    return true;
}

// What the probe reported of one start.
struct Start {
    double startMs = 0;
    double paintResidentMiB = 0;
    double residentMiB = 0;
    int libraries = 0;
    std::string title;
};

// The window's title when `screen` is shown: the main view's is its section's.
std::string_view titleOf(Screen screen) {
    switch (screen) {
        case Screen::floor:
            break;
        case Screen::mainView:
            return "Wallet";
        case Screen::onboarding:
            return "KESTO Wallet";
    }
    return {};
}

// Starts `program` and reads what the probe reports; false when it reported nothing.
bool startOnce(const Program& program, Start& start) {
    int out[2];
    if (pipe(out) != 0) return false;
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view entry(*variable);
        if (entry.starts_with("LD_PRELOAD=") || entry.starts_with("KESTO_PROBE_FD=") ||
            entry.starts_with("QT_QPA_PLATFORM=") || entry.starts_with("DISPLAY=")) {
            continue;
        }
        environment.emplace_back(entry);
    }
    environment.push_back("QT_QPA_PLATFORM=" + platform);
    if (!display.empty()) environment.push_back("DISPLAY=" + display);
    environment.push_back("LD_PRELOAD=" KESTO_FIRST_PAINT_PROBE);
    environment.push_back("KESTO_PROBE_FD=" + std::to_string(out[1]));
    // A sanitizer build wants its runtime first among the libraries; the probe comes first.
    environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string path = program.path;
    char* args[] = {path.data(), nullptr};
    pid_t child = -1;
    const double started = monotonicSeconds();
    const int spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, args, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return false;
    }
    std::string lines;
    char buffer[256];
    for (ssize_t got = 0; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        lines.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    double painted = 0;
    if (std::sscanf(lines.c_str(), "painted %lf\nlibraries %d\npaint_resident %lf\n", &painted,
                    &start.libraries, &start.paintResidentMiB) != 3) {
        return false;
    }
    const std::size_t title = lines.find("title ");
    const std::size_t resident = lines.find("\nresident ");
    if (title == std::string::npos || resident == std::string::npos || resident < title ||
        std::sscanf(lines.c_str() + resident, "\nresident %lf", &start.residentMiB) != 1) {
        return false;
    }
    start.title = lines.substr(title + 6, resident - title - 6);
    start.startMs = (painted - started) * 1e3;
    return true;
}

void FirstPaint(benchmark::State& state, const Program& program, const std::string& name) {
    for (auto _ : state) {
        if (!prepareHome(program.screen)) {
            return state.SkipWithError("the settings could not be written");
        }
        Start start;
        if (!startOnce(program, start)) {
            return state.SkipWithError("the program reported no first paint");
        }
        if (program.screen != Screen::floor && start.title != titleOf(program.screen)) {
            return state.SkipWithError("the program painted another screen than the one set up");
        }
        state.SetIterationTime(start.startMs / 1e3);
        state.counters["paint_resident_MiB"] = start.paintResidentMiB;
        state.counters["resident_MiB"] = start.residentMiB;
        state.counters["libraries"] = start.libraries;
        Samples& kept = samples[name];
        kept.startMs.push_back(start.startMs);
        kept.paintResidentMiB.push_back(start.paintResidentMiB);
        kept.residentMiB.push_back(start.residentMiB);
        kept.libraries.push_back(start.libraries);
    }
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void registerProgram(const Program& program) {
    std::string name = "FirstPaint/" + program.name;
    if (program.screen == Screen::mainView) name += "/main_view";
    if (program.screen == Screen::onboarding) name += "/onboarding";
    order.push_back(name);
    benchmark::RegisterBenchmark(name.c_str(), FirstPaint, program, name)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
}

void printTable() {
    const std::string floorName = order.front();
    if (samples[floorName].startMs.empty()) return;
    const double floorStart = median(samples[floorName].startMs);
    const double floorFastest = std::ranges::min(samples[floorName].startMs);
    const double floorPaintResident = median(samples[floorName].paintResidentMiB);
    const double floorResident = median(samples[floorName].residentMiB);
    std::printf("\nOn the %s platform%s.\n", platform.c_str(),
                display.empty() ? "" : (" of Xvfb " + display).c_str());
    std::printf(
        "\n| program | starts | first paint, median | × floor | fastest | × floor | resident at "
        "the paint, median | × floor | resident 3 s later, median | × floor | libraries at the "
        "paint |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const std::string& name : order) {
        const Samples& kept = samples[name];
        if (kept.startMs.empty()) continue;
        const double start = median(kept.startMs);
        const double fastest = std::ranges::min(kept.startMs);
        const double paintResident = median(kept.paintResidentMiB);
        const double resident = median(kept.residentMiB);
        std::printf(
            "| %s | %zu | %.0f ms | %.2f | %.0f ms | %.2f | %.1f MiB | %.2f | %.1f MiB | %.2f | "
            "%.0f |\n",
            name.c_str(), kept.startMs.size(), start, start / floorStart, fastest,
            fastest / floorFastest, paintResident, paintResident / floorPaintResident, resident,
            resident / floorResident, median(kept.libraries));
    }
}

}  // namespace
}  // namespace kesto

int main(int argc, char** argv) {
    using kesto::Program;
    using kesto::Screen;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Notices reach no desktop.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::vector<std::pair<std::string, std::string>> wallets;
    std::vector<char*> rest{argv[0]};
    bool offscreen = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--offscreen") {
            offscreen = true;
            continue;
        }
        if (!arg.starts_with("--program=")) {
            rest.push_back(argv[i]);
            continue;
        }
        const std::string_view value = arg.substr(std::string_view("--program=").size());
        const std::size_t colon = value.find(':');
        if (colon == std::string_view::npos) {
            std::fprintf(stderr, "--program wants <name>:<path>\n");
            return 2;
        }
        wallets.emplace_back(value.substr(0, colon), value.substr(colon + 1));
    }
    if (wallets.empty()) wallets.emplace_back("kesto-wallet", KESTO_WALLET_PROGRAM);
    int restCount = static_cast<int>(rest.size());

    if (const auto reason = localbridge::LocalBridgeProcess::unavailable_reason()) {
        std::fprintf(stderr, "%s\n", reason->c_str());
        return 1;
    }
    kesto::bridge = localbridge::LocalBridgeProcess::start();
    std::unique_ptr<kesto::bench::VirtualDisplay> screen;
    if (!offscreen) screen = kesto::bench::VirtualDisplay::start();
    if (screen) {
        kesto::platform = "xcb";
        kesto::display = screen->name();
    }
    QApplication application(restCount, rest.data());
    // First: the settings' and the vault's folders are found once, at their first use.
    const QTemporaryDir home;
    kesto::home = home.path();
    kesto::test::usePrivateFolders(kesto::home);
    kesto::setUpApplication();
    // For the programs only: set before, it would have this process read the authorities on
    // its worker, on the cores the programs start on.
    qputenv(kesto::extraCaFileVariable, QByteArray::fromStdString(kesto::bridge->ca_file()));

    kesto::registerProgram({"bare_window", KESTO_BARE_WINDOW_PROGRAM, Screen::floor});
    for (const auto& [name, path] : wallets) {
        kesto::registerProgram({name, path, Screen::mainView});
        kesto::registerProgram({name, path, Screen::onboarding});
    }
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kesto::printTable();
    kesto::bridge.reset();
    screen.reset();
    return 0;
}
