// Where the caret and the selection stand in the formula's LaTeX, and the
// LaTeX shown with the pending keys previewed at the caret.
#include "edit_internal.hpp"

namespace bm {

// Clamps the stored offset, so one left beyond a formula that has become shorter reads as its end
// and substr stays in range.
std::size_t caret_of(const EditState& st) { return st.at > st.latex.size() ? st.latex.size() : st.at; }

std::string shown_latex(const Session& s) {
  if (s.st.calc) return stored_latex(*s.st.calc);
  std::size_t a = caret_of(s.st);
  std::string preview = edit::preview_of(s);
  // A hole is swallowed once there is a preview to fill it; with no pending keys it stays visible.
  std::size_t hole = preview.empty() ? 0 : edit::hole_at(s.st.latex, a);
  return s.st.latex.substr(0, a) + preview + s.st.latex.substr(a + hole);
}

std::size_t shown_caret(const Session& s) {
  if (s.st.calc) return kAtEnd;
  return caret_of(s.st) + edit::preview_of(s).size();
}

// All but the last path entry pick a kid; the last is a position in the row reached. {0, 1, 2}
// goes to kid 0, then its kid 1, then position 2 there.
std::size_t stop_offset(const Tree& t, const Path& path) {
  if (path.empty() || t.nodes.empty()) return kAtEnd;
  std::uint32_t n = t.root;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const Node& x = t.nodes[n];
    if (path[i] >= x.kids.size()) return kAtEnd;
    n = x.kids[path[i]];
  }
  const Node& row = t.nodes[n];
  if (row.kind != K::Row) return kAtEnd;
  std::size_t k = path.back();
  if (k < row.kids.size()) {
    const Node& kid = t.nodes[row.kids[k]];
    return kid.src_end == 0 ? kAtEnd : kid.src_begin;
  }
  // Past the last kid, the row's own end is used, else its last kid's end.
  if (row.src_end != 0 || n == t.root) return row.src_end;
  if (!row.kids.empty() && t.nodes[row.kids.back()].src_end != 0) return t.nodes[row.kids.back()].src_end;
  return kAtEnd;
}

}  // namespace bm
