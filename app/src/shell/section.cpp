/*
 * Copies the section table's views into QStrings the caller may keep, and maps a stored name back
 * to its section by searching the same table.
 */
#include "shell/section.h"

namespace kesto {

QString rawValue(Section section) {
    return facts(section).rawValue.toString();
}

QString title(Section section) {
    return facts(section).title.toString();
}

QString symbol(Section section) {
    return facts(section).symbol.toString();
}

std::optional<Section> sectionFromRawValue(QStringView text) {
    for (const Section section : allSections) {
        if (facts(section).rawValue == text) return section;
    }
    return std::nullopt;
}

}  // namespace kesto
