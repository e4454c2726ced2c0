#pragma once

#include <cstddef>

namespace dwc {

// How dwc_free gives an answer's buffer back once it is zeroed.  Tests point it at a
// function that looks at the size bytes first; it is std::free otherwise.
using AnswerRelease = void (*)(char* buffer, std::size_t size);
extern AnswerRelease answer_release;

}  // namespace dwc
