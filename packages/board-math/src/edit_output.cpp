// An editor session's output record, its variables and substitution.
#include <algorithm>
#include <cstdlib>

#include "codes.hpp"
#include "edit_internal.hpp"
#include "edit_session.hpp"
#include "packs.hpp"
#include "parser.hpp"
#include "table_edit.hpp"
#include "textform.hpp"
#include "utf8.hpp"

namespace bm {

namespace {

// Horizontal distance plus four times the vertical gap, which is zero between top and bottom, so
// stops on the pointer's own line are favoured. For a stop at x 10 spanning 0 to 20, the point
// (13, 25) gives 3 + 4 * 5 = 23.
std::int64_t dist(const Stop& s, std::int32_t x, std::int32_t y) {
  std::int64_t dx = std::abs(static_cast<std::int64_t>(s.x) - x);
  std::int64_t dy = y < s.top ? s.top - y : y > s.bottom ? y - s.bottom : 0;
  return dx + 4 * dy;
}

// Where the node at a layout path was written, or kAtEnd.
std::size_t node_offset(const Tree& t, const Path& path) {
  // Here every path entry picks a kid, unlike in stop_offset, where the last one is a position in
  // a row.
  std::uint32_t n = t.root;
  for (std::uint32_t k : path) {
    if (k >= t.nodes[n].kids.size()) return kAtEnd;
    n = t.nodes[n].kids[k];
  }
  return t.nodes[n].src_end == 0 ? kAtEnd : t.nodes[n].src_begin;
}

// The strict comparison lets the first of equally near stops win. An empty list would give 0, so
// the caller must have at least one stop.
int nearest(const std::vector<Stop>& stops, std::int32_t x, std::int32_t y) {
  int best = 0;
  for (std::size_t k = 1; k < stops.size(); ++k)
    if (dist(stops[k], x, y) < dist(stops[static_cast<std::size_t>(best)], x, y)) best = static_cast<int>(k);
  return best;
}

// The caret's stop after the move asked for; tab out when a slot move finds
// no further hole.
int resolve_caret(Session& s, const Layout& l, const Tree& tree) {
  // write_output calls this only when there is a stop; with none, last would be -1 and the
  // indexing below would have nothing to read.
  const std::vector<Stop>& stops = l.box.stops;
  const int last = static_cast<int>(stops.size()) - 1;
  std::vector<std::size_t> offs;
  for (const Stop& st : stops) offs.push_back(stop_offset(tree, st.path));
  // The caret's stop: the first standing for its offset, else the last
  // before it, else the end.
  std::size_t want = shown_caret(s);
  int at = -1;
  for (int k = 0; k <= last; ++k) {
    std::size_t o = offs[static_cast<std::size_t>(k)];
    if (o == kAtEnd) continue;
    // Keeps the first stop of the largest offset not beyond want. With offsets 0, 2, 2, 5 and want
    // 3, index 0 is taken, then 1; index 2 does not replace it, as 2 is not less than 2.
    if (o == want || (want != kAtEnd && o < want && (at < 0 || offs[static_cast<std::size_t>(at)] < o))) at = k;
    if (o == want) break;
  }
  // A calculation has no text caret: shown_caret gives kAtEnd for it, which lands on the last
  // stop.
  if (at < 0 || want == kAtEnd) at = last;
  // The root's end stands for the end of the formula.
  if (want != kAtEnd && offs[static_cast<std::size_t>(at)] != want) {
    for (int k = last; k >= 0; --k)
      if (offs[static_cast<std::size_t>(k)] == want) at = k;
  }
  const Stop& cur = stops[static_cast<std::size_t>(at)];
  const std::size_t cur_off = offs[static_cast<std::size_t>(at)];
  auto step = [&](int from, int dir) {
    // Stops standing for the same offset are one place for the caret.
    int k = from;
    // Goes on past stops without an offset and those sharing the current one, so each key press
    // visibly moves the caret. With offsets 0, 3, 3, 5, Right from index 1 passes index 2 and
    // returns 3; running off the end returns the start.
    while (k + dir >= 0 && k + dir <= last) {
      k += dir;
      if (offs[static_cast<std::size_t>(k)] != kAtEnd && offs[static_cast<std::size_t>(k)] != cur_off) return k;
    }
    return from;
  };
  // The holes come with the layout only when it shows them.
  Layout with_slots;
  const bool slot_move = s.move == Session::Move::NextSlot || s.move == Session::Move::PrevSlot;
  // This second layout serves to list the holes. Their paths are turned into source offsets, so
  // its coordinates never mix with those of l.
  if (slot_move && (s.flags & LF_SLOTS) == 0) with_slots = layout_tree(tree, s.size, s.flags | LF_SLOTS);
  const Layout& sl = slot_move && (s.flags & LF_SLOTS) == 0 ? with_slots : l;
  std::vector<const Boxed*> holes;
  for (const Boxed& b : sl.box.slots)
    if (b.kind == SLOT_EMPTY) holes.push_back(&b);
  switch (s.move) {
    case Session::Move::None: break;
    case Session::Move::Left: at = step(at, -1); break;
    case Session::Move::Right: at = step(at, 1); break;
    case Session::Move::Home: at = 0; break;
    case Session::Move::End: at = last; break;
    case Session::Move::Up:
    case Session::Move::Down: {
      bool up = s.move == Session::Move::Up;
      int best = -1;
      for (std::size_t k = 0; k < stops.size(); ++k) {
        // A stop counts as above when it ends at or over the caret's top, and as below when it
        // starts at or under its bottom; overlapping stops are passed over. With no candidate the
        // caret stays put.
        bool other = up ? stops[k].bottom <= cur.top : stops[k].top >= cur.bottom;
        if (!other) continue;
        if (best < 0 || dist(stops[k], cur.x, cur.top) < dist(stops[static_cast<std::size_t>(best)], cur.x, cur.top))
          best = static_cast<int>(k);
      }
      if (best >= 0) at = best;
      break;
    }
    case Session::Move::NextSlot:
    case Session::Move::PrevSlot: {
      // The nearest hole after (before) the caret in the formula's source.
      const bool next = s.move == Session::Move::NextSlot;
      // The strict comparisons below leave out a hole at the caret itself, so repeated Tab presses
      // move on.
      const std::size_t from = caret_of(s.st);
      std::size_t best = kAtEnd;
      for (const Boxed* h : holes) {
        std::size_t o = node_offset(tree, h->path);
        if (o == kAtEnd) continue;
        if (next && o > from && (best == kAtEnd || o < best)) best = o;
        if (!next && o < from && (best == kAtEnd || o > best)) best = o;
      }
      if (best == kAtEnd) {
        // Tells the page that the caret wants to leave the formula: 1 forwards, 2 backwards.
        s.tab = next ? 1 : 2;
        break;
      }
      // The offset is stored even if no stop stands for it; the loop then leaves the reported stop
      // as it was.
      s.st.at = best;
      for (int k = 0; k <= last; ++k)
        if (offs[static_cast<std::size_t>(k)] == best) {
          at = k;
          break;
        }
      s.move = Session::Move::None;
      return at;
    }
    case Session::Move::Hit: at = nearest(stops, s.move_x, s.move_y); break;
  }
  // The new place is written back as a source offset, which is what the next command edits at. A
  // stop without an offset leaves the stored caret alone, and a calculation follows its current
  // cell instead.
  if (s.move != Session::Move::None && !s.st.calc) {
    std::size_t o = offs[static_cast<std::size_t>(at)];
    if (o != kAtEnd) s.st.at = o;
  }
  // The move is used up, so asking for the output again does not repeat it.
  s.move = Session::Move::None;
  return at;
}

void write_path(bc::Writer& w, const Path& p) {
  w.u32(static_cast<std::uint32_t>(p.size()));
  for (std::uint32_t v : p) w.u32(v);
}

void write_calc(bc::Writer& w, const ColumnCalc& c) {
  w.str(calc_op_name(c.op));
  w.str(c.op == CalcOp::Div ? (c.style == DivStyle::Product ? "product" : "mental") : "");
  bool complete = c.complete();
  // Bits: 1 carries shown, 2 decimal, 4 comma being placed, 8 another zero can be added, 16
  // complete, 32 has a carry. A finished division that can go on has at least 8 + 16 = 24.
  std::uint8_t flags = static_cast<std::uint8_t>((c.carries ? 1 : 0) | (c.decimal ? 2 : 0) | (c.picking_comma() ? 4 : 0) |
                                                 (complete && c.can_add_zero() ? 8 : 0) | (complete ? 16 : 0) |
                                                 (c.has_carry ? 32 : 0));
  w.u8(flags);
  w.u32(c.places);
  w.u32(static_cast<std::uint32_t>(c.order.size()));
  for (CellRef r : c.order) {
    // The path uses the place where the cell is drawn, while id, kind and group come from the
    // cell's own reference; the two may differ.
    CellRef at = c.drawn_at(r);
    write_path(w, Path{0, at.row, at.col});
    w.str(c.id(r));
    w.str(c.at(r).kind);
    w.u32(c.at(r).group);
    w.boolean(c.at(r).filled());
  }
  // Both are positions in the list of cells just written.
  w.i32(c.current());
  w.i32(c.next());
}

// A sign or variation table's cells to fill: the marks of the x row, the
// signs and the zeros of the sign rows, the values of the y row.
void write_table_calc(bc::Writer& w, const TableModel& t) {
  // Gathered first, because the count and the completeness flag are written ahead of the cells.
  struct Cell {
    int row, col;
    std::string_view kind;
    bool filled;
  };
  std::vector<Cell> cells;
  const int cols = static_cast<int>(t.rows[0].cells.size());
  for (int r = 0; r < static_cast<int>(t.rows.size()); ++r) {
    for (int c = 1; c < cols; ++c) {
      const std::string& text = t.rows[static_cast<std::size_t>(r)].cells[static_cast<std::size_t>(c)].text;
      // Column 0 is skipped; odd columns stand at marks and even ones between them. With 6
      // columns, the first row offers column 3, and a sign row offers 2 and 4 as isign and 3 as
      // msign, while 1 and 5 are the outer ends. The value row takes 1, 3 and 5.
      bool mark = c % 2 == 1, inner = c > 1 && c < cols - 1;
      std::string_view kind;
      if (r == 0) kind = mark && inner ? "mark" : "";
      else if (t.variation && r == 3) kind = mark ? "value" : "";
      else if (!t.variation || r == 1) kind = mark ? (inner ? "msign" : "") : "isign";
      if (kind.empty()) continue;
      // An untouched \square counts as empty, just like no text at all.
      cells.push_back({r, c, kind, !text.empty() && text != "\\square"});
    }
  }
  int current = -1, next = -1;
  for (int k = 0; k < static_cast<int>(cells.size()); ++k) {
    // The first unfilled cell becomes current and the second next; either stays -1 when there is
    // none.
    if (cells[static_cast<std::size_t>(k)].filled) continue;
    if (current < 0) current = k;
    else if (next < 0) next = k;
  }
  // Fields follow the same order as in write_calc, so one reader can take both: name, style,
  // flags, places, cells, current, next. Style is empty and places 0 here, and flag 16 again means
  // complete.
  w.str(t.variation ? "table_variation" : "table_sign");
  w.str("");
  w.u8(current < 0 ? 16 : 0);
  w.u32(0);
  w.u32(static_cast<std::uint32_t>(cells.size()));
  for (const Cell& c : cells) {
    write_path(w, Path{0, static_cast<std::uint32_t>(c.row), static_cast<std::uint32_t>(c.col)});
    w.str("r" + decimal_digits(static_cast<std::uint64_t>(c.row)) + "c" + decimal_digits(static_cast<std::uint64_t>(c.col)));
    w.str(c.kind);
    w.u32(static_cast<std::uint32_t>(c.row));
    w.boolean(c.filled);
  }
  w.i32(current);
  w.i32(next);
}

}  // namespace

std::optional<Ghost> ghost_for(const Session& s) {
  const std::string& p = s.st.pending;
  // One letter is too little to suggest from, and a calculation has no names to complete.
  if (p.size() < 2 || s.st.calc) return std::nullopt;
  for (char c : p)
    if (!(c >= 'a' && c <= 'z')) return std::nullopt;
  PackQuery q = normalise_query(s.ctx.grade, s.ctx.family, true, s.ctx.language);
  const PackItemDef* found = nullptr;
  for (const PackItemDef& it : pack_items()) {
    // The tab word must be longer than what was typed, so that something is left to offer.
    if (it.tab.size() <= p.size() || it.tab.substr(0, p.size()) != p || it.latex.empty()) continue;
    bool fits = q.grade >= it.first && q.grade <= it.last;
    // The first match is kept unless it lies outside the grade and a later one fits. An item for
    // another grade can therefore still be offered when nothing better matches.
    if (found == nullptr || (fits && !(q.grade >= found->first && q.grade <= found->last))) found = &it;
  }
  if (found == nullptr) return std::nullopt;
  return Ghost{std::string(found->id), std::string(s.ctx.language == 1 ? found->en : found->vi),
               std::string(found->tab.substr(p.size()))};
}

// Writes the whole visible state in the fixed order the reader expects. The session is not const
// because a noted caret move is carried out on the way.
void write_output(Session& s, bc::Writer& w) {
  std::string latex = shown_latex(s);
  ParseResult p = parse_latex(latex);
  bool previewed = true;
  if (p.status != ST_OK) {
    previewed = false;
    // The pending keys do not parse yet: show the formula without them.
    latex = s.st.latex;
    p = parse_latex(latex);
  }
  Layout l = layout_tree(p.tree, s.size, s.flags);
  w.str(latex);
  w.str(p.status == ST_OK && !s.st.calc ? text_form(p.tree) : "");
  write_layout(l, w);
  // Must come before the selection and the tab field are written, since it updates both the stored
  // caret and s.tab.
  int at = l.box.stops.empty() ? -1 : resolve_caret(s, l, p.tree);
  write_path(w, at >= 0 ? l.box.stops[static_cast<std::size_t>(at)].path : Path{});
  // A selection is reported within one row: the row's path and the
  // positions it spans there.
  std::optional<std::pair<Path, std::pair<std::uint32_t, std::uint32_t>>> sel;
  std::size_t lo, hi;
  if (s.selected_all && p.status == ST_OK) {
    // The empty path names the root row, and the span covers all its kids.
    sel = {Path{}, {0, static_cast<std::uint32_t>(p.tree.nodes[p.tree.root].kids.size())}};
  } else if (at >= 0 && s.st.pending.empty() && selected_range(s, lo, hi) && p.status == ST_OK) {
    // The anchor is clamped like the caret, as the formula may have become shorter since it was
    // set. Both are offsets into the stored LaTeX, which is why the branch requires that no keys
    // are pending.
    std::size_t c = caret_of(s.st), a = s.anchor > s.st.latex.size() ? s.st.latex.size() : s.anchor;
    std::optional<RowSelection> r = row_selection(p.tree, std::min(a, c), std::max(a, c));
    if (r) sel = {r->path, {r->a, r->b}};
  }
  w.boolean(sel.has_value());
  if (sel) {
    write_path(w, sel->first);
    w.u32(sel->second.first);
    w.u32(sel->second.second);
  }
  w.str(s.st.pending);
  w.boolean(!s.st.pending.empty());
  if (!s.st.pending.empty()) {
    ParseResult c = parse_latex(s.st.latex);
    // Width of the formula without the pending keys, sent beside the width with them; 0 if the
    // stored formula does not parse.
    std::int32_t x0 = c.status == ST_OK ? layout_tree(c.tree, s.size, s.flags).box.w : 0;
    w.i32(x0);
    w.i32(l.box.w);
    w.i32(l.box.desc);
  }
  w.boolean(at >= 0);
  if (at >= 0) {
    const Stop& st = l.box.stops[static_cast<std::size_t>(at)];
    w.i32(st.x);
    w.i32(st.top);
    w.i32(st.bottom);
  }
  // The structure at the caret, as one chip per variant of its family
  // (the one it is now pressed) and a chip that takes it off.
  std::optional<edit::CaretStructure> at_caret;
  // The caret offset must belong to the LaTeX that was parsed: with the preview it is shown_caret,
  // after the fallback the plain caret.
  if (at >= 0 && p.status == ST_OK && !s.st.calc)
    at_caret = edit::structure_at(p.tree, latex, previewed ? shown_caret(s) : caret_of(s.st));
  const Boxed* box = nullptr;
  if (at_caret)
    for (const Boxed& b : l.box.chips)
      if (b.path == at_caret->path) box = &b;
  std::vector<std::string_view> chips;
  // Variants are offered only if the layout has a box at the structure's path, since each chip is
  // sent with that box.
  if (box) {
    chips = edit::family_variants(at_caret->family);
    chips.push_back("unwrap");
  }
  // Right after a paste, first a chip that turns it into text (or back).
  w.u32(static_cast<std::uint32_t>(chips.size() + (s.paste ? 1 : 0)));
  // The paste chip is tied to the whole formula. Its y is negative because the baseline is 0: with
  // asc 12 and desc 4 the box starts at -12 and is 16 high.
  if (s.paste) {
    w.str(s.paste->as_text ? "paste_formula" : "paste_text");
    w.str("paste");
    w.boolean(false);
    w.i32(0);
    w.i32(-l.box.asc);
    w.i32(l.box.w);
    w.i32(l.box.asc + l.box.desc);
  }
  for (std::string_view id : chips) {
    w.str(id);
    w.str(at_caret->family);
    w.boolean(id == at_caret->current);
    w.i32(box->x);
    w.i32(box->y);
    w.i32(box->w);
    w.i32(box->h);
  }
  std::vector<std::string> tokens = s.st.pending.empty() ? std::vector<std::string>{} : typing_chips(s.st.pending, s.ctx);
  w.u32(static_cast<std::uint32_t>(tokens.size()));
  for (const std::string& t : tokens) w.str(t);
  std::optional<Ghost> g = ghost_for(s);
  w.boolean(g.has_value());
  if (g) {
    w.str(g->id);
    w.str(g->name);
    w.str(g->rest);
  }
  // Under the pointer: an empty slot, else the innermost structure.
  const Boxed* hovered = nullptr;
  Layout with_slots;
  if (s.hovering) {
    // As with slot moves, holes need a layout that shows them. If the formula does not parse,
    // with_slots stays empty and no hole is found.
    if ((s.flags & LF_SLOTS) == 0 && p.status == ST_OK) with_slots = layout_tree(p.tree, s.size, s.flags | LF_SLOTS);
    const Layout& sl = (s.flags & LF_SLOTS) == 0 ? with_slots : l;
    auto under = [&](const Boxed& b) {
      return s.hover_x >= b.x && s.hover_x <= b.x + b.w && s.hover_y >= b.y && s.hover_y <= b.y + b.h;
    };
    auto area = [](const Boxed& b) { return static_cast<std::int64_t>(b.w) * b.h; };
    // Holes may nest or touch, so the smallest one under the pointer wins; structures are tried
    // only when no hole was hit.
    for (const Boxed& b : sl.box.slots)
      if (b.kind == SLOT_EMPTY && under(b) && (hovered == nullptr || area(b) < area(*hovered))) hovered = &b;
    if (hovered == nullptr)
      for (const Boxed& b : l.box.chips)
        if (under(b) && (hovered == nullptr || area(b) < area(*hovered))) hovered = &b;
  }
  w.boolean(hovered != nullptr);
  if (hovered) write_path(w, hovered->path);
  // Bits: 1 an automatic step was made, 2 leave to text, 4 editing is done.
  w.u8(static_cast<std::uint8_t>((s.auto_step ? 1 : 0) | (s.exit_text ? 2 : 0) | (s.done ? 4 : 0)));
  w.u8(s.tab);
  w.boolean(!s.notice.empty());
  if (!s.notice.empty()) w.str(s.notice);
  // The table is read from the stored formula, so pending keys do not count as filled cells until
  // they are committed.
  std::optional<TableModel> table = s.st.calc ? std::nullopt : read_table(s.st.latex);
  w.boolean(s.st.calc.has_value() || table.has_value());
  if (s.st.calc) write_calc(w, *s.st.calc);
  else if (table) write_table_calc(w, *table);
}

// Lists each italic symbol of the committed formula once, in order of first appearance; a formula
// that does not parse gives an empty list.
std::vector<std::string> session_variables(const Session& s) {
  std::vector<std::string> out;
  ParseResult p = parse_latex(s.st.latex);
  if (p.status != ST_OK) return out;
  std::vector<std::uint32_t> todo{p.tree.root};
  while (!todo.empty()) {
    const Node& n = p.tree.nodes[todo.back()];
    todo.pop_back();
    if (n.kind == K::Sym && n.font == F_ITALIC) {
      std::string name;
      append_utf8(name, n.cp);
      if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
    }
    // Letters inside text, function names and chemistry are not variables, so their kids are not
    // visited.
    if (n.kind == K::Text || n.kind == K::Func || n.kind == K::Chem) continue;
    // Pushed in reverse because the stack hands back the last one first; the names then come out
    // left to right.
    for (auto it = n.kids.rbegin(); it != n.kids.rend(); ++it) todo.push_back(*it);
  }
  return out;
}

// Works on the LaTeX text in one pass and does not scan inserted values again, so x to y and y to
// x turns xy into yx.
std::string substitute(std::string_view latex, const std::vector<std::pair<std::string, std::string>>& values) {
  std::string out;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  for (std::size_t i = 0; i < latex.size();) {
    char c = latex[i];
    if (c == '\\') {
      std::size_t j = i + 1;
      while (j < latex.size() && letter(latex[j])) ++j;
      // A backslash before a non-letter is a command of that one character, which must be copied
      // along with it.
      if (j == i + 1 && j < latex.size()) ++j;
      std::string_view cmd = latex.substr(i, j - i);
      out += cmd;
      i = j;
      // Words set as text keep their letters.
      if ((cmd == "\\text" || cmd == "\\operatorname" || cmd == "\\mathrm" || cmd == "\\ce" || cmd == "\\begin" ||
           cmd == "\\end") && i < latex.size() && latex[i] == '{') {
        std::size_t close = latex.find('}', i);
        // The argument is copied up to the first closing brace, or to the end of the input when
        // there is none.
        if (close == std::string_view::npos) close = latex.size() - 1;
        out += latex.substr(i, close - i + 1);
        i = close + 1;
      }
      continue;
    }
    if (letter(c)) {
      std::string name(1, c);
      const std::string* value = nullptr;
      // There is no break, so the last non-empty value for a name wins; a letter with only empty
      // values stays as written.
      for (const auto& [n, v] : values)
        if (n == name && !v.empty()) value = &v;
      if (value) {
        // Values with a sign or a command are put in parentheses to stay one factor: 2x with x =
        // -3 becomes 2(-3).
        bool wrap = value->find_first_of("+-") != std::string::npos || value->find("\\") != std::string::npos;
        out += wrap ? "(" + *value + ")" : *value;
      } else {
        out += c;
      }
      ++i;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace bm
