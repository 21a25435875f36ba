/*
 * Turns two operand strings and an operation into a grid of cells and the order in which they are
 * filled. build_column parses both operands, picks a builder by operation and, on success, stamps
 * the operands and options on the result. Sums and differences are laid out here by build_add_sub,
 * while products and quotients go to builders declared further down. A refusal travels as a
 * CalcBuild with no calc and a short notice. parse_calc_expr splits a typed formula into operands
 * with the same number parser, so whatever it accepts build_column can parse too.
 */
#include "calc_column.hpp"

#include <algorithm>
#include <cstdint>

namespace bm {

// Building blocks shared by the written methods.
CalcCell fixed_cell(std::string text) {
  CalcCell c;
  c.fixed = std::move(text);
  return c;
}

CalcCell input_cell(std::string_view kind, std::uint32_t group, std::string answer, bool small) {
  CalcCell c;
  c.input = true;
  c.small = small;
  c.kind = std::string(kind);
  c.group = group;
  c.answer = std::move(answer);
  return c;
}

CalcRow blank_row(std::size_t width, std::string rule) {
  CalcRow r;
  r.rule = std::move(rule);
  r.cells.assign(width, CalcCell{});
  return r;
}

// Expects digits only and checks neither that nor overflow. Operands here have at most 12 digits
// after padding, far below the 64-bit limit.
std::uint64_t value_of(std::string_view digits) {
  std::uint64_t v = 0;
  for (char c : digits) v = v * 10 + static_cast<std::uint64_t>(c - '0');
  return v;
}

namespace {

using u64 = std::uint64_t;

// Pads with zeros on the left: 25 with min_len 3 gives "025".
std::string digits_of(u64 v, std::size_t min_len = 1) {
  std::string s = decimal_digits(v);
  if (s.size() < min_len) s.insert(0, min_len - s.size(), '0');
  return s;
}

// Written methods for + and -: digit k counted from the right.
struct Columns {
  int ints, decs, width;  // width counts the sign column and the comma column
  // Decimals count back from the right edge and integer digits from column ints, which leaves
  // column 1 + ints free for the comma. With ints 2 and decs 1 the width is 5: digit 0 is in
  // column 4, the comma in 3, digits 1 and 2 in columns 2 and 1.
  int col(int k) const { return k < decs ? width - 1 - k : ints - (k - decs); }
};

CalcBuild build_add_sub(CalcOp op, const CalcNumber& a, const CalcNumber& b, bool carries) {
  // Both operands are padded to the same number of decimals, so they can be handled as whole
  // numbers: 3,5 + 1,25 becomes 350 + 125.
  int d = std::max(a.decimals, b.decimals);
  std::string sa = a.digits + std::string(d - a.decimals, '0');
  std::string sb = b.digits + std::string(d - b.decimals, '0');
  u64 va = value_of(sa), vb = value_of(sb);
  if (op == CalcOp::Sub && va < vb) return {std::nullopt, "negative"};
  u64 vr = op == CalcOp::Add ? va + vb : va - vb;
  // At least d + 1 digits, so a zero stands before the comma: 1,25 - 1 leaves 25, written "025"
  // and shown as 0,25.
  std::string sr = digits_of(vr, static_cast<std::size_t>(d) + 1);
  // The result can be wider than both operands: 95 + 7 = 102 needs three integer columns.
  int ints = std::max({static_cast<int>(sa.size()) - d, static_cast<int>(sb.size()) - d, static_cast<int>(sr.size()) - d});
  Columns cols{ints, d, 1 + ints + (d > 0 ? 1 + d : 0)};
  int k_all = ints + d;
  // Gives -1 past the left end of a number; the carry loop turns that into 0.
  auto digit = [](const std::string& s, int k) { return k < static_cast<int>(s.size()) ? s[s.size() - 1 - k] - '0' : -1; };

  // Carries of the addition into digit k, borrows of the subtraction.
  std::vector<int> carry(k_all + 1, 0);
  // carry[k + 1] is what digit k hands to its left neighbour. In 52 - 27, 2 - 7 is below 0, so
  // carry[1] is 1; then 5 - 2 - 1 = 2 borrows nothing.
  for (int k = 0; k < k_all; ++k) {
    int x = std::max(digit(sa, k), 0), y = std::max(digit(sb, k), 0);
    if (op == CalcOp::Add) carry[k + 1] = (x + y + carry[k]) >= 10 ? 1 : 0;
    else carry[k + 1] = (x - y - carry[k]) < 0 ? 1 : 0;
  }

  ColumnCalc c;
  c.op = op;
  c.carries = carries;
  c.decimal = d > 0;
  c.colspec = std::string(cols.width, 'c');
  // Worked out whether or not the carry row is shown.
  c.has_carry = std::any_of(carry.begin(), carry.end(), [](int v) { return v != 0; });
  auto operand_row = [&](const std::string& s, std::string sign) {
    CalcRow r = blank_row(cols.width);
    r.cells[0] = fixed_cell(std::move(sign));
    for (int k = 0; k < static_cast<int>(s.size()); ++k) r.cells[cols.col(k)] = fixed_cell(std::string(1, s[s.size() - 1 - k]));
    if (d > 0) r.cells[1 + ints] = fixed_cell("{,}");
    return r;
  };
  auto carry_row = [&] {
    CalcRow r = blank_row(cols.width);
    // Nothing is carried into digit 0, so cells start at 1. A column without a carry still gets an
    // input cell, with an empty answer. The filling order below must list these same columns.
    for (int k = 1; k < k_all; ++k) r.cells[cols.col(k)] = input_cell("carry", static_cast<std::uint32_t>(k), carry[k] ? "1" : "", true);
    return r;
  };
  // The carry row stands above the operands of a sum but below those of a difference, so its index
  // is noted when it is pushed; -1 means there is none.
  int carry_at = -1, result_at;
  if (op == CalcOp::Add && carries) {
    carry_at = static_cast<int>(c.rows.size());
    c.rows.push_back(carry_row());
  }
  c.rows.push_back(operand_row(sa, ""));
  c.rows.push_back(operand_row(sb, op == CalcOp::Add ? "+" : "-"));
  if (op == CalcOp::Sub && carries) {
    carry_at = static_cast<int>(c.rows.size());
    c.rows.push_back(carry_row());
  }
  result_at = static_cast<int>(c.rows.size());
  CalcRow res = blank_row(cols.width, "\\hline ");
  for (int k = 0; k < static_cast<int>(sr.size()); ++k)
    res.cells[cols.col(k)] = input_cell("result", static_cast<std::uint32_t>(k), std::string(1, sr[sr.size() - 1 - k]));
  if (d > 0) res.cells[1 + ints] = fixed_cell("{,}");
  c.rows.push_back(std::move(res));
  // Right to left: each digit of the result, then what it carries on.
  for (int k = 0; k < k_all; ++k) {
    // A difference may be shorter than its operands: 102 - 95 has one result digit in three
    // columns, and the other two have no result cell to visit.
    if (k < static_cast<int>(sr.size())) c.order.push_back({static_cast<std::uint32_t>(result_at), static_cast<std::uint32_t>(cols.col(k))});
    if (carry_at >= 0 && k + 1 < k_all)
      c.order.push_back({static_cast<std::uint32_t>(carry_at), static_cast<std::uint32_t>(cols.col(k + 1))});
  }
  return {std::move(c), ""};
}

}  // namespace

std::optional<CalcNumber> parse_calc_number(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  std::string ip, dp;
  bool comma = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char ch = s[i];
    if (ch >= '0' && ch <= '9') {
      (comma ? dp : ip) += ch;
    } else if (!comma && ch == ',') {
      // A second comma fails the !comma tests and ends in the rejection below.
      comma = true;
    } else if (!comma && s.substr(i, 3) == "{,}") {
      comma = true;
      // The loop's own increment skips the third character of "{,}".
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  // Digits are required on both sides of a comma: ",5" and "3," are refused.
  if (ip.empty() || (comma && dp.empty())) return std::nullopt;
  // Zeros go before the length check, so they don't count towards the limit. One integer digit is
  // kept: 0,25 becomes "025" with 2 decimals.
  std::size_t z = ip.find_first_not_of('0');
  ip = z == std::string::npos ? "0" : ip.substr(z);
  if (static_cast<int>(ip.size()) > kMaxIntDigits || static_cast<int>(dp.size()) > kMaxDecimals) return std::nullopt;
  return CalcNumber{ip + dp, static_cast<int>(dp.size())};
}

std::optional<CalcExpr> parse_calc_expr(std::string_view latex) {
  struct Sign {
    std::string_view text;
    CalcOp op;
  };
  constexpr Sign kSigns[] = {{"\\times", CalcOp::Mul}, {"\\cdot", CalcOp::Mul}, {"\\div", CalcOp::Div}, {"+", CalcOp::Add},
                             {"-", CalcOp::Sub},       {"×", CalcOp::Mul},     {"−", CalcOp::Sub},   {":", CalcOp::Div}};
  std::optional<CalcExpr> found;
  for (const Sign& s : kSigns) {
    std::size_t at = latex.find(s.text);
    // A leading sign is no operation. In "-5+3" the plus is found, but then "-5" fails as a number
    // and the whole is refused.
    if (at == std::string_view::npos || at == 0) continue;
    if (found) return std::nullopt;  // one operation only
    std::string_view rest = latex.substr(at + s.text.size());
    // find sees only the first occurrence of a sign, so a repeated one, as in "1+2+3", is caught
    // by searching the rest.
    for (const Sign& t : kSigns)
      if (rest.find(t.text) != std::string_view::npos) return std::nullopt;
    found = CalcExpr{s.op, std::string(latex.substr(0, at)), std::string(rest)};
  }
  if (found && (!parse_calc_number(found->a) || !parse_calc_number(found->b))) return std::nullopt;
  return found;
}

std::string_view calc_op_name(CalcOp op) {
  switch (op) {
    case CalcOp::Add: return "add";
    case CalcOp::Sub: return "sub";
    case CalcOp::Mul: return "mul";
    case CalcOp::Div: return "div";
  }
  return "add";
}

// Defined in the division and multiplication sources, not declared in the header; a change of
// parameters there must be repeated here or linking fails.
CalcBuild build_division(const CalcNumber& a, const CalcNumber& b, DivStyle style, std::uint32_t places);
CalcBuild build_multiplication(const CalcNumber& a, const CalcNumber& b, bool carries);

CalcBuild build_column(CalcOp op, std::string_view a, std::string_view b, bool carries, DivStyle style, std::uint32_t places) {
  std::optional<CalcNumber> na = parse_calc_number(a), nb = parse_calc_number(b);
  if (!na || !nb) return {std::nullopt, "not_arith"};
  CalcBuild out;
  switch (op) {
    case CalcOp::Add:
    case CalcOp::Sub: out = build_add_sub(op, *na, *nb, carries); break;
    case CalcOp::Mul: out = build_multiplication(*na, *nb, carries); break;
    case CalcOp::Div: out = build_division(*na, *nb, style, places); break;
  }
  if (out.calc) {
    // Kept as given, because rebuild_column passes them through build_column again.
    out.calc->a = std::string(a);
    out.calc->b = std::string(b);
    out.calc->style = style;
    out.calc->carries = carries;
  }
  return out;
}

}  // namespace bm
