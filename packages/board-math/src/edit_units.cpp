// Units and variables: the letters before the caret (5cm, 3m²) set upright
// as a unit, or a unit turned back into letters.
#include "edit_internal.hpp"

namespace bm::edit {

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool all_letters(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!is_letter(c)) return false;
  return true;
}

constexpr std::string_view kText = "\\text{";

// The piece [lo, hi) that toggles, ending at `end` (a script after the
// unit stays where it is): a \text{…} of letters, or letters that are not a
// command's name.
bool unit_before(std::string_view latex, std::size_t end, std::size_t& lo, std::size_t& hi) {
  std::string_view head = latex.substr(0, end);
  std::size_t p = last_piece(head);
  if (p < head.size() && (head[p] == '^' || head[p] == '_')) head = head.substr(0, p);
  if (head.empty()) return false;
  p = last_piece(head);
  if (head.substr(p, kText.size()) == kText && head.back() == '}') {
    lo = p;
    hi = head.size();
    return all_letters(head.substr(p + kText.size(), head.size() - p - kText.size() - 1));
  }
  std::size_t i = head.size();
  while (i > 0 && is_letter(head[i - 1])) --i;
  if (i == head.size() || (i > 0 && head[i - 1] == '\\')) return false;
  lo = i;
  hi = head.size();
  return true;
}

}  // namespace

void toggle_unit(Session& s) {
  if (s.st.calc) {
    s.notice = "no_unit";
    return;
  }
  EditState before = s.st;
  commit(s);
  std::size_t lo = 0, hi = 0, end = caret_of(s.st);
  // A selection of letters is the unit; else the unit ends where it does.
  bool found = false;
  if (selected_range(s, lo, hi)) {
    found = all_letters(std::string_view(s.st.latex).substr(lo, hi - lo));
    end = hi;
  }
  if (!found) found = unit_before(s.st.latex, end, lo, hi);
  if (!found) {
    s.st = before;
    s.notice = "no_unit";
    return;
  }
  std::string_view piece = std::string_view(s.st.latex).substr(lo, hi - lo);
  std::string next;
  if (piece.substr(0, kText.size()) == kText) next = std::string(piece.substr(kText.size(), piece.size() - kText.size() - 1));
  else next = std::string(kText) + std::string(piece) + "}";
  std::string latex = glue(std::string_view(s.st.latex).substr(0, lo), next, std::string_view(s.st.latex).substr(hi));
  if (!valid(latex)) {
    s.st = before;
    s.notice = "no_unit";
    return;
  }
  EditState changed = s.st;
  s.st = before;
  remember(s);
  const std::size_t caret = caret_of(changed);
  s.st = changed;
  s.st.at = caret >= hi ? caret + latex.size() - changed.latex.size() : caret;
  s.st.latex = std::move(latex);
  s.selecting = false;
}

}  // namespace bm::edit
