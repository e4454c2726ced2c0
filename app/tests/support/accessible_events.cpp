#include "support/accessible_events.h"

#include <QAccessibleInterface>
#include <QtGlobal>

#include <dlfcn.h>

#include <algorithm>

namespace {

AccessibleEvents* recording = nullptr;

// Turns the platform's accessibility on or off, as a screen reader's arrival does: until then
// Qt sends no event anywhere. Qt keeps this switch in its private API, whose headers Debian's
// development package leaves out, so its three exported symbols are looked up by name. The
// offscreen platform keeps QPlatformIntegration's own accessibility().
void setPlatformAccessibility(bool active) {
    using Accessibility = void* (*)(const void* integration);
    using SetActive = void (*)(void* accessibility, bool active);
    auto* const* integration = static_cast<void* const*>(
        dlsym(RTLD_DEFAULT, "_ZN22QGuiApplicationPrivate20platform_integrationE"));
    const auto accessibility = reinterpret_cast<Accessibility>(
        dlsym(RTLD_DEFAULT, "_ZNK20QPlatformIntegration13accessibilityEv"));
    const auto setActive =
        reinterpret_cast<SetActive>(dlsym(RTLD_DEFAULT, "_ZN22QPlatformAccessibility9setActiveEb"));
    // Checked in every build, NDEBUG ones too: a Qt without these symbols must fail plainly.
    if (integration == nullptr || *integration == nullptr || accessibility == nullptr ||
        setActive == nullptr) {
        qFatal("Qt's platform accessibility switch was not found");
    }
    if (void* platform = accessibility(*integration)) setActive(platform, active);
}

}  // namespace

AccessibleEvents::AccessibleEvents()
    : previous_(QAccessible::installUpdateHandler(&AccessibleEvents::record)),
      wasActive_(QAccessible::isActive()) {
    recording = this;
    setPlatformAccessibility(true);
}

AccessibleEvents::~AccessibleEvents() {
    setPlatformAccessibility(wasActive_);
    QAccessible::installUpdateHandler(previous_);
    recording = nullptr;
}

void AccessibleEvents::record(QAccessibleEvent* event) {
    if (recording == nullptr) return;
    QAccessibleInterface* element = event->accessibleInterface();
    const bool valid = element != nullptr && element->isValid();
    const bool activated = valid && event->type() == QAccessible::StateChanged &&
                           static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().active;
    recording->events_.push_back({event->type(), event->object(),
                                  valid ? element->text(QAccessible::Name) : QString(),
                                  valid && (element->role() == QAccessible::AlertMessage ||
                                            element->role() == QAccessible::Notification),
                                  activated});
}

std::vector<QString> AccessibleEvents::heardFrom(const QObject* object) const {
    std::vector<QString> names;
    for (const Event& event : events_) {
        if (event.object == object && event.alert && event.type == QAccessible::ObjectShow) {
            names.push_back(event.name);
        }
    }
    return names;
}

bool AccessibleEvents::heard(const QString& text) const {
    const auto isEvent = [&text](QAccessible::Event type) {
        return [&text, type](const Event& event) {
            return event.alert && event.type == type && event.name == text;
        };
    };
    return std::any_of(events_.begin(), events_.end(), isEvent(QAccessible::ObjectShow)) &&
           std::any_of(events_.begin(), events_.end(), isEvent(QAccessible::Alert));
}

std::vector<QObject*> AccessibleEvents::focused() const {
    std::vector<QObject*> objects;
    for (const Event& event : events_) {
        if (event.type == QAccessible::Focus) objects.push_back(event.object);
    }
    return objects;
}

std::vector<QObject*> AccessibleEvents::activated() const {
    std::vector<QObject*> windows;
    for (const Event& event : events_) {
        if (event.activated) windows.push_back(event.object);
    }
    return windows;
}
