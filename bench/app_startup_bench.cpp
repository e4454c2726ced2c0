// The program's start against the local bridge (two regtest nodes behind the bridge's API):
// from the start of a fresh process to the first paint of its main window, and what the
// running window then holds in memory; and the main thread's time from selecting a section
// to its screen's first paint. The window is the program's own (setUpApplication, Program) on
// the offscreen platform, over a wallet whose address and key file are in place.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "local_bridge_process.h"
#include "process_figures.h"
#include "services/bridge/tls_trust.h"
#include "shell/main_view.h"
#include "shell/program.h"
#include "shell/root_view.h"
#include "shell/section_list.h"
#include "support/private_home.h"

extern char** environ;

namespace kesto {
namespace {

constexpr char childFlag[] = "--start-window";
const QString ownAddress = QStringLiteral("ltc1qg9stkxrszkdqsuj92lm4c7akvk36zvhqw7p6ck");

using bench::monotonicSeconds;
using bench::residentMiB;
using bench::threadSeconds;

// Calls `then` once the window has been painted for the first time.
class FirstPaint : public QObject {
  public:
    FirstPaint(QWidget& window, std::function<void()> then) : then_(std::move(then)) {
        window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && then_) {
            // After the paint of the whole window, which this event begins.
            QTimer::singleShot(0, watched, std::exchange(then_, {}));
        }
        return false;
    }

  private:
    std::function<void()> then_;
};

// The child process: the program's start, then one line on standard output with the
// monotonic time of the first paint and the resident memory 3 s later, while it runs.
int startWindow(int argc, char** argv) {
    QApplication application(argc, argv);
    setUpApplication();
    Program program;
    double painted = 0;
    FirstPaint watch(program.window(), [&] {
        painted = monotonicSeconds();
        QTimer::singleShot(3'000, &application, [&] {
            std::printf("%.6f %.3f\n", painted, residentMiB());
            std::fflush(stdout);
            QApplication::quit();
        });
    });
    program.window().resize(1100, 760);
    program.window().show();
    return QApplication::exec();
}

std::unique_ptr<localbridge::LocalBridgeProcess> bridge;
std::string self;
// The folders every start finds, emptied before each one: this process keeps the paths it
// found first, as the program does.
QString home;

// A wallet as start-up finds it, with the local bridge as its server.
void holdWallet() {
    test::holdWallet(ownAddress, QString::fromStdString(bridge->bridge_url()));
}

void StartToFirstPaint(benchmark::State& state) {
    double resident = 0;
    for (auto _ : state) {
        test::emptyPrivateFolders(home);
        holdWallet();
        std::vector<std::string> environment;
        for (char** variable = environ; *variable; ++variable) {
            // Without the local bridge's authority, as an installed program starts: its bridge
            // is then refused at the handshake, after the first paint.
            if (state.range(0) == 0 && std::string_view(*variable).starts_with(extraCaFileVariable))
                continue;
            environment.emplace_back(*variable);
        }
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);

        int out[2];
        if (pipe(out) != 0) return state.SkipWithError("no pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string flag = childFlag;
        char* args[] = {self.data(), flag.data(), nullptr};
        const double started = monotonicSeconds();
        pid_t child = -1;
        const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, args, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (spawned != 0) return state.SkipWithError("the window didn't start");
        std::string line;
        char buffer[256];
        for (ssize_t read = 0; (read = ::read(out[0], buffer, sizeof buffer)) > 0;) {
            line.append(buffer, static_cast<std::size_t>(read));
        }
        close(out[0]);
        int status = 0;
        waitpid(child, &status, 0);
        double painted = 0;
        if (std::sscanf(line.c_str(), "%lf %lf", &painted, &resident) != 2) {
            return state.SkipWithError("the window reported nothing");
        }
        state.SetIterationTime(painted - started);
    }
    state.counters["resident_MiB"] = resident;
}
BENCHMARK(StartToFirstPaint)
    ->ArgName("extra_ca")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Selecting a section until its screen is painted, on the main thread. Another section is
// shown before each selection, so that every selection builds its screen afresh.
void SectionFirstPaint(benchmark::State& state) {
    const Section section = allSections[static_cast<std::size_t>(state.range(0))];
    const Section other = section == Section::wallet ? Section::receive : Section::wallet;
    test::emptyPrivateFolders(home);
    holdWallet();
    Program program;
    program.window().resize(1100, 760);
    program.window().show();
    if (!QTest::qWaitForWindowExposed(&program.window())) return state.SkipWithError("no window");
    MainView* view = program.window().rootView()->mainView();
    if (!view) return state.SkipWithError("no main view");
    for (auto _ : state) {
        view->sectionList()->selectSection(other);
        program.window().repaint();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const double began = threadSeconds();
        view->sectionList()->selectSection(section);
        QCoreApplication::sendPostedEvents();
        program.window().repaint();
        state.SetIterationTime(threadSeconds() - began);
    }
    state.SetLabel(rawValue(section).toStdString());
}
BENCHMARK(SectionFirstPaint)
    ->DenseRange(0, static_cast<int>(allSections.size()) - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

}  // namespace
}  // namespace kesto

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Notices of the benchmark reach no desktop.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (argc > 1 && std::string(argv[1]) == kesto::childFlag) return kesto::startWindow(argc, argv);

    if (const auto reason = localbridge::LocalBridgeProcess::unavailable_reason()) {
        std::fprintf(stderr, "%s\n", reason->c_str());
        return 1;
    }
    kesto::self = argv[0];
    kesto::bridge = localbridge::LocalBridgeProcess::start();
    qputenv(kesto::extraCaFileVariable, QByteArray::fromStdString(kesto::bridge->ca_file()));

    QApplication application(argc, argv);
    // First: the settings' and the vault's folders are found once, at their first use.
    const QTemporaryDir home;
    kesto::home = home.path();
    kesto::test::usePrivateFolders(kesto::home);
    kesto::setUpApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kesto::bridge.reset();
    return 0;
}
