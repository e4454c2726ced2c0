#pragma once

#include <QString>
#include <QStringView>

namespace kesto {

// The most characters of a server's own words that the program shows or logs.
inline constexpr qsizetype serverTextLimit = 300;

// A text that a server controls (its error sentence, a status word, a reason), fit to reach a
// widget or a log: line breaks and tabs become spaces; every other control character, every
// invisible format character and every bidirectional control (which would turn the words
// around it) is dropped; the ends are trimmed; and a text longer than `serverTextLimit`
// characters is cut, at a character's boundary, to that many with "…" as the last. Reads no
// further into `text` than the limit needs beyond its leading white space.
QString serverText(QStringView text);

}  // namespace kesto
