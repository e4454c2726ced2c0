#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "model/found_coins.h"
#include "model/pending_payment.h"
#include "services/core_client/core_attempt.h"
#include "services/core_client/wallet_core_answers.h"
#include "services/core_client/wallet_file_session.h"
#include "services/secret_bytes.h"

class QThreadPool;

namespace kesto {

class AppModel;

// The import of a Litecoin Core wallet file: from the file taken to the coins found in it, and
// on `reviewSweep` the sweep of them all, prepared and handed off by `sweepPrepared`. Its one
// state changes only on the main thread, each change told by `changed`; the file is read, opened
// and matched to the found coins on the import's own threads.
//
// The wallet core keeps the file's keys in a session, whose owner (`WalletFileSession`) the
// import holds until it ends; a sweep it prepared shares it, so a handed-off sweep keeps the
// session open after the import has gone. Work that finishes after the import ended, or after a
// newer step replaced it, is dropped: a session it opened is closed, a sweep it prepared is never
// handed off, and a try still running in the core is called off.
//
// The steps on the pool (inspect, open, match) are callbacks, the others coroutines: a pool
// step can't be stopped once the core runs it (opening a large file takes a while), and as a
// callback on a watcher that is the import's child it leaves nothing waiting for it. When the
// import goes first, the callback goes with it and the step's result is dropped where the work
// ends, a session it opened closed by its owner; a coroutine's frame would wait for the work to
// resume into an import that may be gone.
class WalletFileImport : public QObject {
    Q_OBJECT

  public:
    // The most addresses the bridge looks up for one wallet in an hour.
    static constexpr qsizetype addressLimit = 25'000;

    struct State {
        std::optional<QString> file;  // the wallet file or folder taken
        std::optional<WalletDatInfo> info;
        // The opened wallet, once it passed the network check.
        std::shared_ptr<const WalletDatSession> session;
        // The coins the scan found that the sweep takes; absent until it has finished.
        std::optional<std::vector<FoundCoin>> found;
        // The coins of mining it found that can't be spent yet, left out of the sweep.
        std::vector<ImmatureCoin> immature;
        std::optional<QString> busy;  // the busy line, while a step runs
        std::optional<QString> error;
        bool inspecting = false;  // the core is reading what `file` is
        bool handedOff = false;   // the prepared sweep went on with `sweepPrepared`

        // The file is encrypted, and nothing has opened it yet or is opening it.
        bool needsPassphrase() const;
    };

    explicit WalletFileImport(AppModel& model, QObject* parent = nullptr);
    // Ends the import.
    ~WalletFileImport() override;

    const State& state() const { return state_; }

    // Takes the wallet file or folder at `path` in place of any earlier one, and has the core
    // read what it is: an unencrypted one then opens at once, an encrypted one waits for
    // `unlock`. Ignored while a step runs or a session is held.
    void take(const QString& path);
    // Opens the encrypted file with `passphrase`, which is wiped once the core has it.
    void unlock(SecretBytes passphrase);
    // The checks of a file opened as `session`, whose owner is `owner` (a session of another
    // network is closed at once), then the scan of its addresses and their matching to the
    // coins found.
    void checkOpened(std::shared_ptr<WalletFileSession> owner, WalletDatSession session);
    // Has the model prepare the sweep of every found coin; once it is prepared the import hands
    // it off with `sweepPrepared`.
    void reviewSweep();
    // Stops every step and drops what they bring; closes the session unless a sweep was handed
    // off, and lets its lists go. Nothing starts afterwards.
    void end();

    // The sentence a failure of the open, the scan or the sweep shows: the wrong passphrase's,
    // the one for too many addresses, nothing for a cancellation, and otherwise the failure's
    // own (`kesto::failureSentence`, anything unexpected logged to the model's category).
    static std::optional<QString> failureSentence(std::exception_ptr failure);
    static QString tooManyAddressesSentence(qint64 count);
    // Whether the wallet core reads `address` as a Litecoin mainnet address.
    static bool isMainnetAddress(const QString& address);

    // The import's own few threads: work that was given up never waits in front of the key
    // read for signing, which runs on Qt's global pool. Once the application quits, every
    // import ends, and the threads are waited for only a moment.
    static QThreadPool& pool();

  signals:
    void changed();
    // The sweep of the found coins, prepared, once; `changed` follows with `state().handedOff`
    // set. It shares the session's owner.
    void sweepPrepared(const PendingPayment& sweep);

  private:
    void open(std::optional<SecretBytes> passphrase);
    QCoro::Task<> scan(std::stop_token stop);
    void match(std::vector<ScannedCoin> scanned, std::stop_token stop);
    QCoro::Task<> leaveOutImmature(std::vector<FoundCoin> found, std::stop_token stop);
    QCoro::Task<> prepare(std::vector<SweepCoin> coins, std::stop_token stop);
    // What `work`, a step of the import's that `stop` belongs to, brings; nothing once the
    // import is gone or the step was replaced, or when the work failed, its sentence then shown.
    // Nothing of the import may be touched after an empty answer.
    template <typename T>
    QCoro::Task<std::optional<T>> outcomeOf(QCoro::Task<T> work, std::stop_token stop);
    // Starts a new step in place of any other: that one's outcome is dropped, its try called
    // off.
    std::stop_token startWork();
    // What `end` does, untold.
    void stopAll();
    // A step ends: the busy line goes, and `error` shows when given.
    void finish(std::optional<QString> error = std::nullopt);

    AppModel& model_;
    State state_;
    std::shared_ptr<WalletFileSession> owner_;  // the session's, once it passed the checks
    std::optional<std::stop_source> work_;
    std::optional<CoreAttempt> attempt_;  // the inspection or open the core runs
    bool ended_ = false;
};

}  // namespace kesto
