// Column arithmetic: the exact stored forms, the order of input, the
// refusals, and addition and subtraction against an independent reference
// on random operands within the limits.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "calc_column.hpp"
#include "table_templates.hpp"
#include "call.hpp"
#include "codes.hpp"

namespace bm {
namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a refusal
// the caller gets an empty calculation and the failure already shows the operands and the notice.
ColumnCalc build(CalcOp op, std::string_view a, std::string_view b, bool carries, DivStyle style = DivStyle::Mental,
                 std::uint32_t places = 0) {
  CalcBuild out = build_column(op, a, b, carries, style, places);
  EXPECT_TRUE(out.calc) << a << " " << b << " " << out.notice;
  return out.calc ? *out.calc : ColumnCalc{};
}

// Plays a student who gets everything right. A cell whose answer is empty, such as a carry that
// does not occur, is marked blank: it must count as dealt with, or the calculation would never be
// complete.
void fill_answers(ColumnCalc& c) {
  for (CellRef r : c.order) {
    CalcCell& cell = c.at(r);
    if (cell.answer.empty()) {
      cell.blank = true;
    } else {
      cell.value = cell.answer;
    }
  }
}

// The input order as one string of cell kinds, so that a whole sequence is compared, and printed
// on failure, at once.
std::string kinds(const ColumnCalc& c) {
  std::string out;
  for (CellRef r : c.order) {
    if (!out.empty()) out += ' ';
    out += c.at(r).kind;
  }
  return out;
}

// Pins the LaTeX down to the spaces, because this is the form that gets stored: a changed space or
// brace would make new calculations differ from those already kept.
TEST(Calc, StoredFormsAreExact) {
  struct Case {
    const char* name;
    CalcOp op;
    const char *a, *b;
    bool carries;
    DivStyle style;
    std::uint32_t places;
    bool filled;
    const char* latex;
  };
  // The digits can be checked by hand. 47 + 85: 7 + 5 = 12 writes 2 and carries 1, then 4 + 8 + 1
  // = 13 writes 3 and carries 1. 5,25 - 1{,}3 takes both spellings of the comma and pads the
  // second operand to 1,30, giving 3,95. 7 : 4 to two places leaves 3, then 30 - 28 = 2, then 20 -
  // 20 = 0, so 1,75.
  const Case cases[] = {
      {"addition with carries, empty", CalcOp::Add, "47", "85", true, DivStyle::Mental, 0, false,
       R"(\begin{array}{cccc}  & {\scriptstyle \square} & {\scriptstyle \square} &  \\  &  & 4 & 7 \\ + &  & 8 & 5 \\ \hline  & \square & \square & \square \end{array})"},
      {"addition with carries, done", CalcOp::Add, "47", "85", true, DivStyle::Mental, 0, true,
       R"(\begin{array}{cccc}  & {\scriptstyle 1} & {\scriptstyle 1} &  \\  &  & 4 & 7 \\ + &  & 8 & 5 \\ \hline  & 1 & 3 & 2 \end{array})"},
      {"decimal subtraction", CalcOp::Sub, "5,25", "1{,}3", false, DivStyle::Mental, 0, true,
       R"(\begin{array}{ccccc}  & 5 & {,} & 2 & 5 \\ - & 1 & {,} & 3 & 0 \\ \hline  & 3 & {,} & 9 & 5 \end{array})"},
      {"subtraction with borrows under it", CalcOp::Sub, "52", "17", true, DivStyle::Mental, 0, true,
       R"(\begin{array}{ccc}  & 5 & 2 \\ - & 1 & 7 \\  & {\scriptstyle 1} &  \\ \hline  & 3 & 5 \end{array})"},
      {"one-digit factor", CalcOp::Mul, "123", "4", true, DivStyle::Mental, 0, true,
       R"(\begin{array}{cccc}  &  & {\scriptstyle 1} &  \\  & 1 & 2 & 3 \\ \times &  &  & 4 \\ \hline  & 4 & 9 & 2 \end{array})"},
      {"two-digit factor", CalcOp::Mul, "12", "34", false, DivStyle::Mental, 0, true,
       R"(\begin{array}{cccc}  &  & 1 & 2 \\ \times &  & 3 & 4 \\ \hline  &  & 4 & 8 \\  & 3 & 6 &  \\ \hline  & 4 & 0 & 8 \end{array})"},
      {"division, mental", CalcOp::Div, "84", "4", false, DivStyle::Mental, 0, true,
       R"(\begin{array}{cc|l} 8 & 4 & \underline{4} \\  &  & 21 \\ 0 & 4 &  \\  & 0 &  \end{array})"},
      {"division, products written", CalcOp::Div, "84", "4", false, DivStyle::Product, 0, true,
       R"(\begin{array}{cc|l} 8 & 4 & \underline{4} \\  &  & 21 \\ 8 &  &  \\ \cline{1-1} 0 & 4 &  \\  & 4 &  \\ \cline{2-2}  & 0 &  \end{array})"},
      {"division into decimals, empty", CalcOp::Div, "7", "4", false, DivStyle::Mental, 2, false,
       R"(\begin{array}{ccc|l} 7 &  &  & \underline{4} \\  &  &  & \square \\ \square & 0 &  &  \\  & \square & 0 &  \\  &  & \square &  \end{array})"},
      {"division into decimals, done", CalcOp::Div, "7", "4", false, DivStyle::Mental, 2, true,
       R"(\begin{array}{ccc|l} 7 &  &  & \underline{4} \\  &  &  & 1{,}75 \\ 3 & 0 &  &  \\  & 2 & 0 &  \\  &  & 0 &  \end{array})"},
      {"decimal dividend", CalcOp::Div, "9,6", "3", false, DivStyle::Mental, 0, true,
       R"(\begin{array}{cc|l} 9{,} & 6 & \underline{3} \\  &  & 3{,}2 \\ 0 & 6 &  \\  & 0 &  \end{array})"},
  };
  for (const Case& c : cases) {
    ColumnCalc calc = build(c.op, c.a, c.b, c.carries, c.style, c.places);
    // Left unfilled, the cells to be typed are stored as \square, while given digits are already
    // there.
    if (c.filled) fill_answers(calc);
    EXPECT_EQ(stored_latex(calc), c.latex) << c.name;
    // What the board stores lays out.
    std::string latex = stored_latex(calc);
    auto res = test::call_op(LAYOUT, [&](bc::Writer& w) {
      w.str(latex);
      w.i32(45000);
      w.u8(0);
    });
    // ASSERT, because the next line reads through res.
    ASSERT_TRUE(res) << c.name;
    EXPECT_EQ(res->at(0), ST_OK) << c.name;
  }
}

// Sums go from the units leftwards, each carry asked for right after the digit that makes it.
// Products finish the partial rows before the result. In 9,6 : 3 the quotient's comma comes before
// the 6 is brought down, since that digit is the first decimal.
TEST(Calc, InputOrder) {
  const std::pair<ColumnCalc, const char*> cases[] = {
      {build(CalcOp::Add, "47", "85", true), "result carry result carry result"},
      {build(CalcOp::Add, "47", "85", false), "result result result"},
      {build(CalcOp::Sub, "52", "17", true), "result carry result"},
      {build(CalcOp::Mul, "12", "34", false), "partial partial partial partial result result result"},
      {build(CalcOp::Div, "84", "4", false, DivStyle::Product), "quotient product remainder bring quotient product remainder"},
      {build(CalcOp::Div, "9,6", "3", false), "quotient remainder quotient_comma bring quotient remainder"},
  };
  for (const auto& [calc, want] : cases) EXPECT_EQ(kinds(calc), want);
}

// current is the index in order of the first cell neither filled nor blank, next the one after it.
// With cell 0 filled and cell 1 blank they are 2 and 3; once nothing is open both are -1.
TEST(Calc, CurrentAndNextFollowTheOrder) {
  ColumnCalc c = build(CalcOp::Add, "47", "85", true);
  EXPECT_EQ(c.current(), 0);
  EXPECT_EQ(c.next(), 1);
  c.at(c.order[0]).value = "2";
  c.at(c.order[1]).blank = true;
  EXPECT_EQ(c.current(), 2);
  EXPECT_EQ(c.next(), 3);
  fill_answers(c);
  EXPECT_TRUE(c.complete());
  EXPECT_EQ(c.current(), -1);
  EXPECT_EQ(c.next(), -1);
}

// Rebuilding changes the layout and must not lose what was typed.
TEST(Calc, RebuildKeepsEntries) {
  ColumnCalc c = build(CalcOp::Add, "47", "85", false);
  c.at(c.order[0]).value = "2";
  CalcBuild with = rebuild_column(c, true, 0);
  ASSERT_TRUE(with.calc);
  EXPECT_EQ(with.calc->at(with.calc->order[0]).value, "2");
  // Showing carries puts a carry cell between the first two results. The typed 2 stays at index 0,
  // and the new cell at index 1 is the one to fill.
  EXPECT_EQ(with.calc->current(), 1);

  // 7 : 4 gives 1 and leaves 3, so a zero can be added. One more place appends the comma, a
  // quotient digit and a remainder; the two cells already filled are kept, which puts current at
  // 2, the comma. No bring step appears, because the added zero is a given digit.
  ColumnCalc d = build(CalcOp::Div, "7", "4", false);
  EXPECT_TRUE(d.can_add_zero());
  fill_answers(d);
  CalcBuild more = rebuild_column(d, false, 1);
  ASSERT_TRUE(more.calc);
  EXPECT_FALSE(more.calc->complete());
  EXPECT_EQ(kinds(*more.calc), "quotient remainder quotient_comma quotient remainder");
  EXPECT_EQ(more.calc->current(), 2);
  // Nothing is left of 8 : 4, so there is nothing to add a zero to. 7 : 3 never ends, so there the
  // limit on places is what stops it.
  EXPECT_FALSE(build(CalcOp::Div, "8", "4", false).can_add_zero());
  EXPECT_FALSE(build(CalcOp::Div, "7", "3", false, DivStyle::Mental, kMaxPlaces).can_add_zero());
}

// An empty notice means the operands are accepted. The rows mostly come in pairs on either side of
// a limit: nine whole digits pass and ten do not, three decimals pass and four do not. Leading
// zeros do not count towards the size, so 0123 passes where 1234 is too big, and 1,5 - 1,50 is
// zero, not negative.
TEST(Calc, Refusals) {
  struct Case {
    CalcOp op;
    const char *a, *b, *notice;
  };
  const Case cases[] = {
      {CalcOp::Sub, "5", "7", "negative"},      {CalcOp::Sub, "1,5", "1,50", ""},
      {CalcOp::Div, "1", "0", "div_zero"},      {CalcOp::Div, "1", "1234", "too_big"},
      {CalcOp::Div, "1", "0123", ""},           {CalcOp::Div, "3", "1,5", "divisor_decimal"},
      {CalcOp::Mul, "12", "1234", "too_big"},   {CalcOp::Mul, "12", "0123", ""},
      {CalcOp::Add, "1234567890", "1", "not_arith"}, {CalcOp::Add, "123456789", "1", ""},
      {CalcOp::Add, "1,2345", "1", "not_arith"}, {CalcOp::Add, "1,234", "1", ""},
      {CalcOp::Add, "x", "1", "not_arith"},     {CalcOp::Add, ",5", "1", "not_arith"},
  };
  for (const Case& c : cases) {
    CalcBuild b = build_column(c.op, c.a, c.b, false, DivStyle::Mental);
    EXPECT_EQ(b.notice, c.notice) << c.a << " " << c.b;
    // A refusal and a calculation exclude each other: calc is there exactly when there is no
    // notice.
    EXPECT_EQ(b.calc.has_value(), std::string_view(c.notice).empty()) << c.a << " " << c.b;
  }
}

// Operands come back as written, with {,} kept and the space after \times still in " 34". More
// than one operation, a letter, a leading sign or a lone number gives no expression.
TEST(Calc, ExpressionsBecomeCalculations) {
  struct Case {
    const char* latex;
    bool ok;
    CalcOp op;
    const char *a, *b;
  };
  const Case cases[] = {
      {"47+85", true, CalcOp::Add, "47", "85"},         {R"(12\times 34)", true, CalcOp::Mul, "12", " 34"},
      {"84:4", true, CalcOp::Div, "84", "4"},           {R"(5{,}25-1{,}3)", true, CalcOp::Sub, "5{,}25", "1{,}3"},
      {"1+2+3", false, CalcOp::Add, "", ""},            {"x+1", false, CalcOp::Add, "", ""},
      {"-5+3", false, CalcOp::Add, "", ""},             {"12", false, CalcOp::Add, "", ""},
  };
  for (const Case& c : cases) {
    std::optional<CalcExpr> e = parse_calc_expr(c.latex);
    ASSERT_EQ(e.has_value(), c.ok) << c.latex;
    // For those rows op, a and b only fill the struct and are not compared.
    if (!e) continue;
    EXPECT_EQ(e->op, c.op) << c.latex;
    EXPECT_EQ(e->a, c.a) << c.latex;
    EXPECT_EQ(e->b, c.b) << c.latex;
  }
}

// The reference works on whole numbers scaled to a common number of
// decimals: a carry into digit k is there exactly when the parts of the
// operands below that digit overflow it (a borrow: when they fall short).
struct Reference {
  std::string result;         // digits, most significant first, with the decimals
  std::vector<bool> carry;    // into digit k, k from 1
};

// For a subtraction a must be at least b, or the unsigned difference wraps. With 47 + 85 and three
// digits, digit 1 gets a carry as 7 + 5 >= 10, and digit 2 as 47 + 85 >= 100. With 52 - 17, digit
// 1 is borrowed from as 2 < 7.
Reference reference(bool add, unsigned long long a, unsigned long long b, int digits) {
  Reference r;
  unsigned long long v = add ? a + b : a - b;
  r.result = std::to_string(v);
  unsigned long long p = 1;
  // Nothing is carried into the units; the entry is there so that carry[k] belongs to digit k.
  r.carry.push_back(false);
  for (int k = 1; k < digits; ++k) {
    p *= 10;
    r.carry.push_back(add ? (a % p) + (b % p) >= p : (a % p) < (b % p));
  }
  return r;
}

// Zeros are put in front until one digit stands before the comma: 5 with 2 decimals becomes 005,
// then 0,05.
std::string with_comma(unsigned long long v, int decimals) {
  std::string s = std::to_string(v);
  if (decimals == 0) return s;
  while (static_cast<int>(s.size()) <= decimals) s.insert(0, "0");
  return s.substr(0, s.size() - decimals) + "," + s.substr(s.size() - decimals);
}

TEST(Calc, AdditionAndSubtractionMatchTheReference) {
  // A fixed seed, so that a failing pair turns up again on the next run.
  std::mt19937_64 rng(63);
  for (int n = 0; n < 2000; ++n) {
    bool add = n % 2 == 0;
    int da = static_cast<int>(rng() % 4), db = static_cast<int>(rng() % 4);
    unsigned long long ma = 1, mb = 1;
    // Up to nine whole digits plus the decimals, the largest operands that Refusals shows to be
    // accepted. Half the draws are cut to smaller numbers, so that the operands often differ in
    // length.
    for (int k = 0; k < 9 + da; ++k) ma *= 10;
    for (int k = 0; k < 9 + db; ++k) mb *= 10;
    unsigned long long a = rng() % (rng() % 2 ? ma : 100000), b = rng() % (rng() % 2 ? mb : 1000);
    int d = std::max(da, db);
    unsigned long long sa = a, sb = b;
    // Brings both to the same number of decimals: 5,25 and 1,3 become 525 and 130. Only the scaled
    // values may be compared or subtracted.
    for (int k = da; k < d; ++k) sa *= 10;
    for (int k = db; k < d; ++k) sb *= 10;
    // The numbers and their decimals are swapped along with the scaled values, because the
    // operands' text is made from a, da, b and db.
    if (!add && sa < sb) std::swap(sa, sb), std::swap(a, b), std::swap(da, db);
    std::string ta = with_comma(a, da), tb = with_comma(b, db);
    ColumnCalc c = build(add ? CalcOp::Add : CalcOp::Sub, ta, tb, true);
    int digits = 0;
    for (const CalcCell& cell : c.rows.back().cells) digits += cell.input ? 1 : 0;
    // Asked for no digits first, only to learn how long the result is; the width found from it
    // decides how many carries the second call works out.
    Reference ref = reference(add, sa, sb, 0);
    int width = std::max({static_cast<int>(std::to_string(sa).size()), static_cast<int>(std::to_string(sb).size()),
                          static_cast<int>(ref.result.size()), d + 1});
    ref = reference(add, sa, sb, width);
    // The result row's digits, read left to right, and the carries by digit.
    std::string got;
    for (const CalcCell& cell : c.rows.back().cells)
      if (cell.input) got += cell.answer;
    // A result below 1 is written with its leading zeros: 5 with d = 2 is compared as 005.
    std::string want = ref.result;
    while (static_cast<int>(want.size()) <= d) want.insert(0, "0");
    ASSERT_EQ(got, want) << ta << (add ? " + " : " - ") << tb;
    for (CellRef r : c.order) {
      const CalcCell& cell = c.at(r);
      if (cell.kind == "carry") {
        // group is the digit the carry goes into. A carry that does not occur has an empty answer,
        // so the comparison with "1" covers both cases.
        ASSERT_EQ(cell.answer == "1", ref.carry[cell.group]) << ta << " " << tb << " k" << cell.group;
      }
    }
    // Filled in, the stored form reads the operands and the result back.
    fill_answers(c);
    std::string latex = stored_latex(c);
    std::string plain;
    for (std::size_t i = 0; i < latex.size(); ++i)
      if (latex[i] >= '0' && latex[i] <= '9' && (i == 0 || latex[i - 1] != '{')) plain += latex[i];
    // a is searched for anywhere, since carries may stand before it, but the result is in the last
    // row and must be the very end of the digits.
    ASSERT_NE(plain.find(std::to_string(a)), std::string::npos) << latex;
    ASSERT_EQ(plain.substr(plain.size() - want.size()), want) << latex;
  }
}

// A row of the grid read as written: digits and commas, signs left out.
std::string row_text(const ColumnCalc& c, std::size_t row, bool answers) {
  std::string out;
  for (const CalcCell& cell : c.rows[row].cells) {
    // With answers, what should be typed is read; without, what has been typed so far. Given cells
    // read the same either way.
    std::string t = cell.input ? (answers ? cell.answer : cell.value) : cell.fixed;
    if (t == "\\times" || t == "+" || t == "-") continue;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t.compare(i, 3, "{,}") == 0) {
        out += ',';
        // The three characters {,} become one comma; the loop's own step makes the third.
        i += 2;
      } else {
        out += t[i];
      }
    }
  }
  return out;
}

// The product's row as the board stores it, digits and the comma.
std::string stored_product(const ColumnCalc& c) {
  std::string latex = stored_latex(c);
  // Starts at the last rule, so neither the factors nor the partial products are read.
  std::string last = latex.substr(latex.rfind("\\hline"));
  std::string out;
  for (std::size_t i = 0; i < last.size(); ++i) {
    if (last.compare(i, 3, "{,}") == 0) {
      out += ',';
      i += 2;
    } else if (last[i] >= '0' && last[i] <= '9') {
      out += last[i];
    }
  }
  return out;
}

// The column multiplies whole numbers and places the comma afterwards. The reference does the
// same, with a product below 10^15 that fits in 64 bits.
TEST(Calc, DecimalProductsMatchTheReference) {
  std::mt19937_64 rng(636363);
  for (int n = 0; n < 2000; ++n) {
    int da = static_cast<int>(rng() % 4), db = static_cast<int>(rng() % 4);
    unsigned long long ma = 1;
    for (int k = 0; k < (rng() % 2 ? 9 : 3) + da; ++k) ma *= 10;
    unsigned long long a = rng() % ma, b = rng() % (rng() % 2 ? 1000 : 100);
    std::string ta = with_comma(a, da), tb = with_comma(b, db);
    ColumnCalc c = build(CalcOp::Mul, ta, tb, n % 3 == 0);
    const int d = da + db;
    // The factors are written as given, under a carry row for a one-digit
    // factor with carries shown.
    const std::string digits_b = std::to_string(b);
    // Counted on the number without leading zeros, so 0,05 is a one-digit factor. Only that case
    // has a carry row, which moves the factors down by one.
    const std::size_t top = digits_b.size() == 1 && c.carries ? 1 : 0;
    ASSERT_EQ(row_text(c, top, false), ta);
    ASSERT_EQ(row_text(c, top + 1, false), tb);
    // The partial products are those of the whole numbers.
    if (digits_b.size() > 1) {
      for (std::size_t j = 0; j < digits_b.size(); ++j) {
        // Row j belongs to the j-th digit of b from the right. A zero digit still has its row,
        // which reads 0.
        unsigned long long want = a * static_cast<unsigned long long>(digits_b[digits_b.size() - 1 - j] - '0');
        ASSERT_EQ(row_text(c, 2 + j, true), std::to_string(want)) << ta << " x " << tb << " row " << j;
      }
    }
    // The product's digits, padded to keep one before the comma.
    std::string want = with_comma(a * b, d);
    std::string bare = want;
    std::erase(bare, ',');
    ASSERT_EQ(row_text(c, c.comma_row, true), bare) << ta << " x " << tb;
    ASSERT_EQ(c.decimal, d > 0);
    fill_answers(c);
    // Two whole factors: no comma is asked for and the digits alone are the product.
    if (d == 0) {
      ASSERT_EQ(kinds(c).find("comma_pick"), std::string::npos);
      ASSERT_EQ(stored_product(c), want);
      continue;
    }
    // Digits filled: the comma is placed last, moved from the right end.
    c.comma.value.clear();
    ASSERT_TRUE(c.picking_comma()) << ta << " x " << tb;
    ASSERT_EQ(c.comma_pos, 0u);
    ASSERT_FALSE(move_comma(c, false));
    // comma_pos counts digits from the right end, so d moves to the left reach the right place.
    for (int k = 0; k < d; ++k) ASSERT_TRUE(move_comma(c, true)) << ta << " x " << tb;
    c.comma.value = ",";
    ASSERT_TRUE(c.complete());
    ASSERT_EQ(stored_product(c), want) << ta << " x " << tb;
  }
}

TEST(Calc, ProductCommaStaysOnTheDigits) {
  ColumnCalc c = build(CalcOp::Mul, "2,5", "1,2", false);
  fill_answers(c);
  c.comma.value.clear();
  // 25 × 12 = 300: the comma may stand after any digit but the last.
  EXPECT_EQ(stored_product(c), "300,");
  EXPECT_TRUE(move_comma(c, true));
  EXPECT_TRUE(move_comma(c, true));
  EXPECT_EQ(stored_product(c), "3,00");
  // A third move would leave no digit before the comma.
  EXPECT_FALSE(move_comma(c, true));
  // Set down at the end it is no comma at all; left out likewise.
  c.comma_pos = 0;
  c.comma.value = ",";
  EXPECT_EQ(stored_product(c), "300");
  c.comma.value.clear();
  c.comma.blank = true;
  EXPECT_EQ(stored_product(c), "300");
  // Before the digits are in, no comma shows.
  ColumnCalc fresh = build(CalcOp::Mul, "2,5", "1,2", false);
  // Searched from the last rule on, because the factors above it have commas of their own.
  EXPECT_EQ(stored_latex(fresh).find("{,}", stored_latex(fresh).rfind("\\hline")), std::string::npos);
  EXPECT_EQ(kinds(fresh), "partial partial partial partial result result result comma_pick");
}

TEST(Calc, DivisionStepsMatchTheQuotient) {
  std::mt19937_64 rng(6363);
  for (int n = 0; n < 1000; ++n) {
    // The divisor is at least 1 and has at most three digits. The dividend, scaled by up to 1000,
    // stays below 10^12.
    unsigned long long a = rng() % 1000000000ull, b = 1 + rng() % 999;
    std::uint32_t places = static_cast<std::uint32_t>(rng() % 4);
    ColumnCalc c = build(CalcOp::Div, std::to_string(a), std::to_string(b), false, n % 2 ? DivStyle::Product : DivStyle::Mental, places);
    fill_answers(c);
    // The quotient written equals the exact quotient cut to `places` decimals.
    unsigned long long scale = 1;
    for (std::uint32_t k = 0; k < places; ++k) scale *= 10;
    unsigned long long q = (a * scale) / b;
    std::string want = with_comma(q, static_cast<int>(places));
    std::string got;
    for (const CalcCell& cell : c.quotient) got += cell.kind == "quotient_comma" ? "," : cell.value;
    // The steps may begin with zeros that the quotient does not have, so these are cut. The zero
    // in 0,5 stays: the first character after it is the comma.
    std::size_t z = got.find_first_not_of('0');
    if (z != std::string::npos && z > 0 && got[z] != ',') got = got.substr(z);
    ASSERT_EQ(got, want) << a << " : " << b << " places " << places;
    // The last remainder is what is left.
    std::string last;
    // A remainder can take several cells, so they are joined before comparing. For 7 : 4 to one
    // place it is 70 % 4 = 2.
    for (const CalcCell& cell : c.rows.back().cells)
      if (cell.kind == "remainder") last += cell.answer;
    ASSERT_EQ(last, std::to_string((a * scale) % b)) << a << " : " << b;
  }
}

}  // namespace
}  // namespace bm

namespace bm {
namespace {

// These strings are compared whole because the empty cells count: one space fewer would drop
// nothing visible, yet change the stored text.
TEST(TableTemplates, AreTheExactStrings) {
  // Written out character by character: every double space is an empty cell.
  EXPECT_EQ(template_latex("bxd"),
            "\\begin{array}{c|ccccc} x & -\\infty &  & \\square &  & +\\infty \\\\ \\hline f(x) &  & \\square &  & "
            "\\square &  \\end{array}");
  EXPECT_EQ(template_latex("bbt"),
            "\\begin{array}{c|ccccc} x & -\\infty &  & \\square &  & +\\infty \\\\ \\hline y' &  & \\square &  & "
            "\\square &  \\\\ \\hline  &  &  &  &  &  \\\\ y & \\square &  & \\square &  & \\square \\\\  &  &  &  &  &  "
            "\\end{array}");
  EXPECT_EQ(template_latex("frac"), "\\frac{\\square}{\\square}");
  EXPECT_EQ(template_latex("column_calc"), "");
  EXPECT_EQ(template_latex("nope"), "");
  // The two table templates must also lay out as they are, with their squares still empty.
  for (std::string_view id : {"bxd", "bbt"}) {
    std::string latex(template_latex(id));
    auto res = test::call_op(LAYOUT, [&](bc::Writer& w) {
      w.str(latex);
      w.i32(45000);
      w.u8(0);
    });
    ASSERT_TRUE(res);
    EXPECT_EQ(res->at(0), ST_OK) << id;
  }
}

}  // namespace
}  // namespace bm
