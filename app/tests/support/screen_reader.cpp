#include "support/screen_reader.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QCoreApplication>
#include <QEvent>
#include <QRect>
#include <QWidget>

namespace {

// What a reader asks of one element; the answers are thrown away, the asking is the point.
void readElement(QAccessibleInterface& element) {
    static_cast<void>(element.role());
    static_cast<void>(element.state());
    static_cast<void>(element.rect());
    for (const QAccessible::Text kind :
         {QAccessible::Name, QAccessible::Description, QAccessible::Value}) {
        static_cast<void>(element.text(kind));
    }
    if (QAccessibleActionInterface* actions = element.actionInterface()) {
        static_cast<void>(actions->actionNames());
    }
}

// An element and the path a bridge names it by: its parents up to the window.
void readWithParents(QAccessibleInterface* element) {
    int depth = 0;
    for (QAccessibleInterface* at = element; at != nullptr && at->isValid() && depth < 64;
         at = at->parent(), ++depth) {
        readElement(*at);
    }
}

bool toldOf(const QEvent& event) {
    switch (event.type()) {
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::FocusIn:
        case QEvent::Show:
        case QEvent::Hide:
            return true;
        default:
            return false;
    }
}

}  // namespace

ScreenReader::ScreenReader() {
    QCoreApplication::instance()->installEventFilter(this);
}

ScreenReader::~ScreenReader() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool ScreenReader::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType() || !toldOf(*event)) return false;
    // The bridge reads the element as it is told, then the reader asks about it later by its
    // id, which the accessibility layer maps back to the element while it lives.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(watched);
    if (element == nullptr) return false;
    ++read_;
    readWithParents(element);
    const QAccessible::Id id = QAccessible::uniqueId(element);
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            QAccessibleInterface* later = QAccessible::accessibleInterface(id);
            if (later == nullptr || !later->isValid()) return;
            ++read_;
            readWithParents(later);
        },
        Qt::QueuedConnection);
    return false;
}

int readTree(QAccessibleInterface* element) {
    if (element == nullptr || !element->isValid()) return 0;
    readElement(*element);
    int read = 1;
    const int children = element->childCount();
    for (int index = 0; index < children; ++index) read += readTree(element->child(index));
    return read;
}

bool pressAsReader(QWidget& widget) {
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&widget);
    if (element == nullptr || element->actionInterface() == nullptr) return false;
    QAccessibleActionInterface& actions = *element->actionInterface();
    if (!actions.actionNames().contains(QAccessibleActionInterface::pressAction())) return false;
    actions.doAction(QAccessibleActionInterface::pressAction());
    return true;
}
