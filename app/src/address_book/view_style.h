#pragma once

#include <QFont>

class QPushButton;

namespace kesto {

// The looks the address-book views share beyond the components' text styles.

// The title of a block of a screen or sheet: larger than the body, bold.
QFont blockTitleFont(const QFont& body);

// A borderless button in the platform's link colour.
void makeLinkStyled(QPushButton& button);

}  // namespace kesto
