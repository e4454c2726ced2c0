#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "model/loop_control.h"
#include "model/record_ages.h"
#include "services/bridge/bridge_records.h"
#include "services/network.h"

namespace kesto {

class AppModel;
class HttpTransfer;

// The waits of the background loops.
struct LoopTimings {
    std::chrono::milliseconds poll{15'000};
    std::chrono::milliseconds streamPause{3'000};        // before the event stream reconnects
    std::chrono::milliseconds streamInactivity{60'000};  // a silent stream counts as broken
    // From the end of one pass that event lines asked for to the start of the next: the
    // poll loop's passes and the Refresh command's keep no such pace. Long enough that a
    // flood of lines and the poll's status reads together cost fewer than 30 of a request
    // a minute.
    std::chrono::milliseconds eventPassSpacing{2'500};
    std::chrono::milliseconds priceWithoutInfo{5'000};
    std::chrono::milliseconds price{60'000};
    std::chrono::milliseconds refreshAfterBroadcast{2'000};
    std::chrono::milliseconds scanBusyWait{15'000};  // before a busy bridge is asked again
    std::chrono::milliseconds scanPoll{3'000};       // between looks at a running scan
};

// What the background work has done since start-up.
struct WorkCounters {
    quint64 passes = 0;         // refresh passes begun
    quint64 streamsOpened = 0;  // event streams answered 200
    quint64 eventLines = 0;     // "data:" lines read from them
    // The most bytes of an event stream held at once: what its transfer holds unread and what
    // is kept of the line being read.
    qint64 mostStreamBytesHeld = 0;
};

// The work that keeps the model current with its bridge: the poll loop, the event stream and
// the price loop, the refresh passes they and the screens ask for, and the tracking of
// payments, deposits and withdrawals at the end of every pass. Part of its model, on the main
// thread; every task holds the model's LoopControl and ends at its next wake-up once the model
// is gone.
class BridgeLoops {
  public:
    explicit BridgeLoops(AppModel& model);

    // Starts the poll loop, the event stream and the price loop, each holding `control`.
    void start(const std::shared_ptr<LoopControl>& control);
    // Drops the event stream when it reads another server's events: its reader opens the
    // current server's.
    void followServer();

    const WorkCounters& counters() const { return counters_; }

    // How a refresh starts: at once, or for event lines, at their pace.
    enum class Pace { now, events };
    // Refreshes the bridge state, the balances, the deposits and the withdrawals. A call made
    // while a pass runs, or waits, asks for one more pass and returns at once; otherwise it
    // returns after the last pass. A pass begun before a server or wallet change doesn't hold
    // up the next: a call after the change starts its own at once. Never throws: failures land
    // in connectionError and ltcNote.
    QCoro::Task<> refresh(Pace pace);

    // Tracking, at the end of every pass.
    // Drops the outgoing payments of `network` that `history` shows mined, or that it hasn't
    // listed for more than an hour; on KESTO, a withdrawal still "sending" becomes "unknown"
    // when its payment is dropped as unlisted, or when it has no payment and no history has
    // shown it for more than an hour. A record dated in the future counts from when this
    // process first saw it ahead of the clock (RecordAges).
    void reconcileOutgoing(Network network, const std::vector<HistoryEntry>& history);
    // Posts "Deposit credited" for each deposit credited since the last pass.
    void processDeposits();
    // Asks the bridge about every withdrawal not yet paid and confirmed, stores the answers and
    // posts "Withdrawal paid" when one has just been paid out.
    QCoro::Task<> pollWithdrawals();

  private:
    QUrl eventsUrl() const;
    // Drops the event stream, if one is open: its reader opens it again after its pause.
    void endEventStream();

    QCoro::Task<> runPollLoop(std::shared_ptr<LoopControl> control);
    QCoro::Task<> runEventStream(std::shared_ptr<LoopControl> control);
    QCoro::Task<> runPriceLoop(std::shared_ptr<LoopControl> control);
    QCoro::Task<> readEventStream(PassScope scope, QPointer<HttpTransfer> stream);
    QCoro::Task<> refreshOnce();
    QCoro::Task<> refreshLitecoin(QString address);
    void settleSendingWithdrawals(const QHash<QString, std::optional<qint64>>& listed,
                                  const std::vector<QString>& unlisted, const QDateTime& moment);
    // Forgets what the tracking remembers of records no longer in either list.
    void forgetDroppedRecords();

    AppModel& model_;
    QPointer<HttpTransfer> eventStream_;
    WorkCounters counters_;
    // The refresh run that owns `refreshing`, and the generation it began under.
    quint64 refreshRun_ = 0;
    quint64 refreshGeneration_ = 0;
    // The pass asked for by `refreshAgain` keeps the event lines' pace: only they asked for it.
    bool againAtEventPace_ = false;
    QElapsedTimer sinceEventPass_;  // started at the end of every pass at the event lines' pace
    RecordAges ages_;
    // The withdrawals still "sending" that a KESTO history of this process has listed.
    QSet<QString> shownOnKesto_;
};

}  // namespace kesto
