// Natural typing: keys as a student types them ("x^2", "can3", "a/b",
// "<=>", "UCLN(12,18)") turned into standard LaTeX, by grade and subject.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pack_table.hpp"

namespace bm {

struct TypingCtx {
  std::uint32_t grade = 0;  // 0: unknown, the rules of grades 6 to 12
  Family family = FAM_MATH;
  std::string label;
  std::uint8_t language = 0;  // 1 English
};

struct Typed {
  bool ok = true;  // false: the keys hold control characters or bad UTF-8
  std::string latex;
  std::string text;  // the text form; empty in preview
};

// Keys past this many bytes are not converted.
inline constexpr std::size_t kMaxTypingBytes = 4096;

Typed convert_typing(std::string_view keys, const TypingCtx& ctx, bool preview);

// Chips offered for keys typed and left alone: "Thành chữ" (as text) when
// the keys hold letters that typing may have taken for a formula.
std::vector<std::string> typing_chips(std::string_view keys, const TypingCtx& ctx);

// Whether the text holds a control character (C0 but tab, line feed and
// carriage return when `lines`, DEL, C1) or is not UTF-8.
bool has_bad_chars(std::string_view s, bool lines);

}  // namespace bm
