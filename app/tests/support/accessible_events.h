#pragma once

#include <QAccessible>
#include <QPointer>
#include <QString>

#include <vector>

// What the accessibility layer is told while one of these lives: every event with the object
// it is about and that object's accessible name as it was then. The layer is turned on, so that
// the events go out at all, and handed back as it was at the end.
class AccessibleEvents {
  public:
    struct Event {
        QAccessible::Event type;
        QPointer<QObject> object;
        QString name;
        bool alert = false;  // whether the object was an alert or a notification then
        // A window's activation changed: what AT-SPI's window:activate and deactivate report.
        bool activated = false;
    };

    AccessibleEvents();
    ~AccessibleEvents();
    AccessibleEvents(const AccessibleEvents&) = delete;
    AccessibleEvents& operator=(const AccessibleEvents&) = delete;

    const std::vector<Event>& events() const { return events_; }
    void clear() { events_.clear(); }

    // What a screen reader on AT-SPI says of `object`, in order: its name each time it came
    // into view as an alert or a notification (the bridge passes on no alert event).
    std::vector<QString> heardFrom(const QObject* object) const;
    // Whether an alert anywhere came into view saying `text`, and its alert event went out.
    bool heard(const QString& text) const;
    // The objects that took the focus, in order.
    std::vector<QObject*> focused() const;
    // The windows whose activation changed, in order: the last one told is the active window
    // as the reader knows it.
    std::vector<QObject*> activated() const;

  private:
    static void record(QAccessibleEvent* event);

    std::vector<Event> events_;
    QAccessible::UpdateHandler previous_;
    bool wasActive_;
};
