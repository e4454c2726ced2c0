// The wallet view of a busy wallet: 1,000 history entries on each network and 50 cards in
// progress (20 deposits, 15 withdrawals, 15 Litecoin payments). Measures, in the main thread's
// CPU time, the view's first paint, its redraw after a refresh pass, and the scrolling of its
// activity, inside a scrolling area of a window's size as the main view shows it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <ctime>
#include <memory>
#include <vector>

#include "detail_column.h"
#include "model/app_model.h"
#include "screens/wallet_view.h"
#include "support/amount_texts.h"
#include "support/model_access.h"
#include "support/private_home.h"

namespace kesto {
namespace {

using bench::detailColumn;
using bench::paintFrame;
using bench::seconds;

const QString ownAddress = QStringLiteral("ltc1qg9stkxrszkdqsuj92lm4c7akvk36zvhqw7p6ck");

QString txid(int number) {
    return QStringLiteral("%1").arg(number, 64, 16, QLatin1Char('0'));
}

AddressView addressView(int firstTxid, int newest) {
    AddressView view{ownAddress, test::ltc(u"12.5"), QStringLiteral("-0.01"), {}, {}};
    view.history.reserve(1000);
    for (int i = 0; i < 1000; ++i) {
        view.history.push_back({txid(firstTxid + newest - i), test::ltcChange(u"-0.01"),
                                i < 3 ? 0 : 3, 1'700'000'000 + i});
    }
    return view;
}

// What a refresh pass hands the model; `round` moves the newest transaction and the
// confirmations on, as passes do while blocks come in.
struct WalletState {
    AddressView vm;
    AddressView ltc;
    std::vector<DepositEntry> deposits;
    std::vector<Withdrawal> withdrawals;
    std::vector<Outgoing> outgoing;
    BridgeStatus status;

    explicit WalletState(int round) : vm(addressView(0, round)), ltc(addressView(10'000, round)) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < 20; ++i) {
            deposits.push_back({txid(20'000 + i),
                                0,
                                test::ltcChange(u"0.5"),
                                (round + i) % 6,
                                6,
                                QStringLiteral("confirming"),
                                {},
                                {},
                                {}});
        }
        for (int i = 0; i < 15; ++i) {
            withdrawals.push_back({txid(30'000 + i),
                                   QStringLiteral("ltc1qpayout"),
                                   QStringLiteral("10000000"),
                                   now,
                                   i % 2 == 0 ? QStringLiteral("paid") : QStringLiteral("pending"),
                                   QStringLiteral("0.0999"),
                                   {},
                                   0});
        }
        for (int i = 0; i < 15; ++i) {
            outgoing.push_back({txid(50'000 + i),
                                Network::litecoin,
                                PaymentKind::send,
                                QStringLiteral("ltc1qrecipient"),
                                Litoshis(100'000),
                                Litoshis(5'000),
                                {},
                                now});
        }
        status.kestoHeight = 100 + round;
        status.litecoinHeight = 200 + round;
        status.litecoinBlockTime = QDateTime::currentSecsSinceEpoch() - 20 * 60;
    }

    void applyTo(AppModel& model) const {
        test::ModelAccess(model).setStatus(status);
        test::ModelAccess(model).setVm(vm);
        test::ModelAccess(model).setLtc(ltc);
        test::ModelAccess(model).setDeposits(deposits);
        test::ModelAccess(model).setWithdrawals(withdrawals);
        test::ModelAccess(model).setOutgoing(outgoing);
    }
};

std::unique_ptr<AppModel> busyWallet() {
    AppModel::Options options;
    options.startLoops = false;
    auto model = std::make_unique<AppModel>(options);
    test::ModelAccess(*model).setAddress(ownAddress);
    BridgeInfo info;
    info.vmFee = SignedAmount{Litoshis(10'000)};
    test::ModelAccess(*model).setInfo(info);
    WalletState(0).applyTo(*model);
    return model;
}

// The wallet view put into the column as the main view does: 720 wide with its margins.
void showWallet(QScrollArea& area, AppModel& model) {
    auto* screen = new WalletView(model);
    screen->setContentsMargins(28, 28, 28, 28);
    area.setWidget(screen);
}

// The wallet section chosen: the view made, laid out and painted in the open window.
void FirstPaint(benchmark::State& state) {
    const std::unique_ptr<AppModel> model = busyWallet();
    const std::unique_ptr<QScrollArea> area = detailColumn();
    paintFrame(*area);
    double longest = 0;
    for (auto _ : state) {
        const double start = seconds(CLOCK_THREAD_CPUTIME_ID);
        showWallet(*area, *model);
        paintFrame(*area);
        const double spent = seconds(CLOCK_THREAD_CPUTIME_ID) - start;
        state.SetIterationTime(spent);
        longest = std::max(longest, spent);
        state.PauseTiming();
        delete area->takeWidget();
        paintFrame(*area);
        state.ResumeTiming();
    }
    state.counters["longest_ms"] = longest * 1000;
}
BENCHMARK(FirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// One refresh pass's writes, then the frame: `changed` brings a new transaction on each
// network and moves every deposit's confirmations; otherwise the pass brings the same state.
void RedrawAfterRefresh(benchmark::State& state) {
    const bool changed = state.range(0) != 0;
    const std::unique_ptr<AppModel> model = busyWallet();
    const std::unique_ptr<QScrollArea> area = detailColumn();
    showWallet(*area, *model);
    paintFrame(*area);
    std::vector<WalletState> rounds;
    for (int round = 0; round < 64; ++round) rounds.emplace_back(changed ? round + 1 : 0);
    double longest = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        const WalletState& pass = rounds[next++ % rounds.size()];
        const double start = seconds(CLOCK_THREAD_CPUTIME_ID);
        pass.applyTo(*model);
        paintFrame(*area);
        const double spent = seconds(CLOCK_THREAD_CPUTIME_ID) - start;
        state.SetIterationTime(spent);
        longest = std::max(longest, spent);
    }
    state.counters["longest_ms"] = longest * 1000;
}
BENCHMARK(RedrawAfterRefresh)
    ->ArgName("changed")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

// The activity scrolled from top to bottom in steps of a mouse wheel's notch, each step
// painted; the time is a step's, and `longest_ms` the slowest step.
void ScrollActivity(benchmark::State& state) {
    const std::unique_ptr<AppModel> model = busyWallet();
    const std::unique_ptr<QScrollArea> area = detailColumn();
    showWallet(*area, *model);
    paintFrame(*area);
    state.counters["longest_ms"] = bench::scrollThrough(state, *area) * 1000;
    state.counters["scroll_range_px"] = area->verticalScrollBar()->maximum();
}
BENCHMARK(ScrollActivity)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

}  // namespace
}  // namespace kesto

int main(int argc, char** argv) {
    QTemporaryDir home;
    kesto::test::usePrivateFolders(home.path());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
