#pragma once

#include <QString>
#include <QStringView>

namespace kesto {

// Texts as the user types and reads them.

// `text` without spaces, tabs and line breaks at either end: the space separators and U+0009
// to U+000D, U+0085, U+2028 and U+2029.
QString trimmedWhiteSpace(QStringView text);

// The number of user-perceived characters (extended grapheme clusters) in `text`.
qsizetype characterCount(QStringView text);

// The first `count` user-perceived characters of `text`; all of it when it is shorter.
QString leadingCharacters(QStringView text, qsizetype count);

}  // namespace kesto
