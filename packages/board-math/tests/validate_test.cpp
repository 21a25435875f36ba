/*
 * Checks the LaTeX validator at two levels: the functions called directly, and the ops that wrap
 * them in status and reason bytes. A table of named inputs feeds one parameterized test, where
 * each input expects the reason of the first rule it breaks. Several inputs break two rules at
 * once, which fixes the order: length, control characters, format characters, then braces and
 * environments.
 */
#include <gtest/gtest.h>

#include <string>

#include "call.hpp"
#include "codes.hpp"
#include "validate.hpp"

namespace bm {
namespace {

// Joins n copies of s; zero or a negative n gives an empty string.
std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The name becomes part of the test's name, so it must be unique and use only letters, digits and
// underscores, as GoogleTest requires.
struct Case {
  const char* name;
  std::string latex;
  std::uint8_t reason;
};

class Validate : public ::testing::TestWithParam<Case> {};

TEST_P(Validate, GivesTheFirstFailingRule) { EXPECT_EQ(validate_latex(GetParam().latex), GetParam().reason); }

// Limits are tested on both sides: 4096 bytes pass and 4097 fail, 16 nested braces or environments
// pass and 17 fail. A control character wins even when a format character stands before it, so
// order of rules counts before position. Within the brace rule position decides: a stray closing
// brace ahead of 17 opening ones reports the imbalance, not the depth.
INSTANTIATE_TEST_SUITE_P(
    Rules, Validate,
    ::testing::Values(
        Case{"empty", "", R_EMPTY},
        Case{"exactly_4096_bytes", std::string(4096, 'x'), R_NONE},
        Case{"4097_bytes", std::string(4097, 'x'), R_TOO_LONG},
        Case{"too_long_before_control", std::string(4097, '\t'), R_TOO_LONG},
        Case{"tab", "x\t+1", R_CONTROL_CHAR},
        Case{"newline", "x\n+1", R_CONTROL_CHAR},
        Case{"del", "x\x7f", R_CONTROL_CHAR},
        Case{"c1_decoded", "x\xc2\x85y", R_CONTROL_CHAR},
        Case{"c1_last", "x\xc2\x9f", R_CONTROL_CHAR},
        Case{"latin1_not_c1", "\xc2\xa0x", R_NONE},
        Case{"invalid_utf8", "x\xff", R_CONTROL_CHAR},
        Case{"overlong_utf8", "\xc0\xaf", R_CONTROL_CHAR},
        Case{"truncated_utf8", "x\xe1\xba", R_CONTROL_CHAR},
        Case{"surrogate_utf8", "\xed\xa0\x80", R_CONTROL_CHAR},
        Case{"control_before_format", "\xe2\x80\x8bx\t", R_CONTROL_CHAR},
        Case{"zero_width_space", "a\xe2\x80\x8b b", R_FORMAT_CHAR},
        Case{"soft_hyphen", "a\xc2\xad", R_FORMAT_CHAR},
        Case{"arabic_letter_mark", "\xd8\x9c", R_FORMAT_CHAR},
        Case{"mongolian_vowel_separator", "\xe1\xa0\x8e", R_FORMAT_CHAR},
        Case{"bidi_embedding", "\xe2\x80\xaa", R_FORMAT_CHAR},
        Case{"word_joiner", "\xe2\x81\xa0", R_FORMAT_CHAR},
        Case{"bom", "\xef\xbb\xbfx", R_FORMAT_CHAR},
        Case{"interlinear_anchor", "\xef\xbf\xb9", R_FORMAT_CHAR},
        Case{"tag_character", "\xf3\xa0\x80\x81", R_FORMAT_CHAR},
        Case{"format_before_braces", "\xe2\x80\x8b}", R_FORMAT_CHAR},
        Case{"sixteen_braces", repeat("{", 16) + "x" + repeat("}", 16), R_NONE},
        Case{"seventeen_braces", repeat("{", 17) + "x" + repeat("}", 17), R_TOO_DEEP},
        Case{"escaped_braces_skipped", "\\text{\\{}" + repeat("\\{", 20), R_NONE},
        Case{"lbrace_skipped", "\\lbrace x \\rbrace", R_NONE},
        Case{"line_break_skipped", "a\\\\{b}", R_NONE},
        Case{"close_first", "}{", R_UNBALANCED_BRACE},
        Case{"open_at_end", "\\frac{a}{b", R_UNBALANCED_BRACE},
        Case{"stray_close_before_deep", "}" + repeat("{", 17), R_UNBALANCED_BRACE},
        Case{"braces_before_envs", "\\begin{cases}{\\end{cases}", R_UNBALANCED_BRACE},
        Case{"env_mismatch", "\\begin{cases} x \\end{aligned}", R_UNBALANCED_ENV},
        Case{"env_unclosed", "\\begin{cases} x", R_UNBALANCED_ENV},
        Case{"env_end_first", "\\end{cases}", R_UNBALANCED_ENV},
        Case{"env_crossed", "\\begin{a}\\begin{b}\\end{a}\\end{b}", R_UNBALANCED_ENV},
        Case{"env_without_name", "\\begin x", R_UNBALANCED_ENV},
        Case{"env_nested_ok", "\\begin{cases}\\begin{array}{c|c} a & b \\end{array}\\end{cases}", R_NONE},
        Case{"sixteen_envs", repeat("\\begin{aligned}", 16) + "x" + repeat("\\end{aligned}", 16), R_NONE},
        Case{"seventeen_envs", repeat("\\begin{aligned}", 17) + "x" + repeat("\\end{aligned}", 17), R_TOO_DEEP},
        Case{"beginning_is_no_begin", "\\beginning{x}", R_NONE},
        Case{"vietnamese_text", "\\text{Diện tích hình tròn} S=\\pi r^2", R_NONE}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ValidateRun, ChecksTheLatexFirstThenTheTextForm) {
  // With both strings empty the LaTeX is reported, and the text form is looked at only once the
  // LaTeX has passed. Its reasons are separate from those of the LaTeX.
  EXPECT_EQ(validate_run("", ""), R_EMPTY);
  EXPECT_EQ(validate_run("x", ""), R_TEXT_EMPTY);
  EXPECT_EQ(validate_run("x", std::string(4097, 'x')), R_TEXT_TOO_LONG);
  EXPECT_EQ(validate_run("x^2", "x^2"), R_NONE);
}

TEST(ValidateOp, AnswersStatusAndReasonBytes) {
  using test::call_str;
  // A valid string is answered by the status byte alone; a reason byte follows only ST_INVALID.
  EXPECT_EQ(call_str(VALIDATE, "x^2"), (std::vector<std::uint8_t>{ST_OK}));
  EXPECT_EQ(call_str(VALIDATE, "a\tb"), (std::vector<std::uint8_t>{ST_INVALID, R_CONTROL_CHAR}));
  auto run = test::call_op(VALIDATE_RUN, [](bc::Writer& w) {
    w.str("x");
    w.str("");
  });
  EXPECT_EQ(run, (std::vector<std::uint8_t>{ST_INVALID, R_TEXT_EMPTY}));
}

}  // namespace
}  // namespace bm
