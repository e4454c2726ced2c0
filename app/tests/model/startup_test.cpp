#include "record_samples.h"
#include "services/bridge/api.h"
#include "support/model_test.h"
#include "support/notification_server.h"

namespace kesto::test {
namespace {

QByteArray outgoingText(int count, const QDateTime& time) {
    std::vector<Outgoing> records;
    for (int i = 0; i < count; ++i) records.push_back(sampleOutgoing(i, time));
    return storedText(records);
}

void writeBook(int entries) {
    AddressBook book;
    for (int i = 0; i < entries; ++i) {
        book.entries.push_back({QUuid::createUuid(), QStringLiteral("Entry %1").arg(i),
                                QStringLiteral("address%1").arg(i), Network::litecoin,
                                QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC)});
    }
    book.save(AddressBook::fileURL());
}

struct StartCase {
    const char* name;
    std::function<void(const QDateTime&)> prepare;
    AmountUnit unit;
    QUrl server;
    std::optional<QString> address;
    std::size_t bookEntries;
    std::size_t outgoing;
    std::size_t withdrawals;
};

class StartUp : public ModelTest {};

TEST_F(StartUp, ReadsWhatIsStoredAndFallsBackForTheRest) {
    const QUrl defaultServer = AppModel::defaultServer();
    const QDateTime time = clock.now();
    const std::vector<StartCase> cases = {
        {"nothing stored", [](const QDateTime&) {}, AmountUnit::ltc, defaultServer, std::nullopt, 0,
         0, 0},
        {"unit litoshis", [](const QDateTime&) { store(QStringLiteral("amountUnit"), "litoshis"); },
         AmountUnit::litoshis, defaultServer, std::nullopt, 0, 0, 0},
        {"unit usd", [](const QDateTime&) { store(QStringLiteral("amountUnit"), "usd"); },
         AmountUnit::usd, defaultServer, std::nullopt, 0, 0, 0},
        {"a unit that isn't one",
         [](const QDateTime&) { store(QStringLiteral("amountUnit"), "USD"); }, AmountUnit::ltc,
         defaultServer, std::nullopt, 0, 0, 0},
        {"a server URL",
         [](const QDateTime&) { store(QStringLiteral("server"), "https://bridge.example/base/"); },
         AmountUnit::ltc, QUrl(QStringLiteral("https://bridge.example/base/")), std::nullopt, 0, 0,
         0},
        {"a server text that isn't a URL",
         [](const QDateTime&) { store(QStringLiteral("server"), "not a url"); }, AmountUnit::ltc,
         defaultServer, std::nullopt, 0, 0, 0},
        {"an empty server text", [](const QDateTime&) { store(QStringLiteral("server"), ""); },
         AmountUnit::ltc, defaultServer, std::nullopt, 0, 0, 0},
        // A user name and password would go out with every request, and show in Settings.
        {"a server URL with a user and a password",
         [](const QDateTime&) {
             store(QStringLiteral("server"), "https://user:secret@bridge.example/base/");
         },
         AmountUnit::ltc, defaultServer, std::nullopt, 0, 0, 0},
        {"a server URL with a user alone",
         [](const QDateTime&) { store(QStringLiteral("server"), "https://user@bridge.example/"); },
         AmountUnit::ltc, defaultServer, std::nullopt, 0, 0, 0},
        {"an address with its key file",
         [](const QDateTime& time) {
             holdWallet();
             store(QStringLiteral("outgoing.") + ownAddress, outgoingText(3, time));
             store(QStringLiteral("outgoing."), outgoingText(1, time));
         },
         AmountUnit::ltc, defaultServer, ownAddress, 0, 3, 0},
        {"an address without the key file",
         [](const QDateTime& time) {
             store(QStringLiteral("address"), ownAddress);
             store(QStringLiteral("outgoing.") + ownAddress, outgoingText(3, time));
             store(QStringLiteral("outgoing."), outgoingText(1, time));
             store(QStringLiteral("withdrawals."),
                   storedText(std::vector{sampleWithdrawal(1, time), sampleWithdrawal(2, time)}));
         },
         AmountUnit::ltc, defaultServer, std::nullopt, 0, 1, 2},
        {"an address book of 250 entries", [](const QDateTime&) { writeBook(250); },
         AmountUnit::ltc, defaultServer, std::nullopt, 200, 0, 0},
        {"a stored list of 60 entries",
         [](const QDateTime& time) { store(QStringLiteral("outgoing."), outgoingText(60, time)); },
         AmountUnit::ltc, defaultServer, std::nullopt, 0, 60, 0},
    };
    for (const StartCase& start : cases) {
        SCOPED_TRACE(start.name);
        SetUp();
        start.prepare(time);
        const std::map<QString, QVariant> before = [] {
            std::map<QString, QVariant> values;
            const std::unique_ptr<const QSettings> settings = openSettings();
            for (const QString& key : settings->allKeys()) values[key] = settings->value(key);
            return values;
        }();

        AppModel& started = startModel();
        EXPECT_EQ(started.unit(), start.unit);
        EXPECT_EQ(started.server(), start.server);
        EXPECT_EQ(started.api().base(), start.server);
        EXPECT_EQ(started.address(), start.address);
        EXPECT_EQ(started.addressBook().entries.size(), start.bookEntries);
        EXPECT_EQ(started.outgoing().size(), start.outgoing);
        EXPECT_EQ(started.withdrawals().size(), start.withdrawals);
        EXPECT_FALSE(started.info() || started.status() || started.vm() || started.ltc() ||
                     started.ltcNote() || started.connectionError() || started.price() ||
                     started.review() || started.depositAddress() || started.knownDepositStatus());
        EXPECT_TRUE(started.deposits().empty());
        EXPECT_FALSE(started.usdReady() || started.streaming() || started.refreshing() ||
                     started.refreshAgain());

        // Start-up writes nothing back: a stored text that wasn't used stays as it was.
        const std::unique_ptr<const QSettings> settings = openSettings();
        std::map<QString, QVariant> after;
        for (const QString& key : settings->allKeys()) after[key] = settings->value(key);
        EXPECT_EQ(after, before);
        endModel();
    }
}

TEST_F(StartUp, AListOf60IsStoredAsItsFirst50) {
    holdWallet();
    AppModel& first = startModel();
    std::vector<Outgoing> records;
    for (int i = 0; i < 60; ++i) records.push_back(sampleOutgoing(i, clock.now()));
    ModelAccess(first).setOutgoing(records);
    ASSERT_TRUE(ModelAccess(first).saveOutgoing());
    EXPECT_EQ(first.outgoing().size(), 60u);

    const AppModel& restarted = startModel();
    ASSERT_EQ(restarted.outgoing().size(), 50u);
    EXPECT_EQ(restarted.outgoing(), std::vector<Outgoing>(records.begin(), records.begin() + 50));
}

TEST_F(StartUp, AsksTheNotificationServerOnceWithoutWaiting) {
    const int before = capabilityQuestions();
    startModel();
    EXPECT_EQ(capabilityQuestions(), before + 1);
}

}  // namespace
}  // namespace kesto::test
