// Formulas read aloud in both languages.
#include <gtest/gtest.h>

#include "codes.hpp"
#include "parser.hpp"
#include "speech.hpp"

namespace bm {
namespace {

// One formula with its expected Vietnamese and English readings. The name becomes the test's
// suffix, so it must be unique and limited to letters, digits and underscores.
struct SpeechCase {
  const char* name;
  const char* latex;
  const char* vi;
  const char* en;
};

class Speech : public ::testing::TestWithParam<SpeechCase> {};

// One tree serves both languages, so a case that fails in only one of them points to the wording
// and not to the parse.
TEST_P(Speech, ReadsTheFormulaInBothLanguages) {
  ParseResult p = parse_latex(GetParam().latex);
  // Without a good parse there is no reading to compare, so the case ends here.
  ASSERT_EQ(p.status, ST_OK);
  EXPECT_EQ(speech_of(p.tree, LANG_VI), GetParam().vi);
  EXPECT_EQ(speech_of(p.tree, LANG_EN), GetParam().en);
}

// Readings depend on context. (1;2) is an interval after \in but plain parentheses after the
// letter A, and (a;b;c) is no interval because it has three parts. [a;b] needs no \in, and ]0;1[
// reads as open. C_5^2 and \binom{5}{2} must sound the same, though Vietnamese names the 2 first
// and English the 5. Digits are read singly, so 50 is "5 0", and {,} between digits is a decimal
// mark. Powers and absolute values announce their end; square roots don't.
INSTANTIATE_TEST_SUITE_P(
    School, Speech,
    ::testing::Values(
        SpeechCase{"fraction", "\\frac{1}{2}", "phân số, tử 1, mẫu 2", "fraction, 1 over 2"},
        SpeechCase{"power", "x^2", "x mũ 2, hết mũ", "x to the 2, end power"},
        SpeechCase{"square_root", "\\sqrt{x}", "căn bậc hai của x", "square root of x"},
        SpeechCase{"cube_root", "\\sqrt[3]{8}", "căn bậc 3 của 8", "root 3 of 8"},
        SpeechCase{"absolute_value", "|x-1|", "giá trị tuyệt đối của x trừ 1, hết giá trị tuyệt đối",
                   "absolute value of x minus 1, end absolute value"},
        SpeechCase{"fenced_absolute_value", "\\left|x\\right|", "giá trị tuyệt đối của x, hết giá trị tuyệt đối",
                   "absolute value of x, end absolute value"},
        SpeechCase{"parentheses", "(a+b)", "mở ngoặc a cộng b đóng ngoặc", "open paren a plus b close paren"},
        SpeechCase{"brackets", "\\left[a\\right]", "mở ngoặc vuông a đóng ngoặc vuông", "open bracket a close bracket"},
        SpeechCase{"logarithm", "\\log_2 8=3", "lôgarit cơ số 2 của 8 bằng 3", "log base 2 of 8 equals 3"},
        SpeechCase{"combination", "C_5^2", "tổ hợp chập 2 của 5", "5 choose 2"},
        SpeechCase{"binomial", "\\binom{5}{2}", "tổ hợp chập 2 của 5", "5 choose 2"},
        SpeechCase{"permutation", "A_5^2", "chỉnh hợp chập 2 của 5", "2-permutations of 5"},
        SpeechCase{"limit", "\\lim_{x\\to 0} x", "giới hạn khi x tiến tới 0, x", "limit as x tends to 0, x"},
        SpeechCase{"integral", "\\int_0^1 x", "tích phân từ 0 đến 1 x", "the integral from 0 to 1 x"},
        SpeechCase{"sum", "\\sum_{i=1}^{n} i", "tổng từ i bằng 1 đến n i", "the sum from i equals 1 to n i"},
        SpeechCase{"vector", "\\vec{AB}", "vectơ A B", "vector A B"},
        SpeechCase{"angle", "\\widehat{ABC}", "góc A B C", "angle A B C"},
        SpeechCase{"set", "\\left\\{1;2\\right\\}", "tập hợp gồm 1 chấm phẩy 2", "the set of 1 semicolon 2"},
        SpeechCase{"percent", "50\\%", "5 0 phần trăm", "5 0 percent"},
        SpeechCase{"factorial", "n!", "n giai thừa", "n factorial"},
        SpeechCase{"overline", "\\overline{AB}", "A B gạch trên", "A B bar"},
        SpeechCase{"decimal_comma", "3{,}5", "3 phẩy 5", "3 point 5"},
        SpeechCase{"quadratic_formula", "x=\\frac{-b\\pm\\sqrt{\\Delta}}{2a}",
                   "x bằng phân số, tử trừ b cộng trừ căn bậc hai của đenta, mẫu 2 a",
                   "x equals fraction, minus b plus or minus square root of delta over 2 a"},
        SpeechCase{"real_numbers", "x\\in\\mathbb{R}", "x thuộc tập số thực", "x is in the real numbers"},
        SpeechCase{"open_interval", "x\\in(1;2)", "x thuộc khoảng từ 1 đến 2", "x is in the open interval from 1 to 2"},
        SpeechCase{"closed_interval", "[a;b]", "đoạn từ a đến b", "the closed interval from a to b"},
        SpeechCase{"half_open_interval", "\\left[1;+\\infty\\right)", "nửa khoảng từ 1 đến cộng vô cực",
                   "the half-open interval from 1 to plus infinity"},
        SpeechCase{"reversed_brackets", "]0;1[", "khoảng từ 0 đến 1", "the open interval from 0 to 1"},
        SpeechCase{"roster_set", "\\{1;2;3\\}", "tập hợp gồm 1 chấm phẩy 2 chấm phẩy 3", "the set of 1 semicolon 2 semicolon 3"},
        SpeechCase{"parentheses_without_bounds", "(a;b;c)", "mở ngoặc a chấm phẩy b chấm phẩy c đóng ngoặc",
                   "open paren a semicolon b semicolon c close paren"},
        SpeechCase{"point", "A(1;2)", "A mở ngoặc 1 chấm phẩy 2 đóng ngoặc", "A open paren 1 semicolon 2 close paren"},
        SpeechCase{"hole", "\\square+1", "ô trống cộng 1", "blank plus 1"}),
    [](const ::testing::TestParamInfo<SpeechCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bm
