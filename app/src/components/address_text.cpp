/*
 * Shows an address as read-only, selectable text broken into lines of nearly equal length, and
 * presents it to screen readers as text. One calculation, `lineWidthWithin`, turns an available
 * width into the wrapping width; the shown text, the height measurement and the size hint all use
 * it, so they agree on where lines break. A new address, a resize or a font change sets the
 * wrapping width again and asks the layout for a new size. Measured heights are kept until an
 * event changes what they depend on.
 */
#include "components/address_text.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "components/accessible_widget.h"
#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/text_style.h"

namespace kesto {
namespace {

// The address to a screen reader: read-only text, named by the address itself, whose characters
// a reader can go through and select. It has no children: the view's scroll bars, always off,
// are nothing a reader can use, and a list of addresses would list two of them for each.
class AccessibleAddressText : public LiveAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit AccessibleAddressText(AddressText* text)
        : LiveAccessibleWidget(text, QAccessible::EditableText) {}

    // The cast picks the text interface's own part of this object; a plain `this` as `void*` would
    // point to the wrong base. It is handed out only while the widget lives, since the text
    // methods reach straight into it.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface && isValid()) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return LiveAccessibleWidget::interface_cast(type);
    }

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        if (!isValid()) return QString();
        if (kind == QAccessible::Value) return edit()->toPlainText();
        return LiveAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        if (!isValid()) return goneState();
        QAccessible::State shown = LiveAccessibleWidget::state();
        shown.readOnly = true;
        shown.selectableText = true;
        shown.multiLine = true;
        return shown;
    }

    void selection(int index, int* start, int* end) const override {
        *start = 0;
        *end = 0;
        const QTextCursor cursor = edit()->textCursor();
        // A text cursor holds one selection, so only index 0 can have a range; any other index
        // gets 0 to 0.
        if (index == 0 && cursor.hasSelection()) {
            *start = cursor.selectionStart();
            *end = cursor.selectionEnd();
        }
    }
    int selectionCount() const override { return edit()->textCursor().hasSelection() ? 1 : 0; }
    // With room for one selection only, adding one replaces the one there.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override {
        QTextCursor cursor = edit()->textCursor();
        cursor.clearSelection();
        edit()->setTextCursor(cursor);
    }
    void setSelection(int, int start, int end) override {
        QTextCursor cursor = edit()->textCursor();
        // The first call moves both ends of the cursor, the second only its position, which leaves
        // the range between them selected. In a text of 42 characters, 3 to 99 is clamped to 3 to
        // 42.
        cursor.setPosition(clamped(start));
        cursor.setPosition(clamped(end), QTextCursor::KeepAnchor);
        edit()->setTextCursor(cursor);
    }
    int cursorPosition() const override { return edit()->textCursor().position(); }
    void setCursorPosition(int position) override {
        QTextCursor cursor = edit()->textCursor();
        cursor.setPosition(clamped(position));
        edit()->setTextCursor(cursor);
    }
    QString text(int start, int end) const override {
        // A length of -1 would make `mid` return everything to the end, so a reversed range such
        // as 5 to 4 is held at 0 and gives an empty string.
        return edit()->toPlainText().mid(start, std::max(0, end - start));
    }
    int characterCount() const override { return static_cast<int>(edit()->toPlainText().size()); }
    QRect characterRect(int offset) const override {
        QTextCursor cursor(edit()->document());
        cursor.setPosition(clamped(offset));
        QRect place = edit()->cursorRect(cursor);
        const QString plain = edit()->toPlainText();
        // A cursor's rectangle is only as wide as the cursor, so it is widened to the character.
        // At the end of the text there is no character and it stays as it is.
        if (offset >= 0 && offset < plain.size()) {
            place.setWidth(edit()->fontMetrics().horizontalAdvance(plain.at(offset)));
        }
        // Screen readers work in screen coordinates, the cursor's rectangle in the viewport's.
        place.moveTopLeft(edit()->viewport()->mapToGlobal(place.topLeft()));
        return place;
    }
    int offsetAtPoint(const QPoint& point) const override {
        return edit()->cursorForPosition(edit()->viewport()->mapFromGlobal(point)).position();
    }
    void scrollToSubstring(int, int) override {}
    // There is no formatting to report, so the range is empty at the offset.
    QString attributes(int offset, int* start, int* end) const override {
        *start = offset;
        *end = offset;
        return QString();
    }

  private:
    AddressText* edit() const { return static_cast<AddressText*>(widget()); }
    // The upper bound is the count itself, not one less: a cursor may stand after the last
    // character.
    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }
};

QAccessibleInterface* accessibleAddressText(const QString& className, QObject* object) {
    // Qt offers each installed factory the classes of other widgets too; null leaves those to the
    // other factories.
    if (className != QLatin1StringView(AddressText::staticMetaObject.className())) return nullptr;
    auto* text = qobject_cast<AddressText*>(object);
    return text == nullptr ? nullptr : new AccessibleAddressText(text);
}

}  // namespace

AddressText::AddressText(const QString& address, TextStyle style, QWidget* parent)
    : QTextEdit(parent) {
    // The static makes the factory install once, with the first address text, however many are
    // built.
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleAddressText), true);
    Q_UNUSED(factoryInstalled);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAnywhere);
    // The wrapping width is set by `breakLinesFor`, not taken from the widget, which is what keeps
    // the lines even.
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setFont(styledFont(style, Palette::mono()));
    // With a margin, the text would get less room than `lineWidthWithin` counts on.
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    PaletteTint::apply(*this, QPalette::Text, Palette::secondaryInk);
    setAccessibleDescription(QStringLiteral("Address"));
    setAddress(address);

    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask `heightForWidth` only of widgets whose policy says so.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AddressText::setAddress(const QString& address) {
    // The same address keeps what the user has selected of it.
    if (address == toPlainText()) return;
    // The lines first: broken after, the new address would be laid out twice.
    breakLinesFor(address);
    setPlainText(address);
    setAccessibleName(address);
    updateGeometry();
}

// Finds the fewest lines the address needs and shares its characters evenly among them. With 42
// characters, each 8 wide and without overhang, a width of 200 fits 25, so two lines are needed;
// each gets 21 and the result is 168, not lines of 25 and 17.
int AddressText::lineWidthWithin(const QString& address, int width) const {
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    // Some glyphs ("w", "k") are drawn past their advance, and the line breaker wants room for
    // that after a line's last character: without it such an address breaks a character early.
    qreal overhang = 0;
    for (const QChar character : address) {
        widest = std::max(widest, metrics.horizontalAdvance(character));
        // The right bearing is negative when a glyph reaches past its advance, so its negation is
        // the extra room.
        overhang = std::max(overhang, -metrics.rightBearing(character));
    }
    // Past this point both `widest` and the line count are divisors and must not be zero.
    if (address.isEmpty() || widest <= 0) return 1;
    // At least one character goes on a line, even where the width is too small for it.
    const qsizetype fitting =
        std::max<qsizetype>(1, static_cast<qsizetype>((width - overhang) / widest));
    // Both divisions round up, so no character is left without a line.
    const qsizetype lines = (address.size() + fitting - 1) / fitting;
    const qsizetype perLine = (address.size() + lines - 1) / lines;
    // Every line of `perLine` characters fits, whatever its characters; with the widest one
    // as the measure, a monospaced address breaks after exactly `perLine`.
    return static_cast<int>(std::ceil(static_cast<qreal>(perLine) * widest + overhang));
}

int AddressText::heightForWidth(int width) const {
    // The text, the font and the margins are the key beside the width, since a change to one of
    // them can change the height.
    return heights_.at({toPlainText(), font(), contentsMargins()}, width,
                       [this](int at) { return measureHeightForWidth(at); });
}

int AddressText::measureHeightForWidth(int width) const {
    const int inner = std::max(1, width - contentsMargins().left() - contentsMargins().right());
    // Measuring happens on a copy, because setting a text width on the shown document would lay
    // out the visible text again.
    const std::unique_ptr<QTextDocument> laidOut(document()->clone());
    laidOut->setDefaultFont(font());
    laidOut->setTextWidth(lineWidthWithin(toPlainText(), inner));
    return static_cast<int>(std::ceil(laidOut->size().height())) + contentsMargins().top() +
           contentsMargins().bottom();
}

QSize AddressText::sizeHint() const {
    // The room for all of it on one line.
    const int width = lineWidthWithin(toPlainText(), std::numeric_limits<int>::max()) +
                      contentsMargins().left() + contentsMargins().right();
    return {width, heightForWidth(width)};
}

QStringList AddressText::shownLines() const {
    QStringList lines;
    const QString text = toPlainText();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int line = 0; layout && line < layout->lineCount(); ++line) {
            const QTextLine shown = layout->lineAt(line);
            // A line's start counts from its block, so the block's position is added to get the
            // place in the whole text.
            lines << text.mid(block.position() + shown.textStart(), shown.textLength());
        }
    }
    return lines;
}

QSize AddressText::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QLatin1Char('0')) * 8, metrics.height()};
}

bool AddressText::event(QEvent* event) {
    // The kept heights go before the event is handled, so a height asked for during the handling
    // is measured anew.
    if (KeptHeights<Measure>::changesMeasures(*event)) heights_.forget();
    return QTextEdit::event(event);
}

void AddressText::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    // How many characters fit depends on the viewport's width, so each resize may need other
    // breaks and another height.
    breakLinesFor(toPlainText());
    updateGeometry();
}

void AddressText::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    // Other glyph widths change how many characters fit on a line, even when the widget keeps its
    // size.
    if (event->type() == QEvent::FontChange) {
        breakLinesFor(toPlainText());
        updateGeometry();
    }
}

void AddressText::breakLinesFor(const QString& address) {
    const int width = lineWidthWithin(address, viewport()->width());
    // An unchanged width is left alone, which spares the text a needless new layout.
    if (lineWrapColumnOrWidth() != width) setLineWrapColumnOrWidth(width);
}

}  // namespace kesto
