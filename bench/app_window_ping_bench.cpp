// How long the program's window keeps a window manager's ping waiting while a Review and its
// signing run, on an X display of its own (Xvfb). The window is the program's (MainWindow)
// over a model of the wallet's coins in 420 funding transactions, against the scripted HTTPS
// bridge of app_review_bench that answers each request after `latency` ms. A second X
// connection, on a thread of its own, sends the window a _NET_WM_PING every 2 ms; Qt answers
// each from its main thread's event loop, so a ping's round trip is how long that loop left it
// waiting, on the wall clock. Each iteration takes three steps: the first Review, to the sheet
// on screen (nothing kept yet); a second Review of the same coins; and the press of the sheet's
// button, through the passphrase, the signing and the broadcast's answer. ping_ms is the
// longest round trip of a ping sent during a step, busy_ms the most CPU time the main thread
// spent while one ping waited (its own work; the rest of a round trip is the machine's other
// work taking its core), over_16 and over_50 the pings of the step whose round trip passed 16
// and 50 ms. The aim: no round trip past 50 ms at 3,000 coins.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <pthread.h>
#include <time.h>
#include <xcb/xcb.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "review_scene.h"
#include "screens/review_sheet.h"
#include "shell/main_window.h"
#include "shell/program.h"
#include "support/patience.h"
#include "virtual_display.h"

namespace kesto {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto pingInterval = 2ms;

std::string display;

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Pings `window` from an X connection and a thread of its own until destroyed, as a window
// manager does to find a window that no longer answers. The answers come to the root window,
// which the connection watches.
class Pinger {
  public:
    struct Ping {
        Clock::time_point sent;
        std::optional<Clock::duration> roundTrip;
        // The main thread's CPU time while the ping waited: its own work, where the rest of
        // the round trip is the machine's other work taking its core.
        std::chrono::nanoseconds mainThreadWork{0};
    };

    // Made on the main thread, whose CPU time it reads.
    explicit Pinger(xcb_window_t window) : window_(window) {
        if (pthread_getcpuclockid(pthread_self(), &mainThreadClock_) != 0) {
            qFatal("no CPU clock of the main thread");
        }
        connection_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(connection_)) qFatal("no X connection to %s", display.c_str());
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        protocols_ = atomNamed(connection_, "WM_PROTOCOLS");
        ping_ = atomNamed(connection_, "_NET_WM_PING");
        const std::uint32_t events =
            XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &events);
        xcb_flush(connection_);
        thread_ = std::thread([this] { run(); });
    }

    ~Pinger() {
        stop_ = true;
        thread_.join();
        xcb_disconnect(connection_);
    }

    Pinger(const Pinger&) = delete;
    Pinger& operator=(const Pinger&) = delete;

    std::vector<Ping> pings() const {
        std::lock_guard lock(mutex_);
        return pings_;
    }

    // Whether every ping sent before `moment` has its answer.
    bool answeredUntil(Clock::time_point moment) const {
        std::lock_guard lock(mutex_);
        return std::all_of(pings_.begin(), pings_.end(), [&](const Ping& ping) {
            return ping.sent >= moment || ping.roundTrip.has_value();
        });
    }

  private:
    void run() {
        const int descriptor = xcb_get_file_descriptor(connection_);
        Clock::time_point next = Clock::now();
        while (!stop_) {
            const Clock::time_point now = Clock::now();
            if (now >= next) {
                send(now);
                next = std::max(next + pingInterval, now);
            }
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                take(*event, Clock::now());
                std::free(event);
            }
            if (xcb_connection_has_error(connection_)) qFatal("the X connection failed");
            const auto wait =
                std::chrono::duration_cast<std::chrono::microseconds>(next - Clock::now());
            const timespec timeout{0, std::max<long>(0, static_cast<long>(wait.count()) * 1000)};
            pollfd readable{descriptor, POLLIN, 0};
            ppoll(&readable, 1, &timeout, nullptr);
        }
    }

    void send(Clock::time_point now) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window_;
        message.type = protocols_;
        message.data.data32[0] = ping_;
        message.data.data32[1] = XCB_CURRENT_TIME;
        message.data.data32[2] = window_;
        {
            std::lock_guard lock(mutex_);
            // The answer is this message sent back whole: the number finds the ping.
            message.data.data32[3] = static_cast<std::uint32_t>(pings_.size());
            pings_.push_back(Ping{now, std::nullopt, mainThreadTime()});
        }
        xcb_send_event(connection_, 0, window_, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

    void take(const xcb_generic_event_t& event, Clock::time_point now) {
        // The high bit marks an event that a client sent.
        if ((event.response_type & 0x7f) != XCB_CLIENT_MESSAGE) return;
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        if (message.window != root_ || message.type != protocols_ ||
            message.data.data32[0] != ping_) {
            return;
        }
        std::lock_guard lock(mutex_);
        const std::size_t number = message.data.data32[3];
        if (number < pings_.size() && !pings_[number].roundTrip) {
            pings_[number].roundTrip = now - pings_[number].sent;
            pings_[number].mainThreadWork = mainThreadTime() - pings_[number].mainThreadWork;
        }
    }

    std::chrono::nanoseconds mainThreadTime() const {
        timespec now{};
        clock_gettime(mainThreadClock_, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    }

    xcb_window_t window_;
    clockid_t mainThreadClock_{};
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t protocols_ = XCB_ATOM_NONE;
    xcb_atom_t ping_ = XCB_ATOM_NONE;
    std::atomic<bool> stop_ = false;
    mutable std::mutex mutex_;
    std::vector<Ping> pings_;
    std::thread thread_;
};

// The longest round trip of the pings sent from `from` to `to`, in milliseconds, the most of
// the main thread's own work during one, and how many passed 16 and 50 ms.
struct StepFigures {
    double longestMs = 0;
    double busiestMs = 0;
    double over16 = 0;
    double over50 = 0;
    double pings = 0;
};

StepFigures figuresOf(const std::vector<Pinger::Ping>& pings, Clock::time_point from,
                      Clock::time_point to) {
    StepFigures figures;
    for (const Pinger::Ping& ping : pings) {
        if (ping.sent < from || ping.sent >= to || !ping.roundTrip) continue;
        const double ms = std::chrono::duration<double, std::milli>(*ping.roundTrip).count();
        figures.longestMs = std::max(figures.longestMs, ms);
        figures.busiestMs =
            std::max(figures.busiestMs,
                     std::chrono::duration<double, std::milli>(ping.mainThreadWork).count());
        figures.over16 += ms > 16 ? 1 : 0;
        figures.over50 += ms > 50 ? 1 : 0;
        figures.pings += 1;
    }
    return figures;
}

// The sheet of the payment under review.
ReviewSheet* sheetOf(const MainWindow& window, const AppModel& model) {
    for (ReviewSheet* sheet : window.findChildren<ReviewSheet*>()) {
        if (sheet->isVisible() && model.review() && sheet->payment().id == model.review()->id) {
            return sheet;
        }
    }
    return nullptr;
}

// Arguments: the coins, the bridge's latency in milliseconds.
void PingsDuringReviewAndSigning(benchmark::State& state) {
    bench::Scene scene(static_cast<int>(state.range(0)), std::chrono::milliseconds(state.range(1)));
    std::array<StepFigures, 3> steps{};
    for (auto _ : state) {
        std::unique_ptr<AppModel> model = scene.startModel();
        auto window = std::make_unique<MainWindow>(*model);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get(), test::patienceMs)) {
            qFatal("the window was not shown");
        }
        const Pinger pinger(static_cast<xcb_window_t>(window->winId()));
        const QString amount = bench::amountText(scene.amount);
        std::array<Clock::time_point, 4> marks{};
        // Each step ends once the pings sent during it are answered, so that no work of the
        // benchmark's own between steps lengthens them.
        const auto endStep = [&](std::size_t step) {
            marks[step + 1] = Clock::now();
            if (!QTest::qWaitFor([&] { return pinger.answeredUntil(marks[step + 1]); },
                                 test::patienceMs)) {
                qFatal("the window stopped answering pings");
            }
        };

        marks[0] = Clock::now();
        bench::await(model->payments().prepareSend(Network::litecoin, scene.payee, amount));
        if (!QTest::qWaitFor([&] { return sheetOf(*window, *model) != nullptr; },
                             test::patienceMs)) {
            qFatal("no sheet came");
        }
        endStep(0);

        const Clock::time_point again = Clock::now();
        bench::await(model->payments().prepareSend(Network::litecoin, scene.payee, amount));
        endStep(1);

        ReviewSheet* sheet = nullptr;
        if (!QTest::qWaitFor([&] { return (sheet = sheetOf(*window, *model)) != nullptr; },
                             test::patienceMs)) {
            qFatal("no sheet for the second Review");
        }
        scene.expectConfirmation(sheet->payment());
        const Clock::time_point signing = Clock::now();
        sheet->signButton()->click();
        if (!QTest::qWaitFor([&] { return !sheet->signing() && sheet->sentTxid(); },
                             test::patienceMs)) {
            qFatal("the payment was not sent");
        }
        endStep(2);

        const std::vector<Pinger::Ping> pings = pinger.pings();
        const std::array<StepFigures, 3> these{figuresOf(pings, marks[0], marks[1]),
                                               figuresOf(pings, again, marks[2]),
                                               figuresOf(pings, signing, marks[3])};
        for (std::size_t step = 0; step < 3; ++step) {
            steps[step].longestMs = std::max(steps[step].longestMs, these[step].longestMs);
            steps[step].busiestMs = std::max(steps[step].busiestMs, these[step].busiestMs);
            steps[step].over16 += these[step].over16;
            steps[step].over50 += these[step].over50;
            steps[step].pings += these[step].pings;
        }
        state.SetIterationTime(std::chrono::duration<double>(marks[1] - marks[0]).count());
        window.reset();
        bench::Scene::endModel(std::move(model));
    }
    const char* const names[] = {"review", "again", "confirm"};
    for (std::size_t step = 0; step < 3; ++step) {
        const std::string name = names[step];
        state.counters[name + "_ping_ms"] = steps[step].longestMs;
        state.counters[name + "_busy_ms"] = steps[step].busiestMs;
        state.counters[name + "_over_16"] = steps[step].over16;
        state.counters[name + "_over_50"] = steps[step].over50;
        state.counters[name + "_pings"] = steps[step].pings;
    }
}

BENCHMARK(PingsDuringReviewAndSigning)
    ->ArgNames({"coins", "latency_ms"})
    ->Args({1'000, 45})
    ->Args({3'000, 0})
    ->Args({3'000, 45})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace
}  // namespace kesto

int main(int argc, char** argv) {
    const std::unique_ptr<kesto::bench::VirtualDisplay> screen =
        kesto::bench::VirtualDisplay::start();
    if (!screen) {
        std::fprintf(stderr, "Xvfb did not start: the benchmark needs a display of its own\n");
        return 1;
    }
    kesto::display = screen->name();
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", QByteArray::fromStdString(kesto::display));
    QTemporaryDir home;
    kesto::test::usePrivateFolders(home.path());
    QApplication application(argc, argv);
    kesto::setUpApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
