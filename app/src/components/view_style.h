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

// Empties `layout`, deleting the widgets it held.
void deleteItems(QLayout& layout);

}  // namespace kesto
