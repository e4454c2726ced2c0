/*
 * Turns one wallet file into a list of spendable coins and then a prepared sweep. `take` inspects
 * the file, `open` has the core open it, `checkOpened` vets the session, and `scan`, `match` and
 * `leaveOutImmature` narrow its addresses down to `state_.found`, which `reviewSweep` needs. Steps
 * on the pool touch only what they captured, and their results come back to the import's own
 * thread. Each step holds a stop token from `startWork` or from the step before it, and looks at
 * that token before it touches the import again; `stopAll` stops the token for good.
 */
#include "model/wallet_file_import.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <malloc.h>

#include <functional>
#include <type_traits>
#include <utility>

#include "model/app_model.h"
#include "model/model_log.h"
#include "model/model_messages.h"
#include "model/payments.h"
#include "services/core_client/core_error.h"
#include "services/core_client/wallet_core.h"
#include "services/detached_task.h"
#include "services/user_error.h"

namespace kesto {
namespace {

// Two threads: one sheet runs one inspection or open at a time, and a new one need not wait
// while a try that was given up winds down.
constexpr int poolThreads = 2;
// How long a quit waits for the tries it called off; the quit must end the process in 2 s.
constexpr int quitWaitMilliseconds = 1500;

// Imports enter in their constructor and leave in their destructor, so each pointer here is to a
// living one. No lock guards the list.
QList<WalletFileImport*>& liveImports() {
    static QList<WalletFileImport*> imports;
    return imports;
}

// The loop goes over a copy, since `end` emits `changed` and a slot that destroys its import would
// alter the list. A QThreadPool's destructor waits for its threads, and the application, as the
// parent, would run it; without a parent the pool isn't deleted.
void endOnQuit(QThreadPool& pool) {
    for (WalletFileImport* import : QList(liveImports())) import->end();
    // A try that still runs would hold the exit up: it is left to the process's end.
    if (!pool.waitForDone(quitWaitMilliseconds)) pool.setParent(nullptr);
}

// Groups digits as the default locale does: 25000 reads "25,000" in US English.
QString grouped(qint64 n) {
    return QLocale().toString(n);
}

// Runs `work` on the import's pool and hands its result to `done` on `context`'s thread, unless
// `context` has gone by then. No frame waits for the work, so a try that is given up holds
// nothing of its caller.
template <typename Work, typename Done>
void onPool(QObject* context, Work work, Done done) {
    using Result = std::invoke_result_t<Work&>;
    auto* watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, done = std::move(done)]() mutable {
                         Result result = watcher->future().takeResult();
                         // Not a plain delete: this runs inside the watcher's own signal.
                         watcher->deleteLater();
                         done(std::move(result));
                     });
    // Set only after the connection is made, so work that finishes at once can't be missed.
    watcher->setFuture(QtConcurrent::run(&WalletFileImport::pool(), std::move(work)));
}

// One of the two is set: the pool's work catches whatever is thrown and carries it over, so that
// the sentence for it is made on the import's thread.
struct Inspection {
    std::optional<WalletDatInfo> info;
    std::exception_ptr failure;
};

// What an open brings; a session that nobody takes is closed by its owner wherever it is dropped.
struct Opening {
    std::shared_ptr<WalletFileSession> owner;
    std::optional<WalletDatSession> session;
    std::exception_ptr failure;
};

}  // namespace

// True again after a wrong passphrase: `finish` clears `busy`, while `info` stays and no session
// was set, so another try can follow.
bool WalletFileImport::State::needsPassphrase() const {
    return info && info->encrypted && !session && !busy;
}

WalletFileImport::WalletFileImport(AppModel& model, QObject* parent)
    : QObject(parent), model_(model) {
    // Makes the pool now, and with it the connection to aboutToQuit, so that an import which never
    // ran a step is ended at quit too.
    pool();
    liveImports().append(this);
}

// Calls `stopAll` rather than `end`, so no `changed` goes out from an object being destroyed.
WalletFileImport::~WalletFileImport() {
    liveImports().removeOne(this);
    stopAll();
}

// The application owns the pool. The QPointer goes null when the pool is deleted with it, so a
// later application object in the same process gets a new pool instead of a dangling one.
QThreadPool& WalletFileImport::pool() {
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(poolThreads);
        QThreadPool* made = pool.data();
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, made,
                         [made] { endOnQuit(*made); });
    }
    return *pool;
}

void WalletFileImport::take(const QString& path) {
    if (ended_ || state_.busy || state_.session || state_.handedOff) return;
    state_.error.reset();
    state_.found.reset();
    state_.immature.clear();
    state_.info.reset();
    state_.file = path;
    state_.inspecting = true;
    state_.busy = model_message::readingFile(QFileInfo(path).fileName());
    const std::stop_token stop = startWork();
    // Made after `startWork`, which resets `attempt_`.
    attempt_.emplace();
    // The work captures the path and the attempt's id by value and never `this`, as the import may
    // be gone while it runs.
    onPool(
        this,
        [path, attempt = attempt_->id()] {
            Inspection inspection;
            try {
                inspection.info = WalletCore::inspectWalletDat(path, attempt);
            } catch (...) {
                inspection.failure = std::current_exception();
            }
            return inspection;
        },
        [this, stop](Inspection inspection) {
            // Past this check no newer step has started and the import hasn't ended, so `attempt_`
            // is still the one made above.
            if (stop.stop_requested()) return;
            // Resetting `attempt_` alone is how `startWork` and `stopAll` call a try off; this one
            // is over, so it is marked finished first.
            attempt_->finished();
            attempt_.reset();
            state_.inspecting = false;
            state_.info = std::move(inspection.info);
            if (!state_.info) {
                state_.file.reset();
                finish(failureSentence(inspection.failure));
                return;
            }
            if (state_.info->encrypted) {
                finish();
                return;
            }
            // The busy line passes straight from one step to the next: `open` replaces it before
            // `changed` goes out, so no idle state shows between them.
            open(std::nullopt);
        });
    emit changed();
}

// While an open runs `busy` is set and `needsPassphrase` is false, so a second call can't start
// another. `ended_` is checked here because `needsPassphrase` doesn't look at it.
void WalletFileImport::unlock(SecretBytes passphrase) {
    if (ended_ || passphrase.empty() || !state_.needsPassphrase()) return;
    open(std::move(passphrase));
}

void WalletFileImport::open(std::optional<SecretBytes> passphrase) {
    if (!state_.file) return;
    state_.error.reset();
    state_.busy = model_message::readingWallet();
    const std::stop_token stop = startWork();
    attempt_.emplace();
    WalletCore::WalletDatOpening opening{attempt_->id(), addressLimit};
    onPool(
        this,
        [path = *state_.file, passphrase = std::move(passphrase),
         opening = std::move(opening)]() mutable {
            Opening outcome;
            try {
                WalletDatSession session =
                    passphrase ? WalletCore::openWalletDat(path, *passphrase, opening)
                               : WalletCore::openWalletDat(path, std::nullopt, opening);
                // Reads the id before the session is moved from on the next line.
                outcome.owner = std::make_shared<WalletFileSession>(session.id);
                outcome.session = std::move(session);
            } catch (...) {
                outcome.failure = std::current_exception();
            }
            // Reached after a failed open as well, since the catch above takes every exception.
            if (passphrase) passphrase->wipe();
            return outcome;
        },
        [this, stop](Opening outcome) {
            if (stop.stop_requested()) return;
            attempt_->finished();
            attempt_.reset();
            if (outcome.owner && outcome.session) {
                checkOpened(std::move(outcome.owner), std::move(*outcome.session));
                return;
            }
            // `file` and `info` stay, unlike after a failed inspection, so an encrypted file can
            // be tried again without being taken anew.
            finish(failureSentence(outcome.failure));
        });
    emit changed();
}

void WalletFileImport::checkOpened(std::shared_ptr<WalletFileSession> owner,
                                   WalletDatSession session) {
    if (ended_) return;
    // Called from `open`'s callback, this carries on under that step's token. A caller that hands
    // in a session with no step begun gets a new one.
    const std::stop_token stop = work_ ? work_->get_token() : startWork();
    // Only the first address is decoded. An empty list passes here and ends below as a wallet
    // without keys. On a mismatch `owner` was not stored yet, so it goes with this call.
    if (!session.addresses.empty() && !isMainnetAddress(session.addresses.front().address)) {
        finish(model_message::notMainnet(session.network));
        return;
    }
    // Counted before the session is moved from. Exactly 25,000 addresses still go on to the scan;
    // 25,001 don't.
    const auto count = static_cast<qint64>(session.addresses.size());
    owner_ = std::move(owner);
    state_.session = std::make_shared<const WalletDatSession>(std::move(session));
    if (count == 0) {
        finish(model_message::noKeysInWallet());
        return;
    }
    if (count > addressLimit) {
        finish(tooManyAddressesSentence(count));
        return;
    }
    runDetached(scan(stop), lcModel(), "The wallet file's coin scan");
}

QCoro::Task<> WalletFileImport::scan(std::stop_token stop) {
    const QPointer<WalletFileImport> self(this);
    Payments& payments = model_.payments();
    // Its own share of the session: a slot run by `changed` below may end the import, which resets
    // `state_.session` while the loop still needs the addresses.
    const std::shared_ptr<const WalletDatSession> session = state_.session;
    state_.busy =
        model_message::lookingAtAddresses(grouped(static_cast<qint64>(session->addresses.size())));
    emit changed();
    std::vector<QString> addresses;
    addresses.reserve(session->addresses.size());
    for (const ScanAddress& address : session->addresses) addresses.push_back(address.address);
    // Named, not written inside the co_await: g++ 12 destroys a lambda there twice, which would
    // release the stop state its copy of `stop` holds once too often.
    std::function<void(const QString&)> progress = [self, stop](const QString& sentence) {
        // Late progress from a replaced scan must not overwrite the newer step's busy line.
        if (!self || stop.stop_requested()) return;
        self->state_.busy = sentence;
        emit self->changed();
    };
    QCoro::Task<std::vector<ScannedCoin>> scanning =
        payments.scanCoins(std::move(addresses), std::move(progress), stop);
    std::optional<std::vector<ScannedCoin>> scanned = co_await outcomeOf(std::move(scanning), stop);
    if (scanned) match(std::move(*scanned), stop);
}

// Matches on the pool, with a share of the session so that the addresses outlive a `stopAll` in
// the meantime. The scan's busy line stays up until the maturity check ends.
void WalletFileImport::match(std::vector<ScannedCoin> scanned, std::stop_token stop) {
    onPool(
        this,
        [session = state_.session, scanned = std::move(scanned)] {
            return foundCoins(session->addresses, scanned);
        },
        [this, stop](std::vector<FoundCoin> found) {
            if (stop.stop_requested()) return;
            runDetached(leaveOutImmature(std::move(found), stop), lcModel(),
                        "The found coins' maturity check");
        });
}

QCoro::Task<> WalletFileImport::leaveOutImmature(std::vector<FoundCoin> found,
                                                 std::stop_token stop) {
    std::optional<SpendableFound> sorted =
        co_await outcomeOf(model_.payments().leaveOutImmature(std::move(found), stop), stop);
    if (!sorted) co_return;
    // First set here, together with `immature`. An empty list therefore means a finished scan with
    // nothing to sweep, which `reviewSweep` refuses.
    state_.found = std::move(sorted->spendable);
    state_.immature = std::move(sorted->immature);
    finish();
}

// After a failed preparation `found` is still there and `busy` is gone, so this can be called
// again.
void WalletFileImport::reviewSweep() {
    if (ended_ || !state_.session || !state_.found || state_.found->empty() || state_.busy ||
        state_.handedOff) {
        return;
    }
    state_.error.reset();
    state_.busy = model_message::planningSweep();
    std::vector<SweepCoin> coins;
    coins.reserve(state_.found->size());
    for (const FoundCoin& found : *state_.found) {
        coins.push_back({found.coin.txid, found.coin.vout, found.address.keyRef});
    }
    const std::stop_token stop = startWork();
    emit changed();
    runDetached(prepare(std::move(coins), stop), lcModel(), "The sweep's preparation");
}

QCoro::Task<> WalletFileImport::prepare(std::vector<SweepCoin> coins, std::stop_token stop) {
    // A sweep prepared after the import ended is dropped, and its session closes with it.
    std::optional<PendingPayment> payment =
        co_await outcomeOf(model_.payments().prepareSweep(owner_, std::move(coins), stop), stop);
    if (!payment) co_return;
    // Set before the signal: a slot may end the import, and `stopAll` closes the session unless
    // this is set.
    state_.handedOff = true;
    emit sweepPrepared(*payment);
    finish();
}

template <typename T>
QCoro::Task<std::optional<T>> WalletFileImport::outcomeOf(QCoro::Task<T> work,
                                                          std::stop_token stop) {
    const QPointer<WalletFileImport> self(this);
    std::optional<T> value;
    std::exception_ptr failure;
    try {
        value = co_await std::move(work);
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked before the failure is looked at, so a replaced step fails silently. `self` lives in
    // the coroutine's frame and can be read even when the import is gone.
    if (!self || stop.stop_requested()) co_return std::nullopt;
    if (failure) {
        finish(failureSentence(failure));
        co_return std::nullopt;
    }
    co_return value;
}

void WalletFileImport::end() {
    if (ended_) return;
    stopAll();
    emit changed();
}

void WalletFileImport::stopAll() {
    if (ended_) return;
    // Set first, and never cleared: the destructor's call after an earlier `end` returns at the
    // guard above.
    ended_ = true;
    if (work_) work_->request_stop();
    attempt_.reset();
    // Closed now, not when the last holder lets go: a preparation still running holds the owner
    // until its next wait. A sweep handed off keeps it open.
    if (owner_ && !state_.handedOff) owner_->close();
    owner_.reset();
    // The session's lists and the found coins can be large; the memory goes back at once.
    state_.session.reset();
    state_.found.reset();
    state_.immature.clear();
    state_.busy.reset();
    state_.inspecting = false;
    ::malloc_trim(0);
}

// Rethrows to learn the type. A CoreError with another code, or `tooManyAddresses` without a
// count, leaves the try block and gets the general sentence.
std::optional<QString> WalletFileImport::failureSentence(std::exception_ptr failure) {
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const CoreError& error) {
            if (error.code() == u"cancelled") return std::nullopt;
            if (error.code() == u"wrongPassphrase") {
                return model_message::wrongWalletPassphrase();
            }
            if (error.code() == u"tooManyAddresses" && error.addressCount()) {
                return tooManyAddressesSentence(*error.addressCount());
            }
        } catch (...) {
            // Read below, as every failure is.
        }
    }
    return kesto::failureSentence(std::move(failure), lcModel());
}

QString WalletFileImport::tooManyAddressesSentence(qint64 count) {
    return model_message::tooManyAddresses(grouped(count), grouped(addressLimit));
}

// The core reports a rejected address by throwing, and any other exception counts as a no too.
bool WalletFileImport::isMainnetAddress(const QString& address) {
    try {
        WalletCore::decodeAddress(address);
        return true;
    } catch (...) {
        return false;
    }
}

// The old source is stopped before it is replaced. Tokens handed out earlier keep their own stop
// state, so they go on reading as stopped after the new source is in place.
std::stop_token WalletFileImport::startWork() {
    if (work_) work_->request_stop();
    attempt_.reset();
    work_.emplace();
    return work_->get_token();
}

// Without `error` an earlier sentence stays; `take`, `open` and `reviewSweep` clear it when they
// begin.
void WalletFileImport::finish(std::optional<QString> error) {
    state_.busy.reset();
    if (error) state_.error = std::move(error);
    emit changed();
}

}  // namespace kesto
