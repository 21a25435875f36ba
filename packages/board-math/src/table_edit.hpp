// Sign and variation tables as the editor changes them: the array read back
// from its LaTeX, marks added and removed, signs, zeros and undefined marks
// set in the cell at the caret, rows added and removed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bm {

struct TableCell {
  std::string text;
  std::size_t begin = 0, end = 0;  // in the LaTeX it was read from
};

struct TableRow {
  std::string rule;
  std::vector<TableCell> cells;
};

struct TableModel {
  bool variation = false;
  std::vector<TableRow> rows;
  // Marks between -inf and +inf.
  int inner_marks() const;
};

inline constexpr int kMaxTableMarks = 6;

// A sign table ("x" row, then rows of signs) or a variation table (with its
// three-row y part), or nothing.
std::optional<TableModel> read_table(std::string_view latex);
std::string write_table(const TableModel& t);

struct TableEdit {
  bool ok = false;
  std::string notice;
  std::string latex;
  int row = -1, col = -1;  // the cell the caret goes to
};

// tbl_add, tbl_del, tbl_plus, tbl_minus, tbl_zero, tbl_undef, tbl_none,
// tbl_swap; addRow, removeRow.
TableEdit table_variant(std::string_view latex, std::string_view id, std::size_t caret);
TableEdit table_row(std::string_view latex, bool add, std::size_t caret);

// The cell at a byte offset of the LaTeX, as row and column.
bool table_cell_at(const TableModel& t, std::size_t at, int& row, int& col);

}  // namespace bm
