#pragma once

#include <ostream>

#include "shell/section.h"

namespace kesto {

// A failing comparison of sections names them by their stored names.
inline void PrintTo(Section section, std::ostream* out) {
    *out << rawValue(section).toStdString();
}

}  // namespace kesto
