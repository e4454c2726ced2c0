#pragma once

#include <string_view>

#include "common/secret/secure_bytes.h"

namespace walletdat::descriptor {

// The body of a descriptor: the text before its first "#".
std::string_view descriptor_body(std::string_view text);

// Rewrites a body token by token (maximal runs of ASCII letters and digits); every other
// character is copied.  `convert(token, out)` appends the replacement and returns true, or
// returns false to keep the token.  Returns: whether any token was replaced.
template <typename Convert>
bool rewrite_tokens(std::string_view body, kesto::SecureText& out, Convert&& convert) {
    const auto is_token_char = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    bool replaced = false;
    std::size_t i = 0;
    while (i < body.size()) {
        if (!is_token_char(body[i])) {
            out.push_back(body[i++]);
            continue;
        }
        std::size_t end = i;
        while (end < body.size() && is_token_char(body[end])) ++end;
        const std::string_view token = body.substr(i, end - i);
        if (convert(token, out))
            replaced = true;
        else
            out.append(token);
        i = end;
    }
    return replaced;
}

}  // namespace walletdat::descriptor
