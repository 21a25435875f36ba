// Sign and variation tables: read back and written exactly, and changed by
// the editor's table commands.
#include <gtest/gtest.h>

#include "table_edit.hpp"
#include "table_templates.hpp"

namespace bm {
namespace {

// Reading a template and writing it back must give the same string byte for byte, so a difference
// in spacing alone fails. The variation flag tells the two kinds of table apart, and neither a
// fraction nor a plain two-column array is taken for a table.
TEST(Table, TemplatesReadBackExactly) {
  for (std::string_view tpl : {kSignTableTemplate, kVariationTableTemplate}) {
    std::optional<TableModel> t = read_table(tpl);
    ASSERT_TRUE(t) << tpl;
    EXPECT_EQ(write_table(*t), tpl);
    EXPECT_EQ(t->inner_marks(), 1);
  }
  EXPECT_FALSE(read_table(kSignTableTemplate)->variation);
  EXPECT_TRUE(read_table(kVariationTableTemplate)->variation);
  EXPECT_FALSE(read_table("\\frac{1}{2}"));
  EXPECT_FALSE(read_table("\\begin{array}{cc} 1 & 2 \\end{array}"));
}

// The offset in latex where a cell's text begins, which the tests pass as the caret. Row and col
// count from 0, and latex must be a readable table because the optional is not checked here.
std::size_t cell(std::string_view latex, int row, int col) {
  return read_table(latex)->rows[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(col)].begin;
}

TEST(Table, MarksAreAddedAndRemoved) {
  // One more mark means two more columns, the mark and the interval beside it: the 6 cells of each
  // row become 8.
  TableEdit add = table_variant(kSignTableTemplate, "tbl_add", 0);
  ASSERT_TRUE(add.ok);
  EXPECT_EQ(add.latex,
            "\\begin{array}{c|ccccccc} x & -\\infty &  & \\square &  & \\square &  & +\\infty \\\\ \\hline f(x) &  & "
            "\\square &  & \\square &  & \\square &  \\end{array}");
  std::string latex(kSignTableTemplate);
  // The template already holds one mark, so the count starts at 1 and kMaxTableMarks - 1 additions
  // reach the limit. As many removals must restore the template exactly.
  for (int k = 1; k < kMaxTableMarks; ++k) latex = table_variant(latex, "tbl_add", 0).latex;
  EXPECT_EQ(read_table(latex)->inner_marks(), kMaxTableMarks);
  EXPECT_EQ(table_variant(latex, "tbl_add", 0).notice, "marks_limit");
  for (int k = 1; k < kMaxTableMarks; ++k) latex = table_variant(latex, "tbl_del", 0).latex;
  EXPECT_EQ(latex, kSignTableTemplate);
  EXPECT_EQ(table_variant(latex, "tbl_del", 0).notice, "marks_min");
  // The variation table grows in every row, its y row with a value hole.
  TableEdit v = table_variant(kVariationTableTemplate, "tbl_add", 0);
  ASSERT_TRUE(v.ok);
  EXPECT_EQ(read_table(v.latex)->rows[3].cells[5].text, "\\square");
  EXPECT_EQ(read_table(v.latex)->rows[1].cells[6].text, "\\square");
}

TEST(Table, SignsZerosAndArrowsInTheCellAtTheCaret) {
  struct Case {
    std::string_view table, id;
    int row, col;
    const char* text;  // nullptr: refused
  };
  // In the sign row, columns 2 and 4 lie between marks and take a sign, while column 3 lies under
  // a mark and takes 0 or a double bar. The header row refuses signs, and only the variation table
  // swaps arrows.
  const Case cases[] = {
      {kSignTableTemplate, "tbl_plus", 1, 2, "+"},     {kSignTableTemplate, "tbl_minus", 1, 4, "-"},
      {kSignTableTemplate, "tbl_zero", 1, 3, "0"},     {kSignTableTemplate, "tbl_undef", 1, 3, "||"},
      {kSignTableTemplate, "tbl_none", 1, 2, ""},      {kSignTableTemplate, "tbl_zero", 1, 2, nullptr},
      {kSignTableTemplate, "tbl_plus", 1, 3, nullptr}, {kSignTableTemplate, "tbl_plus", 0, 3, nullptr},
      {kSignTableTemplate, "tbl_swap", 1, 2, nullptr}, {kVariationTableTemplate, "tbl_swap", 3, 2, "\\nearrow"},
      {kVariationTableTemplate, "tbl_plus", 1, 2, "+"},
  };
  for (const Case& c : cases) {
    TableEdit e = table_variant(c.table, c.id, cell(c.table, c.row, c.col));
    EXPECT_EQ(e.ok, c.text != nullptr) << c.id << " " << c.row << "," << c.col;
    // An empty expected text is a success that leaves the cell blank; only nullptr means refused.
    if (!e.ok || !c.text) continue;
    EXPECT_EQ(read_table(e.latex)->rows[static_cast<std::size_t>(c.row)].cells[static_cast<std::size_t>(c.col)].text, c.text);
  }
  std::string swapped = table_variant(kVariationTableTemplate, "tbl_swap", cell(kVariationTableTemplate, 3, 2)).latex;
  // The caret is looked up again in the edited string, since offsets belong to the string they
  // were read from.
  swapped = table_variant(swapped, "tbl_swap", cell(swapped, 3, 2)).latex;
  EXPECT_EQ(read_table(swapped)->rows[3].cells[2].text, "\\searrow");
}

TEST(Table, SignRowsAreAddedAndRemoved) {
  TableEdit add = table_row(kSignTableTemplate, true, cell(kSignTableTemplate, 1, 2));
  ASSERT_TRUE(add.ok);
  EXPECT_EQ(add.latex,
            "\\begin{array}{c|ccccc} x & -\\infty &  & \\square &  & +\\infty \\\\ \\hline f(x) &  & \\square &  & \\square &  "
            "\\\\ \\hline \\square &  & \\square &  & \\square &  \\end{array}");
  // The caret sits in the new row 2, so that row is the one removed.
  TableEdit del = table_row(add.latex, false, cell(add.latex, 2, 1));
  ASSERT_TRUE(del.ok);
  EXPECT_EQ(del.latex, kSignTableTemplate);
  // The last sign row cannot go, and a variation table takes no new one. Input that is no table at
  // all gets a different notice.
  EXPECT_EQ(table_row(kSignTableTemplate, false, cell(kSignTableTemplate, 1, 1)).notice, "no_rows");
  EXPECT_EQ(table_row(kVariationTableTemplate, true, 0).notice, "no_rows");
  EXPECT_EQ(table_row("x+1", true, 0).notice, "no_env");
}

}  // namespace
}  // namespace bm
