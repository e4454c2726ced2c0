/*
 * Flattens a widget's accessibility tree into a list of texts and searches it. The recursive walk
 * fills one vector, and both queries run it anew on each call, so they see the widget as it is
 * then; they compare whole strings, case included.
 */
#include "support/accessible_texts.h"

#include <QAccessibleInterface>
#include <QWidget>

#include <algorithm>

namespace {

void collect(QAccessibleInterface* element, std::vector<AccessibleText>& texts, int depth) {
    // An invisible element returns before its children are visited, so its whole subtree is left
    // out. Depth 64 is still read and 65 isn't, which bounds the recursion.
    if (element == nullptr || !element->isValid() || element->state().invisible || depth > 64) {
        return;
    }
    AccessibleText text;
    text.role = element->role();
    text.name = element->text(QAccessible::Name);
    text.description = element->text(QAccessible::Description);
    text.value = element->text(QAccessible::Value);
    // Content read through the text interface replaces the value set above, even when it is empty.
    if (QAccessibleTextInterface* content = element->textInterface()) {
        text.value = content->text(0, content->characterCount());
    }
    texts.push_back(std::move(text));
    for (int child = 0; child < element->childCount(); ++child) {
        collect(element->child(child), texts, depth + 1);
    }
}

}  // namespace

std::vector<AccessibleText> accessibleTexts(QWidget& widget) {
    std::vector<AccessibleText> texts;
    collect(QAccessible::queryAccessibleInterface(&widget), texts, 0);
    return texts;
}

bool readsAloud(QWidget& widget, const QString& text) {
    const std::vector<AccessibleText> texts = accessibleTexts(widget);
    return std::any_of(texts.begin(), texts.end(), [&](const AccessibleText& element) {
        return element.name == text || element.description == text || element.value == text;
    });
}

bool showsAlert(QWidget& widget, const QString& text) {
    const std::vector<AccessibleText> texts = accessibleTexts(widget);
    return std::any_of(texts.begin(), texts.end(), [&text](const AccessibleText& shown) {
        return shown.role == QAccessible::AlertMessage && shown.name == text;
    });
}
