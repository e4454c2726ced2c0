#include "components/result_line.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>

#include "components/accessible_widget.h"
#include "components/live_label.h"
#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/symbol_image.h"
#include "components/wrapped_label.h"

namespace kesto {
namespace {

// An alert to a screen reader, which says it as it comes into view.
QAccessibleInterface* accessibleLine(const QString& className, QObject* object) {
    if (className != QLatin1StringView(ResultLine::staticMetaObject.className())) return nullptr;
    auto* line = qobject_cast<ResultLine*>(object);
    return line == nullptr ? nullptr : new LiveAccessibleWidget(line, QAccessible::AlertMessage);
}

}  // namespace

ResultLine::ResultLine(QWidget* parent)
    : QWidget(parent),
      symbol_(new SymbolImage(QString(), Palette::danger, this)),
      message_(new WrappedLabel(this)) {
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleLine), true);
    Q_UNUSED(factoryInstalled);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    message_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(symbol_, 0, Qt::AlignTop);
    layout->addWidget(message_, 1);

    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    setVisible(false);
}

void ResultLine::setResult(std::optional<ActionResult> result) {
    result_ = std::move(result);
    if (!result_) {
        message_->clear();
        setAccessibleName(QString());
        setVisible(false);
        return;
    }
    const DynamicColor colour = result_->ok ? Palette::kestoText : Palette::danger;
    symbol_->setSymbol(result_->ok ? QStringLiteral("emblem-ok-symbolic")
                                   : QStringLiteral("dialog-warning-symbolic"),
                       colour);
    PaletteTint::apply(*message_, QPalette::WindowText, colour);
    message_->setText(result_->message);
    // The line is said as it appears, wherever the focus is: the alert reads the line's name.
    // A line in view already is shown anew, so that its new sentence is said too.
    setAccessibleName(result_->message);
    announceAnew(*this);
    setVisible(true);
}

}  // namespace kesto
