// A selection as the formula's structure allows it: kept inside one row of
// the tree. When its ends lie in different parts of a structure (a
// fraction's numerator and denominator, two cells or lines of a block), it
// grows to the whole structure in the row that holds it.
#include "codes.hpp"
#include "edit_internal.hpp"
#include "parser.hpp"

namespace bm {

namespace {

using edit::recorded;
using edit::written_begin;
using edit::written_end;

bool inside(const Tree& t, const Node& n, std::size_t o) {
  return recorded(n) && n.src_begin < o && o < written_end(t, n);
}

// The row below `n` whose content holds [lo, hi], with its path; none when
// the ends fall into different parts.
bool holder(const Tree& t, std::uint32_t n, std::size_t lo, std::size_t hi, std::uint32_t& row, Path& path) {
  const Node& x = t.nodes[n];
  for (std::uint32_t k = 0; k < x.kids.size(); ++k) {
    const Node& c = t.nodes[x.kids[k]];
    if (c.kind != K::Row) continue;
    path.push_back(k);
    if (recorded(c) ? c.src_begin <= lo && hi <= c.src_end : holder(t, x.kids[k], lo, hi, row, path)) {
      if (recorded(c)) row = x.kids[k];
      return true;
    }
    path.pop_back();
  }
  return false;
}

// The position in a row that a byte offset stands at: the first kid that
// begins there or later.
std::uint32_t position(const Tree& t, const Node& row, std::size_t o) {
  std::uint32_t k = 0;
  while (k < row.kids.size() && recorded(t.nodes[row.kids[k]]) && t.nodes[row.kids[k]].src_begin < o) ++k;
  return k;
}

}  // namespace

namespace edit {

bool recorded(const Node& n) { return n.src_end != 0; }

// A group keeps its content's bytes; its braces are written around them.
static bool braced(const Tree& t, const Node& n) {
  if (n.kind == K::Row) return recorded(n);
  return n.kind == K::Scripts && !n.kids.empty() && t.nodes[n.kids[0]].kind == K::Row && recorded(t.nodes[n.kids[0]]);
}
std::size_t written_begin(const Tree& t, const Node& n) { return n.src_begin - (braced(t, n) && n.src_begin > 0 ? 1 : 0); }
std::size_t written_end(const Tree&, const Node& n) { return n.src_end + (n.kind == K::Row && recorded(n) ? 1 : 0); }

}  // namespace edit

std::optional<RowSelection> row_selection(const Tree& t, std::size_t lo, std::size_t hi) {
  if (t.nodes.empty() || lo >= hi) return std::nullopt;
  RowSelection out;
  std::uint32_t r = t.root;
  for (;;) {
    const Node& row = t.nodes[r];
    int in_lo = -1, in_hi = -1;
    for (std::size_t k = 0; k < row.kids.size(); ++k) {
      if (inside(t, t.nodes[row.kids[k]], lo)) in_lo = static_cast<int>(k);
      if (inside(t, t.nodes[row.kids[k]], hi)) in_hi = static_cast<int>(k);
    }
    if (in_lo >= 0 && in_lo == in_hi) {
      const std::uint32_t kid = row.kids[static_cast<std::size_t>(in_lo)];
      const Node& k = t.nodes[kid];
      Path below{static_cast<std::uint32_t>(in_lo)};
      std::uint32_t next = 0;
      if (k.kind == K::Row) {
        next = kid;
      } else if (!holder(t, kid, lo, hi, next, below)) {
        // The ends are in different parts: the whole structure.
        out.a = static_cast<std::uint32_t>(in_lo);
        out.b = out.a + 1;
        out.lo = written_begin(t, k);
        out.hi = written_end(t, k);
        return out;
      }
      out.path.insert(out.path.end(), below.begin(), below.end());
      r = next;
      continue;
    }
    out.a = in_lo >= 0 ? static_cast<std::uint32_t>(in_lo) : position(t, row, lo);
    out.b = in_hi >= 0 ? static_cast<std::uint32_t>(in_hi) + 1 : position(t, row, hi);
    out.lo = in_lo >= 0 ? written_begin(t, t.nodes[row.kids[out.a]]) : lo;
    out.hi = in_hi >= 0 ? written_end(t, t.nodes[row.kids[out.b - 1]]) : hi;
    return out;
  }
}

bool selected_range(const Session& s, std::size_t& lo, std::size_t& hi) {
  if (!s.selecting || s.st.calc) return false;
  std::size_t c = caret_of(s.st), a = s.anchor > s.st.latex.size() ? s.st.latex.size() : s.anchor;
  lo = a < c ? a : c;
  hi = a < c ? c : a;
  if (lo >= hi) return false;
  ParseResult p = parse_latex(s.st.latex);
  if (p.status != ST_OK) return true;
  std::optional<RowSelection> sel = row_selection(p.tree, lo, hi);
  if (!sel) return false;
  lo = sel->lo;
  hi = sel->hi;
  return lo < hi;
}

}  // namespace bm
