#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimeZone>

#include <memory>
#include <vector>

#include "address_book/address_book.h"
#include "model/app_model.h"
#include "support/test_addresses.h"

namespace kesto::test {

// Every view test starts from no address-book file and a model whose loops don't run, and
// changes the book as the screens do: saved to the file, then handed to the model.
class ViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        removeBookFolder();
        restartModel();
    }

    // A new model, which loads the book from its file as the program does at start-up.
    void restartModel() {
        model.reset();
        AppModel::Options options;
        options.startLoops = false;
        model = std::make_unique<AppModel>(std::move(options));
    }

    void TearDown() override {
        // Windows the test left open go before the model they read.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible()) window->close();
        }
        model.reset();
        removeBookFolder();
    }

    static QString bookFolder() { return QFileInfo(AddressBook::fileURL()).path(); }

    static void removeBookFolder() {
        QDir(bookFolder()).removeRecursively();
        QFile::remove(bookFolder());
    }

    // Makes every later save fail: a file stands where the book's folder must be.
    static void blockTheBookFolder() {
        removeBookFolder();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(bookFolder()).path()));
        QFile blocker(bookFolder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }

    SavedAddress add(const QString& name, const QString& address,
                     Network network = Network::litecoin, qint64 addedAt = 1'700'000'000) {
        AddressBook book = model->addressBook();
        const SavedAddress entry = book.add(
            name, address, network, QDateTime::fromSecsSinceEpoch(addedAt, QTimeZone::utc()),
            [](const QString&) {});
        book.save(AddressBook::fileURL());
        model->setAddressBook(std::move(book));
        return entry;
    }

    // A book of `count` entries with made-up addresses on Litecoin.
    void fill(int count) {
        AddressBook book = model->addressBook();
        for (int i = 0; i < count; ++i) {
            book.add(QStringLiteral("Entry %1").arg(i), QStringLiteral("Maddress%1").arg(i),
                     Network::litecoin, QDateTime::currentDateTimeUtc(), [](const QString&) {});
        }
        book.save(AddressBook::fileURL());
        model->setAddressBook(std::move(book));
    }

    static AddressBook bookInTheFile() { return AddressBook::load(AddressBook::fileURL()); }

    // Waits until `window` has the keyboard. A popover's activation comes after it shows, and
    // QTest's own wait takes a tool window of an active window for active already.
    static bool becomesActive(const QWidget& window) {
        return QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; });
    }

    std::unique_ptr<AppModel> model;
};

}  // namespace kesto::test
