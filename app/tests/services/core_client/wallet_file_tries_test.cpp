/*
 * Checks the bookkeeping around opening a wallet file, mostly with scripted answers, so the path
 * "w" needs no file behind it. An attempt's id goes into the inspect and open requests, and the
 * object that owns the id sends a cancellation when it is destroyed without having been marked
 * finished. A session's owner likewise sends one close request, at an explicit close or when its
 * last holder goes. Scopes in the tests decide when those destructors run, and the recorded
 * requests show what they sent.
 */
#include <gtest/gtest.h>

#include <utility>

#include "core_client_test.h"
#include "services/core_client/core_attempt.h"
#include "services/core_client/wallet_core.h"
#include "services/core_client/wallet_file_session.h"

// The import's tries of the wallet core: named, so that they can be called off; bounded in
// the addresses they may derive; and the session they open closed by its one owner.
namespace kesto::test {
namespace {

class WalletFileTries : public CoreClientTest {};

// Uses at(), so a request that was never sent gives an exception instead of an invalid read.
QJsonObject requestAt(std::size_t index) {
    return jsonObject(QByteArray::fromStdString(CoreTap::requests().at(index)));
}

TEST_F(WalletFileTries, InspectionsAndOpensNameTheirTryAndOpensTheirLimit) {
    CoreTap::scriptNextAnswer(R"({"format":"legacy"})");
    WalletCore::inspectWalletDat(QStringLiteral("w"), QStringLiteral("try-1"));
    EXPECT_EQ(lastRequest(),
              (QJsonObject{{QStringLiteral("op"), QStringLiteral("inspectWalletDat")},
                           {QStringLiteral("path"), QStringLiteral("w")},
                           {QStringLiteral("attempt"), QStringLiteral("try-1")}}));

    // Shared by both opens below. The first must send exactly these members, so an open without a
    // passphrase has no "passphrase" member at all.
    const QJsonObject opened{{QStringLiteral("op"), QStringLiteral("openWalletDat")},
                             {QStringLiteral("path"), QStringLiteral("w")},
                             {QStringLiteral("attempt"), QStringLiteral("try-2")},
                             {QStringLiteral("maxAddresses"), 25'000}};
    const WalletCore::WalletDatOpening opening{QStringLiteral("try-2"), 25'000};
    CoreTap::scriptNextAnswer(R"({"session":"ab"})");
    // The scripted answer holds only the session id; the other details of a session may be absent
    // without making the open fail.
    EXPECT_EQ(WalletCore::openWalletDat(QStringLiteral("w"), std::nullopt, opening).id, "ab");
    EXPECT_EQ(lastRequest(), opened);

    // The passphrase from a wiped buffer travels as the same member.
    CoreTap::scriptNextAnswer(R"({"session":"cd"})");
    // The quotes check that this overload escapes the passphrase for JSON: after parsing, the
    // member must equal the original text.
    const SecretBytes passphrase(QByteArrayView("pass \"word\""));
    EXPECT_EQ(WalletCore::openWalletDat(QStringLiteral("w"), passphrase, opening).id, "cd");
    QJsonObject withPassphrase = opened;
    withPassphrase.insert(QStringLiteral("passphrase"), QStringLiteral("pass \"word\""));
    EXPECT_EQ(lastRequest(), withPassphrase);
}

TEST_F(WalletFileTries, ARefusalOfTooManyAddressesCarriesTheirCount) {
    const struct {
        std::string answer;
        std::optional<qint64> count;
    } cases[] = {
        {R"({"error":"This wallet has 31204 addresses, more than can be swept here.",)"
         R"("code":"tooManyAddresses","addressCount":31204})",
         31'204},
        {R"({"error":"too many","code":"tooManyAddresses","addressCount":"31204"})", std::nullopt},
        {R"({"error":"too many","code":"tooManyAddresses"})", std::nullopt},
    };
    for (const auto& c : cases) {
        CoreTap::scriptNextAnswer(c.answer);
        const auto error = coreErrorOf([] {
            WalletCore::openWalletDat(QStringLiteral("w"), std::nullopt, {{}, 25'000});
        });
        ASSERT_TRUE(error) << c.answer;
        EXPECT_EQ(error->code(), "tooManyAddresses") << c.answer;
        EXPECT_EQ(error->addressCount(), c.count) << c.answer;
    }
}

TEST_F(WalletFileTries, ATryIsCalledOffOnceUnlessItAnswered) {
    QString called;
    {
        // The inner scope ends the attempt's life before the requests are counted.
        CoreAttempt pending;
        called = pending.id();
        EXPECT_FALSE(called.isEmpty());
        EXPECT_LE(called.size(), 64);
        // The temporary attempt dies at the end of this statement without having finished, so it
        // calls itself off. That is why the recorder is cleared only afterwards.
        EXPECT_NE(CoreAttempt().id(), called);
        CoreTap::reset();
        // The id moves along with the duty to cancel. Both objects are destroyed at the closing
        // brace, and the single request expected below shows that the emptied one stays silent.
        CoreAttempt moved = std::move(pending);
        EXPECT_EQ(moved.id(), called);
        EXPECT_TRUE(CoreTap::requests().empty());
    }
    ASSERT_EQ(CoreTap::requests().size(), 1u);
    EXPECT_EQ(requestAt(0), (QJsonObject{{QStringLiteral("op"), QStringLiteral("cancelAttempt")},
                                         {QStringLiteral("attempt"), called}}));

    CoreTap::reset();
    {
        CoreAttempt answered;
        // Once marked as answered there is nothing left to call off, so the destructor sends
        // nothing.
        answered.finished();
    }
    EXPECT_TRUE(CoreTap::requests().empty());

    // A core that refuses the call, or doesn't answer, is no failure.
    for (std::optional<std::string> answer : std::initializer_list<std::optional<std::string>>{
             R"({"error":"unknown op"})", std::nullopt}) {
        CoreTap::scriptNextAnswer(answer);
        WalletCore::cancelAttempt(QStringLiteral("try-3"));
    }
}

TEST_F(WalletFileTries, ASessionIsClosedOnceByItsOwner) {
    {
        auto owner = std::make_shared<WalletFileSession>(QStringLiteral("ab"));
        const std::shared_ptr<WalletFileSession> shared = owner;
        // Drops one of two holders. The session must stay open, and its id readable, until
        // `shared` goes at the end of the scope.
        owner.reset();
        EXPECT_EQ(shared->id(), "ab");
        EXPECT_TRUE(CoreTap::requests().empty()) << "a holder is left";
    }
    ASSERT_EQ(CoreTap::requests().size(), 1u);
    EXPECT_EQ(requestAt(0), (QJsonObject{{QStringLiteral("op"), QStringLiteral("closeSession")},
                                         {QStringLiteral("session"), QStringLiteral("ab")}}));

    // Closed sooner, at a moment it is no longer wanted: once, whatever comes after.
    CoreTap::reset();
    {
        const auto owner = std::make_shared<WalletFileSession>(QStringLiteral("cd"));
        owner->close();
        // The second close and the destructor that follows must both notice that the session is
        // closed already. The count is therefore taken once inside the scope and again after it.
        owner->close();
        EXPECT_EQ(CoreTap::requests().size(), 1u);
    }
    ASSERT_EQ(CoreTap::requests().size(), 1u);
    EXPECT_EQ(requestAt(0).value(u"session"), "cd");
}

}  // namespace
}  // namespace kesto::test
