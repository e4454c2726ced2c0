/*
 * Works on plain text, with no C++ parser, in two passes. The first blanks comments and literals
 * in a copy of the same length, so that a brace or a co_await inside them can't count and every
 * line break stays put. The second walks on from each co_await, tracking bracket depth, and
 * reports the line if it meets a `{` before the expression ends.
 */
#include "co_await_temporaries.h"

#include <algorithm>
#include <cctype>

namespace kesto::test {
namespace {

// `source` with its comments and the insides of its literals blanked, lines kept.
std::string codeOnly(std::string_view source) {
    std::string code(source);
    std::size_t i = 0;
    const auto blank = [&](std::size_t end) {
        for (; i < end && i < code.size(); ++i) {
            if (code[i] != '\n') code[i] = ' ';
        }
    };
    while (i < code.size()) {
        if (code.compare(i, 2, "//") == 0) {
            blank(code.find('\n', i));
        } else if (code.compare(i, 2, "/*") == 0) {
            const std::size_t end = code.find("*/", i + 2);
            blank(end == std::string::npos ? code.size() : end + 2);
        } else if (code.compare(i, 2, "R\"") == 0) {
            // A raw string ends only at its own delimiter: `R"x(` needs `)x"`, and a plain quote
            // or backslash inside means nothing. This branch must come before the one for ordinary
            // quotes.
            const std::size_t open = code.find('(', i);
            const std::string close = ')' + code.substr(i + 2, open - i - 2) + '"';
            const std::size_t end = code.find(close, open);
            i += 2;
            blank(end == std::string::npos ? code.size() : end + close.size() - 1);
            ++i;
        } else if (code[i] == '"' ||
                   (code[i] == '\'' &&
                    (i == 0 || !std::isxdigit(static_cast<unsigned char>(code[i - 1]))))) {
            // A quote right after a hexadecimal digit doesn't get here: in `25'000` it separates
            // digits and opens no literal.
            const char quote = code[i++];
            while (i < code.size() && code[i] != quote) {
                // The character after a backslash is blanked unseen, so `\"` doesn't end the
                // literal.
                if (code[i] == '\\') code[i++] = ' ';
                if (i < code.size() && code[i] != '\n') code[i] = ' ';
                ++i;
            }
            ++i;
        } else {
            ++i;
        }
    }
    return code;
}

bool startsWord(const std::string& code, std::size_t at, std::string_view word) {
    const auto isName = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    };
    return code.compare(at, word.size(), word) == 0 && (at == 0 || !isName(code[at - 1])) &&
           (at + word.size() >= code.size() || !isName(code[at + word.size()]));
}

}  // namespace

std::vector<int> coAwaitTemporaryLines(std::string_view source) {
    const std::string code = codeOnly(source);
    std::vector<int> lines;
    for (std::size_t at = code.find("co_await"); at != std::string::npos;
         at = code.find("co_await", at + 1)) {
        if (!startsWord(code, at, "co_await")) continue;
        // The rest of the full expression: up to its `;`, or the bracket that closes around it.
        int depth = 0;
        bool brace = false;
        // In `if (co_await ready(limits)) { go(); }` the second `)` takes the depth to -1 and ends
        // the walk before the body's brace. A `;` within a lambda's body lies deeper than 0 and
        // doesn't end it.
        for (std::size_t i = at; i < code.size(); ++i) {
            const char c = code[i];
            if (c == '(' || c == '[' || c == '{') {
                brace = brace || c == '{';
                ++depth;
            } else if (c == ')' || c == ']' || c == '}') {
                if (--depth < 0) break;
            } else if (c == ';' && depth == 0) {
                break;
            }
        }
        if (brace) {
            lines.push_back(1 +
                            static_cast<int>(std::count(code.begin(), code.begin() + at, '\n')));
        }
    }
    return lines;
}

}  // namespace kesto::test
