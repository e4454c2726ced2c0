/*
 * Pins down which writes to the model emit a change signal. SignalLog spies on every signal that
 * AppModel itself declares, so an unexpected signal fails a test just as a missing one does. The
 * main test runs a table of writes against a single model and compares what fired after each. Some
 * properties tell on every write, others only when the value differs, and the table holds both
 * kinds.
 */
#include <QMetaMethod>
#include <QSignalSpy>

#include "record_samples.h"
#include "support/model_test.h"

namespace kesto::test {
namespace {

// Every change signal of the model, and which of them fired since the last look.
class SignalLog {
  public:
    // Reads the signals from the meta-object, so a signal added to AppModel is watched without a
    // change here. Starting at methodOffset leaves out those inherited from QObject, such as
    // destroyed.
    explicit SignalLog(AppModel& model) {
        const QMetaObject& meta = AppModel::staticMetaObject;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            if (method.methodType() != QMetaMethod::Signal) continue;
            spies_.emplace_back(QString::fromLatin1(method.name()),
                                std::make_unique<QSignalSpy>(&model, method));
        }
    }

    // The signals seen, each as often as it fired, in declaration order.
    std::vector<QString> take() {
        // The result follows the order of declaration, not of firing: two signals swapped in time
        // look the same here. Clearing each spy makes the next call report only what came after
        // this one.
        std::vector<QString> seen;
        for (auto& [name, spy] : spies_) {
            for (qsizetype i = 0; i < spy->count(); ++i) seen.push_back(name);
            spy->clear();
        }
        return seen;
    }

  private:
    // QSignalSpy is a QObject and can't be copied or moved, so the vector holds pointers. The
    // spies observe the model and must not be used after it is gone.
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> spies_;
};

BridgeInfo sampleInfo() {
    BridgeInfo info;
    info.litecoinNetwork = QStringLiteral("regtest");
    return info;
}

AddressView sampleView() {
    AddressView view;
    view.address = ownAddress;
    view.confirmed = Litoshis(150'000'000);
    return view;
}

// Identifier, address and date are fixed, so two books from here differ in the name alone. The
// table passes "Café" once with a single é and once as e with the combining accent U+0301. These
// are different code units in a QString, so a plain string comparison would call it a change; the
// model must not.
AddressBook sampleBook(const QString& name) {
    AddressBook book;
    book.entries.push_back(
        {QUuid::fromString(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")), name,
         ownAddress, Network::litecoin, QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC)});
    return book;
}

// One row: a label for failures, the write, and the signals it must cause, in the order SignalLog
// gives them.
struct Write {
    const char* what;
    std::function<void(AppModel&)> write;
    std::vector<QString> seen;
};

class ChangeSignals : public ModelTest {};

TEST_F(ChangeSignals, FireOnEveryWriteOrOnlyOnAChange) {
    const QDateTime t = clock.now();
    const LTCPrice price{8'000, t};
    // The rows share one model and run in order, so each starts from what the ones before left
    // behind. "address same" is silent only because "address set" came first, and "price same"
    // depends on "price set". Moving or removing a row can change what a later one should see.
    const std::vector<Write> writes = {
        // No equality: every write tells.
        {"info set", [](AppModel& m) { ModelAccess(m).setInfo(sampleInfo()); }, {"infoChanged"}},
        {"info again", [](AppModel& m) { ModelAccess(m).setInfo(sampleInfo()); }, {"infoChanged"}},
        {"info cleared twice",
         [](AppModel& m) {
             // The second call finds the info already empty and still tells, hence two signals.
             ModelAccess(m).setInfo(std::nullopt);
             ModelAccess(m).setInfo(std::nullopt);
         },
         {"infoChanged", "infoChanged"}},
        {"status",
         [](AppModel& m) { ModelAccess(m).setStatus(BridgeStatus{}); },
         {"statusChanged"}},
        {"vm", [](AppModel& m) { ModelAccess(m).setVm(sampleView()); }, {"vmChanged"}},
        {"ltc cleared while clear",
         [](AppModel& m) { ModelAccess(m).setLtc(std::nullopt); },
         {"ltcChanged"}},
        {"deposits empty again",
         [](AppModel& m) { ModelAccess(m).setDeposits({}); },
         {"depositsChanged"}},
        {"review cleared while clear",
         [](AppModel& m) { m.setReview(std::nullopt); },
         {"reviewChanged"}},
        {"outgoing unchanged",
         [](AppModel& m) { ModelAccess(m).setOutgoing(m.outgoing()); },
         {"outgoingChanged"}},
        {"withdrawals unchanged",
         [](AppModel& m) { ModelAccess(m).setWithdrawals(m.withdrawals()); },
         {"withdrawalsChanged"}},

        // Equality: only a different value tells.
        {"address set",
         [](AppModel& m) { ModelAccess(m).setAddress(ownAddress); },
         {"addressChanged"}},
        {"address same", [](AppModel& m) { ModelAccess(m).setAddress(ownAddress); }, {}},
        {"address cleared",
         [](AppModel& m) { ModelAccess(m).setAddress(std::nullopt); },
         {"addressChanged"}},
        {"ltcNote twice",
         [](AppModel& m) {
             // The first write changes the note, the second finds it equal: one signal for two
             // writes.
             ModelAccess(m).setLtcNote(QStringLiteral("note"));
             ModelAccess(m).setLtcNote(QStringLiteral("note"));
         },
         {"ltcNoteChanged"}},
        {"connectionError cleared while clear",
         [](AppModel& m) { ModelAccess(m).setConnectionError({}); },
         {}},
        {"connectionError set",
         [](AppModel& m) { ModelAccess(m).setConnectionError(QStringLiteral("down")); },
         {"connectionErrorChanged"}},
        {"unit same", [](AppModel& m) { m.setUnit(AmountUnit::ltc); }, {}},
        {"unit litoshis", [](AppModel& m) { m.setUnit(AmountUnit::litoshis); }, {"unitChanged"}},
        {"price set", [price](AppModel& m) { ModelAccess(m).setPrice(price); }, {"priceChanged"}},
        {"price same", [price](AppModel& m) { ModelAccess(m).setPrice(price); }, {}},
        {"price fetched later",
         [price](AppModel& m) {
             // Same dollars, fetched one second later. The time is part of the price's equality,
             // so this must tell, or the display would go on judging the price by its old age.
             ModelAccess(m).setPrice(LTCPrice{price.usdCents, price.fetched.addSecs(1)});
         },
         {"priceChanged"}},
        {"usdReady false while false", [](AppModel& m) { ModelAccess(m).setUsdReady(false); }, {}},
        {"usdReady true",
         [](AppModel& m) { ModelAccess(m).setUsdReady(true); },
         {"usdReadyChanged"}},
        {"streaming, refreshing and refreshAgain on twice",
         [](AppModel& m) {
             // Only the first round changes anything. The three signals come out once each, in
             // order of declaration.
             for (int i = 0; i < 2; ++i) {
                 ModelAccess(m).setStreaming(true);
                 ModelAccess(m).setRefreshing(true);
                 ModelAccess(m).setRefreshAgain(true);
             }
         },
         {"streamingChanged", "refreshingChanged", "refreshAgainChanged"}},
        {"addressBook set",
         [](AppModel& m) { m.setAddressBook(sampleBook(QStringLiteral("Café"))); },
         {"addressBookChanged"}},
        {"addressBook with the same name in another Unicode form",
         [](AppModel& m) { m.setAddressBook(sampleBook(QStringLiteral("Cafe\u0301"))); },
         {}},
        {"depositAddress set twice",
         [](AppModel& m) {
             ModelAccess(m).setDepositAddress(QStringLiteral("ltc1qdeposit"));
             ModelAccess(m).setDepositAddress(QStringLiteral("ltc1qdeposit"));
         },
         {"depositAddressChanged"}},
        {"knownDepositStatus empty, then empty again",
         [](AppModel& m) {
             // The first empty map still counts as a change, so the model tells "nothing known
             // yet" from "known to be empty". The second is equal and silent.
             ModelAccess(m).setKnownDepositStatus(AppModel::DepositStatuses{});
             ModelAccess(m).setKnownDepositStatus(AppModel::DepositStatuses{});
         },
         {"knownDepositStatusChanged"}},
        {"knownDepositStatus with another status",
         [](AppModel& m) {
             ModelAccess(m).setKnownDepositStatus(
                 AppModel::DepositStatuses{{QStringLiteral("a:0"), QStringLiteral("credited")}});
         },
         {"knownDepositStatusChanged"}},
    };

    AppModel& m = startModel();
    // Made after the model has started, so signals from its start-up don't land in the first row.
    SignalLog log(m);
    for (const Write& write : writes) {
        write.write(m);
        // take() also empties the log for the next row. EXPECT rather than ASSERT lets later rows
        // run after a failure.
        EXPECT_EQ(log.take(), write.seen) << write.what;
    }
}

// Storing must not depend on the change check: the setting may have been altered elsewhere while
// the model's value stayed the same.
TEST_F(ChangeSignals, EveryUnitWriteIsStoredEvenWithoutAChange) {
    AppModel& m = startModel();
    // Written past the model, which still holds LTC. Choosing LTC again is no change and emits
    // nothing, yet it must replace this text.
    store(QStringLiteral("amountUnit"), "something else");
    SignalLog log(m);
    m.setUnit(AmountUnit::ltc);
    EXPECT_EQ(stored(QStringLiteral("amountUnit")), "ltc");
    EXPECT_TRUE(log.take().empty());
    m.setUnit(AmountUnit::usd);
    EXPECT_EQ(stored(QStringLiteral("amountUnit")), "usd");
    EXPECT_EQ(log.take(), std::vector<QString>{"unitChanged"});
}

}  // namespace
}  // namespace kesto::test
