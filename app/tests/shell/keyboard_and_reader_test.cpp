#include <QAccessible>
#include <QLabel>
#include <QTimeZone>

#include <vector>

#include "address_book/address_book.h"
#include "shell/section_list.h"
#include "shell_test.h"

// The window through the keyboard and through a screen reader: where Tab goes, and what each
// place it stops at is called.
namespace kesto::test {
namespace {

class KeyboardAndReader : public ShellTest {
  protected:
    MainView& showMain() {
        holdWallet();
        AddressBook book;
        book.add(QStringLiteral("Exchange"), WalletCore::keyInfo(WalletCore::newKey()),
                 Network::kesto, QDateTime::fromSecsSinceEpoch(1'780'000'000, QTimeZone::utc()),
                 [](const QString&) {});
        book.save(AddressBook::fileURL());
        showWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        EXPECT_TRUE(mainView());
        return *mainView();
    }

    // Gives `section` the keyboard in the sidebar.
    void focusSidebarOn(Section section) {
        SectionList* list = mainView()->sectionList();
        list->selectSection(section);
        QCoreApplication::processEvents();
        list->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), list);
    }

    static QString readName(QWidget* widget) {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
        return element == nullptr ? QString() : element->text(QAccessible::Name);
    }
};

const Section ownScreens[] = {Section::receive, Section::addressBook, Section::settings};

TEST_F(KeyboardAndReader, TabFromTheSidebarGoesIntoTheScreenOntoANamedControl) {
    MainView& view = showMain();
    for (const Section section : ownScreens) {
        SCOPED_TRACE(rawValue(section).toStdString());
        focusSidebarOn(section);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* reached = QApplication::focusWidget();
        ASSERT_NE(reached, nullptr);
        EXPECT_TRUE(view.screen()->isAncestorOf(reached)) << reached->metaObject()->className();
        EXPECT_FALSE(readName(reached).isEmpty()) << reached->metaObject()->className();
    }
}

// Round the whole window, from the sidebar back to it: every stop has a name.
TEST_F(KeyboardAndReader, EveryControlTabReachesHasAName) {
    showMain();
    for (const Section section : ownScreens) {
        SCOPED_TRACE(rawValue(section).toStdString());
        focusSidebarOn(section);
        QWidget* start = QApplication::focusWidget();
        std::vector<QWidget*> stops;
        for (int step = 0; step < 80; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* reached = QApplication::focusWidget();
            ASSERT_NE(reached, nullptr);
            if (reached == start) break;
            stops.push_back(reached);
        }
        ASSERT_EQ(QApplication::focusWidget(), start) << "Tab never came back round";
        EXPECT_GT(stops.size(), 2u);
        for (QWidget* stop : stops) {
            EXPECT_FALSE(readName(stop).isEmpty())
                << stop->metaObject()->className() << " " << stop->objectName().toStdString();
        }
    }
}

}  // namespace
}  // namespace kesto::test
