/*
 * Shows a text and then raises an alert event for it, which assistive technology looks up through
 * an accessible interface that names the label by what it shows.
 */
#include "components/live_label.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace kesto {
namespace {

class AccessibleLiveLabel : public QAccessibleWidget {
  public:
    explicit AccessibleLiveLabel(LiveLabel* label)
        : QAccessibleWidget(label, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text kind) const override {
        // A name set on the widget wins; the shown text stands in only while there is none.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return static_cast<const LiveLabel*>(widget())->text();
        }
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* accessibleLiveLabel(const QString& className, QObject* object) {
    if (className != QLatin1StringView(LiveLabel::staticMetaObject.className())) return nullptr;
    auto* label = qobject_cast<LiveLabel*>(object);
    return label == nullptr ? nullptr : new AccessibleLiveLabel(label);
}

}  // namespace

void announceAnew(QWidget& alert) {
    if (alert.isVisible()) {
        alert.hide();
        alert.show();
    }
    QAccessibleEvent event(&alert, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

LiveLabel::LiveLabel(QWidget* parent) : WrappedLabel(parent) {
    // A static's initialiser runs once, so further labels don't install the factory again.
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleLiveLabel), true);
    Q_UNUSED(factoryInstalled);
}

void LiveLabel::say(const QString& text) {
    setText(text);
    // An empty text clears the line without an alert.
    if (!text.isEmpty()) announceAnew(*this);
}

}  // namespace kesto
