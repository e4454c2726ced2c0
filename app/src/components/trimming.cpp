/*
 * Narrows the view from each end without copying, so the result is valid only as long as the
 * caller's characters.
 */
#include "components/trimming.h"

namespace kesto {

QStringView trimmedOfSpacesAndTabs(QStringView text) {
    const auto isSpace = [](QChar character) {
        return character == u'\t' || character.category() == QChar::Separator_Space;
    };
    while (!text.isEmpty() && isSpace(text.front())) text = text.sliced(1);
    while (!text.isEmpty() && isSpace(text.back())) text.chop(1);
    return text;
}

}  // namespace kesto
