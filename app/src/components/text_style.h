#pragma once

#include <QFont>

namespace kesto {

// The text styles of the screens, each a size and weight relative to the body text.
enum class TextStyle { title2, title3, body, headline, callout, subheadline, caption };

// `body` set in `style`.
QFont styledFont(TextStyle style, const QFont& body);

}  // namespace kesto
