// A column calculation's progress, rebuilding and the LaTeX it is stored as.
#include <algorithm>

#include "calc_column.hpp"

namespace bm {

// The do loop runs once even for 0, which gives "0" and not an empty string.
std::string decimal_digits(std::uint64_t v) {
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('0' + v % 10));
    v /= 10;
  } while (v != 0);
  return s;
}

// The row is left out on purpose: showing carries shifts the rows, and rebuild_column must still
// find the cell. Group and kind tell apart cells of one column, as in "remainder:2:3"; a quotient
// entry has "q" and its index instead of a column.
std::string ColumnCalc::id(CellRef r) const {
  const CalcCell& c = at(r);
  std::string col = r.row == kQuotientRow ? "q" + decimal_digits(r.col) : decimal_digits(r.col);
  return c.kind + ":" + decimal_digits(c.group) + ":" + col;
}

// A cell left blank on purpose counts as filled and is passed over.
int ColumnCalc::current() const {
  for (std::size_t k = 0; k < order.size(); ++k)
    if (!at(order[k]).filled()) return static_cast<int>(k);
  return -1;
}

// The empty cell after the current one, or -1 when the current one is the last.
int ColumnCalc::next() const {
  int cur = current();
  if (cur < 0) return -1;
  for (std::size_t k = static_cast<std::size_t>(cur) + 1; k < order.size(); ++k)
    if (!at(order[k]).filled()) return static_cast<int>(k);
  return -1;
}

bool ColumnCalc::complete() const { return current() < 0; }

bool ColumnCalc::picking_comma() const {
  int cur = current();
  return cur >= 0 && order[static_cast<std::size_t>(cur)].row == kCommaRow;
}

std::uint32_t ColumnCalc::product_digits() const {
  std::uint32_t n = 0;
  if (comma_row < rows.size())
    for (const CalcCell& x : rows[comma_row].cells) n += x.input ? 1 : 0;
  // At least 1, since callers subtract 1 from this unsigned count.
  return n == 0 ? 1 : n;
}

CellRef ColumnCalc::drawn_at(CellRef r) const {
  if (r.row == kQuotientRow) return quotient_cell;
  if (r.row == kCommaRow) {
    const auto width = static_cast<std::uint32_t>(rows[comma_row].cells.size());
    // Position 0 is the last column and each step goes one column left: in a row of 5 cells,
    // position 2 is column 2.
    return {comma_row, width - 1 - comma_pos};
  }
  return r;
}

bool ColumnCalc::can_add_zero() const {
  if (op != CalcOp::Div || places >= kMaxPlaces || rows.empty()) return false;
  // The last remainder row's answer, read back.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    // Walking the order backwards meets the last step's remainder first. Expected answers are
    // read, not the student's entries, and one digit other than 0 is enough: 12 : 5 leaves 2, so
    // it can go on.
    const CalcCell& c = at(*it);
    if (c.kind == "remainder") {
      const CalcRow& row = rows[it->row];
      for (const CalcCell& x : row.cells)
        if (x.kind == "remainder" && x.answer != "0") return true;
      return false;
    }
  }
  return false;
}

// Builds the grid afresh, then copies value and blank flag between cells with equal ids. Entries
// whose cell is gone are dropped. Added zeros extend a division to the right, so earlier steps
// keep their columns and their ids.
CalcBuild rebuild_column(const ColumnCalc& old, bool carries, std::uint32_t places) {
  CalcBuild b = build_column(old.op, old.a, old.b, carries, old.style, places);
  if (!b.calc) return b;
  for (CellRef r : b.calc->order) {
    std::string id = b.calc->id(r);
    for (CellRef o : old.order) {
      if (old.id(o) != id) continue;
      b.calc->at(r).value = old.at(o).value;
      b.calc->at(r).blank = old.at(o).blank;
      break;
    }
  }
  b.calc->comma_pos = std::min(old.comma_pos, b.calc->product_digits() - 1);
  return b;
}

namespace {

std::string cell_text(const ColumnCalc& c, const CalcCell& cell, bool is_quotient) {
  std::string content;
  if (is_quotient) {
    // The quotient's entries are joined in one cell. Those not yet entered add nothing, and the
    // square appears only when there is no text at all.
    for (const CalcCell& q : c.quotient)
      if (!q.blank) content += q.kind == "quotient_comma" && !q.value.empty() ? "{,}" : q.value;
    if (content.empty()) content = "\\square";
  } else if (!cell.input) {
    content = cell.fixed;
  } else if (cell.blank) {
    content = "";
  } else {
    content = cell.value.empty() ? "\\square" : cell.value;
  }
  if (cell.small && !content.empty()) return "{\\scriptstyle " + content + "}";
  return content;
}

// The product digit after which a decimal product's comma stands: while it
// is being moved, and once set down; none before, or when left out.
bool comma_follows(const ColumnCalc& c, std::size_t row, std::size_t col) {
  // An empty kind means the calculation has no comma to place. It is tested first, before drawn_at
  // looks up the product's row.
  if (c.comma.kind.empty() || row != c.comma_row || col != c.drawn_at({kCommaRow, 0}).col) return false;
  if (c.picking_comma()) return true;
  // At position 0 the comma would follow the last digit, so once set down it is not written; while
  // being moved it is shown there too.
  return !c.comma.blank && !c.comma.value.empty() && c.comma_pos > 0;
}

}  // namespace

std::string stored_latex(const ColumnCalc& c) {
  std::string out = "\\begin{array}{" + c.colspec + "}";
  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    // The row break precedes every row but the first, and the rule comes after it, where LaTeX
    // expects \hline and \cline.
    if (r > 0) out += " \\\\";
    out += " ";
    out += c.rows[r].rule;
    for (std::size_t k = 0; k < c.rows[r].cells.size(); ++k) {
      if (k > 0) out += " & ";
      // quotient_cell is {0, 0} by default, so without the test for Div the top left cell of a sum
      // would be taken for the quotient.
      bool q = c.op == CalcOp::Div && r == c.quotient_cell.row && k == c.quotient_cell.col;
      out += cell_text(c, c.rows[r].cells[k], q);
      if (comma_follows(c, r, k)) out += "{,}";
    }
  }
  out += " \\end{array}";
  return out;
}

}  // namespace bm
