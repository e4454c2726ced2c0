#include <algorithm>

#include "model/app_model.h"
#include "model/bridge_loops.h"
#include "model/event_lines.h"
#include "model/model_log.h"
#include "model/model_messages.h"
#include "model/reply_activity.h"
#include "model/request_attempt.h"
#include "services/bridge/api.h"
#include "services/bridge/http_transfer.h"
#include "services/bridge/network_access.h"
#include "services/bridge/price.h"
#include "services/detached_task.h"
#include "services/log_text.h"

namespace kesto {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr QLatin1StringView mainnet("mainnet");

// How old the last fetched price may grow before it is fetched again.
constexpr qint64 priceRenewalMs = 300'000;

// The most of the event stream its transfer holds unread: the rest waits in the network.
constexpr qint64 streamPiece = 64 * 1024;

}  // namespace

QUrl BridgeLoops::eventsUrl() const {
    return joinedUrl(model_.server(), u"api/events");
}

BridgeLoops::BridgeLoops(AppModel& model) : model_(model) {}

void BridgeLoops::start(const std::shared_ptr<LoopControl>& control) {
    runDetached(runPollLoop(control), lcModel(), "The poll loop");
    runDetached(runEventStream(control), lcModel(), "The event stream");
    runDetached(runPriceLoop(control), lcModel(), "The price loop");
}

void BridgeLoops::followServer() {
    // Its reader opens the new server's.
    if (eventStream_ && eventStream_->url() != eventsUrl()) endEventStream();
}

void BridgeLoops::endEventStream() {
    if (eventStream_) eventStream_->deleteLater();
}

// A run makes passes until none is asked for. A run begun before a server or wallet change
// gives way to the next one at once, and ends at its next wake-up without a word.
QCoro::Task<> BridgeLoops::refresh(Pace pace) {
    if (model_.refreshing() && refreshGeneration_ == model_.control_->generation()) {
        if (pace == Pace::now) {
            againAtEventPace_ = false;
            model_.control_->hurry();
        } else if (!model_.refreshAgain()) {
            againAtEventPace_ = true;
        }
        model_.setRefreshAgain(true);
        co_return;
    }
    const PassScope pass = model_.scope();
    const quint64 run = ++refreshRun_;
    refreshGeneration_ = model_.control_->generation();
    const auto superseded = [&] { return !pass.alive() || refreshRun_ != run; };
    model_.setRefreshing(true);
    model_.setRefreshAgain(false);
    bool paced = pace == Pace::events;
    while (true) {
        const std::chrono::milliseconds sinceEventPass(
            sinceEventPass_.isValid() ? sinceEventPass_.elapsed()
                                      : model_.timings_.eventPassSpacing.count());
        if (paced && sinceEventPass < model_.timings_.eventPassSpacing) {
            // What asks for a pass meanwhile is served by this one; a request of any other
            // kind than event lines ends the wait.
            co_await pass.control().pause(model_.timings_.eventPassSpacing - sinceEventPass);
            if (superseded()) co_return;
        }
        model_.setRefreshAgain(false);
        ++counters_.passes;
        co_await refreshOnce();
        if (superseded()) co_return;
        if (paced) sinceEventPass_.start();
        if (!model_.refreshAgain()) break;
        paced = againAtEventPace_;
    }
    model_.setRefreshing(false);
}

QCoro::Task<> BridgeLoops::refreshOnce() {
    const PassScope pass = model_.scope();
    if (!model_.info()) {
        RequestAttempt<BridgeInfo> info =
            co_await attempt(model_.api().request<BridgeInfo>(QStringLiteral("api/info")));
        if (!pass.current()) co_return;
        if (!info.answer) {
            model_.setConnectionError(info.failure);
            co_return;
        }
        model_.setInfo(std::move(info.answer));
    }

    RequestAttempt<BridgeStatus> status =
        co_await attempt(model_.api().request<BridgeStatus>(QStringLiteral("api/status")));
    if (!pass.current()) co_return;
    if (!status.answer) {
        model_.setConnectionError(status.failure);
        co_return;
    }
    model_.setStatus(std::move(status.answer));
    model_.setConnectionError(std::nullopt);

    if (!model_.address()) co_return;
    const QString address = *model_.address();

    RequestAttempt<AddressView> kesto =
        co_await attempt(model_.api().addressView(address, Network::kesto));
    if (!pass.current()) co_return;
    if (kesto.answer) {
        model_.setVm(std::move(kesto.answer));
        reconcileOutgoing(Network::kesto, model_.vm()->history);
    }

    co_await refreshLitecoin(address);
    if (!pass.current()) co_return;
    if (model_.ltc()) reconcileOutgoing(Network::litecoin, model_.ltc()->history);

    RequestAttempt<std::vector<DepositEntry>> deposits = co_await attempt(
        model_.api().request<std::vector<DepositEntry>>(QStringLiteral("api/deposits/") + address));
    if (!pass.current()) co_return;
    if (deposits.answer) {
        model_.setDeposits(std::move(*deposits.answer));
        processDeposits();
    }

    co_await pollWithdrawals();
}

QCoro::Task<> BridgeLoops::refreshLitecoin(QString address) {
    const PassScope pass = model_.scope();
    if (!model_.info() || !model_.info()->ltcWallet.value_or(false)) {
        model_.setLtcNote(model_message::noLitecoinBalances());
        co_return;
    }

    RequestAttempt<AddressView> view =
        co_await attempt(model_.api().addressView(address, Network::litecoin));
    if (!pass.current()) co_return;
    if (view.answer) {
        model_.setLtc(std::move(view.answer));
        model_.setLtcNote(std::nullopt);
    } else if (view.status == 404) {
        // The bridge doesn't watch the address yet: ask it to, then look once more.
        try {
            co_await model_.api().watch(address);
        } catch (const std::exception&) {
            // The second look tells the user. What the bridge answered may name the address,
            // which the log never shows.
            qCDebug(lcModel).noquote() << "Asking the bridge to watch the Litecoin address failed:"
                                       << loggableFailure(std::current_exception());
        }
        if (!pass.current()) co_return;
        RequestAttempt<AddressView> retried =
            co_await attempt(model_.api().addressView(address, Network::litecoin));
        if (!pass.current()) co_return;
        const bool loaded = retried.answer.has_value();
        model_.setLtc(std::move(retried.answer));
        model_.setLtcNote(loaded ? std::nullopt
                                 : std::optional<QString>(model_message::startingToWatch()));
    } else if (view.status == 503) {
        model_.setLtcNote(model_message::litecoinNodeCatchingUp());
    } else {
        model_.setLtcNote(model_message::litecoinBalanceFailed(view.failure));
    }
}

QCoro::Task<> BridgeLoops::runPollLoop(std::shared_ptr<LoopControl> control) {
    while (!control->stopped()) {
        if (model_.streaming()) {
            const PassScope pass(control);
            RequestAttempt<BridgeStatus> status =
                co_await attempt(model_.api().request<BridgeStatus>(QStringLiteral("api/status")));
            if (!pass.alive()) co_return;
            if (!status.answer && pass.current()) {
                // A stream over a network that is gone stays open until its silence ends it,
                // and the window would show an old status as current meanwhile: the failure
                // shows as a pass's does, and the stream is opened anew.
                model_.setConnectionError(status.failure);
                endEventStream();
            } else if (pass.current()) {
                model_.setStatus(std::move(status.answer));
                // The bridge is back after a failed pass: make the pass it cut short, or the
                // window would wait for an event line or a key press.
                if (model_.connectionError()) {
                    model_.setConnectionError(std::nullopt);
                    co_await refresh(Pace::now);
                    if (control->stopped()) co_return;
                }
            }
        } else {
            co_await refresh(Pace::now);
            if (control->stopped()) co_return;
        }
        co_await control->sleep(model_.timings_.poll);
    }
}

QCoro::Task<> BridgeLoops::runEventStream(std::shared_ptr<LoopControl> control) {
    co_await networkReady();
    while (!control->stopped()) {
        const QUrl url = eventsUrl();
        // Like every request to the bridge, the stream is read only over TLS.
        if (url.scheme() == "https"_L1) {
            TransferRequest request;
            request.url = url;
            request.silence = model_.timings_.streamInactivity;
            request.readBuffer = streamPiece;
            request.compressed = false;
            const QPointer<HttpTransfer> stream = new HttpTransfer(request);
            eventStream_ = stream;
            co_await readEventStream(PassScope(control), stream);
            // Deleted later: its reader may still be on its way out of one of its signals.
            if (stream) stream->deleteLater();
            if (control->stopped()) co_return;
            model_.setStreaming(false);
        }
        co_await control->sleep(model_.timings_.streamPause);
    }
}

// Reads the stream until it ends or fails, each piece as it arrives. Its event lines ask for a
// pass without waiting for it, so a stream that floods them holds no more than a piece, and
// costs no more than a pass at the event lines' pace.
QCoro::Task<> BridgeLoops::readEventStream(PassScope pass, QPointer<HttpTransfer> stream) {
    EventLines lines;
    bool opened = false;
    while (true) {
        // Nothing of a stream dropped meanwhile is read any more.
        if (!stream) co_return;
        // Read before the bytes, so that nothing that came before the end is missed.
        const bool finished = stream->isFinished();
        // Known once the headers of the answer that isn't followed on have come: a redirect
        // within the server's origin is followed, any other ends the stream.
        const std::optional<int> status = stream->status();
        if (!opened && status) {
            if (*status != 200) co_return;
            opened = true;
            ++counters_.streamsOpened;
            model_.setStreaming(true);
        }
        if (opened) {
            qsizetype events = 0;
            while (stream && stream->bytesAvailable() > 0) {
                counters_.mostStreamBytesHeld = std::max(
                    counters_.mostStreamBytesHeld, stream->bytesAvailable() + lines.heldBytes());
                events += lines.read(stream->read(streamPiece));
            }
            if (finished) events += lines.finish();
            if (events > 0) {
                counters_.eventLines += static_cast<quint64>(events);
                runDetached(refresh(Pace::events), lcModel(), "The refresh after an event");
            }
        }
        if (finished || !stream) co_return;
        co_await transferActivity(*stream, pass.control());
        if (!pass.alive()) co_return;
    }
}

QCoro::Task<> BridgeLoops::runPriceLoop(std::shared_ptr<LoopControl> control) {
    std::optional<QDateTime> lastFetch;
    while (!control->stopped()) {
        if (model_.info() && model_.info()->litecoinNetwork == mainnet) {
            const QDateTime moment = model_.now();
            const bool due = !lastFetch || lastFetch->msecsTo(moment) >= priceRenewalMs ||
                             !model_.amountDisplay().priceUsable();
            if (due) {
                std::optional<LTCPrice> fetched;
                try {
                    fetched = co_await fetchPrice(model_.explorer_);
                } catch (const std::exception&) {
                    // The held price ages until it is no longer used; the next turn asks again.
                    qCDebug(lcModel).noquote() << "Fetching the LTC price failed:"
                                               << loggableFailure(std::current_exception());
                }
                if (control->stopped()) co_return;
                if (fetched) {
                    // Every age is measured on the model's clock.
                    fetched->fetched = model_.now();
                    lastFetch = fetched->fetched;
                    model_.setPrice(std::move(fetched));
                }
            }
        } else {
            model_.setPrice(std::nullopt);
        }
        model_.setUsdReady(model_.amountDisplay().priceUsable());
        co_await control->sleep(model_.info() ? model_.timings_.price
                                              : model_.timings_.priceWithoutInfo);
    }
}

}  // namespace kesto
