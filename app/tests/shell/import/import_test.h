#pragma once

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "shell/import_wallet_dat_section.h"
#include "shell/import_wallet_dat_sheet.h"
#include "shell/wallet_file_dialog.h"
#include "support/patience.h"
#include "support/payment_test.h"

// The import section and sheet against a scripted bridge, with the real wallet core reading
// the project's wallet files.
namespace kesto::test {

inline QString walletFile(const char* name) {
    return QStringLiteral(KESTO_APP_TEST_DATA_DIR "/wallets/") + QString::fromLatin1(name);
}

inline const QString sweepWallet = walletFile("ltc-mainnet-sweep-wallet.dat");
inline const QString plainRegtestWallet = walletFile("ltc-regtest-plain-wallet.dat");
inline const QString encryptedRegtestWallet = walletFile("ltc-regtest-encrypted-wallet.dat");
inline const QString descriptorWallet = walletFile("bitcoincore-0.21.1-wallet.dat");
inline const QString bitcoinTestnetWallet = QStringLiteral(
    KESTO_WALLETDAT_TEST_DATA_DIR "/wallets/bitcoin-0.6-testnet-unencrypted-wallet.dat");

// Whether the wallet core still holds the session `id`.
inline bool sessionHeld(const QString& id) {
    try {
        WalletCore::planSweepSession(id, {}, {}, ownAddress, 1);
    } catch (const CoreError& error) {
        return error.message() != "the imported wallet was closed or timed out; open it again";
    }
    return true;
}

// The widget named `name` inside `parent`.
template <class W = QWidget>
W* part(QWidget& parent, const char* name) {
    return parent.findChild<W*>(QString::fromLatin1(name));
}

inline QString textOf(QWidget& parent, const char* name) {
    const auto* label = part<QLabel>(parent, name);
    return label ? label->text() : QStringLiteral("<none>");
}

// The texts of every label named `name`, in creation order.
inline std::vector<QString> textsOf(QWidget& parent, const char* name) {
    std::vector<QString> texts;
    for (const QLabel* label : parent.findChildren<QLabel*>(QString::fromLatin1(name))) {
        texts.push_back(label->text());
    }
    return texts;
}

// Shown to the user: visible in the sheet as it is laid out now.
inline bool shown(QWidget* widget) {
    return widget && widget->isVisible();
}

// Answers the next open dialog once it shows: types `name` into its file name field inside
// `folder` and presses its accept button, or cancels it when `name` is empty.
inline void answerFileDialog(const QString& folder, const QString& name) {
    QTimer::singleShot(0, [folder, name] {
        auto* dialog = qobject_cast<WalletFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no wallet file dialog";
            return;
        }
        if (name.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(folder);
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(field);
        field->setText(name);
        QTest::keyClick(field, Qt::Key_Return);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog did not take " << name.toStdString();
            dialog->reject();
        }
    });
}

class ImportTest : public PaymentTest {
  protected:
    void SetUp() override {
        PaymentTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void TearDown() override {
        section.reset();
        for (const QString& id : ownSessions) WalletCore::closeSession(id);
        PaymentTest::TearDown();
    }

    // The wallet with its key, against the scripted bridge, and the section over it. The
    // bridge's Litecoin chain is at block 1,000, so that found coins at block 100 are deep.
    AppModel& startSection() {
        holdKey();
        scriptInfo();
        bridge.answer("/api/status", ok({{"kestoHeight", 100}, {"litecoinHeight", litecoinTip}}));
        AppModel& m = start();
        ModelAccess(m).setInfo(BridgeInfo::fromJson(toQt(info)));
        section = std::make_unique<ImportWalletDatSection>(m);
        return m;
    }

    ImportWalletDatSheet& openSheet() {
        section->startImport();
        EXPECT_TRUE(section->sheet());
        return *section->sheet();
    }

    // Waits until the core has answered the inspection of the file the sheet took; the open
    // of an unencrypted file has just begun then.
    static bool inspected(ImportWalletDatSheet& sheet) {
        return QTest::qWaitFor([&] { return !sheet.state().inspecting; }, test::patienceMs);
    }

    // Waits until the sheet's inspection, open, scan or preparation has ended.
    static bool settled(ImportWalletDatSheet& sheet) {
        return QTest::qWaitFor([&] { return !sheet.state().inspecting && !sheet.state().busy; },
                               test::patienceMs);
    }

    // The file opened by the test itself, to know its addresses; closed when the test ends.
    WalletDatSession peek(const QString& path, std::optional<QStringView> passphrase = {}) {
        WalletDatSession session = WalletCore::openWalletDat(path, passphrase);
        ownSessions.push_back(session.id);
        return session;
    }

    // The bridge's scan finds `utxos` (ScannedCoin objects).
    void scanFinds(const json& utxos) {
        bridge.answer("/api/ltc/scan", ok({{"id", "job"}}));
        bridge.answer("/api/ltc/scan/job", ok({{"status", "done"}, {"utxos", utxos}}));
    }

    // Waits until no open runs off the main thread any more, and its answer was taken.
    static void openEnded() {
        EXPECT_TRUE(QTest::qWaitFor(
            [] { return WalletFileImport::pool().activeThreadCount() == 0; }, test::patienceMs));
        QTest::qWait(50);
    }

    static QPushButton* button(ImportWalletDatSheet& sheet, const char* name) {
        return part<QPushButton>(sheet, name);
    }

    static constexpr int litecoinTip = 1'000;
    std::unique_ptr<ImportWalletDatSection> section;
    std::vector<QString> ownSessions;
};

}  // namespace kesto::test
