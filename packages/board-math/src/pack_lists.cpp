// The palette's groups, frequency ranks, suggestion strip, structure row and
// keypad pages.
#include "pack_table.hpp"

namespace bm {

namespace {

// pack_groups_for walks this table front to back, so the order here is the order of the answer. An
// id has to equal the group field of its items exactly; a group that gathers no items is left out.
// The two numbers are the first and last grade, both included, and the last field lists the
// families that may see the group, empty meaning all. For a science query in grade 5, physics
// passes (4 to 12, "PS") while chemistry does not, as it starts in grade 6.
constexpr PackGroupDef kGroups[] = {
    {"numbers", "Số và phép tính", "Numbers and operations", 1, 12, ""},
    {"fractions", "Phân số", "Fractions", 3, 12, ""},
    {"column", "Đặt tính", "Written methods", 1, 5, ""},
    {"compare", "So sánh, dấu", "Comparison, signs", 1, 12, ""},
    {"units", "Đơn vị", "Units", 1, 12, ""},
    {"geometry", "Hình học", "Geometry", 1, 12, ""},
    {"powers", "Căn và lũy thừa", "Roots and powers", 6, 12, ""},
    {"sets", "Tập hợp", "Sets", 6, 9, ""},
    {"greek", "Chữ Hy Lạp", "Greek letters", 6, 12, ""},
    {"trig", "Hàm, lượng giác", "Functions, trigonometry", 6, 12, ""},
    {"logic", "Tập hợp, logic", "Sets, logic", 8, 12, ""},
    {"calculus", "Giải tích", "Calculus", 11, 12, ""},
    {"physics", "Vật lí", "Physics", 4, 12, "PS"},
    {"chemistry", "Hoá học", "Chemistry", 6, 12, "CS"},
    {"biology", "Sinh học", "Biology", 6, 12, "BS"},
    {"informatics", "Tin học", "Informatics", 6, 12, "I"},
};

// One grade each for mathematics, in the order the grade lists them; the
// other families rank theirs from their first grade on.
constexpr RankDef kRanks[] = {
    {"unit_cm", 1, 'M', 1, 1},
    {"div_table", 1, 'M', 2, 2}, {"unit_dm", 2, 'M', 2, 2},
    {"unit_mm", 1, 'M', 3, 3},
    {"degree", 1, 'M', 4, 4}, {"expr_letters", 2, 'M', 4, 4}, {"unit_cm2", 3, 'M', 4, 4},
    {"percent", 1, 'M', 5, 5}, {"circle_area", 2, 'M', 5, 5}, {"unit_cm3", 3, 'M', 5, 5}, {"speed", 4, 'M', 5, 5},
    {"in", 1, 'M', 6, 6}, {"set_n", 2, 'M', 6, 6}, {"gcd", 3, 'M', 6, 6}, {"lcm", 4, 'M', 6, 6},
    {"divisors", 5, 'M', 6, 6}, {"multiples", 6, 'M', 6, 6}, {"mixed", 7, 'M', 6, 6},
    {"angle_hat", 1, 'M', 7, 7}, {"parallel", 2, 'M', 7, 7}, {"set_q", 3, 'M', 7, 7}, {"triangle", 4, 'M', 7, 7},
    {"similar", 1, 'M', 8, 8}, {"linear_fn", 2, 'M', 8, 8},
    // Grade 9 ranks its items alike: the list then goes by id.
    {"cbrt", 1, 'M', 9, 9}, {"line_eq", 1, 'M', 9, 9}, {"parabola", 1, 'M', 9, 9}, {"quadratic_reduced", 1, 'M', 9, 9},
    {"sin", 1, 'M', 9, 9}, {"system", 1, 'M', 9, 9}, {"vieta", 1, 'M', 9, 9},
    {"sign_table", 1, 'M', 10, 10}, {"variation_table", 2, 'M', 10, 10}, {"forall", 3, 'M', 10, 10},
    {"cup", 4, 'M', 10, 10}, {"circle_eq", 5, 'M', 10, 10}, {"line_delta", 6, 'M', 10, 10},
    {"sequence", 1, 'M', 11, 11}, {"log", 2, 'M', 11, 11}, {"exp", 3, 'M', 11, 11},
    {"point_xyz", 1, 'M', 12, 12}, {"sphere", 2, 'M', 12, 12}, {"conditional_prob", 3, 'M', 12, 12},
    {"phys_motion", 1, '*', 10, 12}, {"phys_omega", 2, '*', 10, 12}, {"phys_ms", 3, '*', 10, 12},
    {"chem_equilibrium", 1, '*', 10, 12}, {"chem_molarity", 2, '*', 10, 12}, {"chem_ph", 3, '*', 10, 12},
    {"chem_nuclide", 4, '*', 10, 12}, {"chem_gas", 5, '*', 10, 12},
    {"bio_male", 1, '*', 10, 12}, {"bio_gamete", 2, '*', 10, 12},
    {"sci_density", 1, '*', 6, 9}, {"sci_pressure", 2, '*', 6, 9},
    {"inf_xor", 1, '*', 10, 12}, {"inf_pow2", 2, '*', 10, 12},
    {"other_pm", 1, '*', 1, 12},
};

// One row for each family and grade. pack_strip stops at the first row that matches both, so a
// second row for the same pair would not be read. The grades covered are those of kFamilyGrades in
// packs.cpp, which means a normalised query finds a row; widening a family's grades there calls
// for new rows here. Ids are resolved with find_item, and an unknown one is skipped without an
// error, so a misspelt id just shortens the strip. A filled student list repeats the first two
// teacher ids; an empty one gives students no suggestions.
constexpr StripDef kStrips[] = {
    {FAM_MATH, 1, "blank_box compare_blank unit_cm", ""},
    {FAM_MATH, 2, "times_table div_table unit_dm", ""},
    {FAM_MATH, 3, "column_calc div_remainder frac", "column_calc div_remainder"},
    {FAM_MATH, 4, "column_calc frac_add degree", "column_calc frac_add"},
    {FAM_MATH, 5, "column_calc mixed percent", "column_calc mixed"},
    {FAM_MATH, 6, "set_roster divisible power", "set_roster divisible"},
    {FAM_MATH, 7, "ratio angle_hat sqrt", "ratio angle_hat"},
    {FAM_MATH, 8, "identity algebraic_fraction pythagoras", "identity algebraic_fraction"},
    {FAM_MATH, 9, "discriminant quadratic_formula system", "discriminant quadratic_formula"},
    {FAM_MATH, 10, "vector interval sign_table", "vector interval"},
    {FAM_MATH, 11, "sin_cos_identity limit derivative", "sin_cos_identity limit"},
    {FAM_MATH, 12, "variation_table integral definite_integral", "variation_table integral"},
    {FAM_PHYSICS, 10, "phys_motion phys_accel phys_vector", "phys_motion phys_accel"},
    {FAM_PHYSICS, 11, "phys_omega phys_lambda phys_phi", "phys_omega phys_lambda"},
    {FAM_PHYSICS, 12, "phys_nuclide phys_pow10 sci_ohm", "phys_nuclide phys_pow10"},
    {FAM_CHEMISTRY, 10, "chem_nuclide sci_reaction chem_ion", "chem_nuclide sci_reaction"},
    {FAM_CHEMISTRY, 11, "chem_equilibrium chem_ph chem_molarity", "chem_equilibrium chem_ph"},
    {FAM_CHEMISTRY, 12, "sci_reaction chem_arrow_t chem_ethene", "sci_reaction chem_arrow_t"},
    {FAM_BIOLOGY, 10, "bio_gamete bio_cross bio_ratio", "bio_gamete bio_cross"},
    {FAM_BIOLOGY, 11, "bio_cross bio_f1 bio_ratio", "bio_cross bio_f1"},
    {FAM_BIOLOGY, 12, "sci_genetic_cross bio_f1 bio_ratio", "sci_genetic_cross bio_f1"},
    {FAM_SCIENCE, 4, "sci_celsius sci_kg sci_l", "sci_celsius sci_kg"},
    {FAM_SCIENCE, 5, "sci_celsius sci_hour sci_km", "sci_celsius sci_hour"},
    {FAM_SCIENCE, 6, "sci_density sci_pressure sci_cm", "sci_density sci_pressure"},
    {FAM_SCIENCE, 7, "sci_speed sci_formula phys_pow10", "sci_speed sci_formula"},
    {FAM_SCIENCE, 8, "sci_reaction sci_ohm sci_percent", "sci_reaction sci_ohm"},
    {FAM_SCIENCE, 9, "sci_genetic_cross sci_reaction sci_percent", "sci_genetic_cross sci_reaction"},
    {FAM_INFORMATICS, 6, "inf_binary inf_and inf_or", "inf_binary inf_and"},
    {FAM_INFORMATICS, 7, "inf_binary inf_not inf_le", "inf_binary inf_not"},
    {FAM_INFORMATICS, 8, "inf_and inf_or inf_not", "inf_and inf_or"},
    {FAM_INFORMATICS, 9, "inf_le inf_ge inf_ne", "inf_le inf_ge"},
    {FAM_INFORMATICS, 10, "inf_xor inf_pow2 inf_binary", "inf_xor inf_pow2"},
    {FAM_INFORMATICS, 11, "inf_pow2 inf_xor inf_ne", "inf_pow2 inf_xor"},
    {FAM_INFORMATICS, 12, "inf_pow2 inf_and inf_or", "inf_pow2 inf_and"},
    {FAM_OTHER, 1, "blank_box other_pm unit_cm", ""},
    {FAM_OTHER, 2, "blank_box other_pm unit_kg", ""},
    {FAM_OTHER, 3, "frac other_pm unit_km", "frac other_pm"},
    {FAM_OTHER, 4, "frac degree other_pm", "frac degree"},
    {FAM_OTHER, 5, "percent decimal other_pm", "percent decimal"},
    {FAM_OTHER, 6, "power percent other_pm", "power percent"},
    {FAM_OTHER, 7, "sqrt ratio other_pm", "sqrt ratio"},
    {FAM_OTHER, 8, "frac power2 other_pm", "frac power2"},
    {FAM_OTHER, 9, "sqrt frac other_pm", "sqrt frac"},
    {FAM_OTHER, 10, "vector pm_sign other_pm", "vector pm_sign"},
    {FAM_OTHER, 11, "log power other_pm", "log power"},
    {FAM_OTHER, 12, "integral sum other_pm", "integral sum"},
};

// The row is answered in this order. An entry shows when its item exists, the grade lies in the
// span and the item lists the query's family. By grade alone, grade 6 leaves frac, mixed, power,
// power2 and paren; sqrt and abs join in grade 7.
constexpr StructureDef kStructures[] = {
    {"frac", 3, 12},      {"mixed", 4, 12}, {"power", 6, 12}, {"power2", 6, 12}, {"subscript", 9, 12},
    {"sqrt", 7, 12},      {"cbrt", 9, 12},  {"nroot", 9, 12}, {"abs", 7, 12},    {"paren", 3, 12},
};

// The fields are label, text, cmd and tpl, and each key in these tables fills exactly one of the
// last three: text for plain input, cmd for an editing command, tpl for a LaTeX template with
// \square holes.
constexpr KeyDef kDigits1[] = {{"7", "7", "", ""}, {"8", "8", "", ""}, {"9", "9", "", ""}, {"+", "+", "", ""}};
// The label shows the typographic minus sign but the text is the ASCII hyphen; the parser puts
// both in the class C_BIN.
constexpr KeyDef kDigits2[] = {{"4", "4", "", ""}, {"5", "5", "", ""}, {"6", "6", "", ""}, {"−", "-", "", ""}};
constexpr KeyDef kDigits3[] = {{"1", "1", "", ""}, {"2", "2", "", ""}, {"3", "3", "", ""}, {"×", "", "", R"(\times)"}};
// LaTeX treats a bare comma in a formula as punctuation and sets a space after it. The braces
// prevent that, so 3{,}5 reads as one decimal number.
constexpr KeyDef kDigits4[] = {{"0", "0", "", ""}, {",", "{,}", "", ""}, {"=", "=", "", ""}, {":", ":", "", ""}};
// Three keys carry a command name; the last one inserts an empty hole instead.
constexpr KeyDef kMove[] = {{"←", "", "left", ""}, {"→", "", "right", ""}, {"⌫", "", "backspace", ""}, {"□", "", "", R"(\square)"}};
// A span holds just a pointer and a length, so the row arrays must outlive it; at namespace scope
// they last as long as the program.
constexpr std::span<const KeyDef> kNumberRows[] = {kDigits1, kDigits2, kDigits3, kDigits4, kMove};

constexpr KeyDef kCompare[] = {{"<", "<", "", ""}, {">", ">", "", ""}, {"≤", "", "", R"(\le)"}, {"≥", "", "", R"(\ge)"}};
// The hole stands before the sign, so filling it with 5 gives 5\%. The backslash is needed because
// a bare % starts a comment and would swallow the rest of the line.
constexpr KeyDef kBrackets[] = {{"(", "(", "", ""}, {")", ")", "", ""}, {"%", "", "", R"(\square\%)"}, {"°", "", "", R"(\square^{\circ})"}};
// The mixed number has three holes: the whole part directly followed by numerator and denominator.
constexpr KeyDef kFrac[] = {{"a/b", "", "", R"(\frac{\square}{\square})"}, {"a b/c", "", "", R"(\square\frac{\square}{\square})"}};
constexpr std::span<const KeyDef> kSignRows[] = {kCompare, kBrackets, kFrac};

// Raw string literals keep the LaTeX backslashes single. The [3] of the cube root is read by the
// parser as the optional index of \sqrt.
constexpr KeyDef kAlgebra1[] = {{"x²", "", "", R"(\square^{2})"}, {"xⁿ", "", "", R"(\square^{\square})"}, {"√", "", "", R"(\sqrt{\square})"}, {"∛", "", "", R"(\sqrt[3]{\square})"}};
// \left and \right must come in pairs: the parser rejects a fence that lacks its closing half.
constexpr KeyDef kAlgebra2[] = {{"x", "x", "", ""}, {"y", "y", "", ""}, {"|x|", "", "", R"(\left|\square\right|)"}, {"±", "", "", R"(\pm)"}};
constexpr KeyDef kAlgebra3[] = {{"π", "", "", R"(\pi)"}, {"∞", "", "", R"(\infty)"}, {"∈", "", "", R"(\in)"}, {"ℝ", "", "", R"(\mathbb{R})"}};
constexpr std::span<const KeyDef> kAlgebraRows[] = {kAlgebra1, kAlgebra2, kAlgebra3};

constexpr KeyDef kCalc1[] = {{"sin", "", "", R"(\sin\square)"}, {"cos", "", "", R"(\cos\square)"}, {"log", "", "", R"(\log_{\square}\square)"}, {"lim", "", "", R"(\lim_{\square\to \square}\square)"}};
// Parts of these templates are fixed text, not holes: the variable dx in the integral and the
// bounds i=1 and n in the sum.
constexpr KeyDef kCalc2[] = {{"∫", "", "", R"(\int \square\,dx)"}, {"∑", "", "", R"(\sum_{i=1}^{n}\square)"}, {"→", "", "", R"(\to)"}, {"⇔", "", "", R"(\Leftrightarrow)"}};
constexpr std::span<const KeyDef> kCalcRows[] = {kCalc1, kCalc2};

// keypad_for keeps the pages whose first grade is not above the asked one. Since the first grades
// rise (1, 3, 6, 10), the result is a leading part of this table: grade 7 gets numbers, signs and
// algebra. The first page is open from grade 1, so the answer is not empty, and op_pack_keypad
// flags that page.
constexpr KeypadPageDef kPages[] = {
    {"numbers", "123", 1, kNumberRows},
    {"signs", "< > %", 3, kSignRows},
    {"algebra", "x² √", 6, kAlgebraRows},
    {"functions", "sin ∫", 10, kCalcRows},
};

}  // namespace

// These return views of static arrays, so the spans, and pointers to their elements, stay valid
// for the whole run.
std::span<const PackGroupDef> pack_groups() { return kGroups; }
std::span<const RankDef> pack_ranks() { return kRanks; }
std::span<const StripDef> pack_strips() { return kStrips; }
std::span<const StructureDef> pack_structures() { return kStructures; }
std::span<const KeypadPageDef> keypad_pages() { return kPages; }

// The position in kLetters is the Family value itself, so the string and the enum must keep the
// same order: 'S' sits at index 4, which is FAM_SCIENCE. The '*' of a rank entry is not in the
// string and gives -1, so it has to be handled before calling this.
int family_of_letter(char c) {
  constexpr std::string_view kLetters = "MPCBSIO";
  std::size_t at = kLetters.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// An empty list answers false. Where empty means every family, as in kGroups, the caller has to
// test for that first. An unknown letter maps to -1 and so matches no family.
bool has_family(std::string_view families, Family f) {
  for (char c : families)
    if (family_of_letter(c) == f) return true;
  return false;
}

}  // namespace bm
