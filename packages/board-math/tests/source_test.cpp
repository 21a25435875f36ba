// The source box: conversions both ways, natural keys, templates, checks
// and holes, with positions in UTF-16 code units.
#include <gtest/gtest.h>

#include "call.hpp"
#include "codes.hpp"
#include "source_box.hpp"

namespace bm {
namespace {

// A pair that must convert exactly in both directions. Sources that don't come back unchanged
// belong in the one-way test below.
struct ConvertCase {
  const char* name;
  const char* source;
  const char* latex;
};

class SourceConvert : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(SourceConvert, TurnsSourceIntoLatexAndBack) {
  EXPECT_EQ(source_to_latex(GetParam().source), GetParam().latex);
  EXPECT_EQ(source_from_latex(GetParam().latex), GetParam().source);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SourceConvert,
    ::testing::Values(
        ConvertCase{"one_line", "x^2+1", "x^2+1"},
        ConvertCase{"holes", "\\frac{□}{□}", "\\frac{\\square}{\\square}"},
        ConvertCase{"aligned_at_equals", "2x+1=5\n2x=4", "\\begin{aligned}2x+1&=5 \\\\ 2x&=4\\end{aligned}"},
        ConvertCase{"aligned_at_implication", "x>1\n\\Rightarrow x^2>1",
                    "\\begin{aligned}x>1 \\\\ &\\Rightarrow x^2>1\\end{aligned}"},
        ConvertCase{"equals_in_braces_skipped", "f_{n=1}=2\ny=3", "\\begin{aligned}f_{n=1}&=2 \\\\ y&=3\\end{aligned}"},
        ConvertCase{"vietnamese_text", "\\text{Diện tích}=□\nS=\\pi r^2",
                    "\\begin{aligned}\\text{Diện tích}&=\\square \\\\ S&=\\pi r^2\\end{aligned}"}),
    [](const ::testing::TestParamInfo<ConvertCase>& info) { return std::string(info.param.name); });

// These conversions are checked one way only. Inside an environment the typed line break becomes a
// space, since the rows are already separated by their own "\\".
TEST(SourceConvert, KeepsAnEnvironmentAndJoinsItsLines) {
  EXPECT_EQ(source_to_latex("\\begin{cases}x=1\\\\\ny=2\\end{cases}"), "\\begin{cases}x=1\\\\ y=2\\end{cases}");
  // A line's own "&" stays where it is.
  EXPECT_EQ(source_to_latex("a=b&=c\nd"), "\\begin{aligned}a=b&=c \\\\ d\\end{aligned}");
  // An escaped equals sign is no alignment point.
  EXPECT_EQ(source_to_latex("a\\=b\nc"), "\\begin{aligned}a\\=b \\\\ c\\end{aligned}");
}

// a and b bound the selection before the key, oa and ob after it, all in UTF-16 units; equal
// values mean a bare caret. Where handled is false, the source and the selection are expected back
// unchanged.
struct KeyCase {
  const char* name;
  const char* source;
  std::uint32_t a, b;
  const char* key;
  bool handled;
  const char* out;
  std::uint32_t oa, ob;
};

class SourceKey : public ::testing::TestWithParam<KeyCase> {};

// For "/" the operand before the caret moves into the numerator and the empty denominator is
// selected. With "12" and the caret at 2 the result is \frac{12}{□}: six units of \frac{, two
// digits and two braces put the hole at 10 to 11. A group loses its own parentheses, so (a+b)
// gives \frac{a+b}{□}. An operator typed at the end of a filled script first steps out of it, but
// in an empty script it is left to be typed.
TEST_P(SourceKey, AppliesTheKeyAtTheSelection) {
  const KeyCase& c = GetParam();
  SourceEdit e = source_key(c.source, c.a, c.b, c.key);
  EXPECT_EQ(e.handled, c.handled);
  EXPECT_EQ(e.source, c.out);
  EXPECT_EQ(e.a, c.oa);
  EXPECT_EQ(e.b, c.ob);
}

// "Độ dài" is 6 UTF-16 units (Đ, ộ one each) but 9 bytes; "𝑥" is two units.
INSTANTIATE_TEST_SUITE_P(
    Keys, SourceKey,
    ::testing::Values(
        KeyCase{"slash_takes_the_number_before", "12", 2, 2, "/", true, "\\frac{12}{□}", 10, 11},
        KeyCase{"slash_takes_a_group", "(a+b)", 5, 5, "/", true, "\\frac{a+b}{□}", 11, 12},
        KeyCase{"slash_takes_the_selection", "a+b", 0, 3, "/", true, "\\frac{a+b}{□}", 11, 12},
        KeyCase{"slash_takes_a_whole_fraction", "\\frac{1}{2}", 11, 11, "/", true, "\\frac{\\frac{1}{2}}{□}", 19, 20},
        KeyCase{"slash_takes_a_power_with_its_base", "x^{2}", 5, 5, "/", true, "\\frac{x^{2}}{□}", 13, 14},
        KeyCase{"slash_takes_a_bare_script", "a+x^2", 5, 5, "/", true, "a+\\frac{x^2}{□}", 13, 14},
        KeyCase{"slash_alone", "", 0, 0, "/", true, "\\frac{□}{□}", 6, 7},
        KeyCase{"slash_after_vietnamese", "\\text{Độ dài} 3", 15, 15, "/", true, "\\text{Độ dài} \\frac{3}{□}", 23, 24},
        KeyCase{"caret_opens_a_script", "x", 1, 1, "^", true, "x^{}", 3, 3},
        KeyCase{"underscore_wraps_the_selection", "x12", 1, 3, "_", true, "x_{12}", 5, 5},
        KeyCase{"brace_opens_a_group", "a", 1, 1, "{", true, "a{}", 2, 2},
        KeyCase{"closing_brace_steps_over", "x^{2}", 4, 4, "}", true, "x^{2}", 5, 5},
        KeyCase{"closing_brace_typed", "x", 1, 1, "}", false, "x", 1, 1},
        KeyCase{"plus_leaves_a_script", "x^{2}", 4, 4, "+", true, "x^{2}+", 6, 6},
        KeyCase{"space_leaves_a_denominator", "\\frac{1}{2}", 10, 10, " ", true, "\\frac{1}{2}", 11, 11},
        KeyCase{"minus_in_an_empty_script_is_typed", "x^{}", 3, 3, "-", false, "x^{}", 3, 3},
        KeyCase{"equals_outside_a_script_is_typed", "x", 1, 1, "=", false, "x", 1, 1},
        KeyCase{"plus_after_astral_letter", "𝑥^{2}", 5, 5, "+", true, "𝑥^{2}+", 7, 7},
        KeyCase{"tab_to_the_next_hole", "\\frac{□}{□}", 0, 0, "tab", true, "\\frac{□}{□}", 6, 7},
        KeyCase{"tab_from_a_hole_to_the_next", "\\frac{□}{□}", 6, 7, "tab", true, "\\frac{□}{□}", 9, 10},
        KeyCase{"backtab_to_the_previous_hole", "\\frac{□}{□}", 9, 10, "backtab", true, "\\frac{□}{□}", 6, 7},
        KeyCase{"tab_without_a_hole", "x", 0, 0, "tab", false, "x", 0, 0},
        KeyCase{"tab_over_vietnamese", "\\text{Độ dài}=□", 0, 0, "tab", true, "\\text{Độ dài}=□", 14, 15}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(SourceKey, TakesALongRunOfGroupsAsOneOperand) {
  // Far longer than a formula may be: the source box holds what is typed.
  std::string groups;
  // 400000 characters of adjacent groups: a walk that recursed for each group could run out of
  // stack here. The text is ASCII, so size() is also the caret position in UTF-16 units.
  for (int k = 0; k < 200000; ++k) groups += "{}";
  SourceEdit e = source_key(groups, static_cast<std::uint32_t>(groups.size()), static_cast<std::uint32_t>(groups.size()), "/");
  EXPECT_TRUE(e.handled);
  // A prefix test: rfind from position 0 can match only at the start. The first group directly
  // after \frac{ shows that the whole run was taken, not just the last pair.
  EXPECT_EQ(e.source.rfind("\\frac{{}", 0), 0u);
}

// With 1+2 selected, the fraction template becomes \frac{1+2}{□} and its second hole, at 11 to 12,
// is selected. Without a selection the first hole stays and is itself selected. When no hole is
// left, the caret goes behind the inserted text: "Độ " is 3 units and \sqrt{x} is 8, which gives
// 11.
TEST(SourceInsert, PutsTheSelectionInTheFirstHoleAndSelectsTheNext) {
  struct Case {
    const char* source;
    std::uint32_t a, b;
    const char* latex;
    const char* out;
    std::uint32_t oa, ob;
  };
  for (const Case& c : {Case{"", 0, 0, "\\frac{\\square}{\\square}", "\\frac{□}{□}", 6, 7},
                        Case{"1+2", 0, 3, "\\frac{\\square}{\\square}", "\\frac{1+2}{□}", 11, 12},
                        Case{"Độ x", 3, 4, "\\sqrt{\\square}", "Độ \\sqrt{x}", 11, 11},
                        Case{"a", 1, 1, "\\pi", "a\\pi", 4, 4}}) {
    SourceEdit e = source_insert(c.source, c.a, c.b, c.latex);
    EXPECT_TRUE(e.handled);
    EXPECT_EQ(e.source, c.out) << c.latex;
    EXPECT_EQ(e.a, c.oa) << c.out;
    EXPECT_EQ(e.b, c.ob) << c.out;
  }
}

// An unclosed brace is reported at the brace that opens it. In \text{Độ}{x that is 9: six units
// for \text{, two letters and one closing brace, whereas a byte count would give a larger number.
// The last row mixes four kinds of problem to show that they are ordered by position, not grouped
// by kind.
TEST(SourceCheck, ListsProblemsInSourceOrderAtUtf16Positions) {
  struct Case {
    const char* source;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> issues;
  };
  for (const Case& c :
       {Case{"\\frac{1}{2}", {}},
        Case{"\\text{Độ}{x", {{IS_MISSING_CLOSE, 9}}},
        Case{"x}", {{IS_EXTRA_CLOSE, 1}}},
        Case{"Đ\\foo x", {{IS_UNKNOWN_COMMAND, 1}}},
        Case{"\\left( x", {{IS_LEFT_WITHOUT_RIGHT, 0}}},
        Case{"a & b", {{IS_STRAY_AMP, 2}}},
        Case{"\\begin{cases}a&b\\end{cases}", {}},
        Case{"}{\\zz&", {{IS_EXTRA_CLOSE, 0}, {IS_MISSING_CLOSE, 1}, {IS_UNKNOWN_COMMAND, 2}, {IS_STRAY_AMP, 5}}}}) {
    std::vector<SourceIssue> got = source_check(c.source);
    // Stops the test on a length mismatch, because the loop below indexes both lists with the same
    // k.
    ASSERT_EQ(got.size(), c.issues.size()) << c.source;
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].code, c.issues[k].first) << c.source;
      EXPECT_EQ(got[k].at, c.issues[k].second) << c.source;
    }
  }
  // Twenty stray braces give more problems than are reported; the list is cut at kMaxSourceIssues.
  EXPECT_EQ(source_check(std::string(20, '}')).size(), kMaxSourceIssues);
  // arg carries the offending command with its backslash, so a message can name it.
  EXPECT_EQ(source_check("\\hline")[0].arg, "\\hline");
}

TEST(SourceHole, FindsTheKthHole) {
  struct Case {
    std::uint32_t k;
    bool found;
    std::uint32_t a, b;
  };
  const char* source = "Độ □ + \\frac{□}{□}";
  for (const Case& c : {Case{0, true, 3, 4}, Case{1, true, 13, 14}, Case{2, true, 16, 17}, Case{3, false, 0, 0}}) {
    // Both start at 9 so that the row without a hole proves something: on failure source_hole has
    // to write 0 to each, not leave them alone.
    std::uint32_t a = 9, b = 9;
    EXPECT_EQ(source_hole(source, c.k, a, b), c.found) << c.k;
    EXPECT_EQ(a, c.a) << c.k;
    EXPECT_EQ(b, c.b) << c.k;
  }
}

// Covers the wire format that the direct calls above bypass. The request is source, selection
// start, selection end and key; the reply is status, handled, new source and new selection, in
// that order.
TEST(SourceOps, AnswerThroughTheCall) {
  auto reply = test::call_op(SRC_KEY, [](bc::Writer& w) {
    w.str("12");
    w.u32(2);
    w.u32(2);
    w.str("/");
  });
  ASSERT_TRUE(reply);
  // The reader works on the bytes held by reply, which therefore has to outlive it.
  bc::Reader r(reply->data(), reply->size());
  EXPECT_EQ(r.u8(), ST_OK);
  EXPECT_EQ(r.u8(), 1);
  EXPECT_EQ(r.str(), "\\frac{12}{□}");
  EXPECT_EQ(r.u32(), 10u);
  EXPECT_EQ(r.u32(), 11u);
  EXPECT_TRUE(r.done());
}

}  // namespace
}  // namespace bm
