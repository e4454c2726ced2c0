#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kesto::test {

// The lines of `source` (C++ text) where a co_await's full expression holds a brace: a lambda or
// a braced initializer, whose temporary g++ 12 destroys twice once the coroutine resumes.
// Comments and literals are skipped.
std::vector<int> coAwaitTemporaryLines(std::string_view source);

}  // namespace kesto::test
