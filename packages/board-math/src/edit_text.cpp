// Splicing LaTeX at the caret: committing typed keys, inserting, deleting
// whole pieces and taking the selection out.
#include "codes.hpp"
#include "edit_internal.hpp"
#include "utf8.hpp"
#include "validate.hpp"

namespace bm::edit {

namespace {

// Edits a session's LaTeX as bytes at the caret. commit converts the pending keys and append
// inserts ready-made LaTeX after committing first; both replace a \square standing at the caret,
// join the parts through glue and store the result only if valid accepts it, so a refused splice
// leaves the formula as it was. last_piece and next_piece find where a piece begins or ends, and
// take_selection cuts the selection out.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether s ends with a control word (\pi), which a letter after it would
// lengthen.
bool ends_in_word(std::string_view s) {
  std::size_t i = s.size();
  while (i > 0 && is_letter(s[i - 1])) --i;
  return i < s.size() && i > 0 && s[i - 1] == '\\';
}

}  // namespace

bool valid(std::string_view latex) { return latex.empty() || validate_latex(latex) == R_NONE; }

std::string glue(std::string_view before, std::string_view mid, std::string_view after) {
  std::string out(before);
  if (!mid.empty() && is_letter(mid.front()) && ends_in_word(before)) out += ' ';
  out += mid;
  // Tested on out rather than mid, so an empty mid still keeps its neighbours apart: \pi, nothing
  // and x give \pi x.
  if (!after.empty() && is_letter(after.front()) && ends_in_word(out)) out += ' ';
  out += after;
  return out;
}

std::size_t hole_at(std::string_view latex, std::size_t a) {
  constexpr std::string_view kHole = "\\square";
  if (latex.substr(a, kHole.size()) != kHole) return 0;
  std::size_t e = a + kHole.size();
  // A letter right after it makes a longer command name, which is no hole.
  bool letter = e < latex.size() && is_letter(latex[e]);
  return letter ? 0 : kHole.size();
}

std::string preview_of(const Session& s) {
  if (s.st.pending.empty()) return "";
  return convert_typing(s.st.pending, s.ctx, true).latex;
}

// Keys that would not make a formula there are dropped.
void commit(Session& s) {
  if (s.st.pending.empty()) return;
  std::string add = convert_typing(s.st.pending, s.ctx, false).latex;
  s.st.pending.clear();
  std::size_t a = caret_of(s.st);
  std::size_t hole = hole_at(s.st.latex, a);
  std::string next = glue(std::string_view(s.st.latex).substr(0, a), add, std::string_view(s.st.latex).substr(a + hole));
  if (!valid(next)) {
    s.notice = "invalid";
    return;
  }
  // The bytes put in at a, glued spaces included: 12 typed at offset 2 of x+\square gives 4 + 7 -
  // 9 = 2, so the caret lands at 4.
  std::size_t grown = next.size() + hole - s.st.latex.size();
  s.st.latex = std::move(next);
  s.st.at = a + grown;
}

void append(Session& s, std::string_view latex) {
  commit(s);
  // Read only now, since commit may have moved the caret.
  std::size_t a = caret_of(s.st);
  std::string next = glue(std::string_view(s.st.latex).substr(0, a), latex,
                          std::string_view(s.st.latex).substr(a + hole_at(s.st.latex, a)));
  if (!valid(next)) {
    s.notice = "invalid";
    return;
  }
  // The difference may wrap below zero until the hole's length is added back, which unsigned
  // arithmetic evens out. The hole must be measured before latex is replaced.
  std::size_t grown = next.size() - s.st.latex.size() + hole_at(s.st.latex, a);
  s.st.latex = std::move(next);
  s.st.at = a + grown;
}

std::size_t last_piece(std::string_view s) {
  if (s.empty()) return 0;
  std::size_t end = s.size();
  if (s.back() == '}') {
    // Back over balanced groups, then the command that owns them.
    std::size_t i = end;
    // Each round steps over one balanced group: in x+\frac{1}{2} i goes 13, 10, 7, and the command
    // name before it leads to offset 2.
    while (i > 0 && s[i - 1] == '}') {
      int depth = 0;
      std::size_t j = i;
      while (j > 0) {
        --j;
        if (s[j] == '}') ++depth;
        else if (s[j] == '{' && --depth == 0) break;
      }
      i = j;
    }
    // A script goes with its sign.
    if (i > 0 && (s[i - 1] == '^' || s[i - 1] == '_')) return i - 1;
    std::size_t c = i;
    while (c > 0 && is_letter(s[c - 1])) --c;
    if (c > 0 && s[c - 1] == '\\') return c - 1;
    return i;
  }
  std::size_t i = end - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  std::size_t c = i;
  while (c > 0 && is_letter(s[c - 1]) && s[i] != ' ') --c;
  if (s[i] >= 'a' && s[i] <= 'z' && c > 0 && s[c - 1] == '\\') return c - 1;
  // A trailing space goes with the piece before it, so the space glue leaves after \pi is taken
  // along with the command.
  if (s[i] == ' ' && i > 0) return last_piece(s.substr(0, i));
  return i;
}

std::size_t next_piece(std::string_view s, std::size_t i) {
  if (i >= s.size()) return s.size();
  auto group_end = [&](std::size_t j) {
    int depth = 0;
    for (; j < s.size(); ++j) {
      if (s[j] == '{') ++depth;
      else if (s[j] == '}' && --depth == 0) return j + 1;
    }
    return s.size();
  };
  std::size_t j = i;
  if (s[j] == '^' || s[j] == '_') ++j;
  if (j < s.size() && s[j] == '\\') {
    ++j;
    while (j < s.size() && is_letter(s[j])) ++j;
    // A backslash with no letter after it takes the next byte, so \, is one piece.
    if (j == i + 1 && j < s.size()) ++j;
    while (j < s.size() && (s[j] == '{' || s[j] == '[')) j = s[j] == '{' ? group_end(j) : s.find(']', j) + 1;
    return std::min(j, s.size());
  }
  if (j < s.size() && s[j] == '{') return group_end(j);
  if (j < s.size()) {
    next_cp(s, j);
    return j;
  }
  return s.size();
}

void drop_last_cp(std::string& s) {
  if (s.empty()) return;
  std::size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  s.erase(i);
}

// Returns whether anything was removed and saves no undo step itself; insert_template calls
// remember before it.
bool take_selection(Session& s) {
  if (s.selected_all) {
    s.selected_all = s.selecting = false;
    s.st.latex.clear();
    s.st.pending.clear();
    s.st.at = kAtEnd;
    return true;
  }
  std::size_t lo, hi;
  if (!selected_range(s, lo, hi)) {
    s.selecting = false;
    return false;
  }
  s.selecting = false;
  std::string next = s.st.latex.substr(0, lo) + s.st.latex.substr(hi);
  // A cut that would leave an invalid formula is refused, but the selection is already dropped by
  // then.
  if (!valid(next)) return false;
  s.st.latex = std::move(next);
  s.st.at = lo;
  return true;
}

}  // namespace bm::edit
