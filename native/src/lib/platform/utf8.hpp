#pragma once
// UTF-8 text as code points and back, for rules that count characters.
#include <string>
#include <string_view>

namespace moravine {

// Invalid bytes (bad sequences, overlong forms, surrogates) become U+FFFD
// one byte at a time; `valid`, when given, tells whether there were any.
std::u32string utf8_decode(std::string_view s, bool* valid = nullptr);
std::string utf8_encode(const std::u32string& s);

}  // namespace moravine
