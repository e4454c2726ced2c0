// The lists of a merchant's wallet: 400 deposits in Move to KESTO and a full address book of 200
// entries, each shown in a window-sized scrolling area as the main view shows a section.
// Measures, in the main thread's CPU time, opening each section (the screen made, then its rows
// in view made, laid out and painted), scrolling the deposits, a refresh that credits one
// deposit of the 400, a keystroke in the book's search, and the resident memory that ten
// searches keep.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <unistd.h>

#include <ctime>
#include <memory>
#include <vector>

#include "address_book/address_book.h"
#include "address_book_views/address_book_view.h"
#include "components/keyed_rows.h"
#include "detail_column.h"
#include "model/app_model.h"
#include "screens/deposit_list.h"
#include "screens/move_in_view.h"
#include "support/amount_texts.h"
#include "support/model_access.h"
#include "support/private_home.h"

namespace kesto {
namespace {

using bench::detailColumn;
using bench::paintFrame;
using bench::seconds;

constexpr int depositCount = 400;
constexpr int bookSize = 200;

QString txid(int number) {
    return QStringLiteral("%1").arg(number, 64, 16, QLatin1Char('0'));
}

// The resident memory of the process, in megabytes.
double residentMegabytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2) return 0;
    return fields[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The 400 deposits, the one at `credited`'s place credited or still confirming.
std::vector<DepositEntry> deposits(bool credited) {
    std::vector<DepositEntry> entries;
    entries.reserve(depositCount);
    for (int i = 0; i < depositCount; ++i) {
        const bool confirming = i == depositCount / 2 && !credited;
        entries.push_back({txid(20'000 + i),
                           0,
                           test::ltcChange(u"1.5"),
                           confirming ? 1 : 2,
                           2,
                           confirming ? QStringLiteral("confirming") : QStringLiteral("credited"),
                           {},
                           {},
                           {}});
    }
    return entries;
}

AddressBook fullBook() {
    AddressBook book;
    const QDateTime added = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < bookSize; ++i) {
        book.add(QStringLiteral("Customer %1").arg(i), QStringLiteral("Maddress%1").arg(i),
                 i % 3 == 0 ? Network::kesto : Network::litecoin, added, [](const QString&) {});
    }
    return book;
}

std::unique_ptr<AppModel> merchant() {
    AppModel::Options options;
    options.startLoops = false;
    auto model = std::make_unique<AppModel>(options);
    test::ModelAccess(*model).setAddress(
        QStringLiteral("ltc1qg9stkxrszkdqsuj92lm4c7akvk36zvhqw7p6ck"));
    BridgeInfo info;
    info.vmFee = SignedAmount{Litoshis(10'000)};
    test::ModelAccess(*model).setInfo(info);
    test::ModelAccess(*model).setDeposits(deposits(false));
    model->setAddressBook(fullBook());
    return model;
}

std::size_t rowsMade(const MoveInView& screen) {
    return screen.depositList()->column()->rowsMade();
}
std::size_t rowsMade(const AddressBookView& screen) {
    return screen.column().rowsMade();
}

template <class Screen>
Screen* makeScreen(AppModel& model) {
    auto* screen = new Screen(model);
    screen->setContentsMargins(28, 28, 28, 28);
    return screen;
}

// A section chosen: its screen made (`made_ms`), then put into the open window, where the rows
// that come into view are made, laid out and painted (the whole in the time); `rows_made` is
// how many rows the opening made.
template <class Screen>
void OpenSection(benchmark::State& state) {
    const std::unique_ptr<AppModel> model = merchant();
    const std::unique_ptr<QScrollArea> area = detailColumn();
    paintFrame(*area);
    double longest = 0;
    double made = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        const double start = seconds(CLOCK_THREAD_CPUTIME_ID);
        Screen* screen = makeScreen<Screen>(*model);
        made += seconds(CLOCK_THREAD_CPUTIME_ID) - start;
        area->setWidget(screen);
        paintFrame(*area);
        rows = rowsMade(*screen);
        const double spent = seconds(CLOCK_THREAD_CPUTIME_ID) - start;
        state.SetIterationTime(spent);
        longest = std::max(longest, spent);
        state.PauseTiming();
        delete area->takeWidget();
        paintFrame(*area);
        state.ResumeTiming();
    }
    state.counters["longest_ms"] = longest * 1000;
    state.counters["made_ms"] = made * 1000 / static_cast<double>(state.iterations());
    state.counters["rows_made"] = static_cast<double>(rows);
}
void OpenMoveIn(benchmark::State& state) {
    OpenSection<MoveInView>(state);
}
void OpenAddressBook(benchmark::State& state) {
    OpenSection<AddressBookView>(state);
}
BENCHMARK(OpenMoveIn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(OpenAddressBook)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// A refresh that credits the one deposit of 400 still confirming, or makes it confirming again,
// while Move to KESTO is shown and scrolled down to it; then the frame.
void CreditOneOfMany(benchmark::State& state) {
    const std::unique_ptr<AppModel> model = merchant();
    const std::unique_ptr<QScrollArea> area = detailColumn();
    auto* screen = makeScreen<MoveInView>(*model);
    area->setWidget(screen);
    paintFrame(*area);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
    paintFrame(*area);
    const std::vector<DepositEntry> states[] = {deposits(true), deposits(false)};
    const std::size_t made = screen->depositList()->column()->rowsMade();
    double longest = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        const std::vector<DepositEntry>& listed = states[next++ % 2];
        const double start = seconds(CLOCK_THREAD_CPUTIME_ID);
        test::ModelAccess(*model).setDeposits(listed);
        paintFrame(*area);
        const double spent = seconds(CLOCK_THREAD_CPUTIME_ID) - start;
        state.SetIterationTime(spent);
        longest = std::max(longest, spent);
    }
    state.counters["longest_ms"] = longest * 1000;
    state.counters["rows_made"] =
        static_cast<double>(screen->depositList()->column()->rowsMade() - made);
}
BENCHMARK(CreditOneOfMany)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// Move to KESTO scrolled from top to bottom in steps of a mouse wheel's notch, each step
// painted, the rows made as they come into view; `longest_ms` is the slowest step.
void ScrollDeposits(benchmark::State& state) {
    const std::unique_ptr<AppModel> model = merchant();
    const std::unique_ptr<QScrollArea> area = detailColumn();
    auto* screen = makeScreen<MoveInView>(*model);
    area->setWidget(screen);
    paintFrame(*area);
    state.counters["longest_ms"] = bench::scrollThrough(state, *area) * 1000;
    state.counters["rows_made"] = static_cast<double>(rowsMade(*screen));
}
BENCHMARK(ScrollDeposits)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

// The search texts a user types into the book's search, a key at a time, and clears again.
const std::vector<QString>& searchSteps() {
    static const std::vector<QString> steps = [] {
        std::vector<QString> typed;
        const QString query = QStringLiteral("Customer 1");
        for (qsizetype length = 1; length <= query.size(); ++length) {
            typed.push_back(query.left(length));
        }
        typed.push_back(QString());
        return typed;
    }();
    return steps;
}

// One key typed into the Address Book's search, with its frame.
void SearchKeystroke(benchmark::State& state) {
    const std::unique_ptr<AppModel> model = merchant();
    const std::unique_ptr<QScrollArea> area = detailColumn();
    auto* screen = makeScreen<AddressBookView>(*model);
    area->setWidget(screen);
    paintFrame(*area);
    const std::size_t made = screen->column().rowsMade();
    double longest = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        const QString& typed = searchSteps()[next++ % searchSteps().size()];
        const double start = seconds(CLOCK_THREAD_CPUTIME_ID);
        screen->searchField()->setText(typed);
        paintFrame(*area);
        const double spent = seconds(CLOCK_THREAD_CPUTIME_ID) - start;
        state.SetIterationTime(spent);
        longest = std::max(longest, spent);
    }
    state.counters["longest_ms"] = longest * 1000;
    state.counters["rows_made"] = static_cast<double>(screen->column().rowsMade() - made);
}
BENCHMARK(SearchKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(220);

// The Address Book opened and searched ten times, key by key: what the process holds after
// them beside what it held after the first opening.
void MemoryAfterSearches(benchmark::State& state) {
    const std::unique_ptr<AppModel> model = merchant();
    const std::unique_ptr<QScrollArea> area = detailColumn();
    for (auto _ : state) {
        auto* screen = makeScreen<AddressBookView>(*model);
        area->setWidget(screen);
        paintFrame(*area);
        const double before = residentMegabytes();
        for (int search = 0; search < 10; ++search) {
            for (const QString& typed : searchSteps()) {
                screen->searchField()->setText(typed);
                paintFrame(*area);
            }
        }
        state.counters["before_mb"] = before;
        state.counters["growth_mb"] = residentMegabytes() - before;
        delete area->takeWidget();
        paintFrame(*area);
    }
}
BENCHMARK(MemoryAfterSearches)->Unit(benchmark::kMillisecond)->Iterations(1);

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
