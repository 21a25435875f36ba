// Written calculations laid out in columns: the grid of fixed and input
// cells, the order in which the student fills them and the LaTeX array the
// board stores. The engine never judges a digit: each cell also knows its
// expected answer, used only for the shape (how many digits a step has).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bm {

enum class CalcOp : std::uint8_t { Add, Sub, Mul, Div };
enum class DivStyle : std::uint8_t { Mental, Product };

// An exact decimal: its digits without the comma and how many of them are
// decimals. At most 9 integer digits and 3 decimals.
struct CalcNumber {
  std::string digits;
  int decimals = 0;
  int int_digits() const { return static_cast<int>(digits.size()) - decimals; }
};

inline constexpr int kMaxIntDigits = 9;
inline constexpr int kMaxDecimals = 3;
inline constexpr int kMaxFactorDigits = 3;
inline constexpr int kMaxDivisorDigits = 3;
inline constexpr std::uint32_t kMaxPlaces = 3;  // zeros a division may add

// "12", "3,25", "3{,}25", "007" (leading zeros dropped); nothing for
// anything else or a number past the limits.
std::optional<CalcNumber> parse_calc_number(std::string_view s);

struct CalcCell {
  std::string fixed;   // a fixed cell's text
  bool input = false;  // filled by the student
  bool small = false;  // carries and borrows
  std::string kind;    // result, partial, quotient, …
  std::uint32_t group = 0;
  std::string answer;  // what a finished calculation holds here
  std::string value;   // what the student entered
  bool blank = false;  // left empty on purpose
  bool filled() const { return blank || !value.empty(); }
};

struct CalcRow {
  std::string rule;  // "", "\\hline " or "\\cline{a-b} "
  std::vector<CalcCell> cells;
};

// A cell of the grid, or (row kQuotientRow) the col-th digit or comma of a
// division's quotient, which shares one grid cell.
struct CellRef {
  std::uint32_t row, col;
};
inline constexpr std::uint32_t kQuotientRow = 0xFFFFFFFFu;
// The comma a decimal product still needs: the student moves it along the
// product's digits and sets it down.
inline constexpr std::uint32_t kCommaRow = 0xFFFFFFFEu;

struct ColumnCalc {
  CalcOp op = CalcOp::Add;
  DivStyle style = DivStyle::Mental;
  bool carries = false;
  bool decimal = false;
  bool has_carry = false;
  std::uint32_t places = 0;  // zeros added to a division
  std::string a, b;          // the operands as given
  std::string colspec;
  std::vector<CalcRow> rows;
  std::vector<CellRef> order;  // input cells in the order they are filled
  std::vector<CalcCell> quotient;   // a division's quotient, digit by digit
  CellRef quotient_cell{0, 0};      // where it is written
  // A decimal product's comma: how many digits stand after it (where the
  // student has moved it so far), and the product's row.
  CalcCell comma;
  std::uint32_t comma_pos = 0;
  std::uint32_t comma_row = 0;

  CalcCell& at(CellRef r) {
    return r.row == kQuotientRow ? quotient[r.col] : r.row == kCommaRow ? comma : rows[r.row].cells[r.col];
  }
  const CalcCell& at(CellRef r) const {
    return r.row == kQuotientRow ? quotient[r.col] : r.row == kCommaRow ? comma : rows[r.row].cells[r.col];
  }
  // The grid cell a reference is drawn in: the quotient's cell, the product
  // digit the comma follows, or the cell itself.
  CellRef drawn_at(CellRef r) const;
  // Whether the comma is being placed now (the first empty cell is it).
  bool picking_comma() const;
  // Product digits the comma can move along.
  std::uint32_t product_digits() const;
  // Stable across rebuilds: kind, group and column.
  std::string id(CellRef r) const;
  // Index into order of the first empty cell, or -1.
  int current() const;
  int next() const;
  bool complete() const;
  // A division whose last remainder is not 0 may go on into decimals.
  bool can_add_zero() const;
};

struct CalcBuild {
  std::optional<ColumnCalc> calc;
  std::string notice;  // why not: not_arith, negative, div_zero, too_big, divisor_decimal
};

CalcBuild build_column(CalcOp op, std::string_view a, std::string_view b, bool carries, DivStyle style,
                       std::uint32_t places = 0);

// The comma of a decimal product moved one digit to the left (or right);
// false when it cannot go further.
bool move_comma(ColumnCalc& c, bool left);

// The same calculation rebuilt (carries shown or not, zeros added) with the
// student's entries kept where the cell is still there.
CalcBuild rebuild_column(const ColumnCalc& old, bool carries, std::uint32_t places);

// a + b, a - b, a \times b, a \cdot b, a : b, a \div b as typed in a formula.
struct CalcExpr {
  CalcOp op;
  std::string a, b;
};
std::optional<CalcExpr> parse_calc_expr(std::string_view latex);

std::string stored_latex(const ColumnCalc& c);

// Cells and rows of a written method's grid: a fixed text, a cell the
// student fills (small for carries and borrows), an empty row.
CalcCell fixed_cell(std::string text);
CalcCell input_cell(std::string_view kind, std::uint32_t group, std::string answer, bool small = false);
CalcRow blank_row(std::size_t width, std::string rule = "");
// The value of a run of decimal digits.
std::uint64_t value_of(std::string_view digits);

// Decimal digits of v (libc++'s own conversion would bring its printing).
std::string decimal_digits(std::uint64_t v);
std::string_view calc_op_name(CalcOp op);

}  // namespace bm
