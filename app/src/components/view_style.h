#pragma once

#include <QFont>

class QFrame;
class QLayout;
class QPushButton;
class QWidget;

namespace kesto {

// The looks the address-book views share beyond the components' text styles.

// The title of a block of a screen or sheet: larger than the body, bold.
QFont blockTitleFont(const QFont& body);

// The title of a whole sheet: larger than a block's title, bold.
QFont sheetTitleFont(const QFont& body);

// A borderless button in the platform's link colour, in disabled text while disabled.
void makeLinkStyled(QPushButton& button);

// The faint line between two rows of a list.
QFrame* rowDivider(QWidget* parent);

// Hides `widget` now and deletes it once the event loop runs. A widget replaced while a screen
// reader's request or an accessible action is at work on it, or under a modal dialog's loop,
// goes this way: Qt then drops its accessible interfaces on the way out, and no caller still
// in a slot of it or of its children meets freed memory.
void retire(QWidget* widget);

// Empties `layout`, retiring the widgets it held.
void retireItems(QLayout& layout);

}  // namespace kesto
