#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeZone>
#include <QWindow>

#include "address_book/address_book.h"
#include "address_book_views/address_book_view.h"
#include "address_book_views/address_row.h"
#include "address_book_views/name_field.h"
#include "address_book_views/picker_row.h"
#include "address_book_views/save_address_control.h"
#include "address_book_views/saved_address_picker.h"
#include "components/address_text.h"
#include "components/amount_field.h"
#include "components/balance_tile.h"
#include "components/copy_button.h"
#include "components/elided_label.h"
#include "components/field.h"
#include "components/network_tag.h"
#include "components/popover.h"
#include "components/result_line.h"
#include "screens/onboarding_view.h"
#include "screens/receive_view.h"
#include "screens/wallet_view.h"
#include "screens/withdraw_view.h"
#include "shell/section_list.h"
#include "shell/settings_view.h"
#include "shell_test.h"
#include "support/desktop_font.h"
#include "support/patience.h"
#include "support/test_addresses.h"

// The window at its minimum size, with the longest names and texts a user can give: no screen
// scrolls sideways, long names give way, and paragraphs wrap.
namespace kesto::test {
namespace {

class NarrowWindow : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_EQ(wordyName.size(), 60);
    }

    // The main view in the smallest window there is: its designed least width at the usual
    // font, more only where a larger font needs it for a control that can't wrap.
    MainView& showNarrowest(int width = 860) {
        showWindow();
        window->resize(window->minimumSizeHint());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_EQ(window->centralWidget()->width(), width);
        EXPECT_TRUE(mainView());
        return *mainView();
    }

    template <class Screen>
    Screen& select(Section section) {
        mainView()->sectionList()->selectSection(section);
        settle();
        auto* screen = qobject_cast<Screen*>(mainView()->screen());
        EXPECT_TRUE(screen);
        return *screen;
    }

    static void settle() {
        for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
    }

    QWidget& viewport() const { return *mainView()->scrollArea()->viewport(); }

    // `widget` lies within the visible width of the screen's scrolling area.
    void expectWithinTheWidth(const QWidget& widget, const char* what) const {
        ASSERT_TRUE(widget.isVisible()) << what;
        const QRect shown(widget.mapTo(&viewport(), QPoint(0, 0)), widget.size());
        EXPECT_GE(shown.left(), 0) << what;
        EXPECT_LE(shown.right(), viewport().width() - 1) << what;
    }

    void expectNoSidewaysScroll() const {
        QScrollArea& area = *mainView()->scrollArea();
        EXPECT_FALSE(area.horizontalScrollBar()->isVisible());
        EXPECT_LE(area.widget()->width(), viewport().width());
        expectWithinTheWidth(*mainView()->screen(), "the screen");
    }

    static QLabel* labelStartingWith(const QWidget& screen, const QString& start) {
        for (QLabel* label : screen.findChildren<QLabel*>()) {
            if (label->text().startsWith(start)) return label;
        }
        ADD_FAILURE() << "no label " << start.toStdString();
        return nullptr;
    }

    // A wrapped paragraph has the height its width needs: nothing of it is cut off.
    void expectWrappedWhole(const QLabel& paragraph) const {
        expectWithinTheWidth(paragraph, "the paragraph");
        EXPECT_GE(paragraph.height(), paragraph.heightForWidth(paragraph.width()));
    }
};

void addLongNames() {
    AddressBook book;
    const QDateTime added = QDateTime::fromSecsSinceEpoch(1'780'000'000, QTimeZone::utc());
    const auto any = [](const QString&) {};
    book.add(wordyName, ownAddress, Network::litecoin, added, any);
    book.add(unbrokenName, WalletCore::keyInfo(WalletCore::newKey()), Network::kesto, added, any);
    book.add(QStringLiteral("Shop"), WalletCore::keyInfo(WalletCore::newKey()), Network::litecoin,
             added, any);
    book.save(AddressBook::fileURL());
}

TEST_F(NarrowWindow, TheAddressBookFitsTheLongestNames) {
    holdWallet();
    addLongNames();
    showNarrowest();
    auto& view = select<AddressBookView>(Section::addressBook);
    // One more, whose sentence names it in full.
    QTest::keyClicks(view.nameField()->field()->lineEdit(), unbrokenName);
    QTest::keyClicks(view.addressField()->lineEdit(), WalletCore::keyInfo(WalletCore::newKey()));
    QTest::mouseClick(view.saveButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(view.rows().size(), 4u);

    expectNoSidewaysScroll();
    expectWrappedWhole(*labelStartingWith(view, QStringLiteral("Addresses you pay often")));
    QLabel* sentence = view.addResultLine()->messageLabel();
    EXPECT_EQ(sentence->text(),
              QStringLiteral("Saved \u201c") + unbrokenName + QStringLiteral("\u201d."));
    expectWrappedWhole(*sentence);
    for (const AddressRow* row : view.rows()) {
        const ElidedLabel& name = *row->nameLabel();
        SCOPED_TRACE(name.fullText().toStdString());
        expectWithinTheWidth(*row->renameButton(), "Rename");
        expectWithinTheWidth(*row->deleteButton(), "Delete");
        expectWithinTheWidth(*row->copyButton(), "Copy");
        expectWithinTheWidth(*row->addressText(), "the address");
        if (name.fullText() == unbrokenName) {
            EXPECT_TRUE(name.text().endsWith(u'\u2026'));
        }
        if (name.fullText() == QStringLiteral("Shop")) {
            EXPECT_EQ(name.text(), QStringLiteral("Shop"));
        }
        // The name gives way to its tag, not the other way round.
        const QWidget* tag = row->labelBlock()->findChild<NetworkTag*>();
        ASSERT_NE(tag, nullptr);
        expectWithinTheWidth(*tag, "the tag");
        EXPECT_GE(tag->mapTo(row, QPoint(0, 0)).x(), name.mapTo(row, QPoint(name.width(), 0)).x());
    }
}

TEST_F(NarrowWindow, ReceiveKeepsItsAddressInsideTheScreen) {
    holdWallet();
    showNarrowest();
    auto& view = select<ReceiveView>(Section::receive);
    expectNoSidewaysScroll();
    expectWithinTheWidth(*view.addressText(), "the address");
    expectWithinTheWidth(*view.copyButton(), "Copy");
    EXPECT_EQ(view.addressText()->address(), ownAddress);
    EXPECT_GE(view.addressText()->height(),
              view.addressText()->heightForWidth(view.addressText()->width()));
    expectWrappedWhole(*labelStartingWith(view, QStringLiteral("From an exchange")));
}

TEST_F(NarrowWindow, SettingsFitsWithTheKeyShownAndALongHost) {
    const SecretBytes key = WalletCore::newKey();
    holdKeyOnly(key);
    store(QStringLiteral("address"), WalletCore::keyInfo(key));
    showNarrowest();
    auto& view = select<SettingsView>(Section::settings);
    prompt.passphrases.push_back(passphrase);
    QTest::mouseClick(view.showKeyButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.keyLabel()->isVisible(); }, test::patienceMs));
    const QString host =
        QStringLiteral("bridge-") + QString(56, u'a') + QStringLiteral(".example.org");
    view.serverField()->setText(QStringLiteral("https://") + host + QStringLiteral("/"));
    view.applyServer();
    settle();

    expectNoSidewaysScroll();
    expectWithinTheWidth(*view.keyLabel(), "the key");
    expectWithinTheWidth(*view.keyCopyButton(), "Copy");
    expectWrappedWhole(*view.resultLine()->messageLabel());
    EXPECT_EQ(view.resultLine()->messageLabel()->text(),
              QStringLiteral("Connected to ") + host + QStringLiteral("."));
    expectWrappedWhole(*labelStartingWith(view, QStringLiteral("This key is your wallet")));
}

TEST_F(NarrowWindow, OnboardingFitsTheSmallestWindow) {
    showWindow();
    window->resize(window->minimumSizeHint());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    settle();
    OnboardingView& view = *onboarding();
    const QRect room = view.rect();
    for (const QWidget* part : view.findChildren<QWidget*>()) {
        if (!part->isVisible() || part->isWindow()) continue;
        const QRect shown(part->mapTo(&view, QPoint(0, 0)), part->size());
        EXPECT_TRUE(room.contains(shown)) << part->metaObject()->className();
    }
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        if (label->isVisible() && label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << label->text().toStdString();
        }
    }
}

// A desktop font of 20 points in the smallest window: each section reflows into the width it
// has, no text is cut, and the control Tab reaches is always in view.
class LargeFontWindow : public NarrowWindow {
  protected:
    // Before the window is made: its views are laid out at the desktop's font.
    DesktopFont large{20};

    // Every label of `view` shows its text whole: a line is as wide as its text, a paragraph
    // as tall as its lines. Only a name the user gave may be cut at its end, in full in its
    // tooltip.
    static void expectNothingCut(QWidget& view) {
        for (const QLabel* label : view.findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty()) continue;
            if (qobject_cast<const ElidedLabel*>(label) != nullptr) continue;
            SCOPED_TRACE(label->text().left(40).toStdString());
            if (label->wordWrap()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width()));
            } else {
                EXPECT_GE(label->width(), label->sizeHint().width());
                EXPECT_GE(label->height(), label->sizeHint().height());
            }
        }
        for (const QAbstractButton* button : view.findChildren<QAbstractButton*>()) {
            // A picker's row is a button over a saved name, which gives way as in the book.
            if (!button->isVisible() || qobject_cast<const PickerRow*>(button) != nullptr) continue;
            SCOPED_TRACE(button->text().toStdString());
            EXPECT_GE(button->width(), button->sizeHint().width());
            EXPECT_GE(button->height(), button->sizeHint().height());
        }
        for (const QLineEdit* edit : view.findChildren<QLineEdit*>()) {
            if (!edit->isVisible()) continue;
            SCOPED_TRACE(edit->accessibleName().toStdString());
            EXPECT_GE(edit->height(), edit->sizeHint().height());
        }
    }

    // Tab from the sidebar through the whole screen: each control it reaches in the scrolling
    // area is in sight, whole where it fits.
    void expectTabKeepsTheFocusInSight() {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        mainView()->sectionList()->setFocus();
        for (int press = 0; press < 40; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            settle();
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            if (!mainView()->scrollArea()->widget()->isAncestorOf(focused)) continue;
            SCOPED_TRACE(std::string(focused->metaObject()->className()) + " " +
                         focused->accessibleName().toStdString());
            const QRect shown(focused->mapTo(&viewport(), QPoint(0, 0)), focused->size());
            if (shown.width() <= viewport().width() && shown.height() <= viewport().height()) {
                EXPECT_TRUE(viewport().rect().contains(shown));
            } else {
                EXPECT_TRUE(viewport().rect().intersects(shown));
            }
        }
    }
};

TEST_F(LargeFontWindow, EverySectionFitsItsWidthAndCutsNoText) {
    holdWallet();
    addLongNames();
    // The window is widened for "Import a Litecoin Core wallet (wallet.dat)…" and the network
    // choices, which can't wrap.
    showWindow();
    window->resize(window->minimumSizeHint());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_GE(window->centralWidget()->width(), 860);
    expectNothingCut(*mainView()->sectionList()->parentWidget());
    // Every title whole in the sidebar.
    SectionList& list = *mainView()->sectionList();
    EXPECT_GE(list.viewport()->width(), list.sizeHintForColumn(0));
    for (const Section section : allSections) {
        SCOPED_TRACE(title(section).toStdString());
        list.selectSection(section);
        settle();
        expectNoSidewaysScroll();
        expectNothingCut(*mainView()->screen());
        expectTabKeepsTheFocusInSight();
    }
}

TEST_F(LargeFontWindow, TheSaveAddressFormCutsNoText) {
    holdWallet();
    showWindow();
    window->resize(window->minimumSizeHint());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto& view = select<WalletView>(Section::wallet);
    QTest::keyClicks(view.toField()->lineEdit(), WalletCore::keyInfo(WalletCore::newKey()));
    SaveAddressControl& save = *view.saveControl();
    QTest::mouseClick(save.saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return save.showing(); }, test::patienceMs));
    settle();
    QTest::keyClicks(QApplication::focusWidget(), wordyName);
    settle();
    expectNothingCut(*save.popover());
}

TEST_F(LargeFontWindow, TheSavedAddressPickerCutsNoText) {
    holdWallet();
    addLongNames();
    showWindow();
    window->resize(window->minimumSizeHint());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto& view = select<WalletView>(Section::wallet);
    view.networkOption(Network::litecoin)->click();
    SavedAddressPicker& picker = *view.picker();
    QTest::mouseClick(&picker, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker.showing(); }, test::patienceMs));
    settle();
    ASSERT_FALSE(picker.rows().empty());
    expectNothingCut(*picker.popover());
}

TEST_F(LargeFontWindow, TheRenameSheetCutsNoText) {
    holdWallet();
    addLongNames();
    showWindow();
    window->resize(window->minimumSizeHint());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto& view = select<AddressBookView>(Section::addressBook);
    ASSERT_FALSE(view.rows().empty());
    QTest::mouseClick(view.rows().front()->renameButton(), Qt::LeftButton);
    RenameAddressSheet* sheet = view.renameSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    settle();
    expectNothingCut(*sheet);
    for (const AddressText* address : sheet->findChildren<AddressText*>()) {
        EXPECT_GE(address->height(), address->heightForWidth(address->width()));
    }
}

TEST_F(LargeFontWindow, OnboardingCutsNoText) {
    showWindow();
    window->resize(window->minimumSizeHint());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    settle();
    OnboardingView& view = *onboarding();
    EXPECT_LE(view.minimumSizeHint().width(), view.width());
    expectNothingCut(view);
}

// Opened without a size of its own, the window takes what its content asks for at the
// desktop's font, within the screen, its frame included.
TEST_F(LargeFontWindow, TheFirstSizeComesFromTheContentWithinTheScreen) {
    holdWallet();
    AppModel& m = startModel();
    m.setVault(prompt, cheapVault());
    window = std::make_unique<MainWindow>(m);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The free area less the window system's frame.
    const QMargins frame = window->windowHandle()->frameMargins();
    const QSize room = window->screen()->availableGeometry().size() -
                       QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize wanted = window->sizeHint().expandedTo(window->minimumSizeHint()).boundedTo(room);
    EXPECT_EQ(window->size(), wanted);
    EXPECT_GT(window->width(), 860);
    EXPECT_LE(window->width(), room.width());
    EXPECT_LE(window->height(), room.height());
}

// The fault as a user met it: the window widened and moved by itself as sections were shown
// and filled. Opened as the program opens it, it keeps its place and size through every
// section, an address typed and the key shown; what a screen grows to scrolls within it.
TEST_F(LargeFontWindow, TheWindowKeepsItsGeometryThroughEverySection) {
    const SecretBytes key = WalletCore::newKey();
    holdKeyOnly(key);
    store(QStringLiteral("address"), WalletCore::keyInfo(key));
    AppModel& m = startModel();
    m.setVault(prompt, cheapVault());
    window = std::make_unique<MainWindow>(m);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // At its narrowest, where a section that needed more would have widened it.
    window->resize(window->minimumSizeHint());
    settle();
    const QRect opened = window->geometry();
    const QSize least = window->minimumSize();
    const auto expectUnmoved = [&](const char* after) {
        settle();
        EXPECT_EQ(window->geometry(), opened) << after;
        EXPECT_EQ(window->minimumSize(), least) << after;
    };
    for (const Section section : allSections) {
        SCOPED_TRACE(title(section).toStdString());
        mainView()->sectionList()->selectSection(section);
        expectUnmoved("shown");
    }
    auto& wallet = select<WalletView>(Section::wallet);
    QTest::keyClicks(wallet.toField()->lineEdit(), taprootAddress);
    expectUnmoved("an address typed to send to");
    auto& withdraw = select<WithdrawView>(Section::withdraw);
    QTest::keyClicks(withdraw.toField()->lineEdit(), taprootAddress);
    expectUnmoved("an address typed to withdraw to");
    auto& settings = select<SettingsView>(Section::settings);
    prompt.passphrases.push_back(passphrase);
    QTest::mouseClick(settings.showKeyButton(), Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return settings.keyLabel()->isVisible(); }, test::patienceMs));
    expectUnmoved("the key shown");
}

// Placed where its frame would run past the screen's free area, the window opens inside it.
TEST_F(LargeFontWindow, TheWindowOpensWithinTheWorkArea) {
    holdWallet();
    AppModel& m = startModel();
    m.setVault(prompt, cheapVault());
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect room = screen->availableGeometry();
        SCOPED_TRACE(screen->name().toStdString());
        for (const QPoint offset :
             {QPoint(0, 20), QPoint(room.width() / 2, room.height() / 2), QPoint(-40, -40)}) {
            window = std::make_unique<MainWindow>(m);
            window->setScreen(screen);
            window->move(room.topLeft() + offset);
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
            settle();
            EXPECT_TRUE(room.contains(window->frameGeometry()))
                << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
                << window->frameGeometry().width() << "x" << window->frameGeometry().height();
            window.reset();
        }
    }
}

// At 20 pt the Server field takes its whole width where the window has room, and an address
// that fits it at the usual size shows whole.
TEST_F(LargeFontWindow, TheServerFieldShowsItsAddressWhole) {
    holdWallet();
    showWindow();
    window->resize(1400, 900);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto& settings = select<SettingsView>(Section::settings);
    settle();
    QLineEdit& field = *settings.serverField();
    EXPECT_EQ(field.width(), field.maximumWidth());
    EXPECT_LT(field.fontMetrics().horizontalAdvance(field.text()), field.width());
}

// The fault: only onboarding's column grew with the font, so at 20 pt the Server field kept its
// 320 pixels and its address scrolled. Every width the design gives holds as many characters
// at a 20-point desktop font as at the usual 13.
TEST_F(NarrowWindow, TheDesignsWidthsHoldAsMuchTextAtALargerFont) {
    const auto charactersAcross = [](const QWidget& widget, int width) {
        return width / QFontMetricsF(widget.font()).averageCharWidth();
    };
    // What each width holds, at one desktop font.
    struct Held {
        double server, tile, amount, saveForm, picker;
    };
    const auto heldAt = [&](qreal points) {
        const DesktopFont desktop(points);
        Held held{};
        AppModel& m = startModel();
        SettingsView settings(m);
        held.server =
            charactersAcross(*settings.serverField(), settings.serverField()->maximumWidth());
        WithdrawView withdraw(m);
        held.tile =
            charactersAcross(*withdraw.balanceTile(), withdraw.balanceTile()->maximumWidth());
        held.amount = charactersAcross(*withdraw.amountField()->field(),
                                       withdraw.amountField()->field()->maximumWidth());
        held.saveForm =
            charactersAcross(*withdraw.saveControl(), withdraw.saveControl()->popover()->width());
        held.picker = charactersAcross(*withdraw.picker(), withdraw.picker()->popover()->width());
        return held;
    };
    const Held usual = heldAt(13);
    const Held large = heldAt(20);
    EXPECT_NEAR(large.server, usual.server, usual.server / 10);
    EXPECT_NEAR(large.tile, usual.tile, usual.tile / 10);
    EXPECT_NEAR(large.amount, usual.amount, usual.amount / 10);
    EXPECT_NEAR(large.saveForm, usual.saveForm, usual.saveForm / 10);
    EXPECT_NEAR(large.picker, usual.picker, usual.picker / 10);
}

}  // namespace
}  // namespace kesto::test
