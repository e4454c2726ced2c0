#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <vector>

#include "bridge_view_test.h"
#include "components/focus_in_view.h"
#include "components/keyed_rows.h"
#include "components/tx_link.h"
#include "screens/deposit_list.h"
#include "screens/move_in_view.h"
#include "screens/withdraw_view.h"
#include "screens/withdrawal_list.h"
#include "support/accessible_events.h"
#include "support/accessible_texts.h"

// The deposit and withdrawal lists refreshed under a keyboard and a screen reader: a refresh
// touches only the rows whose records changed, and the user's place in the list stays.
namespace kesto::test {
namespace {

DepositEntry placedDeposit(int number, const QString& status, qint64 confirmations) {
    DepositEntry entry;
    entry.txid = numberedTxid(number);
    entry.vout = 0;
    entry.amount = LenientDecimalLtc::readSigned(u"1.5");
    entry.confirmations = confirmations;
    entry.required = 2;
    entry.status = status;
    return entry;
}

std::vector<DepositEntry> manyDeposits(int count) {
    std::vector<DepositEntry> entries;
    for (int i = 0; i < count; ++i) {
        entries.push_back(placedDeposit(i + 1, QStringLiteral("credited"), 2));
    }
    return entries;
}

Withdrawal placedWithdrawal(int number, const QString& status) {
    Withdrawal entry;
    entry.txid = numberedTxid(number);
    entry.to = QStringLiteral("ltc1qdestinationaddress");
    entry.amount = QStringLiteral("150000000");
    entry.time = QDateTime(QDate(2026, 3, 1), QTime(11, 0), Qt::UTC);
    entry.status = status;
    if (status == QStringLiteral("paid")) {
        entry.pays = QStringLiteral("1.4999");
        entry.paymentTxid = numberedTxid(number + 1000);
    }
    return entry;
}

// The names a reader was told had changed, by object.
std::vector<QObject*> renamed(const AccessibleEvents& events) {
    std::vector<QObject*> objects;
    for (const AccessibleEvents::Event& event : events.events()) {
        if (event.type == QAccessible::NameChanged ||
            event.type == QAccessible::DescriptionChanged) {
            objects.push_back(event.object);
        }
    }
    return objects;
}

class ListsInPlace : public BridgeViewTest {
  protected:
    template <class View>
    View& showActive(std::unique_ptr<View> view) {
        View& shownView = show(std::move(view));
        shownView.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&shownView));
        return shownView;
    }
};

// A deposit credited among 400 while the keyboard is on one of them: no row is made, only the
// one credited is written, and the focus stays on its link, whose name now says so.
TEST_F(ListsInPlace, ADepositCreditedAmongManyTouchesOneRowAndKeepsTheFocus) {
    startModel();
    std::vector<DepositEntry> listed = manyDeposits(400);
    listed[200] = placedDeposit(201, QStringLiteral("confirming"), 1);
    ModelAccess(*model).setDeposits(listed);
    MoveInView& view = showActive(std::make_unique<MoveInView>(*model));
    const DepositList& list = *view.depositList();
    ASSERT_EQ(list.rows().size(), 400u);
    const std::size_t made = list.column()->rowsMade();
    EXPECT_EQ(made, 400u);

    const QPointer<TxLink> link = list.rows()[200].row->findChild<TxLink*>();
    ASSERT_TRUE(link);
    link->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(link)->text(QAccessible::Name),
              QStringLiteral("Deposit of 1.5 LTC on Litecoin, 1 of 2 confirmations"));

    AccessibleEvents events;
    listed[200] = placedDeposit(201, QStringLiteral("credited"), 2);
    ModelAccess(*model).setDeposits(listed);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(list.column()->rowsMade(), made);
    ASSERT_TRUE(link);
    EXPECT_EQ(QApplication::focusWidget(), link);
    EXPECT_TRUE(events.focused().empty());
    EXPECT_EQ(list.rows()[200].status->text(), QStringLiteral("Credited 1.5 LTC"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(link)->text(QAccessible::Name),
              QStringLiteral("Deposit of 1.5 LTC on Litecoin, Credited 1.5 LTC"));
    for (QObject* object : renamed(events)) {
        EXPECT_TRUE(object == link ||
                    list.rows()[200].row->isAncestorOf(qobject_cast<QWidget*>(object)))
            << "only the credited row is written";
    }

    // A poll that brings the same deposits says nothing at all.
    events.clear();
    ModelAccess(*model).setDeposits(listed);
    EXPECT_TRUE(renamed(events).empty());
    EXPECT_EQ(list.column()->rowsMade(), made);
}

// A new deposit on top, and then the focused one gone: the new one alone is made, the focus
// stays put, then passes to the row that takes the gone one's place, and to the list's title
// once the list is empty. Nothing sends it to a control outside the list.
TEST_F(ListsInPlace, TheFocusStaysInTheDepositListAsItsRowsComeAndGo) {
    startModel();
    std::vector<DepositEntry> listed = {placedDeposit(1, QStringLiteral("confirming"), 0),
                                        placedDeposit(2, QStringLiteral("confirming"), 1)};
    ModelAccess(*model).setDeposits(listed);
    MoveInView& view = showActive(std::make_unique<MoveInView>(*model));
    const DepositList& list = *view.depositList();
    TxLink* first = list.rows()[0].row->findChild<TxLink*>();
    TxLink* second = list.rows()[1].row->findChild<TxLink*>();
    first->setFocus(Qt::TabFocusReason);
    AccessibleEvents events;

    listed.insert(listed.begin(), placedDeposit(3, QStringLiteral("confirming"), 0));
    ModelAccess(*model).setDeposits(listed);
    EXPECT_EQ(list.column()->rowsMade(), 3u);
    EXPECT_EQ(QApplication::focusWidget(), first);
    EXPECT_TRUE(events.focused().empty());
    // A reader walking the list meets the rows as they stand, the new one first.
    QAccessibleInterface* column = QAccessible::queryAccessibleInterface(list.column());
    ASSERT_EQ(column->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(column->child(i)->object(), list.rows()[static_cast<std::size_t>(i)].row) << i;
    }
    // Tab goes down the rows as they stand, the new one first.
    TxLink* added = list.rows()[0].row->findChild<TxLink*>();
    added->setFocus(Qt::TabFocusReason);
    QTest::keyClick(added, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), second);

    events.clear();
    listed.erase(listed.begin() + 2);
    ModelAccess(*model).setDeposits(listed);
    EXPECT_EQ(QApplication::focusWidget(), first) << "the one above takes the last one's place";
    ModelAccess(*model).setDeposits({});
    EXPECT_EQ(QApplication::focusWidget(), list.title());
    for (QObject* focused : events.focused()) {
        EXPECT_TRUE(focused == first || focused == list.title());
    }
}

// A withdrawal paid while the keyboard is on its KESTO link: the focus stays, the payout link
// comes in right after it in the Tab order, and both links name what they stand for.
TEST_F(ListsInPlace, TheFocusStaysOnAWithdrawalAcrossItsBlocks) {
    startModel();
    ModelAccess(*model).setWithdrawals({placedWithdrawal(1, QStringLiteral("sending")),
                                        placedWithdrawal(2, QStringLiteral("paid"))});
    WithdrawView& view = showActive(std::make_unique<WithdrawView>(*model));
    const WithdrawalList& list = *view.withdrawalList();
    const QPointer<TxLink> transaction = list.rows()[0].transaction;
    transaction->setFocus(Qt::TabFocusReason);
    AccessibleEvents events;

    for (const QString& status : {QStringLiteral("pending"), QStringLiteral("paid")}) {
        SCOPED_TRACE(status.toStdString());
        ModelAccess(*model).setWithdrawals(
            {placedWithdrawal(1, status), placedWithdrawal(2, QStringLiteral("paid"))});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(transaction);
        EXPECT_EQ(QApplication::focusWidget(), transaction);
    }
    EXPECT_TRUE(events.focused().empty());
    EXPECT_EQ(list.column()->rowsMade(), 2u);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(transaction)->text(QAccessible::Name),
              QStringLiteral("Withdrawal of 1.5 LTC to ltc1qdes\u2026 on KESTO, Paid 1.4999 LTC "
                             "on Litecoin"));
    TxLink* payout = list.rows()[0].payout;
    ASSERT_NE(payout, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(payout)->text(QAccessible::Name),
              QStringLiteral("Payout of 1.4999 LTC on Litecoin"));
    QTest::keyClick(transaction, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), payout);
    QTest::keyClick(payout, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), list.rows()[1].transaction);
}

// To a screen reader each list is a list of items, each row one item holding its links: no
// frames, and no link reads out a whole transaction id.
TEST_F(ListsInPlace, EachRowIsAnItemOfAList) {
    startModel();
    ModelAccess(*model).setDeposits({placedDeposit(1, QStringLiteral("confirming"), 1)});
    MoveInView& view = show(std::make_unique<MoveInView>(*model));
    const DepositList& list = *view.depositList();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(list.column())->role(), QAccessible::List);
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(list.rows()[0].row);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->parent()->role(), QAccessible::List);
    for (const AccessibleText& element : accessibleTexts(view)) {
        EXPECT_NE(element.role, QAccessible::Border) << element.name.toStdString();
        EXPECT_FALSE(element.description.contains(numberedTxid(1)));
        EXPECT_FALSE(element.name.contains(numberedTxid(1)));
    }
    EXPECT_TRUE(readsAloud(view, QStringLiteral("Deposit of 1.5 LTC on Litecoin, 1 of 2 "
                                                "confirmations")));
}

// Move to KESTO with 400 deposits in a window-sized scrolling area, as the main view shows it.
class ListsInView : public ListsInPlace {
  protected:
    void TearDown() override {
        area.reset();
        ListsInPlace::TearDown();
    }

    MoveInView& showScrolled() {
        keepFocusInView();
        area = std::make_unique<QScrollArea>();
        area->setWidgetResizable(true);
        area->resize(760, 600);
        auto* view = new MoveInView(*model);
        area->setWidget(view);
        area->show();
        area->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(area.get()));
        QCoreApplication::processEvents();
        return *view;
    }

    std::unique_ptr<QScrollArea> area;
};

// Only the rows near the view are made; scrolling makes the rows it brings into view, each
// once, and the list stands as tall as all its rows from the start.
TEST_F(ListsInView, ALongListMakesItsRowsAsTheyComeIntoView) {
    startModel();
    ModelAccess(*model).setDeposits(manyDeposits(400));
    MoveInView& view = showScrolled();
    const DepositList& list = *view.depositList();
    const std::size_t opened = list.column()->rowsMade();
    EXPECT_LT(opened, 100u);
    EXPECT_EQ(list.column()->dividerCount(), 400);
    QScrollBar* bar = area->verticalScrollBar();
    const int range = bar->maximum();
    EXPECT_GT(range, 400 * 20) << "room for every row";

    for (int position = 0; position <= range; position += 300) {
        bar->setValue(position);
        QCoreApplication::processEvents();
    }
    bar->setValue(range);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.column()->rowsMade(), 400u);
    EXPECT_EQ(bar->maximum(), range) << "the rows made are as tall as their room";
    // The last row shows in the view.
    const QWidget* last = list.rows().back().row;
    const QRect shown(last->mapTo(area->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(area->viewport()->rect().contains(shown));

    bar->setValue(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.column()->rowsMade(), 400u);
}

// Tab goes down every row of the list, rows not made yet included, and Shift+Tab comes back up
// into the list from below it.
TEST_F(ListsInView, TabReachesEveryRowOfALongList) {
    startModel();
    ModelAccess(*model).setDeposits(manyDeposits(60));
    MoveInView& view = showScrolled();
    const DepositList& list = *view.depositList();
    ASSERT_LT(list.column()->rowsMade(), 60u);
    TxLink* first = list.rows().front().row->findChild<TxLink*>();
    first->setFocus(Qt::TabFocusReason);
    for (int i = 1; i < 60; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const auto* link = qobject_cast<TxLink*>(QApplication::focusWidget());
        ASSERT_NE(link, nullptr) << "Tab to row " << i;
        EXPECT_EQ(link->toolTip(), numberedTxid(i + 1)) << "Tab to row " << i;
    }
    EXPECT_EQ(list.column()->rowsMade(), 60u);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(qobject_cast<TxLink*>(QApplication::focusWidget())->toolTip(), numberedTxid(59));
}

// The keyboard on a row made as it came into view stays there across a refresh that brings a
// new deposit on top.
TEST_F(ListsInView, TheFocusStaysOnARowMadeLateAcrossARefresh) {
    startModel();
    std::vector<DepositEntry> listed = manyDeposits(400);
    ModelAccess(*model).setDeposits(listed);
    MoveInView& view = showScrolled();
    const DepositList& list = *view.depositList();
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
    QCoreApplication::processEvents();
    TxLink* link = nullptr;
    for (const DepositList::Row& row : list.rows()) {
        auto* candidate = row.row->findChild<TxLink*>();
        if (candidate->toolTip() == numberedTxid(200)) link = candidate;
    }
    ASSERT_NE(link, nullptr) << "the row in view is made";
    link->setFocus(Qt::TabFocusReason);
    AccessibleEvents events;
    const std::size_t made = list.column()->rowsMade();

    listed.insert(listed.begin(), placedDeposit(999, QStringLiteral("confirming"), 0));
    ModelAccess(*model).setDeposits(listed);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), link);
    EXPECT_TRUE(events.focused().empty());
    // The new deposit's row, and the one it pushes into reach at the edge of the view's.
    EXPECT_LE(list.column()->rowsMade(), made + 2);
}

}  // namespace
}  // namespace kesto::test
