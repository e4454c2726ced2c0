/*
 * Gives every search over saved addresses the same prompt, accessible name and no-match sentence.
 */
#include "address_book_views/address_search.h"

#include <QLineEdit>

namespace kesto {

void setUpAddressSearch(QLineEdit& field) {
    field.setPlaceholderText(QStringLiteral("Search by name or address"));
    field.setAccessibleName(QStringLiteral("Search saved addresses"));
    // Keeps a virtual keyboard from completing or capitalising part of an address.
    field.setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
}

QString noAddressMatches(const QString& query) {
    return QStringLiteral("No saved address matches \u201c") + query + QStringLiteral("\u201d.");
}

}  // namespace kesto
