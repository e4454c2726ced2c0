/*
 * Runs the bridge's coin search over a list of addresses and sets aside found coins that can't be
 * spent yet. The addresses are cut into chunks scanned one after the other: each chunk starts a
 * job, takes the job's id from the answer and asks after it until it ends. A second coroutine
 * takes coins already matched to their addresses, measures their depth against the chain's tip and
 * looks up the transactions of the shallow ones. Both suspend often, so after a wait or an answer
 * they check that the model is alive before they use it again.
 */
#include <QHash>
#include <QJsonObject>

#include <algorithm>

#include "model/app_model.h"
#include "model/coin_scan.h"
#include "model/model_log.h"
#include "model/model_messages.h"
#include "model/payments.h"
#include "services/bridge/api.h"
#include "services/core_client/core_error.h"
#include "services/core_client/wallet_core.h"
#include "services/log_text.h"

namespace kesto {

using namespace Qt::Literals::StringLiterals;

namespace {

// The answer that starts a scan job: an object of texts, one of them its "id".
struct ScanStart {
    std::optional<QString> id;

    static ScanStart fromJson(const QJsonValue& value, const JsonPath& at) {
        if (!value.isObject()) throwWrongType(value, at, "an object"_L1);
        const QJsonObject object = value.toObject();
        ScanStart start;
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QByteArray key = it.key().toLatin1();
            // Every value is decoded, not only the id's, so one that the decoder throws on fails
            // the whole answer, even under a key that isn't used.
            QString text =
                JsonValueDecoder<QString>::decode(it.value(), at.key(QLatin1StringView(key)));
            if (it.key() == u"id") start.id = std::move(text);
        }
        return start;
    }
};

CoreError scanStopped() {
    return CoreError(model_message::scanStopped());
}

// Sleeps `delay` on the model's timers; a model gone or a stop asked for meanwhile ends the scan.
QCoro::Task<> scanWait(const PassScope& pass, const std::stop_token& stop,
                       std::chrono::milliseconds delay) {
    // `pass` and `stop` are references into the awaiting coroutine's frame; they stay valid
    // because the callers await this task at once.
    co_await pass.control().sleep(delay);
    if (!pass.alive() || stop.stop_requested()) throw scanStopped();
}

// The bridge's progress as a whole percentage from 0 to 100.
int percentage(std::optional<double> progress) {
    const double value = progress.value_or(0);
    // Written as a negation so that NaN also gives 0: converting NaN to int is undefined. Capping
    // at 100 before the cast likewise keeps a huge value within int's range. The cast truncates,
    // so 99.9 shows as 99.
    if (!(value > 0)) return 0;
    return static_cast<int>(std::min(value, 100.0));
}

}  // namespace

std::vector<std::vector<QString>> scanChunks(const std::vector<QString>& addresses) {
    std::vector<std::vector<QString>> chunks;
    for (std::size_t start = 0; start < addresses.size(); start += scanChunkSize) {
        // The last chunk takes what is left: 12,000 addresses give pieces of 5,000, 5,000 and
        // 2,000.
        const std::size_t end = std::min(start + scanChunkSize, addresses.size());
        chunks.emplace_back(addresses.begin() + static_cast<std::ptrdiff_t>(start),
                            addresses.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return chunks;
}

QCoro::Task<std::vector<ScannedCoin>> Payments::scanCoins(
    std::vector<QString> addresses, std::function<void(const QString&)> progress,
    std::stop_token stop) {
    const PassScope pass = model_.scope();
    const std::vector<std::vector<QString>> chunks = scanChunks(addresses);
    std::vector<ScannedCoin> found;
    const auto tell = [&progress](const QString& sentence) {
        if (progress) progress(sentence);
    };

    for (std::size_t number = 1; number <= chunks.size(); ++number) {
        const QString part = model_message::scanPart(number, chunks.size());
        const QJsonObject request = ScanRequest{chunks[number - 1]}.toJson();

        ScanStart start;
        // `waits` counts the pauses already made for this chunk. With a limit of 20, the start is
        // asked for at most 21 times, and a 503 to the last of these is thrown on to the caller.
        for (int waits = 0;; ++waits) {
            std::optional<ScanStart> started;
            bool busy = false;
            try {
                started = co_await model_.api().request<ScanStart>(QStringLiteral("api/ltc/scan"),
                                                                   request);
            } catch (const APIError& error) {
                const int status = error.status();
                if (status == 404 || status == 405) {
                    throw CoreError(model_message::noCoinScan());
                }
                if (status == 429) {
                    throw CoreError(model_message::scanLimitReached(scansPerHour));
                }
                if (status != 503 || waits >= scanBusyWaitLimit) throw;
                // Only noted here, because C++ allows no co_await inside a catch block; the wait
                // follows below, once the model is known to be alive.
                busy = true;
            }
            if (!pass.alive()) throw scanStopped();
            if (!busy) {
                start = std::move(*started);
                break;
            }
            tell(model_message::waitingForScan(part));
            co_await scanWait(pass, stop, model_.timings_.scanBusyWait);
        }
        // An answer without an "id" decodes without error, so it is caught here, before the id
        // goes into the status path.
        if (!start.id) throw APIError(0, QStringLiteral("no scan id in the answer"));

        tell(model_message::lookingForCoins(part));
        const QString statusPath = QStringLiteral("api/ltc/scan/") + *start.id;
        while (true) {
            co_await scanWait(pass, stop, model_.timings_.scanPoll);
            // A failed status request isn't caught: it ends the whole scan, and the coins of
            // earlier chunks are dropped with it.
            ScanStatus status = co_await model_.api().request<ScanStatus>(statusPath);
            if (!pass.alive()) throw scanStopped();
            if (status.status == ScanStatusWord::running) {
                tell(model_message::lookingForCoinsProgress(part, percentage(status.progress)));
                continue;
            }
            if (status.status == ScanStatusWord::done) {
                if (status.utxos) {
                    found.insert(found.end(), std::make_move_iterator(status.utxos->begin()),
                                 std::make_move_iterator(status.utxos->end()));
                }
                break;
            }
            if (status.status == ScanStatusWord::failed) {
                throw CoreError(model_message::scanFailed(
                    status.error.value_or(QStringLiteral("unknown error"))));
            }
            // A status word other than the three above ends the scan, since nothing tells whether
            // asking again would ever lead to an end.
            throw CoreError(model_message::scanAnsweredWith(status.status.text()));
        }
    }
    co_return found;
}

QCoro::Task<SpendableFound> Payments::leaveOutImmature(std::vector<FoundCoin> found,
                                                       std::stop_token stop) {
    const PassScope pass = model_.scope();
    std::optional<BridgeStatus> status;
    try {
        status = co_await model_.api().request<BridgeStatus>(QStringLiteral("api/status"));
    } catch (const std::exception&) {
        qCDebug(lcModel).noquote().nospace()
            << "Reading the bridge's status for the coins' depth failed ("
            << loggableFailure(std::current_exception()) << "); the held one is used.";
    }
    // Checked before the fallback below, which reads the model.
    if (!pass.alive() || stop.stop_requested()) throw scanStopped();
    if (!status) status = model_.status();
    // With no status at all the tip is -1, which puts every known height above it: each coin then
    // counts as the full 100 blocks short, and its transaction is fetched.
    const qint64 tip = status ? status->litecoinHeight : -1;

    // Only a coin still short of the maturity could be one that can't be spent; each of their
    // transactions is fetched once and tells whether it is a coinbase.
    QHash<QString, bool> coinbase;
    for (const FoundCoin& coin : found) {
        // A transaction with several found coins is fetched for the first of them only; coins deep
        // enough cost no request.
        if (blocksUntilMature(coin.coin.height, tip) == 0 || coinbase.contains(coin.coin.txid)) {
            continue;
        }
        // A failure to fetch or decode leaves the coroutine, so no shallow coin passes as
        // spendable without its transaction having been looked at.
        const QString hex = co_await rawTransaction(coin.coin.txid);
        if (!pass.alive() || stop.stop_requested()) throw scanStopped();
        coinbase.insert(coin.coin.txid, isCoinbase(WalletCore::decodeTx(hex)));
    }
    SpendableFound sorted;
    sorted.spendable.reserve(found.size());
    for (FoundCoin& coin : found) {
        const qint64 left = blocksUntilMature(coin.coin.height, tip);
        // The tip hasn't changed since the loop above, so every coin with blocks left has an entry
        // here. A shallow coin of an ordinary transaction is spendable.
        if (left > 0 && coinbase.value(coin.coin.txid)) {
            sorted.immature.push_back({std::move(coin), left});
        } else {
            sorted.spendable.push_back(std::move(coin));
        }
    }
    co_return sorted;
}

}  // namespace kesto
