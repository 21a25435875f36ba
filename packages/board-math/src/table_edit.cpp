/*
 * Edits a sign or variation table written as a LaTeX array. read_table parses the text into rows
 * of cells, table_variant and table_row change that model, and write_table builds the text again.
 * Cells keep their byte range in the text that was read, so the caret is looked up before the
 * model changes. A refused edit returns early with a notice in place of new text.
 */
#include "table_edit.hpp"

namespace bm {

namespace {

constexpr std::string_view kBegin = "\\begin{array}{";
constexpr std::string_view kEnd = "\\end{array}";
constexpr std::string_view kHline = "\\hline";

std::size_t skip_spaces(std::string_view s, std::size_t i, std::size_t end) {
  while (i < end && s[i] == ' ') ++i;
  return i;
}

// Column 0 holds the row labels. After it marks and intervals alternate: 1, 3, 5 are marks and 2,
// 4 the intervals between them.
bool is_mark_col(int col) { return col >= 1 && col % 2 == 1; }

}  // namespace

int TableModel::inner_marks() const {
  if (rows.empty()) return 0;
  // Leaves out the label column, and the result leaves out the marks at both ends: 6 cells give 5
  // columns and 5 / 2 - 1 = 1 inner mark.
  int cols = static_cast<int>(rows[0].cells.size()) - 1;
  return cols / 2 - 1;
}

// Accepts only the layout this code edits: a column spec starting with "c|", nothing after
// \end{array}, "x" in the corner and rows of equal length. Anything else gives nullopt.
std::optional<TableModel> read_table(std::string_view s) {
  if (s.substr(0, kBegin.size()) != kBegin) return std::nullopt;
  std::size_t spec_end = s.find('}', kBegin.size());
  if (spec_end == std::string_view::npos || s.substr(kBegin.size(), 2) != "c|") return std::nullopt;
  std::size_t body_end = s.rfind(kEnd);
  if (body_end == std::string_view::npos || body_end + kEnd.size() != s.size()) return std::nullopt;
  TableModel t;
  std::size_t i = spec_end + 1;
  std::vector<std::size_t> seps;  // row and cell boundaries at depth 0
  TableRow row;
  std::size_t cell_from = i;
  int depth = 0;
  auto close_cell = [&](std::size_t to) {
    std::size_t a = skip_spaces(s, cell_from, to);
    // An \hline before a row's first cell belongs to the row, not the label. It is kept in
    // row.rule so that write_table can put it back.
    if (row.cells.empty() && s.substr(a, kHline.size()) == kHline) {
      row.rule = "\\hline ";
      a = skip_spaces(s, a + kHline.size(), to);
    }
    std::size_t b = to;
    while (b > a && s[b - 1] == ' ') --b;
    // The caret in a cell stands anywhere up to the separator after it.
    row.cells.push_back({std::string(s.substr(a, b - a)), a, to});
  };
  for (; i < body_end; ++i) {
    char c = s[i];
    if (c == '{') ++depth;
    else if (c == '}') --depth;
    else if (c == '\\' && depth == 0 && i + 1 < body_end && s[i + 1] == '\\') {
      close_cell(i);
      t.rows.push_back(std::move(row));
      row = TableRow{};
      ++i;
      cell_from = i + 1;
    } else if (c == '\\') {
      // Skips the escaped character, so "\&" does not split a cell and "\{" does not change the
      // depth.
      ++i;
    } else if (c == '&' && depth == 0) {
      close_cell(i);
      cell_from = i + 1;
    }
  }
  // The last cell has no separator after it, so it is closed here.
  close_cell(body_end);
  t.rows.push_back(std::move(row));
  if (t.rows.size() < 2 || t.rows[0].cells.size() < 4 || t.rows[0].cells[0].text != "x") return std::nullopt;
  // The edits below take column positions from the first row and use them in each row, which needs
  // equal lengths.
  for (const TableRow& r : t.rows)
    if (r.cells.size() != t.rows[0].cells.size()) return std::nullopt;
  t.variation = t.rows.size() >= 5 && t.rows[1].cells[0].text == "y'";
  return t;
}

std::string write_table(const TableModel& t) {
  std::string out(kBegin);
  // The column spec is built from the cell count, so it stays in step after columns are added or
  // removed.
  out += "c|" + std::string(t.rows.empty() ? 0 : t.rows[0].cells.size() - 1, 'c') + "}";
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    if (r > 0) out += " \\\\";
    out += " " + t.rows[r].rule;
    for (std::size_t k = 0; k < t.rows[r].cells.size(); ++k) {
      if (k > 0) out += " & ";
      out += t.rows[r].cells[k].text;
    }
  }
  out += " ";
  out += kEnd;
  return out;
}

bool table_cell_at(const TableModel& t, std::size_t at, int& row, int& col) {
  for (std::size_t r = 0; r < t.rows.size(); ++r)
    for (std::size_t k = 0; k < t.rows[r].cells.size(); ++k) {
      const TableCell& c = t.rows[r].cells[k];
      // Both ends are included, so a caret right before a separator is in the cell to its left.
      // When no cell matches, row and col keep the caller's values.
      if (at >= c.begin && at <= c.end) {
        row = static_cast<int>(r);
        col = static_cast<int>(k);
        return true;
      }
    }
  return false;
}

TableEdit table_variant(std::string_view latex, std::string_view id, std::size_t caret) {
  TableEdit e;
  std::optional<TableModel> t = read_table(latex);
  if (!t) {
    e.notice = "no_variant";
    return e;
  }
  // The index of the final mark column, taken before any change. Columns come and go in pairs just
  // before it, which keeps marks on odd columns.
  const int last = static_cast<int>(t->rows[0].cells.size()) - 1;
  int row = -1, col = -1;
  table_cell_at(*t, caret, row, col);
  if (id == "tbl_add" || id == "tbl_del") {
    if (id == "tbl_add" && t->inner_marks() >= kMaxTableMarks) {
      e.notice = "marks_limit";
      return e;
    }
    if (id == "tbl_del" && t->inner_marks() <= 1) {
      e.notice = "marks_min";
      return e;
    }
    for (std::size_t r = 0; r < t->rows.size(); ++r) {
      std::vector<TableCell>& cells = t->rows[r].cells;
      if (id == "tbl_del") {
        // Removes the last inner mark and the interval after it. With 8 cells last is 7, so
        // columns 5 and 6 go and the final mark moves to 5.
        cells.erase(cells.begin() + last - 2, cells.begin() + last);
        continue;
      }
      // A new mark and the interval after it, before +inf.
      std::string mark, interval;
      if (r == 0) mark = "\\square";
      else if (t->variation && r == 3) mark = "\\square";
      else if (!t->variation || r == 1) interval = "\\square";
      // The new cells have no position in the old text; write_table uses only their text.
      cells.insert(cells.begin() + last, {TableCell{mark}, TableCell{interval}});
    }
    e.ok = true;
    e.latex = write_table(*t);
    e.row = 0;
    e.col = id == "tbl_add" ? last : last - 2;
    return e;
  }
  struct Mark {
    std::string_view id, text;
  };
  constexpr Mark kMarks[] = {{"tbl_plus", "+"}, {"tbl_minus", "-"}, {"tbl_zero", "0"}, {"tbl_undef", "||"}, {"tbl_none", ""}};
  if (row < 1 || col < 1) {
    e.notice = "no_variant";
    return e;
  }
  std::string& text = t->rows[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(col)].text;
  bool found = false;
  for (const Mark& m : kMarks) {
    if (m.id != id) continue;
    // Zeros and undefined marks sit under marks, signs between them.
    bool mark_text = m.text == "0" || m.text == "||";
    // "0" and "||" are accepted only in odd columns, "+" and "-" only in even ones. Clearing a
    // cell works in both.
    if (!m.text.empty() && mark_text != is_mark_col(col)) {
      e.notice = "no_variant";
      return e;
    }
    text = std::string(m.text);
    found = true;
  }
  if (id == "tbl_swap") {
    if (!t->variation) {
      e.notice = "no_variant";
      return e;
    }
    constexpr std::pair<std::string_view, std::string_view> kSwaps[] = {
        {"\\nearrow", "\\searrow"}, {"\\searrow", "\\nearrow"}, {"+", "-"}, {"-", "+"}};
    for (auto [a, b] : kSwaps)
      if (!found && text == a) {
        text = std::string(b);
        found = true;
      }
    if (!found && text.empty() && !is_mark_col(col)) {
      text = "\\nearrow";
      found = true;
    }
  }
  if (!found) {
    e.notice = "no_variant";
    return e;
  }
  e.ok = true;
  e.latex = write_table(*t);
  e.row = row;
  e.col = col;
  return e;
}

TableEdit table_row(std::string_view latex, bool add, std::size_t caret) {
  TableEdit e;
  std::optional<TableModel> t = read_table(latex);
  if (!t) {
    e.notice = "no_env";
    return e;
  }
  if (t->variation) {
    e.notice = "no_rows";
    return e;
  }
  int row = -1, col = -1;
  table_cell_at(*t, caret, row, col);
  if (!add) {
    // The header cannot be removed, and at least one row stays below it, since read_table rejects
    // fewer than two rows.
    if (t->rows.size() <= 2 || row < 1) {
      e.notice = "no_rows";
      return e;
    }
    t->rows.erase(t->rows.begin() + row);
    e.row = row - 1;
  } else {
    // A sign row like the others: a label hole and a hole between marks.
    TableRow r;
    r.rule = "\\hline ";
    r.cells.push_back({"\\square"});
    for (std::size_t k = 1; k < t->rows[0].cells.size(); ++k) r.cells.push_back({is_mark_col(static_cast<int>(k)) ? "" : "\\square"});
    // The new row goes below the caret's row, or at the end when the caret is in the header or in
    // no cell.
    std::size_t at = row >= 1 ? static_cast<std::size_t>(row) + 1 : t->rows.size();
    t->rows.insert(t->rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(r));
    e.row = static_cast<int>(at);
  }
  e.ok = true;
  e.col = 0;
  e.latex = write_table(*t);
  return e;
}

}  // namespace bm
