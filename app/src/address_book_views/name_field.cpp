/*
 * Edits a name under a fixed limit and shows how much of it is used. Each change of the field's
 * text goes through cutAndCount, which shortens it if needed, updates the counter and only then
 * tells listeners. The counter has its own accessibility object, made by a factory, which reads
 * the counter's live state, so setCount stores the new state before it sends events.
 */
#include "address_book_views/name_field.h"

#include <QAccessible>
#include <QLabel>
#include <QVBoxLayout>

#include "address_book/address_book.h"
#include "address_book/user_text.h"
#include "components/accessible_widget.h"
#include "components/field.h"
#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/text_style.h"

namespace kesto {
namespace {

// The counter to a screen reader: its text, and out of view while within the limit.
class AccessibleCounter : public LiveAccessibleWidget {
  public:
    explicit AccessibleCounter(CharacterCounter* counter)
        : LiveAccessibleWidget(counter, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        // A screen reader can hold this object after its widget is gone, so every query checks
        // that before it touches the counter.
        if (!isValid()) return QString();
        if (kind == QAccessible::Name) return counter()->text();
        return LiveAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        if (!isValid()) return goneState();
        QAccessible::State shown = LiveAccessibleWidget::state();
        if (!counter()->overLimit()) shown.invisible = true;
        return shown;
    }

  private:
    CharacterCounter* counter() const { return static_cast<CharacterCounter*>(widget()); }
};

QAccessibleInterface* accessibleCounter(const QString& className, QObject* object) {
    // Returning null for another class lets Qt go on to its other factories.
    if (className != QLatin1StringView(CharacterCounter::staticMetaObject.className())) {
        return nullptr;
    }
    auto* counter = qobject_cast<CharacterCounter*>(object);
    return counter == nullptr ? nullptr : new AccessibleCounter(counter);
}

}  // namespace

CharacterCounter::CharacterCounter(QWidget* parent) : QLabel(parent) {
    // The static runs the installation once, at the first counter; installFactory returns nothing,
    // so the comma supplies the value.
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleCounter), true);
    Q_UNUSED(factoryInstalled);
    setTextFormat(Qt::PlainText);
    // A label with a name of its own tells no change of its text: the count, which the element
    // reads as its name, is told only past the limit.
    setAccessibleName(QStringLiteral("Characters"));
}

void CharacterCounter::setCount(qsizetype characters, qsizetype limit) {
    const bool over = characters > limit;
    const QString text = QStringLiteral("%1 of %2 characters").arg(characters).arg(limit);
    // The label starts with no text, so the first call gets past this and sets the colour too.
    if (over == overLimit_ && text == this->text()) return;
    const bool wasOver = overLimit_;
    overLimit_ = over;
    setText(text);
    if (over != wasOver) {
        QAccessible::State changed;
        // The event names the state that changed, not its new value; the reader gets that from
        // state(), which needs overLimit_ already updated.
        changed.invisible = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    // With a limit of 60, a count of 60 stays silent and 61 is announced, as is each different
    // count above it.
    if (over) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    PaletteTint::apply(*this, QPalette::WindowText, over ? Palette::danger : Palette::secondaryInk);
}

NameField::NameField(const QString& name, QWidget* parent)
    : QWidget(parent),
      field_(new Field(QStringLiteral("Name"), false, QStringLiteral("Kraken deposit"), this)),
      counter_(new CharacterCounter(this)) {
    counter_->setFont(styledFont(TextStyle::caption, font()));
    field_->setText(name);
    // The field isn't connected yet, so an initial name of 65 characters stays whole and is
    // counted here, as "65 of 60 characters".
    count(name);
    setFocusProxy(field_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(field_);
    layout->addWidget(counter_, 0, Qt::AlignLeft);

    connect(field_, &Field::textChanged, this, &NameField::cutAndCount);
}

QString NameField::name() const {
    return field_->text();
}

void NameField::setName(const QString& name) {
    field_->setText(name);
}

// For a paste of 75 characters the outer call sets the first 60 and returns; the nested call
// counts them and emits, so listeners get one signal, with the cut name.
void NameField::cutAndCount(const QString& name) {
    if (characterCount(name) > AddressBook::maxNameLength) {
        // Setting the cut text comes back here with it.
        field_->setText(leadingCharacters(name, AddressBook::maxNameLength));
        return;
    }
    count(name);
    emit nameChanged(name);
}

void NameField::count(const QString& name) {
    counter_->setCount(characterCount(name), AddressBook::maxNameLength);
}

}  // namespace kesto
