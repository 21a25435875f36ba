/*
 * Edits, converts and checks a formula kept as LaTeX-like text in which the character □ marks a
 * hole to fill. Callers give positions in UTF-16 units; the edit functions turn them into byte
 * offsets with byte_at, work on the bytes, and edit_of turns the resulting selection back with
 * u16_at. source_to_latex and source_from_latex mirror each other: one wraps several lines in an
 * aligned block and adds the "&", the other unwraps the block and drops an "&" that stands where
 * the first would put it. source_insert passes its template through source_from_latex first, so
 * that it can look for holes as □. The code keeps no state between calls.
 */
#include "source_box.hpp"

#include <algorithm>

#include "utf8.hpp"
#include "vocab.hpp"

namespace bm {

namespace {

constexpr std::string_view kHole = "□";
constexpr std::string_view kSquare = "\\square";

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_alnum(char c) { return is_letter(c) || (c >= '0' && c <= '9'); }

// One pass from left to right; text already written to the result is not searched again. `from`
// must not be empty, or i would stop advancing. With not_before_letter a match followed by a
// letter is kept, so a command name that merely starts with `from` survives whole.
std::string replace_all(std::string_view s, std::string_view from, std::string_view to, bool not_before_letter) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (s.compare(i, from.size(), from) == 0 &&
        !(not_before_letter && i + from.size() < s.size() && is_letter(s[i + from.size()]))) {
      out += to;
      i += from.size();
      continue;
    }
    out += s[i++];
  }
  return out;
}

std::string trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return std::string(s.substr(a, b - a));
}

std::vector<std::string> lines_of(std::string_view s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // i runs up to s.size() itself, so the last line is taken even without a newline after it. Blank
  // lines are dropped, which means the caller's line count covers only lines with text.
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '\n') {
      std::string line = trim(s.substr(start, i - start));
      if (!line.empty()) out.push_back(std::move(line));
      start = i + 1;
    }
  }
  return out;
}

// Where an "&" goes in a line of an aligned block: before its first "=",
// \Rightarrow or \Leftrightarrow outside braces; npos when it has none.
std::size_t align_point(const std::string& line) {
  // Depth counts plain braces only, as an escaped brace is skipped together with its backslash. In
  // "\frac{a=b}{c} = 1" the "=" inside the group is passed over at depth 1, and the result is 14,
  // the second "=".
  int depth = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\\') {
      if (depth == 0 && (line.compare(i, 11, "\\Rightarrow") == 0 || line.compare(i, 15, "\\Leftrightarrow") == 0)) return i;
      ++i;  // the backslash and the character after it go together
      continue;
    }
    if (c == '{') ++depth;
    else if (c == '}') --depth;
    else if (c == '=' && depth == 0) return i;
  }
  return std::string::npos;
}

}  // namespace

// Characters from U+10000 up count as two units, others as one, and so does a bad sequence. An
// index in the middle of a pair gives the start of that character: in "a" followed by such a
// character, index 2 gives byte 1. An index past the end gives s.size(), so the result can go
// straight into substr.
std::size_t byte_at(std::string_view s, std::uint32_t u16) {
  std::uint32_t n = 0;
  std::size_t i = 0;
  while (i < s.size() && n < u16) {
    std::size_t start = i;
    char32_t cp = next_cp(s, i);
    std::uint32_t units = cp >= 0x10000 && cp != kBadUtf8 ? 2 : 1;
    if (n + units > u16) return start;
    n += units;
  }
  return i;
}

// The inverse of byte_at for offsets on a character boundary. An offset inside a character counts
// that whole character.
std::uint32_t u16_at(std::string_view s, std::size_t byte) {
  std::uint32_t n = 0;
  std::size_t i = 0;
  while (i < s.size() && i < byte) {
    char32_t cp = next_cp(s, i);
    n += cp >= 0x10000 && cp != kBadUtf8 ? 2 : 1;
  }
  return n;
}

std::string source_to_latex(std::string_view source) {
  std::vector<std::string> lines = lines_of(source);
  std::string out;
  bool block = lines.size() >= 2 && lines[0].compare(0, 7, "\\begin{") != 0;
  if (!block) {
    for (std::size_t k = 0; k < lines.size(); ++k) out += (k > 0 ? " " : "") + lines[k];
  } else {
    out = "\\begin{aligned}";
    for (std::size_t k = 0; k < lines.size(); ++k) {
      std::string line = lines[k];
      // A line that already has an "&" keeps its own alignment and gets no second one.
      if (line.find('&') == std::string::npos) {
        std::size_t at = align_point(line);
        if (at != std::string::npos) line.insert(at, "&");
      }
      out += (k > 0 ? " \\\\ " : "") + line;
    }
    out += "\\end{aligned}";
  }
  return replace_all(out, kHole, kSquare, false);
}

std::string source_from_latex(std::string_view latex) {
  std::string s = trim(latex);
  std::string_view open = "\\begin{aligned}", close = "\\end{aligned}";
  // Only a block that spans the whole trimmed string is unwrapped. Anything else keeps its text,
  // apart from the holes replaced at the end.
  if (s.size() >= open.size() + close.size() && s.compare(0, open.size(), open) == 0 &&
      s.compare(s.size() - close.size(), close.size(), close) == 0) {
    std::string_view inside = std::string_view(s).substr(open.size(), s.size() - open.size() - close.size());
    std::string out;
    int depth = 0;
    std::size_t start = 0;
    auto flush = [&](std::size_t end) {
      std::string line = trim(inside.substr(start, end - start));
      // The "&" the source box put before the sign goes again.
      std::size_t amp = line.find('&');
      // The "&" is dropped only when it is the line's sole one and align_point would put it back
      // in the same place. "a&=b" becomes "a=b", but "a&+b=c" keeps its "&", since the sign of
      // "a+b=c" is at 3 and not at 1.
      if (amp != std::string::npos && line.find('&', amp + 1) == std::string::npos && align_point(line.substr(0, amp) + line.substr(amp + 1)) == amp)
        line.erase(amp, 1);
      if (!out.empty()) out += '\n';
      out += line;
    };
    for (std::size_t i = 0; i < inside.size(); ++i) {
      char c = inside[i];
      if (c == '{') ++depth;
      else if (c == '}') --depth;
      else if (c == '\\' && i + 1 < inside.size()) {
        // Only a "\\" outside braces ends a line; one inside a group stays in the text. The ++i
        // below steps over the escaped character, so "\{" does not change the depth.
        if (inside[i + 1] == '\\' && depth == 0) {
          flush(i);
          start = i + 2;
        }
        ++i;
      }
    }
    flush(inside.size());
    s = out;
  }
  return replace_all(s, kSquare, kHole, true);
}

namespace {

// a and b are byte offsets into the edited s. They must be converted before s is moved into the
// result.
SourceEdit edit_of(std::string s, std::size_t a, std::size_t b, bool handled = true) {
  SourceEdit e;
  e.handled = handled;
  e.a = u16_at(s, a);
  e.b = u16_at(s, b);
  e.source = std::move(s);
  return e;
}

// The start of the operand that ends at `end`: a braced or bracketed group,
// a command with its groups, or a run of letters and digits, with the base
// of a script. A loop, not recursion: a source box may hold any length.
std::size_t operand_start(const std::string& s, std::size_t end) {
  // Each turn moves `at` left over one piece and goes on while that piece hangs on something
  // before it. For "a_1^2" it goes from 5 to 3, then to 1, and returns 0. When no operand ends
  // here, as after "+", the result equals `end` and the operand is empty.
  std::size_t at = end;
  while (at > 0) {
    char last = s[at - 1];
    if (last == '}' || last == ')' || last == ']') {
      char open = last == '}' ? '{' : last == ')' ? '(' : '[';
      int depth = 0;
      std::size_t i = at;
      bool found = false;
      // Only brackets of the same kind as the last one are counted. The first step meets that
      // closing bracket itself and makes the depth 1, so 0 is reached at its partner.
      while (i-- > 0) {
        if (s[i] == last) ++depth;
        else if (s[i] == open && --depth == 0) {
          found = true;
          break;
        }
      }
      if (!found) return at;
      // The groups of one command go together (\frac{1}{2}), a script
      // with its base (x^{2}), a command with its group (\sqrt{x}).
      if (i > 0 && s[i - 1] == '}' && open == '{') {
        at = i;
        continue;
      }
      if (i > 0 && (s[i - 1] == '^' || s[i - 1] == '_')) {
        at = i - 1;
        continue;
      }
      std::size_t j = i;
      while (j > 0 && is_letter(s[j - 1])) --j;
      // A group takes the name before it only if that is a command: "\sin(x)" is one operand,
      // while in "f(x)" just "(x)" is.
      if (j > 0 && s[j - 1] == '\\' && j < i) return j - 1;
      return i;
    }
    std::size_t i = at;
    while (i > 0 && is_alnum(s[i - 1])) --i;
    if (i > 0 && s[i - 1] == '\\' && i < at) --i;
    // x^2 and a_1 go with their base.
    if (i > 0 && i < at && (s[i - 1] == '^' || s[i - 1] == '_')) {
      at = i - 1;
      continue;
    }
    return i;
  }
  return at;
}

// The group the caret at `at` is inside that the key may leave: a script's
// group or a fraction's denominator; its closing brace, or npos.
std::size_t leavable_close(const std::string& s, std::size_t at) {
  // The caret has to stand directly before the closing brace. The walk back then looks for the "{"
  // that pairs with it, using depth to pass over complete inner groups.
  if (at >= s.size() || s[at] != '}') return std::string::npos;
  int depth = 0;
  for (std::size_t i = at; i-- > 0;) {
    if (s[i] == '}') ++depth;
    else if (s[i] == '{') {
      if (depth > 0) {
        --depth;
        continue;
      }
      if (i + 1 == at) return std::string::npos;  // an empty group stays
      if (i > 0 && (s[i - 1] == '^' || s[i - 1] == '_')) return at;
      // The second group of \frac{…}{…}.
      if (i > 0 && s[i - 1] == '}') {
        std::size_t j = i - 1;
        int d = 0;
        // Finds the start of the group just before, which must follow "\frac". With the caret at
        // 10 in "\frac{1}{2}", the denominator opens at 8 and the numerator at 5, so 10 is
        // returned. A caret in the numerator gets npos, as its "{" follows a letter.
        for (std::size_t q = j + 1; q-- > 0;) {
          if (s[q] == '}') ++d;
          else if (s[q] == '{' && --d == 0) {
            if (q >= 5 && s.compare(q - 5, 5, "\\frac") == 0) return at;
            break;
          }
        }
      }
      return std::string::npos;
    }
  }
  return std::string::npos;
}

std::size_t find_hole(const std::string& s, std::size_t from) { return s.find(kHole, from); }

std::size_t rfind_hole(const std::string& s, std::size_t before) {
  // Without this, before - 1 would wrap round to the largest value and rfind would search the
  // whole string.
  if (before == 0) return std::string::npos;
  std::size_t at = s.rfind(kHole, before - 1);
  return at;
}

}  // namespace

// Applies one key to the selection and returns the new text and selection. A result with handled
// false carries the source unchanged.
SourceEdit source_key(std::string_view source, std::uint32_t ua, std::uint32_t ub, std::string_view key) {
  std::string s(source);
  // The two ends may come in either order; from here on a <= b, which the b - a lengths below rely
  // on.
  std::size_t a = byte_at(s, std::min(ua, ub)), b = byte_at(s, std::max(ua, ub));
  if (key == "tab" || key == "backtab") {
    // Tab searches from the end of the selection, so a selected hole leads to the next one, and
    // backtab looks strictly before its start. Neither wraps round at the ends of the text.
    std::size_t at = key == "tab" ? find_hole(s, b > a ? b : a) : rfind_hole(s, a);
    if (key == "tab" && at != std::string::npos && at == a && b == a + kHole.size()) at = find_hole(s, b);
    if (at == std::string::npos) return edit_of(s, a, b, false);
    return edit_of(s, at, at + kHole.size());
  }
  std::string sel = s.substr(a, b - a);
  if (key == "/") {
    // A selection becomes the numerator; otherwise the operand left of the caret does. One outer
    // pair of parentheses is dropped, so "/" after "(a+b)" gives "\frac{a+b}{□}".
    std::size_t start = a < b ? a : operand_start(s, a);
    std::string num = a < b ? sel : s.substr(start, a - start);
    if (num.size() >= 2 && num.front() == '(' && num.back() == ')') num = num.substr(1, num.size() - 2);
    bool empty = num.empty();
    std::string frac = "\\frac{" + (empty ? std::string(kHole) : num) + "}{" + std::string(kHole) + "}";
    s.replace(start, b - start, frac);
    // "\frac{" is 6 bytes and "}{" is 2. For "x" at the start the denominator's hole is at 0 + 6 +
    // 1 + 2 = 9. With an empty numerator the hole selected is the numerator's own, at start + 6.
    std::size_t hole = empty ? start + 6 : start + 6 + num.size() + 2;
    return edit_of(s, hole, hole + kHole.size());
  }
  if (key == "^" || key == "_") {
    std::string ins = std::string(key) + "{" + sel + "}";
    s.replace(a, b - a, ins);
    // The caret ends up inside the new group, right before its "}", which is where leavable_close
    // and the "}" key expect it.
    std::size_t caret = a + 2 + sel.size();
    return edit_of(s, caret, caret);
  }
  if (key == "{") {
    s.replace(a, b - a, "{" + sel + "}");
    std::size_t caret = a + 1 + sel.size();
    return edit_of(s, caret, caret);
  }
  if (key == "}") {
    // A "}" typed in front of an existing one steps over it, so the text does not gain a second
    // brace.
    if (a == b && a < s.size() && s[a] == '}') return edit_of(s, a + 1, a + 1);
    return edit_of(s, a, b, false);
  }
  if (key == "+" || key == "-" || key == "=" || key == "<" || key == ">" || key == " ") {
    if (a != b) return edit_of(s, a, b, false);
    // An operator typed at the end of a script or denominator goes after the group: "+" at 4 in
    // "x^{2}" gives "x^{2}+" with the caret at 6. A space only moves the caret out and is not
    // inserted.
    std::size_t close = leavable_close(s, a);
    if (close == std::string::npos) return edit_of(s, a, b, false);
    std::size_t caret = close + 1;
    if (key != " ") {
      s.insert(caret, key);
      caret += key.size();
    }
    return edit_of(s, caret, caret);
  }
  return edit_of(s, a, b, false);
}

SourceEdit source_insert(std::string_view source, std::uint32_t ua, std::uint32_t ub, std::string_view latex) {
  std::string s(source);
  std::size_t a = byte_at(s, std::min(ua, ub)), b = byte_at(s, std::max(ua, ub));
  std::string sel = s.substr(a, b - a);
  std::string tpl = source_from_latex(latex);
  std::size_t first = tpl.find(kHole);
  // The selected text fills the template's first hole. If the template has no hole, it replaces
  // the selection.
  if (!sel.empty() && first != std::string::npos) tpl.replace(first, kHole.size(), sel);
  s.replace(a, b - a, tpl);
  // The search starts after the text put in the hole, so a □ within the selection is not chosen.
  // With "x" selected and "\frac{□}{□}" inserted, from is a + 7 and the hole found is at a + 9. A
  // hole beyond the inserted text does not count, and the caret then goes to the end of the
  // insert.
  std::size_t from = a + (!sel.empty() && first != std::string::npos ? first + sel.size() : 0);
  std::size_t hole = s.find(kHole, from);
  if (hole != std::string::npos && hole < a + tpl.size()) return edit_of(s, hole, hole + kHole.size());
  return edit_of(s, a + tpl.size(), a + tpl.size());
}

namespace {

bool known_command(std::string_view cmd) {
  static constexpr std::string_view kStructures[] = {
      "frac", "dfrac", "tfrac", "cfrac", "binom", "dbinom", "tbinom", "sqrt", "left", "right", "middle", "begin", "end",
      "operatorname", "square", "underbrace", "overbrace", "boxed", "colorbox", "color", "textcolor", "hphantom",
      "vphantom", "phantom", "not", "textstyle", "displaystyle", "scriptstyle", "scriptscriptstyle", "nolimits",
      "limits", "nonumber", "notag", "label", "tag", "ce", "cr"};
  for (std::string_view s : kStructures)
    if (s == cmd) return true;
  // Only there to receive space_width's result; the width itself is not used.
  int width;
  return find_symbol(cmd) != nullptr || find_large_op(cmd) != nullptr || is_function(cmd) || is_accent(cmd) ||
         is_math_font(cmd) || is_text_command(cmd) || space_width(cmd, width) || big_size(cmd) != 0;
}

}  // namespace

// Scans once, keeping the offsets of open "{" and \left on stacks and a count of open
// environments. What is left on the stacks at the end was never closed.
std::vector<SourceIssue> source_check(std::string_view s) {
  std::vector<SourceIssue> out;
  std::vector<std::size_t> open;
  std::vector<std::size_t> lefts;
  int envs = 0;
  auto issue = [&](std::uint8_t code, std::size_t at, std::string arg) {
    out.push_back(SourceIssue{code, u16_at(s, at), std::move(arg)});
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\\') {
      std::size_t start = i++;
      if (i >= s.size()) break;
      if (!is_letter(s[i])) continue;  // an escaped character or \\ .
      std::size_t end = i;
      while (end < s.size() && is_letter(s[end])) ++end;
      std::string_view cmd = s.substr(i, end - i);
      // The star belongs to the reported text but not to cmd, so a starred command is looked up by
      // its bare name.
      if (end < s.size() && s[end] == '*') ++end;
      if (cmd == "left") lefts.push_back(start);
      else if (cmd == "right" && !lefts.empty()) lefts.pop_back();
      else if (cmd == "begin") ++envs;
      else if (cmd == "end") envs = std::max(0, envs - 1);
      else if (!known_command(cmd)) issue(IS_UNKNOWN_COMMAND, start, std::string(s.substr(start, end - start)));
      i = end - 1;
      continue;
    }
    if (c == '{') open.push_back(i);
    else if (c == '}') {
      if (open.empty()) issue(IS_EXTRA_CLOSE, i, "}");
      else open.pop_back();
    } else if (c == '&' && envs == 0) {
      issue(IS_STRAY_AMP, i, "&");
    }
  }
  for (std::size_t at : open) issue(IS_MISSING_CLOSE, at, "{");
  for (std::size_t at : lefts) issue(IS_LEFT_WITHOUT_RIGHT, at, "\\left");
  // Found in order but for the unclosed groups and \left, gathered at the
  // end; equal positions keep the order they were found in.
  std::vector<std::size_t> order(out.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    return out[x].at != out[y].at ? out[x].at < out[y].at : x < y;
  });
  std::vector<SourceIssue> sorted;
  sorted.reserve(std::min(order.size(), kMaxSourceIssues));
  // The cut comes after the sort, so the issues kept are the earliest by position, including the
  // unclosed ones that were added last.
  for (std::size_t k = 0; k < order.size() && k < kMaxSourceIssues; ++k) sorted.push_back(std::move(out[order[k]]));
  out = std::move(sorted);
  if (out.size() > kMaxSourceIssues) out.resize(kMaxSourceIssues);
  return out;
}

// When there are fewer than k + 1 holes, both ends are set to 0 and the result is false.
bool source_hole(std::string_view source, std::uint32_t k, std::uint32_t& a, std::uint32_t& b) {
  std::string s(source);
  std::size_t at = find_hole(s, 0);
  for (std::uint32_t n = 0; at != std::string::npos && n < k; ++n) at = find_hole(s, at + kHole.size());
  if (at == std::string::npos) {
    a = b = 0;
    return false;
  }
  a = u16_at(s, at);
  b = u16_at(s, at + kHole.size());
  return true;
}

}  // namespace bm
