#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

#include "model/app_model.h"
#include "model/event_lines.h"
#include "model/reply_activity.h"
#include "model/request_attempt.h"
#include "services/bridge/api.h"
#include "services/bridge/http_exchange.h"
#include "services/bridge/network_access.h"
#include "services/bridge/price.h"

namespace kesto {
namespace {

constexpr QLatin1StringView mainnet("mainnet");

// How old the last fetched price may grow before it is fetched again.
constexpr qint64 priceRenewalMs = 300'000;

// The most of the event stream its reply buffers unread: the rest waits in the network.
constexpr qint64 streamPiece = 64 * 1024;

}  // namespace

QUrl AppModel::eventsUrl() const {
    return joinedUrl(server_, u"api/events");
}

QCoro::Task<> AppModel::refresh() {
    return refresh(Pace::now);
}

// A run makes passes until none is asked for. A run begun before a server or wallet change
// gives way to the next one at once, and ends at its next wake-up without a word.
QCoro::Task<> AppModel::refresh(Pace pace) {
    if (refreshing_ && refreshGeneration_ == control_->generation()) {
        if (pace == Pace::now) {
            againAtEventPace_ = false;
            control_->hurry();
        } else if (!refreshAgain_) {
            againAtEventPace_ = true;
        }
        setRefreshAgain(true);
        co_return;
    }
    const PassScope pass = scope();
    const quint64 run = ++refreshRun_;
    refreshGeneration_ = control_->generation();
    const auto superseded = [&] { return !pass.alive() || refreshRun_ != run; };
    setRefreshing(true);
    setRefreshAgain(false);
    bool paced = pace == Pace::events;
    while (true) {
        const std::chrono::milliseconds sinceEventPass(sinceEventPass_.isValid()
                                                           ? sinceEventPass_.elapsed()
                                                           : timings_.eventPassSpacing.count());
        if (paced && sinceEventPass < timings_.eventPassSpacing) {
            // What asks for a pass meanwhile is served by this one; a request of any other
            // kind than event lines ends the wait.
            co_await pass.control().pause(timings_.eventPassSpacing - sinceEventPass);
            if (superseded()) co_return;
        }
        setRefreshAgain(false);
        ++counters_.passes;
        co_await refreshOnce();
        if (superseded()) co_return;
        if (paced) sinceEventPass_.start();
        if (!refreshAgain_) break;
        paced = againAtEventPace_;
    }
    setRefreshing(false);
}

QCoro::Task<> AppModel::refreshOnce() {
    const PassScope pass = scope();
    if (!info_) {
        RequestAttempt<BridgeInfo> info =
            co_await attempt(api_->request<BridgeInfo>(QStringLiteral("api/info")));
        if (!pass.current()) co_return;
        if (!info.answer) {
            setConnectionError(info.failure);
            co_return;
        }
        setInfo(std::move(info.answer));
    }

    RequestAttempt<BridgeStatus> status =
        co_await attempt(api_->request<BridgeStatus>(QStringLiteral("api/status")));
    if (!pass.current()) co_return;
    if (!status.answer) {
        setConnectionError(status.failure);
        co_return;
    }
    setStatus(std::move(status.answer));
    setConnectionError(std::nullopt);

    if (!address_) co_return;
    const QString address = *address_;

    RequestAttempt<AddressView> kesto =
        co_await attempt(api_->addressView(address, Network::kesto));
    if (!pass.current()) co_return;
    if (kesto.answer) {
        setVm(std::move(kesto.answer));
        reconcileOutgoing(Network::kesto, vm_->history);
    }

    co_await refreshLitecoin(address);
    if (!pass.current()) co_return;
    if (ltc_) reconcileOutgoing(Network::litecoin, ltc_->history);

    RequestAttempt<std::vector<DepositEntry>> deposits = co_await attempt(
        api_->request<std::vector<DepositEntry>>(QStringLiteral("api/deposits/") + address));
    if (!pass.current()) co_return;
    if (deposits.answer) {
        setDeposits(std::move(*deposits.answer));
        processDeposits();
    }

    co_await pollWithdrawals();
}

QCoro::Task<> AppModel::refreshLitecoin(QString address) {
    const PassScope pass = scope();
    if (!info_ || !info_->ltcWallet.value_or(false)) {
        setLtcNote(QStringLiteral("This bridge doesn't serve Litecoin balances."));
        co_return;
    }

    RequestAttempt<AddressView> view =
        co_await attempt(api_->addressView(address, Network::litecoin));
    if (!pass.current()) co_return;
    if (view.answer) {
        setLtc(std::move(view.answer));
        setLtcNote(std::nullopt);
    } else if (view.status == 404) {
        // The bridge doesn't watch the address yet: ask it to, then look once more.
        try {
            co_await api_->watch(address);
        } catch (const std::exception&) {
        }
        if (!pass.current()) co_return;
        RequestAttempt<AddressView> retried =
            co_await attempt(api_->addressView(address, Network::litecoin));
        if (!pass.current()) co_return;
        const bool loaded = retried.answer.has_value();
        setLtc(std::move(retried.answer));
        setLtcNote(loaded ? std::nullopt
                          : std::optional<QString>(
                                QStringLiteral("Starting to watch your Litecoin address…")));
    } else if (view.status == 503) {
        setLtcNote(QStringLiteral("Shows once the bridge's Litecoin node has caught up."));
    } else {
        setLtcNote(QStringLiteral("Can't load your Litecoin balance: ") + view.failure);
    }
}

QCoro::Task<> AppModel::runPollLoop(std::shared_ptr<LoopControl> control) {
    while (!control->stopped()) {
        if (streaming_) {
            const PassScope pass(control);
            RequestAttempt<BridgeStatus> status =
                co_await attempt(api_->request<BridgeStatus>(QStringLiteral("api/status")));
            if (!pass.alive()) co_return;
            if (status.answer && pass.current()) setStatus(std::move(status.answer));
        } else {
            co_await refresh();
            if (control->stopped()) co_return;
        }
        co_await control->sleep(timings_.poll);
    }
}

QCoro::Task<> AppModel::runEventStream(std::shared_ptr<LoopControl> control) {
    co_await networkReady();
    while (!control->stopped()) {
        const QUrl url = eventsUrl();
        // Like every request to the bridge, the stream is read only over TLS.
        if (url.scheme() == QLatin1StringView("https")) {
            QNetworkRequest request(url);
            request.setTransferTimeout(static_cast<int>(timings_.streamInactivity.count()));
            keepToOrigin(request);
            const QPointer<QNetworkReply> reply = networkAccess().get(request);
            reply->setReadBufferSize(streamPiece);
            markLongLived(*reply);
            eventStream_ = reply;
            co_await readEventStream(PassScope(control), reply);
            if (reply) {
                if (reply->error() == QNetworkReply::SslHandshakeFailedError) {
                    clearConnectionCacheWhenIdle();
                }
                // Deleted, not aborted: see dropEveryRequest.
                reply->deleteLater();
            }
            if (control->stopped()) co_return;
            setStreaming(false);
        }
        co_await control->sleep(timings_.streamPause);
    }
}

// Reads the stream until it ends or fails, each piece as it arrives. Its event lines ask for a
// pass without waiting for it, so a stream that floods them holds no more than a piece, and
// costs no more than a pass at the event lines' pace.
QCoro::Task<> AppModel::readEventStream(PassScope pass, QPointer<QNetworkReply> reply) {
    EventLines lines;
    bool opened = false;
    while (true) {
        // Nothing of a reply dropped or aborted meanwhile is read any more.
        if (!reply || !reply->isOpen()) co_return;
        // Read before the bytes, so that nothing that came before the end is missed.
        const bool finished = reply->isFinished();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Qt follows a redirect within the server's origin itself, and ends the reply on any
        // other: the status that counts is the one after it.
        const bool redirecting = status.toInt() / 100 == 3 && !finished;
        if (!opened && status.isValid() && !redirecting) {
            if (status.toInt() != 200) co_return;
            opened = true;
            ++counters_.streamsOpened;
            setStreaming(true);
        }
        if (opened) {
            qsizetype events = 0;
            while (reply->bytesAvailable() > 0) {
                counters_.mostStreamBytesHeld = std::max(
                    counters_.mostStreamBytesHeld, reply->bytesAvailable() + lines.heldBytes());
                events += lines.read(reply->read(streamPiece));
            }
            if (finished) events += lines.finish();
            if (events > 0) {
                counters_.eventLines += static_cast<quint64>(events);
                refresh(Pace::events);
            }
        }
        if (finished) co_return;
        co_await replyActivity(*reply, pass.control());
        if (!pass.alive()) co_return;
    }
}

QCoro::Task<> AppModel::runPriceLoop(std::shared_ptr<LoopControl> control) {
    std::optional<QDateTime> lastFetch;
    while (!control->stopped()) {
        if (info_ && info_->litecoinNetwork == mainnet) {
            const QDateTime moment = now();
            const bool due =
                !lastFetch || lastFetch->msecsTo(moment) >= priceRenewalMs || !priceUsable(price_);
            if (due) {
                std::optional<LTCPrice> fetched;
                try {
                    fetched = co_await fetchPrice(explorer_);
                } catch (const std::exception&) {
                }
                if (control->stopped()) co_return;
                if (fetched) {
                    // Every age is measured on the model's clock.
                    fetched->fetched = now();
                    lastFetch = fetched->fetched;
                    setPrice(std::move(fetched));
                }
            }
        } else {
            setPrice(std::nullopt);
        }
        setUsdReady(priceUsable(price_));
        co_await control->sleep(info_ ? timings_.price : timings_.priceWithoutInfo);
    }
}

}  // namespace kesto
