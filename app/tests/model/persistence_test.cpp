/*
 * Checks what the model writes to disk and reads back: the outgoing and withdrawal lists in the
 * settings, and the address book in its own file. Tests either put raw text under a settings key
 * before a model starts, or set lists through `ModelAccess`, save them and read the stored bytes.
 * Starting a model loads the lists, and starting another stands for a restart of the app. Text
 * that can't be fully decoded is copied to a key ending in `.unreadable` at the next save, not at
 * loading, so the order of load and save matters in these tests.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

#include "record_samples.h"
#include "support/file_modes.h"
#include "support/model_test.h"

namespace kesto::test {
namespace {

// The key ends in the wallet's address, which keeps the records of different wallets apart in one
// settings file.
const QString outgoingKey = QStringLiteral("outgoing.") + ownAddress;
const QString withdrawalsKey = QStringLiteral("withdrawals.") + ownAddress;

class StoredLists : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        // Puts the wallet's address into the settings before a model starts, so the model looks
        // for its lists under the keys above.
        holdWallet();
    }
};

TEST_F(StoredLists, AreCompactJsonWithDatesCountedFrom2001) {
    AppModel& m = startModel();
    // One and a half seconds after the start of 2001 in UTC, which must be stored as 1.5.
    Withdrawal paid =
        sampleWithdrawal(2, QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 500), Qt::UTC), "paid");
    paid.pays = QStringLiteral("0.0999");
    paid.paymentTxid = sampleTxid(9);
    paid.paymentConfirmations = 3;
    ModelAccess(m).setWithdrawals(
        {paid, sampleWithdrawal(1, QDateTime(QDate(2000, 12, 31), QTime(23, 59), Qt::UTC))});
    ASSERT_TRUE(ModelAccess(m).saveWithdrawals());

    // Compared byte for byte: keys in alphabetical order, no spaces, and optional fields left out
    // when they have no value, as in the second record. The amount of a withdrawal is stored as
    // text.
    EXPECT_EQ(stored(withdrawalsKey).toByteArray(),
              "[{\"amount\":\"10000000\",\"paymentConfirmations\":3,\"paymentTxid\":\"" +
                  sampleTxid(9).toUtf8() +
                  "\",\"pays\":\"0.0999\",\"status\":\"paid\",\"time\":1.5,\"to\":\"ltc1qpayout2\","
                  "\"txid\":\"" +
                  sampleTxid(2).toUtf8() +
                  "\"},{\"amount\":\"10000000\",\"status\":\"sending\",\"time\":-60,"
                  "\"to\":\"ltc1qpayout1\",\"txid\":\"" +
                  sampleTxid(1).toUtf8() + "\"}]");

    ModelAccess(m).setOutgoing(
        {sampleOutgoing(3, QDateTime(QDate(2001, 1, 2), QTime(0, 0), Qt::UTC))});
    ASSERT_TRUE(ModelAccess(m).saveOutgoing());
    const QJsonObject outgoing =
        QJsonDocument::fromJson(stored(outgoingKey).toByteArray()).array().at(0).toObject();
    // One full day after the start of 2001: 24 × 3'600 = 86'400 seconds.
    EXPECT_EQ(outgoing.value(QStringLiteral("time")).toDouble(), 86'400);
    // Unlike a withdrawal's amount, this one is stored as a JSON number.
    EXPECT_EQ(outgoing.value(QStringLiteral("amount")).toInteger(), 100'003);
    EXPECT_EQ(outgoing.value(QStringLiteral("spent")).toArray().at(0).toString(),
              sampleTxid(1003) + QStringLiteral(":0"));
}

TEST_F(StoredLists, LoadBackAsTheyWereSaved) {
    AppModel& m = startModel();
    // The extra 250 ms show that fractions of a second survive saving and loading.
    Withdrawal pending = sampleWithdrawal(1, clock.now().addMSecs(250), "pending");
    pending.pays = QStringLiteral("0.5");
    const std::vector<Withdrawal> withdrawals = {pending, sampleWithdrawal(2, clock.now())};
    const std::vector<Outgoing> outgoing = {sampleOutgoing(1, clock.now()),
                                            sampleOutgoing(2, clock.now().addDays(-3))};
    ModelAccess(m).setWithdrawals(withdrawals);
    ModelAccess(m).setOutgoing(outgoing);
    ASSERT_TRUE(ModelAccess(m).saveWithdrawals());
    ASSERT_TRUE(ModelAccess(m).saveOutgoing());

    // A second model that knows nothing but the settings. The expected values come from the local
    // vectors, not from the first model.
    const AppModel& restarted = startModel();
    EXPECT_EQ(restarted.withdrawals(), withdrawals);
    EXPECT_EQ(restarted.outgoing(), outgoing);
    // Absent values must load as absent. A default such as 0 confirmations would be written out at
    // the next save and change the record.
    EXPECT_FALSE(restarted.withdrawals()[1].pays || restarted.withdrawals()[1].paymentTxid ||
                 restarted.withdrawals()[1].paymentConfirmations);
}

// Lists as earlier versions wrote them, with the bridge's own forms of its words and amounts:
// they load typed, and are written back byte for byte.
TEST_F(StoredLists, WrittenEarlierLoadTypedAndAreWrittenBackAsTheyWere) {
    // The awkward forms are deliberate: trailing zeros in `pays`, a confirmation count of 0 that
    // differs from none, an amount with a decimal point and a status outside the known words.
    const QByteArray withdrawals =
        "[{\"amount\":\"10000000\",\"paymentConfirmations\":0,\"paymentTxid\":\"" +
        sampleTxid(9).toUtf8() +
        "\",\"pays\":\"0.09990000\",\"status\":\"paid\",\"time\":1.5,\"to\":\"ltc1qa\","
        "\"txid\":\"" +
        sampleTxid(2).toUtf8() +
        "\"},{\"amount\":\"0.5\",\"status\":\"queued for review\",\"time\":-60,"
        "\"to\":\"ltc1qb\",\"txid\":\"" +
        sampleTxid(1).toUtf8() + "\"}]";
    const QByteArray outgoing =
        "[{\"amount\":100003,\"change\":5000,\"kind\":\"move\",\"network\":\"litecoin\","
        "\"spent\":[\"" +
        sampleTxid(1003).toUtf8() + ":0\"],\"time\":86400.25,\"to\":\"ltc1qc\",\"txid\":\"" +
        sampleTxid(3).toUtf8() +
        "\"},{\"amount\":7,\"change\":0,\"kind\":\"withdraw\",\"network\":\"kesto\","
        "\"spent\":[],\"time\":0,\"to\":\"ltc1qd\",\"txid\":\"" +
        sampleTxid(4).toUtf8() + "\"}]";
    store(withdrawalsKey, withdrawals);
    store(outgoingKey, outgoing);

    AppModel& m = startModel();
    ASSERT_EQ(m.withdrawals().size(), 2u);
    EXPECT_EQ(m.withdrawals()[0].status, WithdrawalStatus::paid);
    // 0.09990000 of a coin is 9'990'000 litoshis.
    EXPECT_EQ(m.withdrawals()[0].paid(), (SignedAmount{Litoshis(9'990'000)}));
    EXPECT_EQ(m.withdrawals()[0].amount.reading(), Litoshis(10'000'000));
    EXPECT_EQ(m.withdrawals()[1].status, WithdrawalStatus::other);
    EXPECT_EQ(m.withdrawals()[1].status.text(), "queued for review");
    // The amount is expected as a whole number of litoshis, so "0.5" reads as zero. Its text is
    // still kept, which the comparison at the end depends on.
    EXPECT_EQ(m.withdrawals()[1].amount.reading(), Litoshis());
    ASSERT_EQ(m.outgoing().size(), 2u);
    EXPECT_EQ(m.outgoing()[0].network, Network::litecoin);
    // The stored word is "move" while the type's name is `moveIn`; changing the word would make
    // existing records undecodable.
    EXPECT_EQ(m.outgoing()[0].kind, PaymentKind::moveIn);
    EXPECT_EQ(m.outgoing()[0].amount, Litoshis(100'003));
    EXPECT_EQ(m.outgoing()[1].kind, PaymentKind::withdraw);

    // Written again, from what was loaded.
    store(withdrawalsKey, QByteArray("[]"));
    store(outgoingKey, QByteArray("[]"));
    ASSERT_TRUE(ModelAccess(m).saveWithdrawals());
    ASSERT_TRUE(ModelAccess(m).saveOutgoing());
    EXPECT_EQ(stored(withdrawalsKey).toByteArray(), withdrawals);
    EXPECT_EQ(stored(outgoingKey).toByteArray(), outgoing);
}

// A payment of a network or kind this wallet never writes is no record of it; the text is
// kept aside like any record that doesn't decode.
TEST_F(StoredLists, KeepAsideAPaymentOfAnotherNetworkOrKind) {
    QJsonObject otherNetwork = sampleOutgoing(2, clock.now()).toJson();
    // Differs from the accepted "litecoin" in its capital letter alone: names are matched exactly.
    otherNetwork.insert(QStringLiteral("network"), QStringLiteral("Litecoin"));
    QJsonObject otherKind = sampleOutgoing(3, clock.now()).toJson();
    otherKind.insert(QStringLiteral("kind"), QStringLiteral("other"));
    const QByteArray text =
        QJsonDocument(QJsonArray{sampleOutgoing(1, clock.now()).toJson(), otherNetwork, otherKind})
            .toJson(QJsonDocument::Compact);
    store(outgoingKey, text);

    AppModel& m = startModel();
    EXPECT_EQ(m.outgoing(), std::vector<Outgoing>{sampleOutgoing(1, clock.now())});
    ASSERT_TRUE(ModelAccess(m).saveOutgoing());
    // The entire original text is kept, including the record that did decode, not just the two
    // that failed.
    EXPECT_EQ(stored(outgoingKey + QStringLiteral(".unreadable")).toByteArray(), text);
}

TEST_F(StoredLists, BelongToTheAddressOrToTheBarePrefixWithoutOne) {
    AppModel& m = startModel();
    ModelAccess(m).setOutgoing({sampleOutgoing(1, clock.now())});
    ASSERT_TRUE(ModelAccess(m).saveOutgoing());
    // Without an address the key is the bare prefix "outgoing.", so this save must leave the first
    // wallet's list alone.
    ModelAccess(m).setAddress(std::nullopt);
    ModelAccess(m).setOutgoing({sampleOutgoing(2, clock.now()), sampleOutgoing(3, clock.now())});
    ASSERT_TRUE(ModelAccess(m).saveOutgoing());

    EXPECT_EQ(QJsonDocument::fromJson(stored(outgoingKey).toByteArray()).array().size(), 1);
    EXPECT_EQ(
        QJsonDocument::fromJson(stored(QStringLiteral("outgoing.")).toByteArray()).array().size(),
        2);
    ModelAccess(m).setAddress(ownAddress);
    // Loading replaces the two records in memory with the one stored for this address; it does not
    // merge them.
    ModelAccess(m).loadOutgoing();
    EXPECT_EQ(m.outgoing(), std::vector<Outgoing>{sampleOutgoing(1, clock.now())});
}

// One bad record used to spoil the whole list, and the next save wrote the empty list over it.
TEST_F(StoredLists, KeepTheRecordsThatDecodeAndTheTextOfTheOnesThatDoNot) {
    // Three ways for a record to fail, placed between two good ones: a missing field, an entry
    // that is no object (the 7 below) and a number written as text.
    QJsonObject noChange = sampleOutgoing(2, clock.now()).toJson();
    noChange.remove(QStringLiteral("change"));
    QJsonObject textAmount = sampleOutgoing(3, clock.now()).toJson();
    textAmount.insert(QStringLiteral("amount"), QStringLiteral("100"));
    const QByteArray text =
        QJsonDocument(QJsonArray{sampleOutgoing(1, clock.now()).toJson(), noChange, 7, textAmount,
                                 sampleOutgoing(4, clock.now()).toJson()})
            .toJson(QJsonDocument::Compact);
    store(outgoingKey, text);

    AppModel& m = startModel();
    EXPECT_EQ(m.outgoing(), (std::vector<Outgoing>{sampleOutgoing(1, clock.now()),
                                                   sampleOutgoing(4, clock.now())}));
    // Loading writes nothing aside. The original is still under its own key at this point, and it
    // is the save that would overwrite it.
    EXPECT_FALSE(stored(outgoingKey + QStringLiteral(".unreadable")).isValid());

    ASSERT_TRUE(ModelAccess(m).saveOutgoing());
    EXPECT_EQ(stored(outgoingKey + QStringLiteral(".unreadable")).toByteArray(), text);
    // Only records 1 and 4 remain in the list itself; the other three live on in the copy.
    EXPECT_EQ(QJsonDocument::fromJson(stored(outgoingKey).toByteArray()).array().size(), 2);

    // Kept once: a later save of a list that was read whole leaves the copy alone.
    ModelAccess(m).setOutgoing({});
    ASSERT_TRUE(ModelAccess(m).saveOutgoing());
    EXPECT_EQ(stored(outgoingKey + QStringLiteral(".unreadable")).toByteArray(), text);
}

TEST_F(StoredLists, AListThatIsNoJsonArrayStartsEmptyAndIsKeptAside) {
    // One text that is not JSON at all and one that is valid JSON but an object instead of an
    // array.
    for (const QByteArray& text : {QByteArray("not json"), QByteArray("{\"txid\":\"a\"}")}) {
        SCOPED_TRACE(text.toStdString());
        store(withdrawalsKey, text);
        AppModel& m = startModel();
        EXPECT_TRUE(m.withdrawals().empty());
        ASSERT_TRUE(ModelAccess(m).saveWithdrawals());
        // In the second round the copy from the first is still stored, so this also shows that
        // newly unreadable text replaces an older copy.
        EXPECT_EQ(stored(withdrawalsKey + QStringLiteral(".unreadable")).toByteArray(), text);
        EXPECT_EQ(stored(withdrawalsKey).toByteArray(), "[]");
    }
}

TEST_F(StoredLists, ASaveThatDoesNotReachTheDiskSaysSo) {
    AppModel& m = startModel();
    ModelAccess(m).setOutgoing({sampleOutgoing(1, clock.now())});
    const QString file = openSettings()->fileName();
    ASSERT_TRUE(QFile::remove(file));
    // A folder in place of the settings file makes writing impossible without relying on
    // permissions, which would not stop a test run as root.
    ASSERT_TRUE(QDir().mkpath(file));
    EXPECT_FALSE(ModelAccess(m).saveOutgoing());
    EXPECT_FALSE(ModelAccess(m).saveWithdrawals());
    ASSERT_TRUE(QDir(file).removeRecursively());
    // A failed save leaves the list in memory intact, and the same model can save it once the path
    // is free again.
    EXPECT_TRUE(ModelAccess(m).saveOutgoing());
    EXPECT_EQ(QJsonDocument::fromJson(stored(outgoingKey).toByteArray()).array().size(), 1);
}

// The settings hold the address and the payment records: the file is 0600 in a 0700 folder
// from its first write, even with no umask at all, and an older build's wider modes are
// narrowed at the next use.
TEST_F(StoredLists, LiveInAFileOnlyTheUserCanRead) {
    const QString file = openSettings()->fileName();
    const QString folder = QFileInfo(file).absolutePath();
    // The folder must be gone, so that the next write creates both it and the file and the modes
    // are those of a first write.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // With a umask of 0 the system takes no bits away, so narrow modes can come from nowhere but
    // the code that creates the file and folder.
    const Umask open(0);
    holdWallet();
    // The mode includes the file type bits, so this also confirms that a folder was made, and the
    // next line a regular file.
    EXPECT_EQ(modeOf(folder), S_IFDIR | 0700);
    EXPECT_EQ(modeOf(file), S_IFREG | 0600);

    AppModel& m = startModel();
    ModelAccess(m).setOutgoing({sampleOutgoing(1, clock.now())});
    // Modes as wide as ordinary defaults, then open to everyone. They are set again in each round,
    // because the save before has narrowed them.
    for (const auto& [folderMode, fileMode] : {std::pair(0755, 0644), std::pair(0777, 0666)}) {
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), folderMode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), fileMode), 0);
        ASSERT_TRUE(ModelAccess(m).saveOutgoing());
        EXPECT_EQ(modeOf(folder), S_IFDIR | 0700) << folderMode;
        EXPECT_EQ(modeOf(file), S_IFREG | 0600) << fileMode;
    }
    // Narrowing the modes must not cost any content: both the payment and the address are still
    // there.
    EXPECT_EQ(QJsonDocument::fromJson(stored(outgoingKey).toByteArray()).array().size(), 1);
    EXPECT_EQ(stored(QStringLiteral("address")).toString(), ownAddress);
}

class SavedAddressDeletion : public ModelTest {
  protected:
    // The time is a fixed value so that two entries built from the same id and name are equal,
    // which the comparisons of whole books rely on.
    static SavedAddress entry(const QUuid& id, const QString& name) {
        return {id, name, QStringLiteral("address ") + name, Network::kesto,
                QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC)};
    }
};

TEST_F(SavedAddressDeletion, RemovesEveryEntryWithTheIdAndWritesTheFile) {
    const QUuid gone = QUuid::createUuid();
    const QUuid kept = QUuid::createUuid();
    AddressBook book;
    // The same id stands on both sides of the entry to keep, so removing just the first match
    // would leave "c" behind.
    book.entries = {entry(gone, "a"), entry(kept, "b"), entry(gone, "c")};
    book.save(AddressBook::fileURL());
    AppModel& m = startModel();
    // Loading gives a repeated id a new one; a book handed over may still repeat it.
    m.setAddressBook(book);

    m.deleteSavedAddress(gone);
    const AddressBook expected{{entry(kept, "b")}};
    EXPECT_EQ(m.addressBook(), expected);
    EXPECT_EQ(AddressBook::load(AddressBook::fileURL()), expected);

    // With the file gone, deleting an id that matches nothing must still bring it back: the book
    // is written even when no entry was removed.
    QFile::remove(AddressBook::fileURL());
    m.deleteSavedAddress(QUuid::createUuid());
    EXPECT_EQ(AddressBook::load(AddressBook::fileURL()), expected);
}

TEST_F(SavedAddressDeletion, AFailedWriteKeepsTheModelsBook) {
    const QUuid id = QUuid::createUuid();
    AddressBook book;
    book.entries = {entry(id, "a")};
    book.save(AddressBook::fileURL());
    AppModel& m = startModel();
    QFile::remove(AddressBook::fileURL());
    // A folder at the file's path makes the write fail.
    ASSERT_TRUE(QDir().mkpath(AddressBook::fileURL()));

    EXPECT_THROW(m.deleteSavedAddress(id), AddressBookError);
    // The entry is still in the model after the failure, so what the user sees agrees with what
    // was last saved and the deletion can be tried again.
    EXPECT_EQ(m.addressBook(), book);
    // Clears the path so that the folder can't get in the way of a later address book file there.
    QDir(AddressBook::fileURL()).removeRecursively();
}

}  // namespace
}  // namespace kesto::test
