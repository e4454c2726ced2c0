/*
 * Offers the address book's entries for a set of networks in a popover and hands the picked one to
 * a callback. Opening refreshes the rows before the popover appears; while it is open, typing or a
 * change of the book refreshes them again. A refresh gives the column its entries, hides those the
 * search doesn't match and then settles the list's height and the line for an empty list. Keys
 * from the search field and the rows meet in one event filter, and a click or Return ends in the
 * same pick.
 */
#include "address_book_views/saved_address_picker.h"

#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

#include "address_book_views/address_search.h"
#include "address_book_views/picker_row.h"
#include "components/live_label.h"
#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/popover.h"
#include "components/text_style.h"
#include "components/trimming.h"
#include "components/view_style.h"
#include "components/wrapped_label.h"
#include "model/app_model.h"

namespace kesto {
namespace {

constexpr int popoverWidth = 360;
constexpr int listMaximumHeight = 300;

// A row shows one address of one network: only its name changes in place.
QString pickerRowKey(const SavedAddress& entry) {
    // A renamed entry keeps its key and so its row. A changed address or network gives another
    // key, and with it another row.
    return entry.id.toString() + u' ' + entry.address + u' ' + rawText(entry.network);
}

}  // namespace

SavedAddressPicker::SavedAddressPicker(AppModel& model, std::set<Network> networks,
                                       PickHandler onPick, QWidget* parent)
    : QPushButton(QIcon::fromTheme(QStringLiteral("x-office-address-book-symbolic")),
                  QStringLiteral("Saved addresses"), parent),
      model_(model),
      networks_(std::move(networks)),
      onPick_(std::move(onPick)),
      popover_(new Popover(*this, QStringLiteral("Saved addresses"))),
      search_(new QLineEdit(popover_)),
      scroll_(new QScrollArea(popover_)),
      column_(new KeyedRows<PickerRow>(3, RowColumn::Dividers::drawn, RowColumn::Making::inReach)),
      empty_(new LiveLabel(popover_)) {
    makeLinkStyled(*this);
    setToolTip(QStringLiteral("Pick an address from your address book"));
    setAccessibleDescription(QStringLiteral("Shows your saved addresses to pick from"));

    setUpAddressSearch(*search_);

    column_->setFocusFallbacks({search_});
    scroll_->setWidget(column_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab goes from the search field straight to the rows.
    scroll_->setFocusPolicy(Qt::NoFocus);

    empty_->setFont(styledFont(TextStyle::callout, font()));
    empty_->setContentsMargins(0, 6, 0, 6);
    PaletteTint::apply(*empty_, QPalette::WindowText, Palette::secondaryInk);

    popover_->setFixedWidth(designWidth(popoverWidth, font()));
    auto* layout = new QVBoxLayout(popover_);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(search_);
    layout->addWidget(scroll_);
    layout->addWidget(empty_);

    // The rows get the same filter when they are made in `refresh`, so the arrow keys work across
    // the field and the list.
    search_->installEventFilter(this);
    connect(this, &QPushButton::clicked, this, &SavedAddressPicker::open);
    // A closed popover is brought up to date when it opens again. This also keeps a pick from
    // removing the row whose click is still being handled.
    connect(search_, &QLineEdit::textChanged, this, &SavedAddressPicker::refreshIfShowing);
    connect(&model_, &AppModel::addressBookChanged, this, &SavedAddressPicker::refreshIfShowing);
}

bool SavedAddressPicker::showing() const {
    return popover_->isVisible();
}

std::vector<PickerRow*> SavedAddressPicker::rows() const {
    return column_->shownRows();
}

QString SavedAddressPicker::query() const {
    return search_->text();
}

void SavedAddressPicker::open() {
    // Changes that came while the popover was closed were skipped, so the rows must be brought up
    // to date before it shows.
    refresh();
    popover_->showAtAnchor();
    search_->setFocus();
}

void SavedAddressPicker::refreshIfShowing() {
    if (showing()) refresh();
}

void SavedAddressPicker::refresh() {
    const AddressBook& book = model_.addressBook();
    // The column is given the entries without regard to the search text. The search below only
    // filters them by key, so typing hides and shows rows instead of changing which entries the
    // column holds.
    column_->show(
        book.entriesMatching(QString(), networks_), pickerRowKey,
        [this](const SavedAddress& entry) {
            auto* row = new PickerRow(entry, column_);
            // The row's entry as it is when picked: the pick hides the popover first.
            connect(row, &PickerRow::clicked, this,
                    [this, row] { pick(SavedAddress(row->entry())); });
            row->installEventFilter(this);
            return row;
        },
        [](PickerRow& row, const SavedAddress& entry) { row.setEntry(entry); });
    // The matching entries go through the same key function as the rows, which is what lets the
    // filter find them.
    QSet<QString> kept;
    for (const SavedAddress& entry : book.entriesMatching(search_->text(), networks_)) {
        kept.insert(pickerRowKey(entry));
    }
    column_->filter([&kept](const QString& key) { return kept.contains(key); });
    const bool none = column_->shownCount() == 0;

    scroll_->setVisible(!none);
    // The list is as high as its rows up to the limit and scrolls beyond it: rows of 120 in all
    // give 120, rows of 900 give 300.
    scroll_->setFixedHeight(qMin(listMaximumHeight, column_->sizeHint().height()));
    // A search that finds nothing is said as it comes: the keyboard stays in the search field.
    const QString empty = emptyText();
    const bool noMatch = none && !trimmedOfSpacesAndTabs(search_->text()).isEmpty();
    // The line is said only when its text is new or it was hidden. A refresh that finds the same
    // line already shown takes the other branch and doesn't say it again.
    if (noMatch && (empty != empty_->text() || empty_->isHidden())) {
        empty_->say(empty);
    } else {
        empty_->setText(empty);
    }
    empty_->setVisible(none);
    // `open` refreshes before the popover is visible, so there is nothing to resize then.
    if (showing()) popover_->adjustSize();
}

bool SavedAddressPicker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QPushButton::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keypad keys carry a modifier of their own, which is ignored here so that the keypad's Enter
    // and arrows work too. With Shift, Ctrl or the like, the key is left to the focused widget.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    // The rows made: those around a focused row always are.
    const std::vector<PickerRow*> rows = column_->shownRows();
    const auto row = std::find(rows.begin(), rows.end(), watched);
    // The index is -1 for the search field, which places it just before row 0.
    const std::ptrdiff_t at = row == rows.end() ? -1 : row - rows.begin();
    if (watched != search_ && at < 0) return false;
    switch (key->key()) {
        case Qt::Key_Down:
            // From the search field -1 + 1 picks row 0. On the last of three rows 3 < 3 fails, so
            // the focus stays and the key is still used up. `std::ssize` is signed, which keeps
            // the comparison right for -1.
            if (at + 1 < std::ssize(rows)) focusRow(rows[static_cast<std::size_t>(at + 1)]);
            return true;
        case Qt::Key_Up:
            // Up in the search field is left to the field itself.
            if (at < 0) return false;
            if (at == 0) {
                search_->setFocus();
            } else {
                focusRow(rows[static_cast<std::size_t>(at - 1)]);
            }
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (rows.empty()) return false;
            // Copied: the pick rebuilds the rows.
            pick(SavedAddress(
                rows[static_cast<std::size_t>(std::max<std::ptrdiff_t>(at, 0))]->entry()));
            return true;
        default:
            return false;
    }
}

void SavedAddressPicker::focusRow(PickerRow* row) {
    row->setFocus(Qt::TabFocusReason);
    scroll_->ensureWidgetVisible(row);
}

// The callback runs while the popover is still open, so `entry` must not refer into a row, which a
// refresh could remove; both callers pass a copy. Hiding comes before clearing because clearing
// emits `textChanged`, which is ignored once the popover is hidden.
void SavedAddressPicker::pick(const SavedAddress& entry) {
    onPick_(entry);
    popover_->hide();
    search_->clear();
}

QString SavedAddressPicker::emptyText() const {
    const QString query = search_->text();
    if (!trimmedOfSpacesAndTabs(query).isEmpty()) {
        return noAddressMatches(query);
    }
    // The network is named only when there is exactly one; with two or more the sentence speaks of
    // saved addresses in general.
    const QString network =
        networks_.size() == 1 ? displayName(*networks_.begin()) + u' ' : QString();
    return QStringLiteral("No saved ") + network +
           QStringLiteral(
               "addresses yet. Enter one above and choose Save address\u2026, or add "
               "one in Address Book.");
}

}  // namespace kesto
