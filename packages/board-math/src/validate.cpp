/*
 * Decides whether LaTeX may be kept, by a chain of scans that stops at the first reason found.
 * Size checks come first, then characters, then braces, then environments, so a formula that
 * breaks two rules gets the reason of the earlier scan. The brace and environment scans step over
 * commands with the same helper, so both agree on where a command ends.
 */
#include "validate.hpp"

#include <string>
#include <vector>

#include "codes.hpp"
#include "utf8.hpp"

namespace bm {

namespace {

// Inclusive at both ends: a single character has lo equal to hi.
struct Range {
  char32_t lo, hi;
};

// Unicode general category Cf.
constexpr Range kFormat[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Index past the command that starts with the backslash at i: its letters,
// or the one character after it.
std::size_t skip_command(std::string_view s, std::size_t i) {
  std::size_t j = i + 1;
  if (j >= s.size()) return j;
  if (!is_letter(s[j])) return j + 1;
  while (j < s.size() && is_letter(s[j])) ++j;
  return j;
}

std::uint8_t check_chars(std::string_view s) {
  // Remembered, not returned at once: a control character further on outranks it.
  bool format = false;
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = next_cp(s, i);
    // Undecodable bytes are refused like control characters: whatever they
    // would mean is not a formula.
    if (cp == kBadUtf8 || is_control(cp)) return R_CONTROL_CHAR;
    if (is_format(cp)) format = true;
  }
  return format ? R_FORMAT_CHAR : R_NONE;
}

std::uint8_t check_braces(std::string_view s) {
  int depth = 0;
  for (std::size_t i = 0; i < s.size();) {
    char c = s[i];
    if (c == '\\') {
      i = skip_command(s, i);
      continue;
    }
    if (c == '{') {
      if (++depth > kMaxBraceDepth) return R_TOO_DEEP;
    } else if (c == '}') {
      // Caught at once, because }{ comes back to depth 0 and would pass the last test.
      if (--depth < 0) return R_UNBALANCED_BRACE;
    }
    ++i;
  }
  return depth == 0 ? R_NONE : R_UNBALANCED_BRACE;
}

// The name in braces right after \begin or \end (spaces allowed before the
// brace), or false.
bool env_name(std::string_view s, std::size_t& i, std::string_view& name) {
  while (i < s.size() && s[i] == ' ') ++i;
  if (i >= s.size() || s[i] != '{') return false;
  std::size_t close = s.find('}', i + 1);
  if (close == std::string_view::npos) return false;
  name = s.substr(i + 1, close - i - 1);
  i = close + 1;
  return !name.empty() && name.find('{') == std::string_view::npos;
}

std::uint8_t check_envs(std::string_view s) {
  std::vector<std::string_view> open;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] != '\\') {
      ++i;
      continue;
    }
    std::size_t end = skip_command(s, i);
    std::string_view cmd = s.substr(i + 1, end - i - 1);
    // Moved past the command first; env_name then moves i past the closing brace, so the name
    // itself is not scanned.
    i = end;
    if (cmd != "begin" && cmd != "end") continue;
    std::string_view name;
    if (!env_name(s, i, name)) return R_UNBALANCED_ENV;
    if (cmd == "begin") {
      if (static_cast<int>(open.size()) >= kMaxEnvDepth) return R_TOO_DEEP;
      open.push_back(name);
    } else {
      // Environments close in reverse order and names match exactly: \end{align*} does not close
      // \begin{align}.
      if (open.empty() || open.back() != name) return R_UNBALANCED_ENV;
      open.pop_back();
    }
  }
  return open.empty() ? R_NONE : R_UNBALANCED_ENV;
}

}  // namespace

bool is_control(char32_t cp) { return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F); }

bool is_format(char32_t cp) {
  for (const Range& r : kFormat)
    if (cp >= r.lo && cp <= r.hi) return true;
  return false;
}

std::uint8_t validate_latex(std::string_view latex) {
  if (latex.empty()) return R_EMPTY;
  if (latex.size() > kMaxLatexBytes) return R_TOO_LONG;
  // These tests rely on R_NONE being 0. Characters go first because the later scans work byte by
  // byte: in valid UTF-8 a brace or backslash byte is never part of a longer character.
  if (std::uint8_t r = check_chars(latex)) return r;
  if (std::uint8_t r = check_braces(latex)) return r;
  return check_envs(latex);
}

std::uint8_t validate_run(std::string_view latex, std::string_view text) {
  if (std::uint8_t r = validate_latex(latex)) return r;
  if (text.empty()) return R_TEXT_EMPTY;
  if (text.size() > kMaxTextBytes) return R_TEXT_TOO_LONG;
  return R_NONE;
}

}  // namespace bm
