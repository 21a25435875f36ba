// The source box: a formula as editable LaTeX-like source with holes "□",
// positions in UTF-16 code units (a text area's indices).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bm {

struct SourceEdit {
  bool handled = false;
  std::string source;
  std::uint32_t a = 0, b = 0;
};

enum IssueCode : std::uint8_t { IS_MISSING_CLOSE = 1, IS_EXTRA_CLOSE = 2, IS_UNKNOWN_COMMAND = 3, IS_LEFT_WITHOUT_RIGHT = 4, IS_STRAY_AMP = 5 };

struct SourceIssue {
  std::uint8_t code;
  std::uint32_t at;
  std::string arg;
};

inline constexpr std::size_t kMaxSourceIssues = 8;

std::string source_to_latex(std::string_view source);
std::string source_from_latex(std::string_view latex);
SourceEdit source_key(std::string_view source, std::uint32_t a, std::uint32_t b, std::string_view key);
SourceEdit source_insert(std::string_view source, std::uint32_t a, std::uint32_t b, std::string_view latex);
std::vector<SourceIssue> source_check(std::string_view source);
// The k-th hole (from 0): found, and its range.
bool source_hole(std::string_view source, std::uint32_t k, std::uint32_t& a, std::uint32_t& b);

// UTF-16 index ↔ byte offset of a UTF-8 string; an index past the end or
// inside a surrogate pair is clamped to the character's start.
std::size_t byte_at(std::string_view s, std::uint32_t u16);
std::uint32_t u16_at(std::string_view s, std::size_t byte);

}  // namespace bm
