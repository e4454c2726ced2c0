// The amount texts a screen writes and reads on every keystroke, and the decoding of a long
// deposit list against the JSON parse of the same bytes.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QJsonDocument>

#include <chrono>

#include "services/amounts.h"
#include "services/bridge/bridge_records.h"

namespace {

using kesto::AmountUnit;

const QDateTime now = QDateTime::currentDateTimeUtc();
const std::optional<kesto::LTCPrice> price = kesto::LTCPrice{.usdCents = 8'000, .fetched = now};

void BM_ParseAmount(benchmark::State& state, AmountUnit unit, const char16_t* text) {
    const QString typed = QString::fromUtf16(text);
    for (auto _ : state) {
        benchmark::DoNotOptimize(kesto::parseAmount(typed, unit, price, now));
    }
}
BENCHMARK_CAPTURE(BM_ParseAmount, ltc, AmountUnit::ltc, u"1,234.56789012 LTC");
BENCHMARK_CAPTURE(BM_ParseAmount, litoshis, AmountUnit::litoshis, u"1,234,567,890 lits");
BENCHMARK_CAPTURE(BM_ParseAmount, usd, AmountUnit::usd, u"$10,000.42");

void BM_LtcText(benchmark::State& state) {
    quint64 litoshis = 123'456'789'012;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kesto::ltcText(litoshis));
        litoshis += 7;
    }
}
BENCHMARK(BM_LtcText);

// A deposit list as the bridge answers it, a third of the deposits credited and a few held.
QByteArray depositList(int count) {
    QByteArray json = "[";
    for (int i = 0; i < count; ++i) {
        const QByteArray txid =
            QByteArray::number(0x9b0fc92260312ceULL + i, 16).rightJustified(16, '0').repeated(4);
        json += i == 0 ? "\n" : ",\n";
        json += R"({"txid":")" + txid + R"(","vout":)" + QByteArray::number(i % 4) +
                R"(,"amount":"0.)" + QByteArray::number(1'000'000 + i * 37) +
                R"(","confirmations":)" + QByteArray::number(i % 7) + R"(,"required":6)";
        if (i % 3 == 0) {
            json += R"(,"status":"credited","credited":"0.)" + QByteArray::number(999'000 + i) +
                    R"(","creditTxid":")" + txid + R"(")";
        } else if (i % 50 == 1) {
            json += R"(,"status":"held","reason":"Above the beta limit of 50 LTC.")";
        } else {
            json += R"(,"status":"confirming")";
        }
        json += "}";
    }
    return json + "\n]";
}

const QByteArray tenThousandDeposits = depositList(10'000);

void BM_ParseDepositList(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(QJsonDocument::fromJson(tenThousandDeposits));
    }
    state.SetBytesProcessed(state.iterations() * tenThousandDeposits.size());
}
BENCHMARK(BM_ParseDepositList)->Unit(benchmark::kMillisecond);

// The model holds the last list until a new one has been decoded, then replaces it; so does
// each iteration here.
void BM_DecodeParsedDepositList(benchmark::State& state) {
    const QJsonArray parsed = QJsonDocument::fromJson(tenThousandDeposits).array();
    std::vector<kesto::DepositEntry> held;
    for (auto _ : state) {
        std::vector<kesto::DepositEntry> deposits = kesto::decodeArray<kesto::DepositEntry>(parsed);
        held = std::move(deposits);
        benchmark::DoNotOptimize(held.data());
    }
}
BENCHMARK(BM_DecodeParsedDepositList)->Unit(benchmark::kMillisecond);

// Each iteration parses the bytes and decodes the records, timing both, so that the counters
// compare them under the same load: `decode_vs_parse` is the records' decoding over the parse,
// `answer_vs_parse` the parse and decoding together over the parse alone.
void BM_DecodeDepositList(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Clock::duration parsing{};
    Clock::duration decoding{};
    std::vector<kesto::DepositEntry> held;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const QJsonDocument document = QJsonDocument::fromJson(tenThousandDeposits);
        const Clock::time_point parsed = Clock::now();
        std::vector<kesto::DepositEntry> deposits =
            kesto::decodeArray<kesto::DepositEntry>(document.array());
        const Clock::time_point decoded = Clock::now();
        held = std::move(deposits);
        benchmark::DoNotOptimize(held.data());
        parsing += parsed - start;
        decoding += decoded - parsed;
    }
    const double parse = std::chrono::duration<double>(parsing).count();
    const double decode = std::chrono::duration<double>(decoding).count();
    state.counters["decode_vs_parse"] = decode / parse;
    state.counters["answer_vs_parse"] = (parse + decode) / parse;
}
BENCHMARK(BM_DecodeDepositList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
