// Multiplication set out in columns: the factors right-aligned whatever
// their commas, the partial products of a longer factor, the product, and
// for decimal factors the comma the student places in the product last.
#include <algorithm>

#include "calc_column.hpp"

namespace bm {

namespace {

using u64 = std::uint64_t;

// The digits a factor is multiplied with: leading zeros (of 0,25) dropped.
std::string significant(const std::string& digits) {
  std::size_t z = digits.find_first_not_of('0');
  return z == std::string::npos ? "0" : digits.substr(z);
}

}  // namespace

CalcBuild build_multiplication(const CalcNumber& a, const CalcNumber& b, bool carries) {
  const std::string fb = significant(b.digits);
  if (static_cast<int>(fb.size()) > kMaxFactorDigits) return {std::nullopt, "too_big"};
  const int decimals = a.decimals + b.decimals;
  const u64 va = value_of(a.digits), vb = value_of(fb);
  // The product keeps a digit before its comma: 0,5 × 0,3 is 0,15.
  std::string sp = decimal_digits(va * vb);
  if (static_cast<int>(sp.size()) <= decimals) sp.insert(0, static_cast<std::size_t>(decimals + 1) - sp.size(), '0');
  const int nb = static_cast<int>(fb.size());
  std::vector<std::string> partial;
  for (int j = 0; j < nb; ++j) partial.push_back(decimal_digits(va * static_cast<u64>(fb[nb - 1 - j] - '0')));
  int w = std::max({static_cast<int>(a.digits.size()), static_cast<int>(b.digits.size()), static_cast<int>(sp.size())});
  for (int j = 0; j < nb; ++j) w = std::max(w, static_cast<int>(partial[j].size()) + j);
  const int width = 1 + w;
  auto col = [&](int k) { return width - 1 - k; };

  ColumnCalc c;
  c.op = CalcOp::Mul;
  c.carries = carries;
  c.decimal = decimals > 0;
  c.colspec = std::string(width, 'c');
  // Carries while multiplying by a one-digit factor, into digit k.
  const int na = static_cast<int>(a.digits.size());
  std::vector<int> carry(na + 1, 0);
  const int f = fb[nb - 1] - '0';
  for (int k = 0; k < na; ++k) carry[k + 1] = ((a.digits[na - 1 - k] - '0') * f + carry[k]) / 10;
  c.has_carry = nb == 1 && std::any_of(carry.begin(), carry.begin() + na, [](int v) { return v != 0; });
  int carry_at = -1;
  if (nb == 1 && carries) {
    carry_at = 0;
    CalcRow r = blank_row(width);
    for (int k = 1; k < na; ++k)
      r.cells[col(k)] = input_cell("carry", static_cast<std::uint32_t>(k), carry[k] ? decimal_digits(carry[k]) : "", true);
    c.rows.push_back(std::move(r));
  }
  // A factor's comma goes with the digit before it, so the columns stay
  // those of the whole numbers being multiplied.
  auto operand_row = [&](const CalcNumber& n, std::string sign) {
    CalcRow r = blank_row(width);
    r.cells[0] = fixed_cell(std::move(sign));
    const std::string& s = n.digits;
    for (int k = 0; k < static_cast<int>(s.size()); ++k) {
      std::string t(1, s[s.size() - 1 - k]);
      if (n.decimals > 0 && k == n.decimals) t += "{,}";
      r.cells[col(k)] = fixed_cell(std::move(t));
    }
    return r;
  };
  c.rows.push_back(operand_row(a, ""));
  c.rows.push_back(operand_row(b, "\\times"));
  if (nb > 1) {
    for (int j = 0; j < nb; ++j) {
      CalcRow r = blank_row(width, j == 0 ? "\\hline " : "");
      auto row = static_cast<std::uint32_t>(c.rows.size());
      const std::string& p = partial[j];
      for (int k = 0; k < static_cast<int>(p.size()); ++k) {
        r.cells[col(k + j)] = input_cell("partial", static_cast<std::uint32_t>(j + 1), std::string(1, p[p.size() - 1 - k]));
        c.order.push_back({row, static_cast<std::uint32_t>(col(k + j))});
      }
      c.rows.push_back(std::move(r));
    }
  }
  auto res_at = static_cast<std::uint32_t>(c.rows.size());
  CalcRow res = blank_row(width, "\\hline ");
  for (int k = 0; k < static_cast<int>(sp.size()); ++k) {
    res.cells[col(k)] = input_cell("result", 0, std::string(1, sp[sp.size() - 1 - k]));
    c.order.push_back({res_at, static_cast<std::uint32_t>(col(k))});
    if (carry_at >= 0 && k + 1 < na) c.order.push_back({0, static_cast<std::uint32_t>(col(k + 1))});
  }
  c.rows.push_back(std::move(res));
  c.comma_row = res_at;
  if (decimals > 0) {
    // Last, the comma, which the student places (a finished product has as
    // many digits after it as both factors together).
    c.comma = input_cell("comma_pick", 0, ",");
    c.order.push_back({kCommaRow, 0});
  }
  return {std::move(c), ""};
}

bool move_comma(ColumnCalc& c, bool left) {
  if (!c.picking_comma()) return false;
  const std::uint32_t last = c.product_digits() - 1;
  if (left ? c.comma_pos >= last : c.comma_pos == 0) return false;
  c.comma_pos += left ? 1 : -1;
  return true;
}

}  // namespace bm
