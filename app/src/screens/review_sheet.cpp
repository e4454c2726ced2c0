/*
 * Shows the plan of a payment as rows with a note and a fee warning, and carries its signing
 * through to an outcome. A model change runs redraw, which rebuilds the rows when they differ from
 * shownLines_ and refreshes the note and the sign button. Signing goes through confirm, whose
 * callbacks write signing_, error_ and sentTxid_; showState derives the buttons and result lines
 * from these. Both paths end in fitHeight, because the sheet's width is fixed and its height
 * follows the content.
 */
#include "screens/review_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

#include <exception>
#include <limits>
#include <utility>

#include "components/action_result.h"
#include "components/address_text.h"
#include "components/awaited_action.h"
#include "components/litecoin_coin_view.h"
#include "components/network_colours.h"
#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/prominent_button.h"
#include "components/result_line.h"
#include "components/sheet_layout.h"
#include "components/symbol_image.h"
#include "components/text_style.h"
#include "components/tinted_glyph.h"
#include "components/view_style.h"
#include "components/word_wrap_label.h"
#include "components/wrapped_label.h"
#include "model/app_model.h"
#include "model/bridge_terms.h"
#include "services/amounts.h"
#include "services/core_client/wallet_core.h"
#include "services/detached_task.h"
#include "services/user_error.h"

namespace kesto {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int sheetWidth = 520;
constexpr int margin = 24;

const QString signText = QStringLiteral("Sign with passphrase");
const QString signingText = QStringLiteral("Signing…");
const QString signIcon = QStringLiteral("dialog-password-symbolic");

// A QLabel, or a WordWrapLabel for text that wraps.
template <typename Label = QLabel>
QLabel* textLabel(const QString& text, const QFont& font, const DynamicColor& colour,
                  QWidget* parent) {
    auto* label = new Label(text, parent);
    // Plain text, so that a string with markup characters in it, such as a saved name, shows them
    // as they are instead of being parsed as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    PaletteTint::apply(*label, QPalette::WindowText, colour);
    return label;
}

// An amount at the end of a row: on one line where the row has room for it, else broken at its
// spaces (a dollar amount beside LTC, at a large text size) rather than cut at the sheet's edge.
class AmountLabel : public WordWrapLabel {
  public:
    AmountLabel(const QString& amount, bool strong, QWidget* parent)
        : WordWrapLabel(amount, parent) {
        setObjectName(QStringLiteral("amount"));
        setTextFormat(Qt::PlainText);
        QFont shown = Palette::mono();
        shown.setBold(strong);
        setFont(shown);
        PaletteTint::apply(*this, QPalette::WindowText, Palette::ink);
        setAlignment(Qt::AlignRight | Qt::AlignTop);
        // By mouse alone: QLabel then takes the focus on a click but not on Tab, which leaves the
        // row as the one Tab stop.
        setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    // A wrapping label would ask for a fifth of a line; this one asks for its whole line.
    QSize sizeHint() const override {
        const QMargins margins = contentsMargins();
        // margin() is QLabel's own here and hides the constant of the same name above. One pixel
        // is added over the measured width: text 90 wide without margins asks for 91, so rounding
        // doesn't push it onto a second line.
        const int width = fontMetrics().horizontalAdvance(text()) + margins.left() +
                          margins.right() + 2 * margin() + 1;
        return {width, heightForWidth(width)};
    }
};

// The lines' backing: a rounded rectangle in the payment's network's background colour.
class LinesPanel : public QWidget {
  public:
    LinesPanel(Network network, QWidget* parent) : QWidget(parent), network_(network) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        // The colour is resolved at each paint rather than stored, so a repaint after a palette
        // change picks up the new one.
        painter.fillPath(shape, networkColours(network_).background.on(*this));
    }

  private:
    Network network_;
};

// The address-book entry an output's address is saved under, with a warning when the entry is
// for the other network. A name too long for the line is cut at its end; the warning after it
// stays whole.
class SavedNameLine : public QWidget {
  public:
    SavedNameLine(const SavedAddress& entry, Network expected, QWidget* parent)
        : QWidget(parent), name_(entry.name) {
        setObjectName(QStringLiteral("savedName"));
        const bool matches = entry.network == expected;
        const DynamicColor colour = matches ? networkColours(entry.network).text : Palette::danger;
        QFont font = styledFont(TextStyle::callout, this->font());
        font.setWeight(QFont::Medium);
        setFont(font);
        if (matches) {
            setAccessibleName(QStringLiteral("This address is saved in your address book as ") +
                              entry.name);
        } else {
            // Set before savedAs is first called, since savedAs appends it. It stays empty when
            // the networks match, and the line then ends at the closing quote.
            after_ = QStringLiteral(", but for ") + displayName(entry.network) +
                     QStringLiteral(", not ") + displayName(expected);
            setAccessibleName(savedAs(entry.name));
        }
        // The accessible names set above hold the full name, so cutting the visible text later
        // doesn't shorten what a screen reader says.
        auto* symbol = new SymbolImage(matches ? QStringLiteral("x-office-address-book-symbolic")
                                               : QStringLiteral("dialog-warning-symbolic"),
                                       colour, this);
        label_ = textLabel<WordWrapLabel>(savedAs(entry.name), font, colour, this);
        // Its width is the line's, whatever the name: the name is cut to it.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // A new QSizePolicy starts without height-for-width. With it on, the layout asks the label
        // how tall it is at its given width, which wrapped text needs.
        policy.setHeightForWidth(true);
        label_->setSizePolicy(policy);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        layout->addWidget(symbol, 0, Qt::AlignTop);
        layout->addWidget(label_, 1);
    }

  protected:
    // Starts from name_ and not from the label's text, so a line made wider gets back letters it
    // lost when narrow. The layout has already placed the label when this event arrives, so
    // label_->width() is the new width.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const QFontMetrics metrics(label_->font());
        const int room = label_->width() - metrics.horizontalAdvance(savedAs(QString()));
        // The warning wraps under the name where both don't fit one line.
        const int roomBesideWarning = room - metrics.horizontalAdvance(after_);
        const QString shown = metrics.elidedText(
            name_, Qt::ElideRight,
            metrics.horizontalAdvance(name_) <= roomBesideWarning ? roomBesideWarning : room);
        // Setting a text makes the layout work again, so an unchanged one is left alone.
        if (label_->text() != savedAs(shown)) label_->setText(savedAs(shown));
    }

  private:
    QString savedAs(const QString& name) const {
        return QStringLiteral("Saved as “") + name + QStringLiteral("”") + after_;
    }

    QString name_;
    QString after_;
    QLabel* label_;
};

// One line of the panel as one stop of Tab, named by everything it shows, so that a screen
// reader reads the amounts and the fee where they stand.
class LineRow : public QWidget {
  public:
    LineRow(const QString& name, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("line"));
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(name);
    }

  protected:
    void focusInEvent(QFocusEvent* event) override {
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QWidget::focusOutEvent(event);
        update();
    }
    void paintEvent(QPaintEvent*) override {
        // The frame depends on the focus alone, which is why both focus handlers ask for a
        // repaint.
        if (!hasFocus()) return;
        QPainter painter(this);
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
};

// Fits nouns that take a plain "s": 1 gives "1 coin", while 0 and 12 give "0 coins" and "12
// coins".
QString plural(qint64 count, const QString& noun) {
    return QString::number(count) + QLatin1Char(' ') + noun +
           (count == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

// Members are initialised in the order the header declares them: payment_ has to come before
// panel_, which reads its network, and panel_ before panelLayout_, which is installed on it. The
// body reads payment_, as the parameter has been moved from.
ReviewSheet::ReviewSheet(AppModel& model, PendingPayment payment, QWidget* parent)
    : QDialog(parent),
      model_(model),
      payment_(std::move(payment)),
      panel_(new LinesPanel(payment_.network, this)),
      panelLayout_(new QVBoxLayout(panel_)),
      note_(new WrappedLabel(this)),
      feeWarning_(new WordWrapLabel(this)),
      sentLine_(new ResultLine(this)),
      errorLine_(new ResultLine(this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)),
      sign_(new ProminentButton(signText, this)),
      done_(new ProminentButton(QStringLiteral("Done"), this)) {
    setWindowTitle(payment_.title());
    setModal(true);

    QWidget* picture = nullptr;
    switch (payment_.network) {
        case Network::kesto:
            picture =
                new SymbolImage(QStringLiteral("thunderbolt-symbolic"), Palette::kestoAccent, this);
            picture->setFixedSize(30, 30);
            break;
        case Network::litecoin:
            picture = new LitecoinCoinView(30, this);
            break;
    }
    // The switch has no default, so a Network value without a case would leave picture null here.
    picture->setObjectName(QStringLiteral("picture"));
    QLabel* title = textLabel(payment_.title(), sheetTitleFont(font()), Palette::ink, this);
    title->setObjectName(QStringLiteral("title"));
    QLabel* caption = textLabel<WordWrapLabel>(
        QStringLiteral("Check every line. Your passphrase signs exactly this."), font(),
        Palette::secondaryInk, this);
    caption->setObjectName(QStringLiteral("caption"));
    auto* headings = new QVBoxLayout;
    headings->setSpacing(2);
    headings->addWidget(title);
    headings->addWidget(caption);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(picture, 0, Qt::AlignVCenter);
    header->addLayout(headings, 1);

    panel_->setObjectName(QStringLiteral("lines"));
    panelLayout_->setContentsMargins(14, 0, 14, 0);
    panelLayout_->setSpacing(0);

    note_->setObjectName(QStringLiteral("note"));
    note_->setTextFormat(Qt::PlainText);
    note_->setFont(styledFont(TextStyle::callout, font()));
    PaletteTint::apply(*note_, QPalette::WindowText, Palette::secondaryInk);

    feeWarning_->setObjectName(QStringLiteral("feeWarning"));
    feeWarning_->setTextFormat(Qt::PlainText);
    PaletteTint::apply(*feeWarning_, QPalette::WindowText, Palette::ink);
    // Worked out once, because it depends on the payment alone and not on the model. An empty text
    // stands for no warning, and showState hides the label by it.
    feeWarning_->setText(feeWarning().value_or(QString()));

    sentLine_->setObjectName(QStringLiteral("sentLine"));
    errorLine_->setObjectName(QStringLiteral("errorLine"));

    // Only the confirming button of each state is a default button, so Return presses it
    // wherever the focus is; Escape reaches reject.
    cancel_->setAutoDefault(false);
    sign_->setAutoDefault(false);
    done_->setAutoDefault(false);
    sign_->setDefault(true);
    connect(cancel_, &QPushButton::clicked, this, &ReviewSheet::reject);
    connect(sign_, &QPushButton::clicked, this, &ReviewSheet::sign);
    connect(done_, &QPushButton::clicked, this, &ReviewSheet::accept);
    // Everything but the buttons scrolls where the screen is too low for it.
    sheetLayout_ = new SheetLayout(*this, sheetWidth, margin, 18);
    // The layout has to exist before the first redraw and showState below, since both end in
    // fitHeight, which uses it.
    QHBoxLayout* buttons = sheetLayout_->buttons();
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(sign_);
    buttons->addWidget(done_);
    QVBoxLayout* body = sheetLayout_->body();
    body->addLayout(header);
    body->addWidget(panel_);
    body->addWidget(note_);
    body->addWidget(sentLine_);
    body->addWidget(errorLine_);
    body->addWidget(feeWarning_);

    // Each of these can change what the rows or the note say: which outputs are the user's own,
    // the saved names, the bridge's terms, or how amounts are written. The braced list needs one
    // common pointer type, so a signal with another signature needs a connect of its own.
    for (const auto changed :
         {&AppModel::addressChanged, &AppModel::addressBookChanged, &AppModel::infoChanged,
          &AppModel::unitChanged, &AppModel::priceChanged, &AppModel::usdReadyChanged}) {
        connect(&model_, changed, this, &ReviewSheet::redraw);
    }
    redraw();
    showState();
    // A disabled button doesn't take the focus in Qt, so this does nothing when the payment can't
    // be signed at opening.
    sign_->setFocus();
}

// Covers a sheet destroyed without passing through done. After a normal end the session is closed
// a second time here, so its close has to bear repeated calls.
ReviewSheet::~ReviewSheet() {
    closeSweepSession();
}

// A second press during signing, or after the payment was sent, starts nothing. A failed attempt
// leaves both conditions clear, so the user can try again in the same sheet.
void ReviewSheet::sign() {
    if (signing_ || sentTxid_) return;
    runDetached(confirm(), lcComponents(), "Signing the payment");
}

QCoro::Task<> ReviewSheet::confirm() {
    // The success and failure callbacks only store the outcome. It reaches the screen through the
    // end callback, where setSigning runs showState.
    return awaitAction(
        *this, [this] { return model_.payments().confirm(payment_); },
        [this](QString txid) { sentTxid_ = std::move(txid); },
        {.begin =
             [this] {
                 // Drops the message of an earlier attempt, so that a retry doesn't run, or
                 // succeed, with the old error still showing.
                 error_.reset();
                 setSigning(true);
             },
         .showFailure = [this](const QString& refusal) { error_ = refusal; },
         .end =
             [this] {
                 // The order matters. signing_ is cleared first, as takeKeyboard looks at the sign
                 // button's new state and ReviewPresenter::follow does nothing while signing() is
                 // true. The signal goes last because follow may close the sheet and schedule its
                 // deletion in answer to it.
                 setSigning(false);
                 takeKeyboard();
                 emit signingEnded();
             }});
}

// Escape, Cancel and the window's close button all arrive here in a QDialog, so this one check
// holds the sheet open against each of them.
void ReviewSheet::reject() {
    if (signing_) return;
    QDialog::reject();
}

// QDialog's accept and reject both end in done, and ReviewPresenter calls it directly, so the
// session is closed on each of these ways out. It is closed before the base class emits finished,
// so listeners find it already closed.
void ReviewSheet::done(int result) {
    closeSweepSession();
    QDialog::done(result);
}

QScrollArea* ReviewSheet::body() const {
    return sheetLayout_->area();
}

void ReviewSheet::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The sign button's icon is a picture tinted for the palette of the moment and doesn't follow
    // a change by itself; showState tints it again.
    if (event->type() == QEvent::PaletteChange) showState();
}

void ReviewSheet::setSigning(bool signing) {
    signing_ = signing;
    showState();
}

// Has three states to show: ready, with Cancel and the sign button; signing, with both visible but
// disabled; and sent, with Done in their place. It sets everything from the fields and keeps
// nothing of its own, so it can be called at any time once the sheet is built.
void ReviewSheet::showState() {
    const bool sent = sentTxid_.has_value();
    cancel_->setVisible(!sent);
    cancel_->setEnabled(!signing_);
    sign_->setVisible(!sent);
    // redraw applies the same condition, since the terms can change while the sheet is open; the
    // two have to stay alike.
    sign_->setEnabled(!signing_ && signable());
    sign_->setDefault(!sent);
    sign_->setText(signing_ ? signingText : signText);
    // Drawn at the screen's pixel ratio so the glyph stays sharp on a scaled display. While
    // signing, the button shows its text without an icon.
    sign_->setIcon(signing_ ? QIcon()
                            : QIcon(tintedGlyph(signIcon, Palette::textOnFill.on(*this),
                                                sign_->iconSize().height(), devicePixelRatioF())));
    done_->setVisible(sent);
    done_->setDefault(sent);
    feeWarning_->setVisible(!sent && !feeWarning_->text().isEmpty());

    // Shows the first 12 characters of the transaction id; sentTxid() returns all of it.
    sentLine_->setResult(
        sent ? std::optional(ActionResult{true, QStringLiteral("Sent. Transaction ") +
                                                    sentTxid_->left(12) + QStringLiteral("…")})
             : std::nullopt);
    errorLine_->setResult(error_ ? std::optional(ActionResult{false, *error_}) : std::nullopt);
    fitHeight();
}

void ReviewSheet::takeKeyboard() {
    // The passphrase dialog had the keyboard, and the desktop may hand it back to another
    // window: the sheet takes it, on the button Return presses now.
    if (isVisible()) activateWindow();
    // Done after sending, the sign button after a failure that can be retried, and Cancel when
    // signing is no longer possible, because a disabled button wouldn't accept the focus.
    QPushButton* next = sentTxid_ ? done_ : sign_->isEnabled() ? sign_ : cancel_;
    next->setFocus(Qt::ActiveWindowFocusReason);
}

void ReviewSheet::fitHeight() {
    // The wrapped lines decide the height at the sheet's fixed width; the layout's minimum
    // alone would squeeze them.
    sheetLayout_->fit();
}

void ReviewSheet::redraw() {
    // Terms the bridge changed to ones that can't be used take the note's place, and nothing
    // can be signed under them.
    const std::optional<QString> refusal = model_.payments().termsRefusal(payment_);
    // A refusal wins over the usual note, which would describe terms that no longer hold. A plain
    // send without a refusal has neither, and the label is hidden.
    const std::optional<QString> text = refusal ? refusal : note();
    note_->setText(text.value_or(QString()));
    note_->setVisible(text.has_value());
    sign_->setEnabled(!signing_ && signable());

    std::vector<Line> rows = lines();
    // Rows equal in every field stay as they are, so a model change that alters none of them
    // doesn't take away the keyboard focus or a text selection. The height is still fitted, as the
    // note above may have changed.
    if (rows == shownLines_) {
        fitHeight();
        return;
    }
    // shownLines_ has to match the widgets in the panel, or the next comparison would skip a
    // needed rebuild. The loop below holds references into it, so it mustn't be changed there.
    shownLines_ = std::move(rows);
    retireItems(*panelLayout_);
    QFont medium = font();
    medium.setWeight(QFont::Medium);
    QFont strong = font();
    strong.setBold(true);
    for (std::size_t at = 0; at < shownLines_.size(); ++at) {
        const Line& line = shownLines_[at];
        // The spoken name follows the order on screen with the amount last: label, then address or
        // script, then amount, leaving out what the row lacks.
        QStringList said{line.label};
        if (line.detail) said << *line.detail;
        if (line.amount) said << *line.amount;
        auto* row = new LineRow(said.join(QStringLiteral(", ")), panel_);
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 10, 0, 10);
        rowLayout->setSpacing(2);
        auto* top = new QHBoxLayout;
        top->setSpacing(12);
        QLabel* label = textLabel<WordWrapLabel>(line.label,
                                                 line.strong   ? strong
                                                 : line.output ? medium
                                                               : font(),
                                                 Palette::ink, row);
        label->setObjectName(QStringLiteral("label"));
        // The label takes the stretch, so it gives up width and wraps while the amount keeps the
        // width it asks for where there is room.
        top->addWidget(label, 1);
        if (line.amount) {
            top->addWidget(new AmountLabel(*line.amount, line.strong, row), 0,
                           line.output ? Qt::AlignTop : Qt::AlignVCenter);
        }
        rowLayout->addLayout(top);
        // The address on lines of its own, the row's whole width, whatever the amount takes.
        if (line.detail) {
            auto* detail = new AddressText(*line.detail, row);
            detail->setObjectName(QStringLiteral("detail"));
            rowLayout->addWidget(detail);
        }
        if (line.saved) rowLayout->addWidget(new SavedNameLine(*line.saved, line.expected, row));
        panelLayout_->addWidget(row);
        // Dividers stand between rows only: four rows get three.
        if (at + 1 < shownLines_.size()) panelLayout_->addWidget(rowDivider(panel_));
    }
    fitHeight();
}

std::vector<ReviewSheet::Line> ReviewSheet::lines() const {
    std::vector<Line> rows;
    const PaymentPlan& plan = payment_.plan;
    const AmountDisplay amounts = model_.amountDisplay();
    // A sweep spends coins from outside the wallet, so their source and sum come first; for other
    // payments the list begins with the outputs.
    if (payment_.sweep) {
        const auto coins = static_cast<qint64>(payment_.sweep->coins.size());
        Line from;
        from.label = QStringLiteral("From the imported wallet (") +
                     plural(coins, QStringLiteral("coin")) + QStringLiteral(")");
        from.amount = amounts.formatWithUSD(plan.totalIn);
        rows.push_back(std::move(from));
    }
    for (const PlannedOutput& output : plan.outputs) rows.push_back(outputLine(output));
    Line fee;
    fee.label = QStringLiteral("Network fee");
    fee.amount = amounts.formatWithUSD(plan.fee);
    rows.push_back(std::move(fee));
    Line total;
    total.strong = true;
    // What comes back to the user's own address is not counted as leaving. With 100 in, 60 to
    // someone else, 38 in change and a fee of 2, own is 38 and 62 leaves: the 60 and the fee.
    // Where the payment goes into the own wallet, own itself is the total.
    const quint64 own = ownTotal();
    if (facts(payment_.kind).intoOwnWallet) {
        total.label = QStringLiteral("Arrives in your wallet");
        total.amount = amounts.formatWithUSD(own);
    } else {
        total.label = QStringLiteral("Leaves your wallet");
        // The values are unsigned, so an own total above the input would wrap round to a huge
        // number; the row shows 0 instead.
        total.amount = amounts.formatWithUSD(plan.totalIn > own ? plan.totalIn - own : 0);
    }
    rows.push_back(std::move(total));
    return rows;
}

ReviewSheet::Line ReviewSheet::outputLine(const PlannedOutput& output) const {
    Line line;
    line.output = true;
    line.label = label(output);
    const bool data = output.kind == "data"_L1;
    // A withdrawal's Litecoin address comes before the raw script, so the user can compare the
    // address itself. A data output shows no amount, with or without such an address.
    if (output.withdrawalTo) {
        line.detail = output.withdrawalTo;
    } else if (data) {
        line.detail = output.script;
    } else {
        line.detail = output.address;
    }
    // Also fills line.expected, which keeps its default when the output isn't one to look up.
    line.saved = savedEntry(output, line.expected);
    if (!data) line.amount = model_.amountDisplay().formatWithUSD(output.value);
    return line;
}

QString ReviewSheet::label(const PlannedOutput& output) const {
    using Kind = PendingPayment::Kind;
    const bool paysTo = output.address && *output.address == payment_.to;
    // The order of the tests decides the label. A withdrawal instruction is named before plain
    // data, and the own address is tested before the payee, so a send to one's own address reads
    // as change, in step with ownTotal, which counts it as staying.
    if (output.withdrawalTo) {
        return QStringLiteral("Instruction to the bridge: pay ") + output.withdrawalTo->left(8) +
               QStringLiteral("… on Litecoin");
    }
    if (output.kind == "data"_L1) return QStringLiteral("Data");
    if (isOwn(output)) {
        return facts(payment_.kind).intoOwnWallet ? QStringLiteral("Into your wallet")
                                                  : QStringLiteral("Change, back to you");
    }
    if (paysTo) {
        // Sends and sweeps have no special payee and fall through to the plain "To" below.
        switch (payment_.kind) {
            case Kind::moveIn:
                return QStringLiteral("To your deposit address");
            case Kind::withdraw:
                return QStringLiteral("To the bridge");
            case Kind::send:
            case Kind::sweep:
                break;
        }
    }
    return QStringLiteral("To");
}

// Looks up addresses the user chose: the payee of a withdrawal, and the outputs of a send that
// aren't the user's own. For other outputs it returns nothing and leaves expected untouched.
std::optional<SavedAddress> ReviewSheet::savedEntry(const PlannedOutput& output,
                                                    Network& expected) const {
    QString text;
    if (output.withdrawalTo) {
        text = *output.withdrawalTo;
        // The payout arrives on Litecoin, whatever network the payment itself is made on.
        expected = Network::litecoin;
    } else if (payment_.kind == PendingPayment::Kind::send && output.kind == "address"_L1 &&
               output.address && !isOwn(output)) {
        text = *output.address;
        expected = payment_.network;
    } else {
        return std::nullopt;
    }
    const AddressBook& book = model_.addressBook();
    // An entry for the right network is preferred. The search over both networks comes second, so
    // an address saved for both gives no warning, while one saved only for the other network is
    // still found and SavedNameLine flags it.
    if (std::optional<SavedAddress> entry = book.entryMatching(text, expected)) return entry;
    return book.entryMatching(text, std::nullopt);
}

// Without an address in the model no output counts as own, so change is labelled "To" and included
// in what leaves. The redraw on addressChanged corrects both once the address is there.
bool ReviewSheet::isOwn(const PlannedOutput& output) const {
    return output.address && model_.address() && *output.address == *model_.address();
}

quint64 ReviewSheet::ownTotal() const {
    quint64 total = 0;
    for (const PlannedOutput& output : payment_.plan.outputs) {
        // Adds up with a cap at the top of the range, since a wrapped sum would show a small,
        // plausible total.
        if (isOwn(output)) total = saturatingSum(total, output.value);
    }
    return total;
}

// Fees and confirmations come from the bridge info held at the moment, so the text is built anew
// at each redraw.
std::optional<QString> ReviewSheet::note() const {
    const std::optional<BridgeInfo>& info = model_.info();
    const AmountDisplay amounts = model_.amountDisplay();
    switch (payment_.kind) {
        case PendingPayment::Kind::send:
            return std::nullopt;
        case PendingPayment::Kind::moveIn:
            return QStringLiteral(
                       "Your deposit address was derived on this computer from the "
                       "signers' keys and matches the bridge's. It's credited to you "
                       "on KESTO after ") +
                   confirmationsText() + QStringLiteral(", less a ") +
                   amounts.format(estimatedCreditFee(info)) + QStringLiteral(" fee.");
        case PendingPayment::Kind::withdraw:
            return QStringLiteral("The bridge pays ") + amounts.formatWithUSD(payment_.litoshis) +
                   QStringLiteral(" to ") + payment_.withdrawalTo.value_or(QString()) +
                   QStringLiteral(
                       " once this is final on KESTO, less Litecoin's network fee at "
                       "the rate then: about ") +
                   amounts.format(estimatedPayoutFee(info)) + QStringLiteral(" today.");
        case PendingPayment::Kind::sweep:
            return QStringLiteral("The fee is Litecoin's current rate from the bridge, ") +
                   QString::number(payment_.sweep ? payment_.sweep->feeRate : 0) +
                   QStringLiteral(
                       " litoshis/vB. Nothing from the imported wallet is saved on this "
                       "computer: its keys are wiped once this is sent or cancelled.");
    }
    // Reached only by a kind without a case above.
    return std::nullopt;
}

// Asks the model afresh each time, so the button follows changes in the terms or in the outcome of
// an earlier attempt.
bool ReviewSheet::signable() const {
    Payments& payments = model_.payments();
    return !payments.outcomeUnknown(payment_) && !payments.termsRefusal(payment_);
}

std::optional<QString> ReviewSheet::feeWarning() const {
    // Into the own wallet, the amount is all the coins hold: the fee comes out of it.
    const quint64 amount =
        facts(payment_.kind).intoOwnWallet ? payment_.plan.totalIn : payment_.litoshis.count();
    const quint64 fee = payment_.plan.fee;
    using Wide = unsigned __int128;
    // Warns above a tenth: a fee of 1,000 on 10,000 passes, 1,001 doesn't. The product is taken in
    // 128 bits, since ten times a large fee could wrap in 64 and slip under the limit. A zero fee
    // on a zero amount passes too.
    if (Wide{fee} * 10 <= Wide{amount}) return std::nullopt;
    QString what;
    switch (payment_.kind) {
        case PendingPayment::Kind::send:
            what = QStringLiteral("sent");
            break;
        case PendingPayment::Kind::moveIn:
            what = QStringLiteral("moved");
            break;
        case PendingPayment::Kind::withdraw:
            what = QStringLiteral("withdrawn");
            break;
        case PendingPayment::Kind::sweep:
            what = QStringLiteral("swept");
            break;
    }
    // Keeps the division below from dividing by zero; the fee is above zero by now.
    if (amount == 0)
        return QStringLiteral("The network fee is more than the amount ") + what + u'.';
    // To the nearest whole percent; a fee within the core's caps keeps this within 64 bits.
    const Wide percent = (Wide{fee} * 100 + amount / 2) / amount;
    // Adding half the amount before dividing rounds to nearest: 155 on 1,000 gives 16,000 / 1,000,
    // so 16%. The result is capped because a plain cast would keep just the low 64 bits and could
    // show a tiny percentage.
    const quint64 shown = percent > Wide{std::numeric_limits<quint64>::max()}
                              ? std::numeric_limits<quint64>::max()
                              : static_cast<quint64>(percent);
    return QStringLiteral("The network fee is ") + groupedNumber(shown) +
           QStringLiteral("% of the amount ") + what + u'.';
}

QString ReviewSheet::confirmationsText() const {
    const std::optional<BridgeInfo>& info = model_.info();
    // Falls back to 12 while there is no bridge info; infoChanged then brings the count for this
    // amount.
    const qint64 count = info ? info->confirmations(payment_.litoshis) : 12;
    return plural(count, QStringLiteral("Litecoin confirmation"));
}

// Does nothing for payments other than sweeps. Where a sweep is set, its session must not be null.
void ReviewSheet::closeSweepSession() {
    if (payment_.sweep) payment_.sweep->session->close();
}

}  // namespace kesto
