#pragma once
// Small text helpers shared by the framework and the shell.
#include <string>
#include <string_view>

namespace weft {

// Only A to Z change: names, schemes and header names are ASCII.
inline std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace weft
