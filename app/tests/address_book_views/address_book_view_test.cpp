#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "address_book_views/address_book_view.h"
#include "address_book_views/address_row.h"
#include "address_book_views/name_field.h"
#include "address_book_views/picker_row.h"
#include "address_book_views/rename_address_sheet.h"
#include "address_book_views/saved_address_picker.h"
#include "components/address_text.h"
#include "components/copy_button.h"
#include "components/elided_label.h"
#include "components/field.h"
#include "components/network_choice.h"
#include "components/result_line.h"
#include "view_fixture.h"

// The Address Book section, used as a user does: add, search, copy, rename, delete.

namespace kesto::test {
namespace {

using Names = std::vector<QString>;

class Screen : public ViewTest {
  protected:
    AddressBookView& showScreen() {
        view = std::make_unique<AddressBookView>(*model);
        view->resize(720, 900);
        view->show();
        return *view;
    }

    void TearDown() override {
        view.reset();
        ViewTest::TearDown();
    }

    QLineEdit* nameEdit() const { return view->nameField()->field()->lineEdit(); }
    QLineEdit* addressEdit() const { return view->addressField()->lineEdit(); }

    void type(const QString& name, const QString& address) {
        nameEdit()->clear();
        QTest::keyClicks(nameEdit(), name);
        addressEdit()->clear();
        QTest::keyClicks(addressEdit(), address);
    }

    Names rowNames() const {
        Names names;
        for (const AddressRow* row : view->rows()) names.push_back(row->entry().name);
        return names;
    }

    AddressRow* row(const QString& name) const {
        for (AddressRow* row : view->rows()) {
            if (row->entry().name == name) return row;
        }
        ADD_FAILURE() << "no row " << name.toStdString();
        return nullptr;
    }

    static std::optional<ActionResult> resultOf(const ResultLine* line) { return line->result(); }

    static QAbstractButton* buttonOf(const QMessageBox& box, const QString& text) {
        for (QAbstractButton* button : box.buttons()) {
            if (button->text() == text) return button;
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }

    std::unique_ptr<AddressBookView> view;
};

TEST_F(Screen, AnEmptyBookHasNoSearchAndSaysNoneYet) {
    showScreen();
    EXPECT_FALSE(view->searchField()->isVisible());
    EXPECT_TRUE(view->emptyLine()->isVisible());
    EXPECT_EQ(view->emptyLine()->text(), u"None yet."_s);
    EXPECT_EQ(view->counter()->text(), u"0 of 200"_s);
    EXPECT_TRUE(view->rows().empty());
    EXPECT_FALSE(view->saveButton()->isEnabled());
    EXPECT_EQ(view->networkChoice()->network(), Network::litecoin);
    EXPECT_EQ(addressEdit()->placeholderText(), u"ltc1\u2026"_s);

    const auto labels = view->findChildren<QLabel*>();
    EXPECT_TRUE(std::ranges::any_of(labels, [](const QLabel* label) {
        return label->text() ==
               u"Addresses you pay often, saved under a name on this computer. Pick them from "
               "Send and Withdraw; the review before signing shows the name next to the full "
               "address."_s;
    }));
}

TEST_F(Screen, EnablesSaveOnlyForANameAValidAddressAndRoomInTheBook) {
    showScreen();
    struct Case {
        QString name;
        QString address;
        bool enabled;
        QString problem;  // empty: no caption
    };
    const Case cases[] = {
        {u"Shop"_s, segwitAddress, true, u""_s},
        {u"  Shop\t"_s, u"  "_s + legacyAddress + u" "_s, true, u""_s},
        {u" \t "_s, segwitAddress, false, u""_s},
        {u"Shop"_s, u" \t "_s, false, u""_s},
        {u"Shop"_s, u"hello"_s, false,
         u"That isn't a Litecoin address this wallet can pay: invalid character \"l\""_s},
        {u"Shop"_s, u"mwXn5Vhicdav8Av3KMokx4YNuHoGRKxtWs"_s, false,
         u"That isn't a Litecoin address this wallet can pay: address is for a different "
         "network"_s},
    };
    for (const Case& c : cases) {
        type(c.name, c.address);
        EXPECT_EQ(view->saveButton()->isEnabled(), c.enabled) << c.address.toStdString();
        EXPECT_EQ(view->problemCaption()->isVisible(), !c.problem.isEmpty())
            << c.address.toStdString();
        if (!c.problem.isEmpty()) EXPECT_EQ(view->problemCaption()->text(), c.problem);
    }

    fill(AddressBook::maxEntries);
    type(u"Shop"_s, segwitAddress);
    EXPECT_FALSE(view->saveButton()->isEnabled());
    EXPECT_EQ(view->counter()->text(), u"200 of 200"_s);
}

TEST_F(Screen, AddsAnAddressThatThePickerThenOffers) {
    showScreen();
    view->networkChoice()->segment(Network::kesto)->click();
    type(u"  Exchange "_s, u" "_s + segwitAddress.toUpper());
    QTest::mouseClick(view->saveButton(), Qt::LeftButton);

    EXPECT_EQ(resultOf(view->addResultLine()),
              (ActionResult{true, u"Saved \u201cExchange\u201d."_s}));
    EXPECT_EQ(nameEdit()->text(), u""_s);
    EXPECT_EQ(addressEdit()->text(), u""_s);
    EXPECT_EQ(view->networkChoice()->network(), Network::kesto);
    EXPECT_EQ(rowNames(), (Names{u"Exchange"_s}));
    EXPECT_EQ(view->counter()->text(), u"1 of 200"_s);
    EXPECT_TRUE(view->searchField()->isVisible());
    EXPECT_FALSE(view->emptyLine()->isVisible());

    ASSERT_EQ(model->addressBook().entries.size(), 1u);
    const SavedAddress& saved = model->addressBook().entries[0];
    EXPECT_EQ(saved.address, segwitAddress);
    EXPECT_EQ(saved.network, Network::kesto);
    EXPECT_EQ(bookInTheFile(), model->addressBook());

    std::optional<SavedAddress> picked;
    SavedAddressPicker picker(*model, {Network::kesto},
                              [&](const SavedAddress& entry) { picked = entry; });
    picker.show();
    picker.click();
    ASSERT_EQ(picker.rows().size(), 1u);
    QTest::mouseClick(picker.rows().front(), Qt::LeftButton);
    EXPECT_EQ(picked, saved);
}

// A keyboard user saves with Space on "Save address", which the emptied form then turns off:
// the focus starts the next entry instead of jumping down the screen.
TEST_F(Screen, AfterSavingTheFocusStartsTheNextEntry) {
    showScreen();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    type(u"Shop"_s, legacyAddress);
    view->saveButton()->setFocus();
    QTest::keyClick(view->saveButton(), Qt::Key_Space);
    EXPECT_EQ(rowNames(), (Names{u"Shop"_s}));
    EXPECT_FALSE(view->saveButton()->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), nameEdit());
}

// A name too long for the row gives way: cut at its end, the tag and the buttons beside it
// in full, and the whole name still read out.
TEST_F(Screen, ALongNameIsCutToItsRowAndReadOutWhole) {
    const QString longest = QString(60, u'W');
    add(longest, legacyAddress);
    add(u"Shop"_s, segwitAddress);
    showScreen();
    view->resize(560, 900);
    QCoreApplication::processEvents();
    EXPECT_LE(view->minimumSizeHint().width(), 560);
    for (const AddressRow* shown : view->rows()) {
        const ElidedLabel& name = *shown->nameLabel();
        SCOPED_TRACE(name.fullText().toStdString());
        if (name.fullText() == longest) {
            EXPECT_TRUE(name.text().endsWith(u'\u2026'));
        } else {
            EXPECT_EQ(name.text(), u"Shop"_s);
        }
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(shown->nameLabel());
        EXPECT_EQ(read->text(QAccessible::Name), name.fullText());
        for (const QWidget* button : std::initializer_list<const QWidget*>{
                 shown->copyButton(), shown->renameButton(), shown->deleteButton()}) {
            EXPECT_LE(button->mapTo(view.get(), QPoint(button->width(), 0)).x(), view->width());
        }
        QAccessibleInterface* address = QAccessible::queryAccessibleInterface(shown->addressText());
        EXPECT_EQ(address->text(QAccessible::Name), shown->entry().address);
        EXPECT_EQ(address->text(QAccessible::Description), u"Address"_s);
    }
}

TEST_F(Screen, AFailedAddKeepsWhatWasTyped) {
    add(u"Exchange"_s, segwitAddress);
    showScreen();
    type(u"Again"_s, segwitAddress.toUpper());
    view->saveButton()->click();
    EXPECT_EQ(resultOf(view->addResultLine()),
              (ActionResult{false,
                            u"This Litecoin address is already saved as \u201cExchange\u201d."_s}));
    EXPECT_EQ(nameEdit()->text(), u"Again"_s);
    EXPECT_EQ(addressEdit()->text(), segwitAddress.toUpper());
    EXPECT_EQ(model->addressBook().entries.size(), 1u);

    blockTheBookFolder();
    type(u"Shop"_s, legacyAddress);
    view->saveButton()->click();
    EXPECT_EQ(resultOf(view->addResultLine()),
              (ActionResult{false, u"The address book's folder "_s + bookFolder() +
                                       u" couldn't be created."_s}));
    EXPECT_EQ(model->addressBook().entries.size(), 1u);
    EXPECT_EQ(rowNames(), (Names{u"Exchange"_s}));
}

TEST_F(Screen, ListsEveryNetworkByNameAndSearches) {
    add(u"shop 10"_s, legacyAddress, Network::litecoin);
    add(u"Shop 2"_s, scriptAddress, Network::kesto);
    add(u"Exchange"_s, segwitAddress, Network::kesto);
    showScreen();
    EXPECT_EQ(rowNames(), (Names{u"Exchange"_s, u"Shop 2"_s, u"shop 10"_s}));

    const AddressRow* exchange = row(u"Exchange"_s);
    EXPECT_EQ(exchange->labelBlock()->accessibleName(),
              u"Exchange, KESTO address "_s + segwitAddress);
    EXPECT_EQ(exchange->addressText()->address(), segwitAddress);
    EXPECT_EQ(exchange->copyButton()->accessibleName(), u"Copy the address of Exchange"_s);
    EXPECT_EQ(exchange->renameButton()->accessibleName(), u"Rename Exchange"_s);
    EXPECT_EQ(exchange->deleteButton()->accessibleName(), u"Delete Exchange"_s);
    EXPECT_EQ(exchange->deleteButton()->toolTip(), u"Delete"_s);

    QTest::keyClicks(view->searchField(), u"SHOP"_s);
    EXPECT_EQ(rowNames(), (Names{u"Shop 2"_s, u"shop 10"_s}));
    view->searchField()->setText(u"RibPeA"_s);
    EXPECT_EQ(rowNames(), (Names{u"shop 10"_s}));
    view->searchField()->setText(u"  nowhere "_s);
    EXPECT_EQ(rowNames(), Names{});
    EXPECT_EQ(view->emptyLine()->text(), u"No saved address matches \u201c  nowhere \u201d."_s);
    EXPECT_EQ(view->counter()->text(), u"3 of 200"_s);
    view->searchField()->clear();
    EXPECT_EQ(rowNames().size(), 3u);
    EXPECT_FALSE(view->emptyLine()->isVisible());
}

TEST_F(Screen, CopiesAnAddress) {
    add(u"Exchange"_s, segwitAddress);
    showScreen();
    QTest::mouseClick(row(u"Exchange"_s)->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), segwitAddress);
}

TEST_F(Screen, RenamesInASheet) {
    const SavedAddress shop = add(u"Shop"_s, legacyAddress);
    showScreen();
    QTest::mouseClick(row(u"Shop"_s)->renameButton(), Qt::LeftButton);
    RenameAddressSheet* sheet = view->renameSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->width(), 460);
    QLineEdit* edit = sheet->nameField()->field()->lineEdit();
    EXPECT_EQ(edit->text(), u"Shop"_s);
    EXPECT_EQ(sheet->nameField()->counter()->text(), u"4 of 60 characters"_s);

    edit->setText(u"  \t"_s);
    EXPECT_FALSE(sheet->renameButton()->isEnabled());
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());

    edit->setText(u" Corner shop "_s);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(view->renameSheet(), nullptr);
    EXPECT_EQ(rowNames(), (Names{u"Corner shop"_s}));
    SavedAddress renamed = shop;
    renamed.name = u"Corner shop"_s;
    EXPECT_EQ(model->addressBook().entries, (std::vector<SavedAddress>{renamed}));
    EXPECT_EQ(bookInTheFile(), model->addressBook());
}

TEST_F(Screen, EscapeAndCancelLeaveTheNameAlone) {
    add(u"Shop"_s, legacyAddress);
    showScreen();
    for (const bool escape : {true, false}) {
        row(u"Shop"_s)->renameButton()->click();
        RenameAddressSheet* sheet = view->renameSheet();
        ASSERT_NE(sheet, nullptr);
        sheet->nameField()->setName(u"Other"_s);
        if (escape) {
            QTest::keyClick(sheet->nameField()->field()->lineEdit(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        }
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(view->renameSheet(), nullptr);
    }
    EXPECT_EQ(rowNames(), (Names{u"Shop"_s}));
}

TEST_F(Screen, ReturnOnAFocusedCancelStillRenames) {
    add(u"Shop"_s, legacyAddress);
    showScreen();
    row(u"Shop"_s)->renameButton()->click();
    RenameAddressSheet* sheet = view->renameSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->nameField()->setName(u"Other"_s);
    sheet->cancelButton()->setFocus();
    QTest::keyClick(sheet->cancelButton(), Qt::Key_Return);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(rowNames(), (Names{u"Other"_s}));
}

TEST_F(Screen, RenamingAnEntryDeletedMeanwhileKeepsTheSheetOpen) {
    const SavedAddress shop = add(u"Shop"_s, legacyAddress);
    showScreen();
    row(u"Shop"_s)->contextMenu()->actions().at(0)->trigger();
    RenameAddressSheet* sheet = view->renameSheet();
    ASSERT_NE(sheet, nullptr);
    model->deleteSavedAddress(shop.id);
    sheet->nameField()->setName(u"Other"_s);
    sheet->renameButton()->click();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->resultLine()->result(),
              (ActionResult{false, u"That address is no longer in the address book."_s}));
    EXPECT_TRUE(model->addressBook().entries.empty());
}

TEST_F(Screen, DeletesOnlyAfterTheConfirmation) {
    add(u"Shop"_s, legacyAddress);
    const SavedAddress exchange = add(u"Exchange"_s, segwitAddress);
    showScreen();

    QTest::mouseClick(row(u"Shop"_s)->deleteButton(), Qt::LeftButton);
    QMessageBox* confirmation = view->deleteConfirmation();
    ASSERT_NE(confirmation, nullptr);
    ASSERT_TRUE(confirmation->isVisible());
    EXPECT_EQ(confirmation->text(), u"Delete \u201cShop\u201d?"_s);
    EXPECT_EQ(confirmation->informativeText(),
              u"Shop will be removed from your address book. Payments already made aren't "
              "affected."_s);
    QTest::keyClick(confirmation, Qt::Key_Escape);
    EXPECT_FALSE(confirmation->isVisible());
    EXPECT_EQ(view->deleteConfirmation(), nullptr);
    EXPECT_EQ(rowNames(), (Names{u"Exchange"_s, u"Shop"_s}));

    row(u"Shop"_s)->contextMenu()->actions().at(1)->trigger();
    confirmation = view->deleteConfirmation();
    ASSERT_NE(confirmation, nullptr);
    QTest::mouseClick(buttonOf(*confirmation, u"Delete"_s), Qt::LeftButton);
    EXPECT_EQ(view->deleteConfirmation(), nullptr);
    EXPECT_EQ(rowNames(), (Names{u"Exchange"_s}));
    EXPECT_EQ(model->addressBook().entries, (std::vector<SavedAddress>{exchange}));
    EXPECT_EQ(bookInTheFile(), model->addressBook());
    EXPECT_EQ(view->counter()->text(), u"1 of 200"_s);
}

// The safe answer is the default: Return cancels wherever the focus is, and only a press of
// "Delete" itself (a click, or Space on it) deletes.
TEST_F(Screen, ReturnInTheConfirmationCancelsWhereverTheFocusIs) {
    add(u"Shop"_s, legacyAddress);
    showScreen();
    for (const bool focusOnDelete : {false, true}) {
        SCOPED_TRACE(focusOnDelete ? "focus on Delete" : "focus as opened");
        row(u"Shop"_s)->deleteButton()->click();
        QMessageBox* confirmation = view->deleteConfirmation();
        ASSERT_NE(confirmation, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(confirmation));
        QAbstractButton* cancel = confirmation->escapeButton();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), u"Cancel"_s);
        EXPECT_EQ(confirmation->defaultButton(), cancel);
        EXPECT_EQ(QApplication::focusWidget(), cancel);
        QAbstractButton* remove = buttonOf(*confirmation, u"Delete"_s);
        ASSERT_NE(remove, nullptr);
        EXPECT_EQ(confirmation->buttonRole(remove), QMessageBox::DestructiveRole);
        if (focusOnDelete) remove->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(view->deleteConfirmation(), nullptr);
        EXPECT_EQ(rowNames(), (Names{u"Shop"_s}));
    }

    row(u"Shop"_s)->deleteButton()->click();
    QMessageBox* confirmation = view->deleteConfirmation();
    ASSERT_NE(confirmation, nullptr);
    QAbstractButton* remove = buttonOf(*confirmation, u"Delete"_s);
    remove->setFocus();
    QTest::keyClick(remove, Qt::Key_Space);
    EXPECT_EQ(view->deleteConfirmation(), nullptr);
    EXPECT_TRUE(model->addressBook().entries.empty());
    EXPECT_EQ(view->emptyLine()->text(), u"None yet."_s);
}

TEST_F(Screen, AFailedDeleteShowsItsSentenceAndTheNextDeleteClearsIt) {
    const SavedAddress shop = add(u"Shop"_s, legacyAddress);
    showScreen();
    blockTheBookFolder();
    view->deleteEntry(shop);
    EXPECT_EQ(resultOf(view->listResultLine()),
              (ActionResult{false, u"The address book's folder "_s + bookFolder() +
                                       u" couldn't be created."_s}));
    EXPECT_EQ(rowNames(), (Names{u"Shop"_s}));

    // Deleting what is already gone still writes the book, and succeeds.
    removeBookFolder();
    view->deleteEntry(SavedAddress{QUuid::createUuid(), u"Gone"_s, segwitAddress, Network::litecoin,
                                   QDateTime::currentDateTimeUtc()});
    EXPECT_EQ(resultOf(view->listResultLine()), std::nullopt);
    EXPECT_EQ(bookInTheFile(), model->addressBook());
    EXPECT_EQ(rowNames(), (Names{u"Shop"_s}));
}

// The file a user had, but that this version can't read, loads as an empty book: the first
// address saved must not wipe it out.
TEST_F(Screen, KeepsAnUnreadableFileWhenTheFirstAddressIsSaved) {
    const QByteArray unreadable = R"({"entries": [{"name": "From a newer version"}]})";
    ASSERT_TRUE(QDir().mkpath(bookFolder()));
    {
        QFile file(AddressBook::fileURL());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(unreadable);
    }
    restartModel();
    showScreen();
    EXPECT_EQ(view->emptyLine()->text(), u"None yet."_s);

    type(u"Shop"_s, legacyAddress);
    view->saveButton()->click();
    EXPECT_EQ(bookInTheFile(), model->addressBook());
    QFile kept(AddressBook::fileURL() + u".unreadable"_s);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), unreadable);
}

// Two entries of one id in the file: deleting one leaves the other.
TEST_F(Screen, DeletesOneOfTwoEntriesThatCameWithTheSameId) {
    const SavedAddress shop = add(u"Shop"_s, legacyAddress);
    add(u"Exchange"_s, segwitAddress);
    AddressBook book = model->addressBook();
    book.entries[1].id = shop.id;
    book.save(AddressBook::fileURL());
    restartModel();
    showScreen();
    ASSERT_EQ(rowNames(), (Names{u"Exchange"_s, u"Shop"_s}));

    row(u"Shop"_s)->deleteButton()->click();
    ASSERT_NE(view->deleteConfirmation(), nullptr);
    buttonOf(*view->deleteConfirmation(), u"Delete"_s)->click();
    EXPECT_EQ(rowNames(), (Names{u"Exchange"_s}));
    EXPECT_EQ(bookInTheFile(), model->addressBook());
}

TEST_F(Screen, FollowsChangesMadeElsewhere) {
    showScreen();
    add(u"From the send form"_s, legacyAddress);
    EXPECT_EQ(rowNames(), (Names{u"From the send form"_s}));
    EXPECT_EQ(view->counter()->text(), u"1 of 200"_s);
    EXPECT_TRUE(view->searchField()->isVisible());
}

}  // namespace
}  // namespace kesto::test
