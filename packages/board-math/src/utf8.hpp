// Strict UTF-8 decoding: overlong forms, surrogates and code points past
// U+10FFFF are errors, never replaced.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bm {

inline constexpr char32_t kBadUtf8 = 0xFFFFFFFFu;

// The code point at s[i], advancing i; kBadUtf8 (and i past the bad byte)
// for an invalid sequence.
char32_t next_cp(std::string_view s, std::size_t& i);

void append_utf8(std::string& out, char32_t cp);

}  // namespace bm
