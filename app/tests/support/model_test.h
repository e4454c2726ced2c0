#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

#include "model/app_model.h"
#include "model/stored_settings.h"
#include "services/bridge/network_access.h"
#include "services/vault/key_vault.h"
#include "support/model_access.h"
#include "support/patience.h"
#include "support/private_home.h"
#include "support/test_clock.h"

namespace kesto::test {

inline const QString ownAddress = QStringLiteral("ltc1qg9stkxrszkdqsuj92lm4c7akvk36zvhqw7p6ck");

// A transaction id of 64 hex digits that reads as `number`.
inline QString numberedTxid(int number) {
    return QStringLiteral("%1").arg(number, 64, 16, QLatin1Char('0'));
}

// `txid` as a transaction link shows it: its first 10 and last 6 characters.
inline QString shortTxid(const QString& txid) {
    return txid.left(10) + u'\u2026' + txid.right(6);
}

// Every test starts from no settings, no address book and no wallet key, and ends with its
// model gone and every loop and pass of that model ended.
class ModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const QString& path :
             {openSettings()->fileName(), AddressBook::fileURL(), walletKeyURL()}) {
            if (QFileInfo(path).isDir()) QDir(path).removeRecursively();
            QFile::remove(path);
        }
        ASSERT_TRUE(storeSettings({}));
    }

    void TearDown() override { endModel(); }

    // The options of a model whose loops don't run: the test drives it.
    AppModel::Options quiet() const {
        AppModel::Options options;
        options.clock = clock.function();
        options.steadyClock = clock.steadyFunction();
        options.startLoops = false;
        return options;
    }

    AppModel& startModel(AppModel::Options options) {
        endModel();
        model = std::make_unique<AppModel>(std::move(options));
        return *model;
    }
    AppModel& startModel() { return startModel(quiet()); }

    void endModel() {
        if (!model) return;
        const std::weak_ptr<const LoopControl> work = model->backgroundWork();
        model.reset();
        EXPECT_TRUE(QTest::qWaitFor([&] { return work.expired(); }, test::patienceMs));
        // Closes the kept-alive connections: the next test starts from none, as a program does.
        forgetConnections();
    }

    static void store(const QString& key, const QVariant& value) {
        ASSERT_TRUE(storeSettings({{key, value}}));
    }

    static QVariant stored(const QString& key) { return openSettings()->value(key); }

    // The wallet's presence as start-up sees it: a stored address and the wrapped-key file.
    static void holdWallet(const QString& address = ownAddress) {
        ASSERT_TRUE(test::holdWallet(address));
    }

    static void run(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }

    TestClock clock;
    std::unique_ptr<AppModel> model;
};

}  // namespace kesto::test
