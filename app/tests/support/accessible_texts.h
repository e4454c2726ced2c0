#pragma once

#include <QAccessible>
#include <QString>

#include <vector>

class QWidget;

// What the accessibility tree offers a screen reader, read as a screen reader reads it.

struct AccessibleText {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString description;
    QString value;  // a text field's text, or the value of a control
};

// Every element under `widget`, `widget` included, that isn't invisible, depth first.
std::vector<AccessibleText> accessibleTexts(QWidget& widget);

// Whether an element under `widget` reads `text` whole: as its name, its description or its
// value.
bool readsAloud(QWidget& widget, const QString& text);

// Whether an alert under `widget` (the role a screen reader says as it appears) reads `text`
// whole as its name.
bool showsAlert(QWidget& widget, const QString& text);
