/*
 * Supplies previous transactions in hex: from the cache, then the bridge and, for Litecoin, the
 * explorer. rawTransactionsFor serves a batch: up to 16 lanes share one RawTransactionFetch, and
 * the answers are decoded together on a worker once all lanes have ended. rawTransaction serves a
 * single Litecoin id by the same route from bridge to explorer, without the cache. Both return
 * Litecoin hex only when it decodes to the id asked for, whichever server it came from.
 */
#include <algorithm>
#include <exception>
#include <memory>

#include "model/app_model.h"
#include "model/core_work.h"
#include "model/model_log.h"
#include "model/model_messages.h"
#include "model/payment_refusals.h"
#include "model/payments.h"
#include "services/bridge/api.h"
#include "services/core_client/wallet_core.h"
#include "services/log_text.h"

namespace kesto {

// What the lanes of one fetch share: each takes the next id not yet asked for until none is
// left or one of them failed.
struct RawTransactionFetch {
    Network network = Network::litecoin;
    std::stop_token stop;
    // Runs parallel to `answers`: answers[i] belongs to txids[i], so `answers` must have its full
    // size before a lane starts.
    std::vector<QString> txids;
    std::vector<std::optional<QString>> answers;
    // The next index to hand out. A lane reads and advances it without a wait in between, so no
    // two lanes take the same id.
    std::size_t next = 0;
    // The first failure of any lane; later ones are dropped.
    std::exception_ptr failure;
};

namespace {

// The requests out at once: enough to hide the bridge's latency (420 transactions at 45 ms an
// answer are 27 rounds, 1.2 s), few enough that a server sees no flood of connections. It stays
// within the connections the transport keeps (16), the local bridge's 32 threads, and the
// 4 workers and 16 queued calls of a node's RPC behind it.
constexpr std::size_t fetchesAtOnce = 16;

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Exactly 64 hex digits in either case. It tests the form alone, not whether such a transaction
// exists.
bool isTransactionID(const QString& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), isHexDigit);
}

// Called before a Litecoin id goes into a request, since the explorer's address is built from that
// text.
void refuseUnlessTransactionID(const QString& txid) {
    if (!isTransactionID(txid)) throw CoreError(model_message::notATransactionId(txid));
}

// The id each of `hexes` decodes to, in order; nothing for one that is missing or doesn't
// decode. Safe on any thread.
std::vector<std::optional<QString>> decodedIDs(const std::vector<std::optional<QString>>& hexes) {
    std::vector<std::optional<QString>> ids;
    ids.reserve(hexes.size());
    for (const std::optional<QString>& hex : hexes) {
        std::optional<QString> id;
        if (hex) {
            try {
                // A failed decode leaves `id` empty but still adds an entry, so the results stay
                // in line with `hexes`.
                id = WalletCore::decodeTx(*hex).txid;
            } catch (const CoreError&) {
            }
        }
        ids.push_back(std::move(id));
    }
    return ids;
}

// Whether `hex` decodes as the transaction `txid`, found on the core-work pool.
QCoro::Task<bool> decodesAs(QString txid, std::optional<QString> hex) {
    auto decode = [hexes = std::vector<std::optional<QString>>{std::move(hex)}] {
        return decodedIDs(hexes);
    };
    const std::vector<std::optional<QString>> ids = co_await offMainThread(std::move(decode));
    // A missing or undecodable hex gives an empty id, which equals no txid, so the answer is false
    // and not an error.
    co_return ids.front() == txid;
}

}  // namespace

QCoro::Task<QString> Payments::rawTransaction(QString txid) {
    std::optional<QString> fromBridge = co_await bridgeRawTransaction(txid);
    co_return co_await checkedRawTransaction(std::move(txid), std::move(fromBridge));
}

// A failing bridge gives an empty result instead of an exception, so the caller can turn to the
// explorer. A malformed id or a pass that has ended still throws.
QCoro::Task<std::optional<QString>> Payments::bridgeRawTransaction(QString txid) {
    refuseUnlessTransactionID(txid);
    const PassScope pass = model_.scope();
    std::optional<QString> hex;
    try {
        hex = co_await model_.api().rawTransaction(txid, Network::litecoin);
    } catch (const std::exception&) {
        qCDebug(lcModel).noquote().nospace()
            << "The bridge gave no Litecoin transaction ("
            << loggableFailure(std::current_exception()) << "); the explorer is asked.";
    }
    if (!pass.alive()) throw paymentChanged();
    co_return hex;
}

QCoro::Task<QString> Payments::checkedRawTransaction(QString txid,
                                                     std::optional<QString> fromBridge) {
    const PassScope pass = model_.scope();
    const bool fromBridgeHolds = co_await decodesAs(txid, fromBridge);
    if (!pass.alive()) throw paymentChanged();
    // Dereferencing is sound here: an empty answer can't have matched the id.
    if (fromBridgeHolds) co_return *fromBridge;
    co_return co_await explorerRawTransaction(std::move(txid));
}

// The last source. An invalid address, a failed request and hex of another transaction all end in
// the same transactionUnavailable error, which shows the first 12 characters of the id.
QCoro::Task<QString> Payments::explorerRawTransaction(QString txid) {
    const PassScope pass = model_.scope();
    const QUrl url =
        joinedUrl(model_.explorer_, QStringLiteral("api/tx/") + txid + QStringLiteral("/hex"));
    std::optional<QString> fromExplorer;
    if (url.isValid()) {
        try {
            fromExplorer = co_await model_.api().fetchText(url);
        } catch (const std::exception&) {
            qCDebug(lcModel).noquote() << "The explorer gave no Litecoin transaction:"
                                       << loggableFailure(std::current_exception());
        }
        if (!pass.alive()) throw paymentChanged();
    }
    if (fromExplorer) {
        const bool holds = co_await decodesAs(txid, fromExplorer);
        if (!pass.alive()) throw paymentChanged();
        if (holds) co_return *fromExplorer;
    }
    throw CoreError(model_message::transactionUnavailable(txid.left(12)));
}

// One lane. It stores what goes wrong instead of throwing, so the caller can await every lane
// before it reports the failure. After a failure the other lanes finish the request they are in
// and take no new id.
QCoro::Task<> Payments::fetchRawTransactions(std::shared_ptr<RawTransactionFetch> fetch) {
    const PassScope pass = model_.scope();
    while (!fetch->failure && fetch->next < fetch->txids.size()) {
        const std::size_t i = fetch->next++;
        try {
            switch (fetch->network) {
                case Network::kesto:
                    // A failed KESTO request throws and ends the whole fetch, as there is no
                    // second source; a failed Litecoin one leaves the answer empty.
                    fetch->answers[i] =
                        co_await model_.api().rawTransaction(fetch->txids[i], Network::kesto);
                    break;
                case Network::litecoin:
                    fetch->answers[i] = co_await bridgeRawTransaction(fetch->txids[i]);
                    break;
            }
            if (!pass.current()) throw paymentChanged();
            if (fetch->stop.stop_requested()) throw preparationStopped();
        } catch (...) {
            if (!fetch->failure) fetch->failure = std::current_exception();
        }
    }
}

QCoro::Task<WalletCore::RawTransactions> Payments::rawTransactionsFor(Network network,
                                                                      std::vector<QString> txids,
                                                                      std::stop_token stop) {
    const PassScope pass = model_.scope();
    switch (network) {
        case Network::kesto:
            break;
        case Network::litecoin:
            // All ids are checked before the first request, so one malformed id refuses the batch
            // without any traffic.
            std::for_each(txids.begin(), txids.end(), refuseUnlessTransactionID);
            break;
    }

    WalletCore::RawTransactions rawTxs;
    auto fetch = std::make_shared<RawTransactionFetch>();
    fetch->network = network;
    fetch->stop = stop;
    for (QString& txid : txids) {
        // Kept transactions go straight into the result. With a, b and c wanted and b kept, the
        // lanes fetch a and c.
        if (std::optional<QString> kept = rawTransactionCache_.find(network, txid)) {
            rawTxs.insert(txid, std::move(*kept));
        } else {
            fetch->txids.push_back(std::move(txid));
        }
    }
    if (fetch->txids.empty()) co_return rawTxs;
    fetch->answers.resize(fetch->txids.size());

    std::vector<QCoro::Task<>> lanes;
    const std::size_t laneCount = std::min(fetchesAtOnce, fetch->txids.size());
    lanes.reserve(laneCount);
    // QCoro tasks start when called, so this loop already sends the first request of each lane,
    // and the next one only waits for their ends. 420 ids get 16 lanes, 5 ids get 5.
    for (std::size_t i = 0; i < laneCount; ++i) lanes.push_back(fetchRawTransactions(fetch));
    for (QCoro::Task<>& lane : lanes) co_await std::move(lane);
    // Rethrown only after all lanes have ended. Past this line each id has been asked for, though
    // a Litecoin answer may be empty.
    if (fetch->failure) std::rethrow_exception(fetch->failure);

    // Takes a copy, because the loop below moves the hex out of fetch->answers. One trip to the
    // worker decodes the whole batch.
    auto decode = [answers = fetch->answers] { return decodedIDs(answers); };
    const std::vector<std::optional<QString>> ids = co_await offMainThread(std::move(decode));
    if (!pass.current()) throw paymentChanged();
    if (stop.stop_requested()) throw preparationStopped();

    for (std::size_t i = 0; i < fetch->txids.size(); ++i) {
        const QString& txid = fetch->txids[i];
        std::optional<QString>& answer = fetch->answers[i];
        const bool holds = answer && ids[i] == txid;
        switch (network) {
            case Network::kesto:
                // The KESTO chain is the bridge's own: its answers are taken as they come, and
                // kept only when they are the transaction asked for.
                if (holds) rawTransactionCache_.keep(network, txid, *answer);
                rawTxs.insert(txid, std::move(*answer));
                continue;
            case Network::litecoin:
                break;
        }
        QString hex;
        if (holds) {
            hex = std::move(*answer);
        } else {
            // Asked for one id at a time. What comes back was already matched to the id, so it may
            // be kept below like a bridge answer that holds.
            hex = co_await explorerRawTransaction(txid);
            if (!pass.current()) throw paymentChanged();
            if (stop.stop_requested()) throw preparationStopped();
        }
        rawTransactionCache_.keep(network, txid, hex);
        rawTxs.insert(txid, std::move(hex));
    }
    co_return rawTxs;
}

}  // namespace kesto
