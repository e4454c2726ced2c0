#pragma once

#include <QString>

class QLineEdit;

namespace kesto {

// The search over saved addresses, the same in the address book and in the picker: its field's
// prompt and accessible name, and what the list says when nothing matches `query`.
void setUpAddressSearch(QLineEdit& field);
QString noAddressMatches(const QString& query);

}  // namespace kesto
