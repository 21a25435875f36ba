// Environments laid out as rows of cells: cases, aligned, gathered,
// matrices and arrays with vertical rules, \hline and \cline.
#include <algorithm>
#include <string>

#include "layout_impl.hpp"

namespace bm {

namespace {

// rules_before counts the bars written directly before this column; bars after the last column are
// returned separately.
struct Column {
  char align = 'c';
  int rules_before = 0;
};

// The columns an array declares ({c|cc}); "|" before a column or at the end.
std::vector<Column> array_columns(std::string_view decl, int& rules_after) {
  // For "|c|r" this gives c with one rule before it, r with one rule before it, and rules_after 0;
  // for "c|" the bar is left pending and becomes rules_after.
  std::vector<Column> cols;
  int pending = 0;
  for (std::size_t i = 0; i < decl.size(); ++i) {
    char ch = decl[i];
    if (ch == '|') {
      ++pending;
    } else if (ch == 'l' || ch == 'c' || ch == 'r') {
      cols.push_back(Column{ch, pending});
      pending = 0;
    } else if ((ch == 'p' || ch == 'm' || ch == 'b' || ch == '@' || ch == '*') && i + 1 < decl.size() && decl[i + 1] == '{') {
      // Skips the braced argument, counting nested braces, so that letters inside it are not read
      // as columns. The loop stops on the matching brace, or at the end of the string if there is
      // none.
      int depth = 0;
      for (++i; i < decl.size(); ++i) {
        if (decl[i] == '{') ++depth;
        if (decl[i] == '}' && --depth == 0) break;
      }
      if (ch == 'p' || ch == 'm' || ch == 'b') {
        cols.push_back(Column{'l', pending});
        pending = 0;
      }
    }
  }
  rules_after = pending;
  return cols;
}

// \cline{a-b}: columns a to b counted from 1.
void cline_span(std::string_view rules, std::size_t at, int& a, int& b) {
  a = b = 0;
  std::size_t i = at;
  while (i < rules.size() && rules[i] >= '0' && rules[i] <= '9') a = a * 10 + (rules[i++] - '0');
  if (i < rules.size() && rules[i] == '-') ++i;
  while (i < rules.size() && rules[i] >= '0' && rules[i] <= '9') b = b * 10 + (rules[i++] - '0');
  // A single column such as "2}" leaves b at 0, so it is raised to a and the span is that one
  // column.
  if (b < a) b = a;
}

}  // namespace

// Works in passes: it lays out every cell to learn column widths and row extents, turns those into
// positions, then places cells and rules in body. Delimiters are added last because they are sized
// from the finished body.
Box Layouter::env(const Node& n, const Ctx& c) {
  std::string_view name = n.text;
  bool aligned = name == "aligned" || name == "align" || name == "align*" || name == "split" || name == "alignat" ||
                 name == "alignedat";
  bool cases = name == "cases" || name == "rcases" || name == "dcases";
  bool array = name == "array" || name == "subarray";
  std::size_t rows = n.kids.size(), ncols = 0;
  for (std::uint32_t r : n.kids) ncols = std::max(ncols, t_.nodes[r].kids.size());
  int rules_after = 0;
  std::vector<Column> cols;
  if (array) cols = array_columns(n.aux, rules_after);
  // Fills in columns that have no declared alignment: aligned environments alternate right and
  // left, cases and arrays use left, the others centre.
  while (cols.size() < ncols) {
    char align = 'c';
    if (aligned) align = cols.size() % 2 == 0 ? 'r' : 'l';
    else if (cases || array) align = 'l';
    cols.push_back(Column{align, 0});
  }
  // A declaration may name more columns than any row fills; the extra ones keep width 0 but still
  // take their gaps and rules.
  ncols = std::max(ncols, cols.size());
  Style cell_style = aligned || name == "gathered" || name == "gather" ? c.style : (c.style == Style::D ? Style::T : c.style);

  std::vector<std::vector<Box>> cells(rows);
  std::vector<std::int32_t> col_w(ncols, 0), row_asc(rows, 0), row_desc(rows, 0);
  // Minimum row extents, so that rows of short content keep an even pitch.
  std::int32_t strut_a = fu(720, c), strut_d = fu(300, c);
  for (std::size_t r = 0; r < rows; ++r) {
    const Node& row = t_.nodes[n.kids[r]];
    // A last row, other than the first, whose one cell has no children gets zero height. Its cell
    // is still laid out and placed, so its contents and width still count.
    bool empty_tail = r + 1 == rows && r > 0 && row.kids.size() == 1 && t_.nodes[row.kids[0]].kids.empty();
    if (!empty_tail) {
      row_asc[r] = strut_a;
      row_desc[r] = strut_d;
    }
    for (std::size_t k = 0; k < row.kids.size(); ++k) {
      Ctx cc = c;
      cc.style = cell_style;
      cc.size = std::max<std::int32_t>(1, style_size(base_, cell_style));
      // Cells sit two levels down in the tree, so the path takes the row index and then the cell
      // index.
      cc.path.push_back(static_cast<std::uint32_t>(r));
      cc.path.push_back(static_cast<std::uint32_t>(k));
      cells[r].push_back(node(row.kids[k], cc));
      Box& b = cells[r].back();
      col_w[k] = std::max(col_w[k], b.w);
      if (!empty_tail) {
        row_asc[r] = std::max(row_asc[r], b.asc);
        row_desc[r] = std::max(row_desc[r], b.desc);
      }
    }
  }
  std::int32_t col_gap = array ? fu(500, c) : aligned ? fu(0, c) : fu(900, c);
  std::int32_t pair_gap = fu(1000, c);
  std::int32_t row_gap = fu(array ? 300 : 250, c);
  std::int32_t rule_w = rule_thickness(c);
  // Column positions, with room for vertical rules.
  std::vector<std::int32_t> col_x(ncols + 1, 0);
  std::int32_t x = array ? fu(200, c) : 0;
  for (std::size_t k = 0; k < ncols; ++k) {
    // The right side of an aligned pair starts with its relation: the space
    // before it is the relation's own.
    if (k > 0) x += aligned ? (k % 2 == 0 ? pair_gap : fu(5000 / 18, c)) : col_gap;
    // For an array at size 1000 with columns 300 and 400 wide, x starts at 200, the columns land
    // at 200 and 1000, and inner_w comes to 1600.
    col_x[k] = x;
    x += col_w[k];
  }
  std::int32_t inner_w = x + (array ? fu(200, c) : 0);
  // Row baselines from the top.
  std::vector<std::int32_t> base_y(rows, 0);
  std::int32_t y = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    if (r > 0) y += row_gap;
    y += row_asc[r];
    base_y[r] = y;
    y += row_desc[r];
  }
  std::int32_t total = y;
  // Centres the rows on the math axis: with a total of 2000 and an axis of 250, top is -1250,
  // giving an ascent of 1250 and a descent of 750.
  std::int32_t top = -axis(c) - total / 2;
  Box body;
  body.w = inner_w;
  body.asc = -top;
  body.desc = top + total;
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t k = 0; k < cells[r].size(); ++k) {
      Box& cell = cells[r][k];
      std::int32_t cw = cell.w, cx = col_x[k];
      if (cols[k].align == 'c') cx += (col_w[k] - cw) / 2;
      else if (cols[k].align == 'r') cx += col_w[k] - cw;
      body.place(std::move(cell), cx, top + base_y[r]);
    }
    // Rules above the row.
    std::string_view rules = t_.nodes[n.kids[r]].aux;
    // The rule lies halfway into the gap above the row, or at the row's top edge for the first
    // row, and is raised by half its own thickness to centre it there.
    std::int32_t ry = top + base_y[r] - row_asc[r] - (r > 0 ? row_gap / 2 : 0) - rule_w / 2;
    for (std::size_t at = 0; (at = rules.find('\\', at)) != std::string_view::npos; ++at) {
      if (rules.substr(at, 6) == "\\hline") {
        body.rule(0, ry, inner_w, rule_w);
      } else if (rules.substr(at, 7) == "\\cline{") {
        int a, b;
        cline_span(rules, at + 7, a, b);
        if (a >= 1 && static_cast<std::size_t>(a) <= ncols) {
          // cline_span guarantees b >= a, and a is at least 1 here, so the subtraction cannot
          // wrap. A span of 2-9 in three columns ends at index 2.
          std::size_t last = std::min<std::size_t>(static_cast<std::size_t>(b), ncols) - 1;
          // The rule reaches half a column gap past its columns, then is clamped to the body's
          // width.
          std::int32_t x0 = col_x[a - 1] - col_gap / 2, x1 = col_x[last] + col_w[last] + col_gap / 2;
          x0 = std::max(0, x0);
          x1 = std::min(inner_w, x1);
          body.rule(x0, ry, x1 - x0, rule_w);
        }
      }
    }
  }
  // Vertical rules of an array.
  if (array) {
    // Vertical rules run half a row gap beyond the rows, and the body's extents grow with them so
    // that the chip covers them.
    std::int32_t t = top - row_gap / 2, btm = top + total + row_gap / 2;
    body.asc = std::max(body.asc, -t);
    body.desc = std::max(body.desc, btm);
    for (std::size_t k = 0; k <= ncols; ++k) {
      int count = k < ncols ? cols[k].rules_before : rules_after;
      if (count == 0) continue;
      // Rules before the first column go at the left edge, those after the last at the right edge,
      // and the rest in the middle of a gap. Repeated rules step right by three thicknesses,
      // leaving two between them.
      std::int32_t rx = k == 0 ? 0 : k == ncols ? inner_w - rule_w : col_x[k] - col_gap / 2;
      for (int q = 0; q < count; ++q) body.rule(rx + q * rule_w * 3, t, rule_w, btm - t);
    }
  }
  char32_t left = 0, right = 0;
  if (cases) left = '{';
  // rcases also counts as cases, so the left brace set above has to be cleared.
  if (name == "rcases") { left = 0; right = '}'; }
  if (name == "pmatrix") left = '(', right = ')';
  if (name == "bmatrix") left = '[', right = ']';
  if (name == "Bmatrix") left = '{', right = '}';
  if (name == "vmatrix") left = right = '|';
  if (name == "Vmatrix") left = right = 0x2016;
  Box b;
  std::int32_t bw = body.w;
  b.asc = body.asc;
  b.desc = body.desc;
  std::int32_t bx = 0;
  if (left != 0) {
    Box l = delimiter_around(left, body.asc, body.desc, c);
    bx = l.w + (cases ? fu(120, c) : 0);
    b.asc = std::max(b.asc, l.asc);
    b.desc = std::max(b.desc, l.desc);
    b.place(std::move(l), 0, 0);
  }
  b.place(std::move(body), bx, 0);
  b.w = bx + bw;
  if (right != 0) {
    Box r = delimiter_around(right, b.asc, b.desc, c);
    std::int32_t rw = r.w;
    b.place(std::move(r), b.w, 0);
    b.w += rw;
  }
  b.chips.push_back(Boxed{c.path, CHIP_ENV, 0, -b.asc, b.w, b.asc + b.desc});
  return b;
}

}  // namespace bm
