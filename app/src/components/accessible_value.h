#pragma once

#include <QString>

class QLabel;

namespace kesto {

// Makes a label that shows a value (an address, an amount, a transaction id) read out as
// that value: its own text stays its accessible name, so a screen reader reads what is shown,
// and `what` (for example "Address") becomes its accessible description. A label given an
// accessible name of its own would hide its text: Qt reads a label's text only while it has
// none.
void exposeAsValue(QLabel& label, const QString& what);

}  // namespace kesto
