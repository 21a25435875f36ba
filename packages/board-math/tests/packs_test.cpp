// The palette: the item table's shape, query normalisation, the ranked and
// fixed lists, groups and search, through the ops as the page calls them.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "call.hpp"
#include "codes.hpp"
#include "fold.hpp"
#include "pack_table.hpp"
#include "packs.hpp"

namespace bm {
namespace {

using test::call_op;

// Palette queries go through the ops here, and the ids that come back are compared with lists
// written out by hand. One helper writes the query, another consumes the item records, and the
// wrappers check that no bytes are left over. Other tests walk the tables directly to check that
// ids are unique, references resolve and templates lay out. The expected counts and orders are
// literal, so a change to the item table usually has to be made here too.
struct Q {
  std::uint32_t grade;
  Family family;
  bool student = true;
};

// The bytes follow the argument order of normalise_query: grade, family, student, then a last
// value that is zero in these tests.
void write_query(bc::Writer& w, const Q& q) {
  w.u32(q.grade);
  w.u8(q.family);
  w.u8(q.student ? 1 : 0);
  w.u8(0);
}

std::vector<std::string> read_ids(bc::Reader& r) {
  std::vector<std::string> ids;
  std::uint32_t n = r.u32();
  // Checking ok() stops a damaged count from running the loop far past the end of the data.
  for (std::uint32_t k = 0; k < n && r.ok(); ++k) {
    ids.emplace_back(r.str());
    // Only the id is kept, but the other fields must be read as well, because the next record
    // starts right after them.
    for (int s = 0; s < 4; ++s) r.str();  // labels, latex, group
    r.u8();
    r.str();
    r.str();
  }
  return ids;
}

std::vector<std::string> items_op(std::uint32_t op, const Q& q, std::string_view search = {}) {
  auto res = call_op(op, [&](bc::Writer& w) {
    write_query(w, q);
    // Only search carries text; the other ops take the query alone.
    if (op == PACK_SEARCH) w.str(search);
  });
  // The marker matches no real id, so a failed call can't pass for an empty answer, which some
  // tests expect.
  if (!res || res->at(0) != ST_OK) return {"<failed>"};
  bc::Reader r(res->data() + 1, res->size() - 1);
  std::vector<std::string> ids = read_ids(r);
  EXPECT_TRUE(r.done());
  return ids;
}

using Ids = std::vector<std::string>;

TEST(Packs, GroupsHoldTheirItemsAndIdsAreUnique) {
  // The counts add up to the 188 items checked below, over 16 groups. Adding or removing an item
  // means changing both its group's count and the total.
  const std::map<std::string, std::size_t> want = {
      {"column", 1},   {"numbers", 10}, {"compare", 8},   {"fractions", 6}, {"units", 31},    {"geometry", 14},
      {"powers", 14},  {"sets", 16},    {"trig", 14},     {"greek", 23},    {"calculus", 8},  {"logic", 7},
      {"physics", 9},  {"chemistry", 11}, {"biology", 7}, {"informatics", 9},
  };
  std::map<std::string, std::size_t> got;
  std::set<std::string_view> ids;
  for (const PackItemDef& it : pack_items()) {
    ++got[std::string(it.group)];
    // insert reports false when the id is already in the set, which is how a duplicate shows up.
    EXPECT_TRUE(ids.insert(it.id).second) << it.id;
    EXPECT_LE(it.first, it.last) << it.id;
    EXPECT_FALSE(it.families.empty()) << it.id;
    // A negative answer means that the letter names no family.
    for (char c : it.families) EXPECT_GE(family_of_letter(c), 0) << it.id;
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(pack_items().size(), 188u);
  EXPECT_EQ(pack_groups().size(), 16u);
  // Every list names items that exist.
  for (const RankDef& r : pack_ranks()) EXPECT_NE(find_item(r.id), nullptr) << r.id;
  for (const StructureDef& s : pack_structures()) EXPECT_NE(find_item(s.id), nullptr) << s.id;
}

TEST(Packs, EveryTemplateLaysOutWithoutRawText) {
  for (const PackItemDef& it : pack_items()) {
    // The column calculation is the one item that has no template to lay out.
    if (it.latex.empty()) {
      EXPECT_EQ(it.id, "column_calc");
      continue;
    }
    auto res = call_op(LAYOUT, [&](bc::Writer& w) {
      w.str(it.latex);
      w.i32(45000);
      w.u8(0);
    });
    ASSERT_TRUE(res) << it.id;
    ASSERT_EQ(res->at(0), ST_OK) << it.id << " " << it.latex;
    // The second byte of the reply holds the layout flags; bit 2 is set when part of a template
    // was kept as raw text.
    EXPECT_EQ(res->at(1) & 2, 0) << it.id << " keeps raw text: " << it.latex;
  }
}

TEST(Packs, QueriesAreNormalised) {
  struct Case {
    std::uint32_t grade;
    std::uint8_t family;
    std::uint32_t want_grade;
    Family want_family;
  };
  // Grade 0 becomes 9 and grades above 12 become 12. A family taught only in certain grades falls
  // back to FAM_OTHER outside them: science holds at 4 but not at 3 or 10, and physics at 10 but
  // not at 9. An unknown code such as 9 falls back too. The family is judged by the corrected
  // grade, so biology at grade 0 is treated as grade 9.
  const Case cases[] = {
      {0, FAM_MATH, 9, FAM_MATH},          {13, FAM_MATH, 12, FAM_MATH},        {200, FAM_PHYSICS, 12, FAM_PHYSICS},
      {9, FAM_PHYSICS, 9, FAM_OTHER},      {10, FAM_CHEMISTRY, 10, FAM_CHEMISTRY}, {3, FAM_SCIENCE, 3, FAM_OTHER},
      {4, FAM_SCIENCE, 4, FAM_SCIENCE},    {10, FAM_SCIENCE, 10, FAM_OTHER},    {5, FAM_INFORMATICS, 5, FAM_OTHER},
      {0, FAM_BIOLOGY, 9, FAM_OTHER},      {7, 9, 7, FAM_OTHER},
  };
  for (const Case& c : cases) {
    PackQuery q = normalise_query(c.grade, c.family, true, 0);
    EXPECT_EQ(q.grade, c.want_grade) << c.grade;
    EXPECT_EQ(q.family, c.want_family) << c.grade << "/" << int(c.family);
  }
}

TEST(Packs, FrequentItemsByFamilyAndGrade) {
  struct Case {
    Q q;
    Ids want;
  };
  // The order counts as well as the content, since the lists are compared whole. Grade 0 repeats
  // the grade 9 list because the query is normalised first.
  const Case cases[] = {
      {{1, FAM_MATH}, {"unit_cm"}},
      {{2, FAM_MATH}, {"div_table", "unit_dm"}},
      {{3, FAM_MATH}, {"unit_mm"}},
      {{4, FAM_MATH}, {"degree", "expr_letters", "unit_cm2"}},
      {{5, FAM_MATH}, {"percent", "circle_area", "unit_cm3", "speed"}},
      {{6, FAM_MATH}, {"in", "set_n", "gcd", "lcm", "divisors", "multiples", "mixed"}},
      {{7, FAM_MATH}, {"angle_hat", "parallel", "set_q", "triangle"}},
      {{8, FAM_MATH}, {"similar", "linear_fn"}},
      {{9, FAM_MATH}, {"cbrt", "line_eq", "parabola", "quadratic_reduced", "sin", "system", "vieta"}},
      {{0, FAM_MATH}, {"cbrt", "line_eq", "parabola", "quadratic_reduced", "sin", "system", "vieta"}},
      {{10, FAM_MATH}, {"sign_table", "variation_table", "forall", "cup", "circle_eq", "line_delta"}},
      {{11, FAM_MATH}, {"sequence", "log", "exp"}},
      {{12, FAM_MATH}, {"point_xyz", "sphere", "conditional_prob"}},
      {{10, FAM_PHYSICS}, {"phys_motion", "phys_omega", "phys_ms"}},
      {{10, FAM_CHEMISTRY}, {"chem_equilibrium", "chem_molarity", "chem_ph", "chem_nuclide", "chem_gas"}},
      {{10, FAM_BIOLOGY}, {"bio_male", "bio_gamete"}},
      {{6, FAM_SCIENCE}, {"sci_density", "sci_pressure"}},
      {{10, FAM_INFORMATICS}, {"inf_xor", "inf_pow2"}},
      {{4, FAM_OTHER}, {"other_pm"}},
      // Physics below its grades is the other family.
      {{8, FAM_PHYSICS}, {"other_pm"}},
  };
  for (const Case& c : cases) EXPECT_EQ(items_op(PACK_FREQUENT, c.q), c.want) << c.q.grade << "/" << int(c.q.family);
}

TEST(Packs, StripForStudentsAndTeachers) {
  // Indexed by grade; entry 0 is only a filler, as the loop starts at 1. Grades 1 and 2 have no
  // student strip.
  const Ids student[13] = {
      {},
      {},
      {},
      {"column_calc", "div_remainder"},
      {"column_calc", "frac_add"},
      {"column_calc", "mixed"},
      {"set_roster", "divisible"},
      {"ratio", "angle_hat"},
      {"identity", "algebraic_fraction"},
      {"discriminant", "quadratic_formula"},
      {"vector", "interval"},
      {"sin_cos_identity", "limit"},
      {"variation_table", "integral"},
  };
  for (std::uint32_t g = 1; g <= 12; ++g) EXPECT_EQ(items_op(PACK_STRIP, {g, FAM_MATH}), student[g]) << g;
  EXPECT_EQ(pack_strips().size(), 46u);
  for (const StripDef& s : pack_strips()) {
    // The same strip is asked for twice, first as a teacher, who gets exactly three items, then as
    // a student, who gets two at most and none up to grade 2.
    Q q{s.grade, s.family, false};
    EXPECT_EQ(items_op(PACK_STRIP, q).size(), 3u) << int(s.family) << "/" << int(s.grade);
    q.student = true;
    std::size_t n = items_op(PACK_STRIP, q).size();
    EXPECT_LE(n, 2u);
    if (s.grade <= 2) {
      EXPECT_EQ(n, 0u);
    }
  }
}

TEST(Packs, StructureRowFollowsGradeAndFamily) {
  struct Case {
    Q q;
    Ids want;
  };
  // The row grows with the grade, and the family filters it: at grade 10, physics has roots and
  // subscripts while informatics keeps only the parentheses.
  const Case cases[] = {
      {{2, FAM_MATH}, {}},
      {{3, FAM_MATH}, {"frac", "paren"}},
      {{6, FAM_MATH}, {"frac", "mixed", "power", "power2", "paren"}},
      {{12, FAM_MATH}, {"frac", "mixed", "power", "power2", "subscript", "sqrt", "cbrt", "nroot", "abs", "paren"}},
      {{10, FAM_PHYSICS}, {"power", "power2", "subscript", "sqrt", "paren"}},
      {{10, FAM_INFORMATICS}, {"paren"}},
  };
  for (const Case& c : cases) EXPECT_EQ(items_op(PACK_STRUCTURE, c.q), c.want) << c.q.grade << "/" << int(c.q.family);
}

std::vector<std::pair<std::string, std::size_t>> groups_op(const Q& q, bool other) {
  auto res = call_op(PACK_GROUPS, [&](bc::Writer& w) {
    write_query(w, q);
    w.u8(other ? 1 : 0);
  });
  std::vector<std::pair<std::string, std::size_t>> out;
  // A failed call gives an empty list, which the comparisons below would report.
  if (!res || res->at(0) != ST_OK) return out;
  bc::Reader r(res->data() + 1, res->size() - 1);
  std::uint32_t n = r.u32();
  for (std::uint32_t k = 0; k < n; ++k) {
    std::string id(r.str());
    r.str();
    r.str();
    // The items are read in full even though only their number is wanted, because the next group
    // starts behind them.
    out.emplace_back(id, read_ids(r).size());
  }
  EXPECT_TRUE(r.done());
  return out;
}

TEST(Packs, GroupsComeInOrderForTheFamily) {
  using G = std::vector<std::pair<std::string, std::size_t>>;
  EXPECT_EQ(groups_op({1, FAM_MATH}, false), (G{{"numbers", 1}, {"column", 1}, {"compare", 1}, {"units", 1}}));
  // With the flag set, items from outside the family's usual choice join in: "compare" goes from
  // one item to two, while the order of the groups stays the same.
  EXPECT_EQ(groups_op({1, FAM_MATH}, true), (G{{"numbers", 1}, {"column", 1}, {"compare", 2}, {"units", 1}}));
  // Order is the table's; subject groups only for their families.
  std::vector<std::string> math10, phys10, all10;
  for (auto& g : groups_op({10, FAM_MATH}, false)) math10.push_back(g.first);
  for (auto& g : groups_op({10, FAM_PHYSICS}, false)) phys10.push_back(g.first);
  for (auto& g : groups_op({10, FAM_MATH}, true)) all10.push_back(g.first);
  EXPECT_EQ(math10, (std::vector<std::string>{"numbers", "fractions", "compare", "units", "geometry", "powers", "greek", "trig", "logic"}));
  // Physics sees its own group but not chemistry's. With the flag set, a maths query sees the
  // groups of the other subjects too.
  EXPECT_NE(std::find(phys10.begin(), phys10.end(), "physics"), phys10.end());
  EXPECT_EQ(std::find(phys10.begin(), phys10.end(), "chemistry"), phys10.end());
  EXPECT_NE(std::find(all10.begin(), all10.end(), "chemistry"), all10.end());
  EXPECT_NE(std::find(all10.begin(), all10.end(), "informatics"), all10.end());
}

TEST(Packs, SearchFoldsDiacritics) {
  struct Case {
    std::string_view text;
    Q q;
    std::string_view first;  // empty: no answer
  };
  // The same words must find the same item with or without accents, in capitals, and with the
  // marks as separate combining characters. Abbreviations such as "bxd" and English names work as
  // well. Blank text finds nothing; it must not match the whole table.
  const Case cases[] = {
      {"phan so", {3, FAM_MATH}, "frac"},
      {"Phân số", {3, FAM_MATH}, "frac"},
      {"PHÂN SỐ", {3, FAM_MATH}, "frac"},
      {"Pha\xcc\x82n so\xcc\x82\xcc\x81", {3, FAM_MATH}, "frac"},  // marks typed apart
      {"dao ham", {11, FAM_MATH}, "derivative"},
      {"đạo hàm", {11, FAM_MATH}, "derivative"},
      {"Đạo", {11, FAM_MATH}, "derivative"},
      {"bxd", {10, FAM_MATH}, "sign_table"},
      {"can bac hai", {8, FAM_MATH}, "sqrt"},
      {"cân bằng", {10, FAM_CHEMISTRY}, "chem_equilibrium"},
      {"square root", {8, FAM_MATH}, "sqrt"},
      {"zzzz", {8, FAM_MATH}, ""},
      {"   ", {8, FAM_MATH}, ""},
  };
  for (const Case& c : cases) {
    Ids got = items_op(PACK_SEARCH, c.q, c.text);
    if (c.first.empty()) {
      EXPECT_TRUE(got.empty()) << c.text;
    } else {  // the best answer first
      ASSERT_FALSE(got.empty()) << c.text;
      EXPECT_EQ(got[0], c.first) << c.text;
    }
  }
}

TEST(Packs, SearchPrefersTheGrade) {
  // Both degree signs match "do c"; the science one is for grades 4 to 9.
  Ids sci = items_op(PACK_SEARCH, {6, FAM_SCIENCE}, "do c");
  // Both signs must be found, so that the next check is about their ranking and not about one of
  // them being missing.
  ASSERT_GE(sci.size(), 2u);
  EXPECT_EQ(sci[0], "sci_celsius");
  Ids math = items_op(PACK_SEARCH, {11, FAM_MATH}, "do c");
  ASSERT_GE(math.size(), 2u);
  EXPECT_EQ(math[0], "unit_celsius");
  // A single letter matches a lot of items, so the answer has to be capped.
  EXPECT_LE(items_op(PACK_SEARCH, {6, FAM_MATH}, "a").size(), kMaxSearchResults);
}

TEST(Packs, FoldText) {
  // Folding lowers the case, strips the accents and turns punctuation into single spaces, with
  // none left at the ends: "ƯCLN(a,b)" gives "ucln a b". The letter đ has no combining mark to
  // strip, so it needs its own mapping to d. Symbols such as √ are kept and stay searchable.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Đặt tính", "dat tinh"}, {"Hoá học", "hoa hoc"}, {"Xăng-ti-mét", "xang ti met"},
      {"ƯCLN(a,b)", "ucln a b"}, {"  x  ", "x"}, {"√2", "√2"},
  };
  for (auto [in, want] : cases) EXPECT_EQ(fold_text(in), want) << in;
}

TEST(Packs, KeypadPagesGrowWithTheGrade) {
  auto pages = [](std::uint32_t grade) {
    auto res = call_op(PACK_KEYPAD, [&](bc::Writer& w) { w.u32(grade); });
    bc::Reader r(res->data() + 1, res->size() - 1);
    std::vector<std::string> ids;
    std::uint32_t n = r.u32();
    for (std::uint32_t k = 0; k < n; ++k) {
      ids.emplace_back(r.str());
      r.str();
      // The byte after a page's two strings is 1 on the first page and 0 on the others.
      EXPECT_EQ(r.u8(), k == 0 ? 1 : 0);
      std::uint32_t rows = r.u32();
      for (std::uint32_t j = 0; j < rows; ++j) {
        std::uint32_t keys = r.u32();
        // A key is four strings, skipped here because only the page ids are compared.
        for (std::uint32_t q = 0; q < keys * 4; ++q) r.str();
      }
    }
    EXPECT_TRUE(r.done());
    return ids;
  };
  EXPECT_EQ(pages(1), (std::vector<std::string>{"numbers"}));
  EXPECT_EQ(pages(7), (std::vector<std::string>{"numbers", "signs", "algebra"}));
  // Grade 0 is treated like grade 9 here as well.
  EXPECT_EQ(pages(0), pages(9));
  // A grade far beyond the last one still gets an answer, with four pages.
  EXPECT_EQ(pages(40).size(), 4u);
}

}  // namespace
}  // namespace bm
