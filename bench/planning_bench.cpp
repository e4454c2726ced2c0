// planPayment over many listed coins of which few are taken, through dwc_call and directly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "common/encoding/hex.h"
#include "dwc.h"
#include "lib/key.h"
#include "lib/planner.h"
#include "lib/transaction.h"

namespace {

// Times planning one payment out of 10,000 or 100,000 listed coins. One builder makes a listing in
// two forms, the values plan_payment takes and the same coins as a JSON request, so the direct and
// the dwc_call benchmarks work on equal input. Each benchmark builds its listings before its timed
// loop and only reads them inside it. A third benchmark times both sizes side by side and reports
// their ratio.
constexpr std::size_t funded_outputs = 64;

struct Listing {
    std::vector<dwc::Utxo> coins;
    // Maps a funding transaction's id to its hex; it gets a single entry, since the 64 large coins
    // share one transaction.
    dwc::RawTxs raw_txs;
    dwc::Bytes from_script;
    dwc::Bytes to_script;
    std::string request;
};

// `count` coins: 64 outputs of one funding transaction listed with the largest values, the
// rest never taken (smaller listed values, no funding transaction given).
Listing make_listing(std::size_t count) {
    std::array<std::uint8_t, 32> bytes{};
    bytes[31] = 7;
    const dwc::Key key = dwc::Key::from_bytes(bytes).value();
    Listing listing;
    listing.from_script = key.destination().pk_script();
    bytes[31] = 8;
    const dwc::Destination payee = dwc::Key::from_bytes(bytes).value().destination();
    listing.to_script = payee.pk_script();
    const std::string script_hex = kesto::hex_encode(listing.from_script);

    dwc::Transaction funding;
    funding.version = 2;
    funding.inputs.push_back(dwc::TxIn{});
    for (std::size_t i = 0; i < funded_outputs; ++i)
        funding.outputs.push_back(dwc::TxOut{1'000'000, listing.from_script});
    const dwc::Bytes raw = dwc::serialize_tx(funding, false);
    // The id comes from the very bytes put in raw_txs, so the coins' txid, the map's key and the
    // hex agree.
    const std::string funding_id = dwc::txid(raw).value();
    listing.raw_txs[funding_id] = kesto::hex_encode(raw);

    for (std::size_t i = 0; i < count; ++i) {
        dwc::Utxo coin;
        if (i < funded_outputs) {
            coin.txid = funding_id;
            coin.vout = static_cast<std::uint32_t>(i);
            coin.value = "1000000";
        } else {
            char id[65];
            // 64 hexadecimal digits and the terminator fill the 65 bytes; coin 64 gets an id
            // ending in 40, so ids differ by index.
            std::snprintf(id, sizeof id, "%064zx", i);
            coin.txid = id;
            // Values run from 1000 to 5999, far below 1,000,000: coin 64 gets 1064 and coin 5000
            // gets 1000 again. The 5,000,000 asked for can be met from the 64 large coins, which
            // hold 64,000,000.
            coin.value = std::to_string(1000 + i % 5000);
        }
        coin.script = script_hex;
        coin.confirmations = 10;
        listing.coins.push_back(std::move(coin));
    }

    std::string& r = listing.request;
    // Hex, decimal digits and addresses need no JSON escaping, so plain concatenation gives a
    // valid request.
    r = "{\"op\":\"planPayment\",\"fromAddress\":\"" +
        key.destination().address(dwc::litecoin_main_versions()) + "\",\"toAddress\":\"" +
        payee.address(dwc::litecoin_main_versions()) + "\",\"amount\":\"5000000\",\"utxos\":[";
    for (std::size_t i = 0; i < listing.coins.size(); ++i) {
        const dwc::Utxo& coin = listing.coins[i];
        if (i > 0) r += ',';
        r += "{\"txid\":\"" + coin.txid + "\",\"vout\":" + std::to_string(coin.vout) +
             ",\"value\":\"" + coin.value + "\",\"script\":\"" + coin.script +
             "\",\"confirmations\":10}";
    }
    r += "],\"rawTxs\":{\"" + funding_id + "\":\"" + listing.raw_txs[funding_id] + "\"}}";
    return listing;
}

void PlanPaymentRequest(benchmark::State& state) {
    const Listing listing = make_listing(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        char* answer = dwc_call(listing.request.c_str());
        // A plan is recognised by the fee field in the answer's text. Otherwise the answer itself
        // serves as the error message, hence it is freed only after this check.
        if (std::string_view(answer).find("\"fee\"") == std::string_view::npos)
            state.SkipWithError(answer);
        dwc_free(answer);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(PlanPaymentRequest)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The same coins without the JSON: set against PlanPaymentRequest at the same count, it shows
// roughly what reading the request and writing the answer add.
void PlanPayment(benchmark::State& state) {
    const Listing listing = make_listing(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto plan = dwc::plan_payment(listing.from_script, listing.coins, listing.raw_txs,
                                      listing.to_script, 5'000'000, std::nullopt, 2);
        if (!plan) state.SkipWithError(plan.error().message.c_str());
        benchmark::DoNotOptimize(plan);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(PlanPayment)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// 10,000 and 100,000 coins planned in turn in each iteration, so that "growth" (the time of
// 100,000 over the time of 10,000) compares them under the same load.  Arg 1: through dwc_call.
void Growth(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const bool request = state.range(0) == 1;
    const Listing small = make_listing(10'000);
    const Listing large = make_listing(100'000);
    const auto run = [request](const Listing& listing) {
        const auto start = Clock::now();
        if (request) {
            dwc_free(dwc_call(listing.request.c_str()));
        } else {
            benchmark::DoNotOptimize(dwc::plan_payment(listing.from_script, listing.coins,
                                                       listing.raw_txs, listing.to_script,
                                                       5'000'000, std::nullopt, 2));
        }
        return Clock::now() - start;
    };
    Clock::duration small_time{}, large_time{};
    for (auto _ : state) {
        small_time += run(small);
        large_time += run(large);
    }
    // Totals over all iterations are divided, so a cost in proportion to the coins gives about 10
    // and a quadratic one about 100.
    state.counters["growth"] =
        static_cast<double>(large_time.count()) / static_cast<double>(small_time.count());
}
BENCHMARK(Growth)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
