#pragma once

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>

#include <memory>
#include <ostream>
#include <set>
#include <vector>

#include "components/address_text.h"
#include "components/result_line.h"
#include "screens/review_sheet.h"
#include "support/appearance.h"
#include "support/desktop_font.h"
#include "support/patience.h"
#include "support/payment_test.h"

namespace kesto::test {

// One row of the sheet's lines panel as the user reads it; empty where the row shows nothing.
struct ShownLine {
    QString label;
    QString detail;
    QString saved;
    QString amount;

    bool operator==(const ShownLine&) const = default;
};

inline void PrintTo(const ShownLine& line, std::ostream* out) {
    *out << '{' << text(line.label) << " | " << text(line.detail) << " | " << text(line.saved)
         << " | " << text(line.amount) << '}';
}

inline QString labelText(QWidget& row, const char* name) {
    auto* label = row.findChild<QLabel*>(QLatin1StringView(name));
    return label ? label->text() : QString();
}

// The rows of the lines panel, top to bottom.
inline std::vector<ShownLine> shownLines(const ReviewSheet& sheet) {
    std::vector<ShownLine> lines;
    QLayout* layout = sheet.linesPanel()->layout();
    for (int at = 0; at < layout->count(); ++at) {
        QWidget* row = layout->itemAt(at)->widget();
        if (!row || qobject_cast<QFrame*>(row)) continue;
        ShownLine line;
        line.label = labelText(*row, "label");
        if (auto* detail = row->findChild<AddressText*>(QStringLiteral("detail"))) {
            line.detail = detail->address();
        }
        if (auto* saved = row->findChild<QWidget*>(QStringLiteral("savedName"))) {
            line.saved = saved->findChild<QLabel*>()->text();
        }
        line.amount = labelText(*row, "amount");
        lines.push_back(std::move(line));
    }
    return lines;
}

// The saved-name label of the row labelled `label`.
inline QLabel* savedNameOf(const ReviewSheet& sheet, const QString& label) {
    QLayout* layout = sheet.linesPanel()->layout();
    for (int at = 0; at < layout->count(); ++at) {
        QWidget* row = layout->itemAt(at)->widget();
        if (!row || labelText(*row, "label") != label) continue;
        if (auto* saved = row->findChild<QWidget*>(QStringLiteral("savedName"))) {
            return saved->findChild<QLabel*>();
        }
    }
    return nullptr;
}

inline QString shownText(const ResultLine& line) {
    return line.isVisibleTo(line.parentWidget()) ? line.messageLabel()->text() : QString();
}

// n litoshis as the sheet shows them in LTC.
inline QString ltc(quint64 litoshis) {
    return ltcText(litoshis) + QStringLiteral(" LTC");
}

// Whether a picture holds more than a background and a few stray pixels.
inline bool showsSomething(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y) & RGB_MASK);
    }
    return colours.size() > 8;
}

// Payments prepared by the model against the scripted bridge, reviewed in a sheet.
class ReviewTest : public PaymentTest, public AppearanceTest {
  protected:
    void TearDown() override {
        sheet.reset();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible()) window->close();
        }
        PaymentTest::TearDown();
    }

    // A Litecoin send of 0.5 LTC to `payee` from one coin of 1 LTC.
    PendingPayment preparedSend(Network network = Network::litecoin,
                                const QString& to = QString()) {
        coin = fund(network, {100'000'000});
        AppModel& m = network == Network::litecoin ? startWithCoins(coin.coins)
                                                   : startWithCoins({}, coin.coins);
        resultOf(
            m.payments().prepareSend(network, to.isEmpty() ? payee : to, QStringLiteral("0.5")));
        return *m.review();
    }

    PendingPayment preparedMoveIn() {
        coin = fund(Network::litecoin, {100'000'000});
        AppModel& m = startWithCoins(coin.coins);
        depositAddress = WalletCore::depositAddress(address, 2, signers);
        bridge.answer("/api/deposit-address", ok({{"depositAddress", text(depositAddress)}}));
        resultOf(m.payments().prepareMoveIn(QStringLiteral("0.5")));
        return *m.review();
    }

    PendingPayment preparedWithdrawal() {
        coin = fund(Network::kesto, {100'000'000});
        AppModel& m = startWithCoins({}, coin.coins);
        resultOf(m.payments().prepareWithdraw(payee, QStringLiteral("0.5")));
        return *m.review();
    }

    // Amounts in dollars, at a price fetched now.
    void useDollars() {
        ModelAccess(*model).setPrice(LTCPrice{812'345, clock.now()});
        ModelAccess(*model).setUsdReady(true);
        model->setUnit(AmountUnit::usd);
    }

    ReviewSheet& review(const PendingPayment& payment) {
        sheet = std::make_unique<ReviewSheet>(*model, payment);
        sheet->show();
        return *sheet;
    }

    // The test platform's screen lower than the sheet, as a 1400 by 1000 panel at 200% gives.
    static QScreen* smallScreen() {
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen->availableGeometry().height() < 600) return screen;
        }
        ADD_FAILURE() << "the test platform has no small screen";
        return nullptr;
    }

    // The sheet shown on the small screen, near its top.
    ReviewSheet& reviewOnSmallScreen(const PendingPayment& payment) {
        QScreen* screen = smallScreen();
        sheet = std::make_unique<ReviewSheet>(*model, payment);
        if (screen) {
            sheet->setScreen(screen);
            sheet->move(screen->availableGeometry().topLeft() + QPoint(0, 40));
        }
        sheet->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        QCoreApplication::processEvents();
        return *sheet;
    }

    // Saves `address` under `name` as the screens do: written to the file, then handed over.
    void save(const QString& name, const QString& saved, Network network) {
        AddressBook book = model->addressBook();
        book.add(name, saved, network, clock.now(), [](const QString&) {});
        book.save(AddressBook::fileURL());
        model->setAddressBook(std::move(book));
    }

    void answerBroadcast(const PendingPayment& payment, quint64 feeRate,
                         std::chrono::milliseconds delay = {}) {
        const SignedTransaction expected = signedAs(payment, feeRate);
        sentTxid = expected.txid;
        ScriptedAnswer answer = ok({{"txid", text(expected.txid)}});
        answer.delay = delay;
        bridge.answer(payment.network == Network::kesto ? "/api/tx" : "/api/ltc/tx", answer);
    }

    // Presses the sign button and waits for the confirmation to end.
    void signAndWait(ReviewSheet& shown) {
        QTest::mouseClick(shown.signButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.signing(); }, test::patienceMs));
    }

    std::size_t broadcasts() const { return count("/api/ltc/tx") + count("/api/tx"); }

    std::unique_ptr<ReviewSheet> sheet;
    FundingTransaction coin;
    QString depositAddress;
    QString sentTxid;
};

// A sweep of two coins of the sweep wallet's first address, its session open in the core.
class SweepReviewTest : public WithSweepSession<ReviewTest> {
  protected:
    PendingPayment preparedSweep() {
        AppModel& m = startWithCoins({});
        return resultOf(m.payments().prepareSweep(owner, coins));
    }
};

}  // namespace kesto::test
