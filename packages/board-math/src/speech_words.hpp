// The words symbols are read as, in both languages.
#pragma once

#include <string_view>

namespace bm {

struct SpokenSymbol {
  char32_t cp;
  std::string_view vi, en;
};

// The spoken word for a symbol, or nullptr when it is read as written.
const SpokenSymbol* spoken_symbol(char32_t cp);

}  // namespace bm
