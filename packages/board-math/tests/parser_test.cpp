/*
 * Runs LaTeX strings through parse_latex and checks three things: the plain text that text_form
 * makes from the tree, the status answered for broken or oversized input, and how environments are
 * stored in the tree. Most checks are table rows fed to a parameterized test, so a new case is
 * usually one more row. Tests that go on to read the tree first assert ST_OK, while the failure
 * table compares the status alone. The tree is a flat list of nodes, and a node's kids are indices
 * into that list.
 */
#include <gtest/gtest.h>

#include <string>

#include "codes.hpp"
#include "parser.hpp"
#include "textform.hpp"

namespace bm {
namespace {

// Joins n copies of s, and gives an empty string when n is zero or less. It builds the deeply
// nested inputs, where the count decides which side of a limit the formula falls on.
std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The name becomes the suffix of the generated test, so it must be unique in its table and use
// only letters, digits and underscores.
struct TextCase {
  const char* name;
  const char* latex;
  const char* text;
};

class TextForm : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextForm, ReadsTheFormulaAsPlainText) {
  ParseResult p = parse_latex(GetParam().latex);
  // The assertion ends the case here on a failed parse, so text_form is given only trees from a
  // parse that answered ST_OK.
  ASSERT_EQ(p.status, ST_OK) << GetParam().latex;
  EXPECT_EQ(text_form(p.tree), GetParam().text);
}

// Expected texts are compared byte for byte. Parentheses appear only where a part has more than
// one item: \frac{1}{2} gives 1/2, but \dfrac{a+b}{2c} gives (a+b)/(2c). Relations and arrows get
// a space on both sides, while + and ∪ get none. The minus in the chemical charge (2−) is a
// different character from the ASCII hyphen in (-b±√Δ), so don't swap them. Commands and
// environments outside the vocabulary come back as their own source.
INSTANTIATE_TEST_SUITE_P(
    Vocabulary, TextForm,
    ::testing::Values(
        TextCase{"greek", "\\alpha+\\beta\\cdot\\Omega\\varpi", "α+β⋅Ωϖ"},
        TextCase{"relations", "a\\le b\\ne c\\approx d", "a ≤ b ≠ c ≈ d"},
        TextCase{"sets", "x\\in\\mathbb{R}\\cup\\emptyset", "x ∈ ℝ∪∅"},
        TextCase{"arrows", "p\\Rightarrow q\\iff r\\to s", "p ⇒ q ⟺ r → s"},
        TextCase{"frac_single", "\\frac{1}{2}", "1/2"},
        TextCase{"frac_grouped", "\\dfrac{a+b}{2c}", "(a+b)/(2c)"},
        TextCase{"frac_unbraced", "\\frac12", "1/2"},
        TextCase{"binom", "\\binom{n}{k}", "C(n,k)"},
        TextCase{"sqrt", "\\sqrt{x+1}", "√(x+1)"},
        TextCase{"cbrt", "\\sqrt[3]{8}", "∛8"},
        TextCase{"nroot", "\\sqrt[n]{x}", "n√x"},
        TextCase{"scripts", "x^2+x_{10}^{n+1}", "x^2+x_(10)^(n+1)"},
        TextCase{"prime", "f'(x)", "f′(x)"},
        TextCase{"quadratic", "x_{1,2}=\\frac{-b\\pm\\sqrt{\\Delta}}{2a}", "x_(1,2) = (-b±√Δ)/(2a)"},
        TextCase{"functions", "\\sin x+\\log_{2}8", "sin x+log_2 8"},
        TextCase{"operatorname", "\\operatorname{sgn}(x)", "sgn(x)"},
        TextCase{"large_ops", "\\sum_{i=1}^{n}i\\int_0^1 f", "∑_(i = 1)^n i∫_0^1 f"},
        TextCase{"fence", "\\left(\\frac{a}{b}\\right)", "(a/b)"},
        TextCase{"fence_empty_side", "\\left.x\\right|", "x|"},
        TextCase{"big", "\\big(x\\Bigr]", "(x]"},
        TextCase{"norm", "\\left\\|v\\right\\|+\\bigl\\{a\\bigr\\}", "‖v‖+{a}"},
        TextCase{"middle", "\\left\\{x\\middle|x>0\\right\\}", "{x | x > 0}"},
        TextCase{"accents", "\\vec{u}\\overline{AB}\\hat{x}", "u⃗A̅B̅x̂"},
        TextCase{"negation", "a\\not= b", "a ≠ b"},
        TextCase{"arc", "\\frown AB", "cung AB"},
        TextCase{"text_vietnamese", "\\text{Diện tích: } S", "Diện tích: S"},
        TextCase{"text_escapes", "\\text{\\{a\\}}", "{a}"},
        TextCase{"fonts", "\\mathbf{v}\\mathrm{d}x", "vdx"},
        TextCase{"spacing", "a\\,b\\quad c", "a b c"},
        TextCase{"hole", "\\frac{\\square}{\\square}", "□/□"},
        TextCase{"boxed", "\\boxed{x=1}\\colorbox{yellow}{y}", "x = 1y"},
        TextCase{"phantom_and_style", "\\textstyle a\\hphantom{bb}c\\nonumber\\label{e1}", "ac"},
        TextCase{"tag", "E=mc^2\\tag{1}", "E = mc^2 (1)"},
        TextCase{"cases", "\\begin{cases} x+y=3 \\\\ x-y=1 \\end{cases}", "{x+y = 3; x-y = 1"},
        TextCase{"aligned", "\\begin{aligned} a&=b\\\\ &=c \\end{aligned}", "a = b; = c"},
        TextCase{"pmatrix", "\\begin{pmatrix} 1 & 0 \\\\ 0 & 1 \\end{pmatrix}", "(1 0; 0 1)"},
        TextCase{"array_rules",
                 "\\begin{array}{c|ccccc} x & -\\infty &  & \\square &  & +\\infty \\\\ \\hline f(x) &  & \\square &  & "
                 "\\square &  \\end{array}",
                 "x -∞ □ +∞; f(x) □ □"},
        TextCase{"array_cline", "\\begin{array}{cc|l} 1 & 2 & \\underline{3} \\\\ \\cline{1-2} 4 & 5 & \\end{array}",
                 "1 2 3̲; 4 5"},
        TextCase{"chem_formula", "\\ce{H2SO4}", "H_2SO_4"},
        TextCase{"chem_charge", "\\ce{SO4^2-}", "SO_4^(2−)"},
        TextCase{"chem_reaction", "\\ce{2H2 + O2 -> 2H2O}", "2H_2+O_2 → 2H_2O"},
        TextCase{"chem_condition", "\\ce{CaCO3 ->[t^o] CaO + CO2 ^}", "CaCO_3 →^(t^o) CaO+CO_2↑"},
        TextCase{"chem_equilibrium", "\\ce{A <=> B}", "A ⇌ B"},
        TextCase{"unknown_command_raw", "\\overset{a}{b}+1", "\\overset{a}{b}+1"},
        TextCase{"unknown_env_raw", "\\begin{tikzcd} a \\end{tikzcd}", "\\begin{tikzcd} a \\end{tikzcd}"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// The input is a std::string because many rows are built at run time by repeat; a pointer into
// such a temporary would dangle once the table is made.
struct StatusCase {
  const char* name;
  std::string latex;
  std::uint8_t status;
};

class Status : public ::testing::TestWithParam<StatusCase> {};

TEST_P(Status, AnswersTheDefinedFailure) { EXPECT_EQ(parse_latex(GetParam().latex).status, GetParam().status); }

// The long rows pin which limit answers first. 820 bare \frac commands also lack their arguments,
// yet the answer must be ST_TOO_DEEP and not ST_BAD_LATEX. Depth counts nesting through scripts,
// roots, \not and \left too, not only through braces. 4096 flat letters run into the node limit
// instead, and 250000 spaces exhaust the budget although they show nothing.
INSTANTIATE_TEST_SUITE_P(
    Failures, Status,
    ::testing::Values(
        StatusCase{"ok", "x", ST_OK},
        StatusCase{"empty_is_ok", "", ST_OK},
        StatusCase{"missing_argument", "\\frac{a}", ST_BAD_LATEX},
        StatusCase{"unclosed_group", "{x", ST_BAD_LATEX},
        StatusCase{"stray_close", "x}", ST_BAD_LATEX},
        StatusCase{"double_superscript", "x^2^3", ST_BAD_LATEX},
        StatusCase{"left_without_right", "\\left( x", ST_BAD_LATEX},
        StatusCase{"right_without_left", "x \\right)", ST_BAD_LATEX},
        StatusCase{"bad_delimiter", "\\left x \\right)", ST_BAD_LATEX},
        StatusCase{"bare_brace_delimiter", "\\left{ x \\right)", ST_BAD_LATEX},
        StatusCase{"env_mismatch", "\\begin{cases} x \\end{aligned}", ST_BAD_LATEX},
        StatusCase{"end_alone", "\\end{cases}", ST_BAD_LATEX},
        StatusCase{"not_before_a_comment", "\\not%in", ST_BAD_LATEX},
        StatusCase{"not_before_a_bare_comment", "\\not%", ST_BAD_LATEX},
        StatusCase{"not_before_a_label", "\\not\\label{a}", ST_BAD_LATEX},
        StatusCase{"not_before_a_comment_in_a_script", "x^\\not%\n", ST_BAD_LATEX},
        StatusCase{"not_before_a_colour_switch", "\\not\\color{red}x", ST_BAD_LATEX},
        StatusCase{"not_before_notag", "\\not\\notag", ST_BAD_LATEX},
        StatusCase{"not_before_limits", "\\not\\limits x", ST_BAD_LATEX},
        StatusCase{"not_before_nolimits", "\\not\\nolimits", ST_BAD_LATEX},
        StatusCase{"not_before_nonumber", "\\not\\nonumber", ST_BAD_LATEX},
        StatusCase{"chem_unclosed_condition", "\\ce{A ->[t B}", ST_BAD_LATEX},
        StatusCase{"frac_chain_4k", repeat("\\frac", 820), ST_TOO_DEEP},
        StatusCase{"sqrt_chain_4k", repeat("\\sqrt", 820) + "x", ST_TOO_DEEP},
        StatusCase{"braced_sqrt_chain", repeat("\\sqrt{", 680) + "x" + repeat("}", 680), ST_TOO_DEEP},
        StatusCase{"script_chain", repeat("x^{", 100) + repeat("}", 100), ST_TOO_DEEP},
        StatusCase{"not_chain", repeat("\\not", 1000) + "=", ST_TOO_DEEP},
        StatusCase{"left_chain", repeat("\\left(", 500) + "x" + repeat("\\right)", 500), ST_TOO_DEEP},
        StatusCase{"subscripted_script_chain", repeat("x_{y^{", 60) + "z" + repeat("}}", 60), ST_TOO_DEEP},
        StatusCase{"sixteen_braces_fit", repeat("\\frac{", 16) + "1" + repeat("}{2}", 16), ST_OK},
        // The root row is a level of its own: 47 groups reach the cap, one more passes it.
        StatusCase{"groups_at_the_depth_cap", repeat("{", 47) + "x" + repeat("}", 47), ST_OK},
        StatusCase{"one_group_past_the_depth_cap", repeat("{", 48) + "x" + repeat("}", 48), ST_TOO_DEEP},
        StatusCase{"many_nodes", std::string(4096, 'a'), ST_TOO_MANY_NODES},
        StatusCase{"budget", std::string(250000, ' '), ST_OUT_OF_BUDGET}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

// An unknown command such as \foo doesn't fail the parse: the status stays ST_OK and has_raw tells
// callers that the tree holds raw source.
TEST(Parser, KeepsRawSlotsAndArrayRules) {
  ParseResult p = parse_latex("\\foo+\\begin{array}{c|c} a & b \\\\ \\hline \\cline{1-2} c & d \\end{array}");
  ASSERT_EQ(p.status, ST_OK);
  EXPECT_TRUE(p.tree.has_raw);
  // The loop keeps the last Env node it meets, which is enough because the input has a single
  // environment. The pointer goes into p.tree.nodes, so it holds only while p lives and that list
  // is unchanged.
  const Node* env = nullptr;
  for (const Node& n : p.tree.nodes)
    if (n.kind == K::Env) env = &n;
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(env->aux, "c|c");
  // An assertion rather than an expectation, since the next lines index both rows.
  ASSERT_EQ(env->kids.size(), 2u);
  // Rules written before a row are kept in that row's aux, each followed by one space, so the
  // second row carries both \hline and \cline{1-2}.
  EXPECT_EQ(p.tree.nodes[env->kids[1]].aux, "\\hline \\cline{1-2} ");
  EXPECT_EQ(p.tree.nodes[env->kids[0]].kids.size(), 2u);
}

// rows is the number of kids expected on the environment node after the parser has dealt with an
// empty last row.
struct RowsCase {
  const char* name;
  const char* latex;
  std::size_t rows;
};

class EnvRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(EnvRows, KeepsEveryRowButAnEmptyLastOne) {
  ParseResult p = parse_latex(GetParam().latex);
  ASSERT_EQ(p.status, ST_OK);
  const Node* env = nullptr;
  for (const Node& n : p.tree.nodes)
    if (n.kind == K::Env) env = &n;
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(env->kids.size(), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EnvRows,
    ::testing::Values(RowsCase{"empty_env_keeps_its_only_row", "\\begin{cases}\\end{cases}", 1},
                      RowsCase{"trailing_newline_row_dropped", "\\begin{cases} a \\\\ b \\\\ \\end{cases}", 2},
                      RowsCase{"two_empty_rows_keep_one", "\\begin{cases} \\\\ \\end{cases}", 1},
                      RowsCase{"ruled_last_row_kept", "\\begin{array}{c} a \\\\ \\hline \\end{array}", 2}),
    [](const ::testing::TestParamInfo<RowsCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bm
