// Long division set out in columns, subtracting in the head (`mental`) or
// writing each product (`product`).
#include <algorithm>

#include "calc_column.hpp"

namespace bm {

using u64 = std::uint64_t;

// Each pass of the loop yields one quotient digit, with a product row if the style asks for it and
// a remainder row that also receives the next digit. e is the index of the last dividend digit
// used, and everything written in a step is right-aligned under it.
CalcBuild build_division(const CalcNumber& a, const CalcNumber& b, DivStyle style, std::uint32_t places) {
  if (b.decimals > 0) return {std::nullopt, "divisor_decimal"};
  const u64 d = value_of(b.digits);
  if (d == 0) return {std::nullopt, "div_zero"};
  if (static_cast<int>(b.digits.size()) > kMaxDivisorDigits) return {std::nullopt, "too_big"};

  const int ni = a.int_digits();
  const int n = static_cast<int>(a.digits.size());
  const int total = n + static_cast<int>(places);  // digits the steps go through
  const int width = total + 1;                       // and the divisor's column
  // Positions past the dividend's own digits read as 0; these are the added places.
  auto digit_at = [&](int i) -> u64 { return i < n ? static_cast<u64>(a.digits[i] - '0') : 0; };

  ColumnCalc c;
  c.op = CalcOp::Div;
  c.style = style;
  c.places = places;
  c.decimal = a.decimals > 0 || places > 0;
  c.colspec = std::string(total, 'c') + "|l";

  CalcRow top;
  top.cells.assign(width, CalcCell{});
  for (int i = 0; i < n; ++i) {
    std::string t(1, a.digits[i]);
    // The comma shares the units digit's cell, so a column index stays a digit index.
    if (a.decimals > 0 && i == ni - 1) t += "{,}";
    top.cells[i] = fixed_cell(std::move(t));
  }
  top.cells[total] = fixed_cell("\\underline{" + b.digits + "}");
  c.rows.push_back(std::move(top));
  CalcRow qrow;
  qrow.cells.assign(width, CalcCell{});
  // Marks where the quotient is drawn. This cell is not in the filling order; the entries of
  // c.quotient are.
  qrow.cells[total].input = true;
  qrow.cells[total].kind = "quotient";
  c.rows.push_back(std::move(qrow));
  c.quotient_cell = {1, static_cast<std::uint32_t>(total)};

  // The first step takes the shortest head of the dividend that holds the
  // divisor, but never goes past the integer digits.
  int e = 0;
  // For 157 : 12 the head grows from 1 to 15, so e starts at 1. For 5 : 8 it stays 5 and the first
  // quotient digit is 0.
  u64 cur = digit_at(0);
  while (cur < d && e < ni - 1) cur = cur * 10 + digit_at(++e);

  for (std::uint32_t step = 0;; ++step) {
    // q is a single digit, because cur is below 10 * d: 15 : 12 gives 1 remainder 3, then 37 : 12
    // gives 3 remainder 1.
    u64 q = cur / d, r = cur % d;
    c.quotient.push_back(input_cell("quotient", step, decimal_digits(q)));
    c.order.push_back({kQuotientRow, static_cast<std::uint32_t>(c.quotient.size() - 1)});
    std::string rule;
    if (style == DivStyle::Product) {
      std::string p = decimal_digits(q * d);
      CalcRow prow;
      prow.cells.assign(width, CalcCell{});
      auto row = static_cast<std::uint32_t>(c.rows.size());
      int first = e - static_cast<int>(p.size()) + 1;
      for (int k = 0; k < static_cast<int>(p.size()); ++k) {
        prow.cells[first + k] = input_cell("product", step, std::string(1, p[k]));
        c.order.push_back({row, static_cast<std::uint32_t>(first + k)});
      }
      c.rows.push_back(std::move(prow));
      // \cline counts columns from 1, hence the + 1. The rule belongs to the remainder row, which
      // puts it under the product.
      rule = "\\cline{" + decimal_digits(first + 1) + "-" + decimal_digits(e + 1) + "} ";
    }
    std::string rs = decimal_digits(r);
    CalcRow rrow;
    rrow.rule = std::move(rule);
    rrow.cells.assign(width, CalcCell{});
    auto row = static_cast<std::uint32_t>(c.rows.size());
    int first = e - static_cast<int>(rs.size()) + 1;
    for (int k = 0; k < static_cast<int>(rs.size()); ++k) {
      rrow.cells[first + k] = input_cell("remainder", step, std::string(1, rs[k]));
      c.order.push_back({row, static_cast<std::uint32_t>(first + k)});
    }
    const bool last = e + 1 >= total;
    // The units digit has just been divided and more digits follow, so the quotient's comma comes
    // before the next digit is brought down: 7,5 : 2 gives 3, the comma, then 7.
    if (e == ni - 1 && !last) {
      c.quotient.push_back(input_cell("quotient_comma", step, ","));
      c.order.push_back({kQuotientRow, static_cast<std::uint32_t>(c.quotient.size() - 1)});
    }
    if (!last) {
      // The student brings down the dividend's own digits; an added zero is fixed text and stays
      // out of the order.
      if (e + 1 < n) {
        rrow.cells[e + 1] = input_cell("bring", step, std::string(1, a.digits[e + 1]));
        c.order.push_back({row, static_cast<std::uint32_t>(e + 1)});
      } else {
        rrow.cells[e + 1] = fixed_cell("0");
      }
    }
    c.rows.push_back(std::move(rrow));
    if (last) break;
    cur = r * 10 + digit_at(++e);
  }
  return {std::move(c), ""};
}

}  // namespace bm
