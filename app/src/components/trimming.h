#pragma once

#include <QStringView>

namespace kesto {

// `text` without the tabs and Unicode space separators at either end; line breaks stay.
QStringView trimmedOfSpacesAndTabs(QStringView text);

}  // namespace kesto
