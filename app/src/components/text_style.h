#pragma once

#include <QFont>

namespace kesto {

// The text styles of the screens, each a size and weight relative to the body text.
enum class TextStyle { title2, title3, body, headline, callout, subheadline, caption };

// `body` set in `style`.
QFont styledFont(TextStyle style, const QFont& body);

// A width the design gives in points, in pixels at the body font `body`: as many pixels as
// points where the body is at most the usual desktop body size of 13 points, and wider in
// proportion to a larger body, so that a column, sheet or field holds the same text at any
// font. Every such width goes through here.
int designWidth(int points, const QFont& body);

}  // namespace kesto
