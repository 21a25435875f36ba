// Editor sessions and the formula's structure: selections that span parts
// of a structure, variants, wrap and unwrap at the caret, the chips and the
// hover that describe it, paste chips, units, and a decimal product's comma.
#include <gtest/gtest.h>

#include "edit_driver.hpp"
#include "layout.hpp"
#include "parser.hpp"

namespace bm {
namespace {

using namespace bm::test;

// Drives sessions through exec and compares the resulting LaTeX, selection, chips, hover or
// notice. Most tests are tables in which a row gives the starting formula, the commands that place
// the caret and the expected result, and they open a fresh session per row so that rows cannot
// affect each other. Within a session each command acts on the state left by the one before, so
// the order of steps is part of the case. Single scenarios after a table check what a row cannot
// express, such as where the caret ends up.
TEST(Edit, SelectionsAcrossPartsTakeTheWholeStructure) {
  struct Case {
    const char* name;
    const char* start;
    std::vector<std::pair<std::uint8_t, Fill>> steps;  // from Home
    // A path alternates item and part indexes from the top row: {0, 0} is the first part of the
    // first item, here the numerator. An empty path is the top row itself.
    Cursor path;
    // Gaps between items, not items: in x+\frac{a}{b}, 1 to 3 covers the plus and the fraction, so
    // Backspace leaves x.
    std::uint32_t a, b;
    const char* after_backspace;
  };
  // A selection whose ends lie in one part stays in that part. Once an end crosses into another
  // part, line or cell, it climbs to the row that holds the structure and covers it whole. In
  // \frac{a}{b}+c the first extend takes a, the second enters the denominator, and the result is 0
  // to 1 in the top row.
  const Case cases[] = {
      {"within the numerator", "\\frac{ab}{c}+d", {{CMD_MOVE, dir(1)}, {CMD_EXTEND, dir(1)}}, {0, 0}, 0, 1,
       "\\frac{b}{c}+d"},
      {"numerator to denominator", "\\frac{a}{b}+c",
       {{CMD_MOVE, dir(1)}, {CMD_EXTEND, dir(1)}, {CMD_EXTEND, dir(1)}}, {}, 0, 1, "+c"},
      {"from the row into a fraction", "x+\\frac{a}{b}",
       {{CMD_MOVE, dir(1)}, {CMD_EXTEND, dir(1)}, {CMD_EXTEND, dir(1)}, {CMD_EXTEND, dir(1)}}, {}, 1, 3, "x"},
      {"one line to the next", "\\begin{aligned}a&=b\\\\c&=d\\end{aligned}+1",
       {{CMD_MOVE, dir(1)}, {CMD_EXTEND, dir(3)}}, {}, 0, 1, "+1"},
      {"one cell to the next", "1+\\begin{aligned}a&=b\\end{aligned}",
       {{CMD_MOVE, dir(1)}, {CMD_MOVE, dir(1)}, {CMD_MOVE, dir(1)}, {CMD_EXTEND, dir(1)}, {CMD_EXTEND, dir(1)}}, {}, 2,
       3, "1+"},
      {"a braced base and its power", "{x+1}^{2}-y",
       {{CMD_MOVE, dir(1)}, {CMD_EXTEND, dir(1)}, {CMD_EXTEND, dir(1)}, {CMD_EXTEND, dir(1)}, {CMD_EXTEND, dir(1)}},
       {}, 0, 1, "-y"},
  };
  for (const Case& c : cases) {
    std::uint32_t h = open(c.start);
    exec(h, CMD_MOVE, dir(4));
    Out o;
    // o keeps the reply to the last step only; that is the selection checked below.
    for (const auto& [cmd, data] : c.steps) o = exec(h, cmd, data);
    ASSERT_TRUE(o.selection) << c.name;
    EXPECT_EQ(o.sel_path, c.path) << c.name;
    EXPECT_EQ(o.sel_a, c.a) << c.name;
    EXPECT_EQ(o.sel_b, c.b) << c.name;
    EXPECT_EQ(exec(h, CMD_BACKSPACE).latex, c.after_backspace) << c.name;
    close(h);
  }
  // What grew to the fraction is wrapped whole.
  std::uint32_t h = open("\\frac{a}{b}");
  exec(h, CMD_MOVE, dir(4));
  exec(h, CMD_MOVE, dir(1));
  exec(h, CMD_EXTEND, dir(1));
  // This second step leaves the numerator and is what makes the selection grow; after the first
  // one it is still a alone.
  exec(h, CMD_EXTEND, dir(1));
  EXPECT_EQ(exec(h, CMD_WRAP, str("sqrt")).latex, "\\sqrt{\\frac{a}{b}}");
  close(h);
}

// The target is the structure the caret is in, or else the one just before it.
TEST(Edit, VariantsWrapAndUnwrapActAtTheCaret) {
  const Steps end{{CMD_MOVE, dir(5)}};
  const Steps in_first_root{{CMD_MOVE, dir(4)}, {CMD_MOVE, dir(1)}};
  // Counted for 1+\sqrt{x}+2: right past the 1, past the plus, and into the root.
  const Steps in_second_root{{CMD_MOVE, dir(4)}, {CMD_MOVE, dir(1)}, {CMD_MOVE, dir(1)}, {CMD_MOVE, dir(1)}};
  struct Case {
    const char* name;
    const char* start;
    Steps caret;
    std::uint8_t cmd;
    const char* id;
    const char* latex;
  };
  // A variant of the same family changes the structure in place, as x^{2} becomes x^{3}. One from
  // another family goes around it, so pow2 on \sqrt{x} gives {\sqrt{x}}^{2}, with braces to keep
  // the root as the base. With no structure there, only the piece before the caret is taken: a+b
  // becomes a+\sqrt{b}. Unwrapping keeps the content, and a fraction turns into a division whose
  // longer numerator is braced, {a+1}:b.
  const Case cases[] = {
      {"the root just written", "\\sqrt{x}+\\sqrt{y}", end, CMD_VARIANT, "cbrt", "\\sqrt{x}+\\sqrt[3]{y}"},
      {"the root the caret is in", "\\sqrt{x}+\\sqrt{y}", in_first_root, CMD_VARIANT, "nroot", "\\sqrt[\\square]{x}+\\sqrt{y}"},
      {"a power", "1+x^{2}", end, CMD_VARIANT, "pow3", "1+x^{3}"},
      {"an index", "1+x_{1}", end, CMD_VARIANT, "sub12", "1+x_{1,2}"},
      {"a fraction as a division", "1+\\frac{a}{b}", end, CMD_VARIANT, "div", "1+a:b"},
      {"a fraction as a mixed number", "1+\\frac{a}{b}", end, CMD_VARIANT, "mixed", "1+\\square\\frac{a}{b}"},
      {"delimiters", "1+\\left(a\\right)", end, CMD_VARIANT, "bracket", "1+\\left[a\\right]"},
      {"an accent", "1+\\vec{v}", end, CMD_VARIANT, "overline", "1+\\overline{v}"},
      {"another family goes around", "1+\\sqrt{x}", end, CMD_VARIANT, "pow2", "1+{\\sqrt{x}}^{2}"},
      {"no structure: the piece before", "a+b", end, CMD_VARIANT, "sqrt", "a+\\sqrt{b}"},
      {"wrap the piece before", "a+b", end, CMD_WRAP, "sqrt", "a+\\sqrt{b}"},
      {"wrap a power with its base", "a+x^{2}", end, CMD_WRAP, "paren", "a+\\left(x^{2}\\right)"},
      {"wrap inside a root", "\\sqrt{x+y}", {{CMD_MOVE, dir(5)}, {CMD_MOVE, dir(0)}}, CMD_WRAP, "vec",
       "\\sqrt{x+\\overrightarrow{y}}"},
      {"unwrap the root the caret is in", "1+\\sqrt{x}+2", in_second_root, CMD_UNWRAP, "", "1+x+2"},
      {"unwrap a power", "1+x^{2}", end, CMD_UNWRAP, "", "1+x"},
      {"unwrap keeps the other script", "x_{1}^{2}", end, CMD_UNWRAP, "", "x_{1}"},
      {"unwrap a fraction", "\\frac{a+1}{b}", end, CMD_UNWRAP, "", "{a+1}:b"},
      {"the unwrap chip", "1+\\left[a\\right]", end, CMD_VARIANT, "unwrap", "1+a"},
  };
  for (const Case& c : cases) {
    std::uint32_t h = open(c.start);
    for (const auto& [cmd, data] : c.caret) exec(h, cmd, data);
    // CMD_UNWRAP takes no argument, so it gets an empty Fill, which exec does not call; the other
    // commands send the id as a string.
    Out o = exec(h, c.cmd, c.cmd == CMD_UNWRAP ? Fill{} : str(c.id));
    EXPECT_EQ(o.latex, c.latex) << c.name;
    // A refused command would report itself here, as no_variant does in the paste test.
    EXPECT_EQ(o.notice, "") << c.name;
    close(h);
  }
  // The caret stands after what changed.
  std::uint32_t h = open("1+\\sqrt{x}+2");
  for (const auto& [cmd, data] : in_second_root) exec(h, cmd, data);
  exec(h, CMD_UNWRAP);
  exec(h, CMD_INSERT_TEXT, str("y"));
  // The y lands between x and the plus, which shows that the caret stood right after the unwrapped
  // content and not at the end of the row.
  EXPECT_EQ(exec(h, CMD_BUILD_UP).latex, "1+xy+2");
  close(h);
}

TEST(Edit, ChipsOfferTheFamilyOfTheStructureAtTheCaret) {
  struct Case {
    const char* start;
    std::vector<std::string> chips;
  };
  // The star marks the form the structure has now, so \sqrt[3]{x} presses cbrt. unwrap closes each
  // family and is never starred, and a row without a structure offers nothing.
  const Case cases[] = {
      {"1+\\sqrt[3]{x}", {"sqrt:sqrt", "cbrt:sqrt*", "nroot:sqrt", "unwrap:sqrt"}},
      {"1+x^{2}", {"pow2:pow*", "pow3:pow", "pown:pow", "unwrap:pow"}},
      {"x_{1}", {"sub1:sub*", "sub12:sub", "unwrap:sub"}},
      {"\\frac{a}{b}", {"frac:frac*", "mixed:frac", "div:frac", "unwrap:frac"}},
      {"\\left[a\\right]", {"paren:group", "bracket:group*", "brace:group", "unwrap:group"}},
      {"\\overline{a}", {"vec:accent", "overline:accent*", "angle:accent", "unwrap:accent"}},
      {"a+b", {}},
  };
  for (const Case& c : cases) {
    std::uint32_t h = open(c.start);
    // Moving to the end puts the caret right after the structure, and the reply to that move
    // already carries the chips.
    EXPECT_EQ(exec(h, CMD_MOVE, dir(5)).chips, c.chips) << c.start;
    close(h);
  }
  // Each chip's variant is what pressing it gives.
  std::uint32_t h = open("1+x^{2}");
  Out o = exec(h, CMD_MOVE, dir(5));
  o = exec(h, CMD_VARIANT, str("pown"));
  // The star has moved from pow2 to pown, so the chips follow the changed formula and not the one
  // that was opened.
  EXPECT_EQ(o.chips, (std::vector<std::string>{"pow2:pow", "pow3:pow", "pown:pow*", "unwrap:pow"}));
  close(h);
}

TEST(Edit, HoverFindsTheSlotOrInnermostStructureUnderThePointer) {
  const char* latex = "\\frac{\\square}{2}+\\sqrt{\\frac{1}{y}}";
  ParseResult p = parse_latex(latex);
  ASSERT_EQ(p.status, ST_OK);
  // Uses the same 45000 that open sends, so the coordinates found here fit the session's own
  // layout.
  Layout l = layout_tree(p.tree, 45000, LF_SLOTS);
  ASSERT_FALSE(l.box.slots.empty());
  // The formula has a single \square, the first numerator, so the first slot is that one.
  const Boxed& hole = l.box.slots[0];
  const Boxed* inner = nullptr;
  // In {2, 0, 0} the root is item 2, after the fraction and the plus; 0 is its content and the
  // last 0 the fraction inside it.
  for (const Boxed& b : l.box.chips)
    if (b.path == Cursor{2, 0, 0}) inner = &b;
  ASSERT_NE(inner, nullptr);
  auto centre = [](const Boxed& b) { return std::pair{b.x + b.w / 2, b.y + b.h / 2}; };
  struct Case {
    const char* name;
    std::pair<std::int32_t, std::int32_t> at;
    bool hover;
    Cursor path;
  };
  // The centre of the inner fraction lies inside the root as well, so that row shows the innermost
  // structure winning. The last point is far to the left of the formula.
  const Case cases[] = {
      {"an empty slot", centre(hole), true, hole.path},
      {"the fraction inside the root", centre(*inner), true, {2, 0, 0}},
      {"nothing there", {-100000, 0}, false, {}},
  };
  // One session serves all rows on purpose: the last row also shows that a hover from the row
  // before is cleared.
  std::uint32_t h = open(latex);
  for (const Case& c : cases) {
    Out o = exec(h, CMD_HOVER, [&](bc::Writer& w) { w.i32(c.at.first); w.i32(c.at.second); });
    EXPECT_EQ(o.hover, c.hover) << c.name;
    EXPECT_EQ(o.hover_path, c.path) << c.name;
  }
  // The pointer stays where it was while keys move the caret.
  exec(h, CMD_HOVER, [&](bc::Writer& w) { w.i32(centre(hole).first); w.i32(centre(hole).second); });
  // The table ended with no hover, so the pointer was put back on the slot first. Moving the caret
  // to the start must not drop it.
  Out o = exec(h, CMD_MOVE, dir(4));
  EXPECT_TRUE(o.hover);
  EXPECT_EQ(o.hover_path, hole.path);
  close(h);
}

TEST(Edit, PasteChipTurnsThePasteIntoTextAndBack) {
  // CMD_PASTE reads two strings, so the second is written even though it is empty here.
  auto paste = [](std::string_view text) {
    return Fill([text](bc::Writer& w) {
      w.str(text);
      w.str("");
    });
  };
  std::uint32_t h = open("1+");
  Out o = exec(h, CMD_PASTE, paste(" a/b "));
  // The spaces around a/b are dropped, and the text form below comes back without them too.
  EXPECT_EQ(o.latex, "1+\\frac{a}{b}");
  EXPECT_EQ(o.notice, "paste_formula");
  ASSERT_FALSE(o.chips.empty());
  // Only the first chip is compared, since others may follow it.
  EXPECT_EQ(o.chips[0], "paste_text:paste");
  // The pointer moving keeps the offer.
  o = exec(h, CMD_HOVER, [](bc::Writer& w) { w.i32(0); w.i32(0); });
  EXPECT_EQ(o.chips[0], "paste_text:paste");
  o = exec(h, CMD_VARIANT, str("paste_text"));
  EXPECT_EQ(o.latex, "1+\\text{a/b}");
  EXPECT_EQ(o.chips, (std::vector<std::string>{"paste_formula:paste"}));
  o = exec(h, CMD_VARIANT, str("paste_formula"));
  EXPECT_EQ(o.latex, "1+\\frac{a}{b}");
  // Typing on ends the offer.
  o = exec(h, CMD_KEY, str("x"));
  // Other chips may show after typing, so either an empty list or a different first chip passes.
  // The empty test comes first because chips[0] needs an element.
  EXPECT_TRUE(o.chips.empty() || o.chips[0] != "paste_text:paste");
  // Asking for the variant after the offer has ended is answered with a notice.
  EXPECT_EQ(exec(h, CMD_VARIANT, str("paste_text")).notice, "no_variant");
  close(h);
}

TEST(Edit, DecimalProductCommaIsPlacedLast) {
  std::uint32_t h = open("2{,}5\\times 1{,}2");
  Out o = exec(h, CMD_TO_COLUMN);
  ASSERT_TRUE(o.calc) << o.notice;
  EXPECT_EQ(o.calc_op, "mul");
  // The mask 6 looks at two bits: 2 is set and 4 is still clear.
  EXPECT_EQ(o.calc_flags & 6, 2);  // decimal, the comma not yet being placed
  EXPECT_EQ(o.cells, 8u);
  // Digits go in from right to left, row by row: 25 times 2 is 50, typed 0, 5; 25 times 1 is 25,
  // typed 5, 2; the sum 50 + 250 is 300, typed 0, 0, 3.
  for (const char* d : {"0", "5", "5", "2", "0", "0", "3"}) o = exec(h, CMD_KEY, str(d));
  EXPECT_EQ(o.calc_flags & 4, 4);
  // The comma starts after the last digit, as 300 with nothing behind it.
  const char* product = R"(\hline  & 3 & 0 & 0{,} \end{array})";
  EXPECT_NE(o.latex.find(product), std::string::npos) << o.latex;
  // The bar's arrows, as moves or as keys, carry the comma along the digits.
  struct Move {
    std::uint8_t cmd;
    Fill data;
    const char* row;
  };
  // Two moves left bring the comma from 300, to 3,00, which is 2,5 times 1,2. The third finds it
  // already behind the first digit and changes nothing, without a notice. One step right and one
  // left then end on 3,00 again, the place checked after the comma key.
  const Move moves[] = {
      {CMD_MOVE, dir(0), R"(\hline  & 3 & 0{,} & 0 \end{array})"},
      {CMD_KEY, str("ArrowLeft"), R"(\hline  & 3{,} & 0 & 0 \end{array})"},
      {CMD_MOVE, dir(0), R"(\hline  & 3{,} & 0 & 0 \end{array})"},
      {CMD_KEY, str("ArrowRight"), R"(\hline  & 3 & 0{,} & 0 \end{array})"},
      {CMD_MOVE, dir(0), R"(\hline  & 3{,} & 0 & 0 \end{array})"},
  };
  for (const Move& m : moves) {
    o = exec(h, m.cmd, m.data);
    EXPECT_NE(o.latex.find(m.row), std::string::npos) << m.row << " in " << o.latex;
    EXPECT_EQ(o.notice, "");
  }
  // While the comma is being placed, a digit key is refused.
  EXPECT_EQ(exec(h, CMD_KEY, str("7")).notice, "protected");
  o = exec(h, CMD_KEY, str(","));
  // The mask 20 is 16 + 4, so this asks for bit 16 set and bit 4 clear at once.
  EXPECT_EQ(o.calc_flags & 20, 16);  // complete, no longer placing
  EXPECT_EQ(o.current, -1);
  EXPECT_NE(o.latex.find(R"(\hline  & 3{,} & 0 & 0 \end{array})"), std::string::npos) << o.latex;
  // Undo goes back to placing the comma, which lets Enter be tried as the other way to set it
  // down.
  o = exec(h, CMD_UNDO);
  EXPECT_EQ(o.calc_flags & 4, 4);
  o = exec(h, CMD_KEY, str("enter"));
  EXPECT_EQ(o.current, -1);
  EXPECT_EQ(o.flags & 4, 0);  // Enter set the comma down; the editor stays open
  close(h);
}

TEST(Edit, ToggleUnitSetsLettersUprightAndBack) {
  struct Case {
    const char* name;
    const char* start;
    std::vector<std::pair<std::uint8_t, Fill>> before;  // commands that place the caret
    const char* latex;
    const char* notice;
  };
  // The letters next to the caret, or the selected ones, go into \text. The number before them and
  // a power after them stay outside, so 3m^{2} becomes 3\text{m}^{2}. Rows with no_unit must leave
  // the formula as it was.
  const Case cases[] = {
      {"letters after a number", "5cm", {}, "5\\text{cm}", ""},
      {"a unit back to letters", "5\\text{cm}", {}, "5cm", ""},
      {"a unit with its power", "3m^{2}", {}, "3\\text{m}^{2}", ""},
      {"a powered unit back", "3\\text{m}^{2}", {}, "3m^{2}", ""},
      {"keys still being typed", "", {{CMD_KEY, str("5")}, {CMD_KEY, str("k")}, {CMD_KEY, str("g")}}, "5\\text{kg}", ""},
      {"at the caret, not the end", "a+b", {{CMD_MOVE, dir(4)}, {CMD_MOVE, dir(1)}}, "\\text{a}+b", ""},
      {"a selection of letters", "xyz", {{CMD_MOVE, dir(4)}, {CMD_EXTEND, dir(1)}, {CMD_EXTEND, dir(1)}}, "\\text{xy}z", ""},
      {"digits only", "12", {}, "12", "no_unit"},
      {"a command's name", "\\alpha", {}, "\\alpha", "no_unit"},
      {"words that are not a unit", "\\text{vì thế}", {}, "\\text{vì thế}", "no_unit"},
      {"nothing before the caret", "cm", {{CMD_MOVE, dir(4)}}, "cm", "no_unit"},
  };
  for (const Case& c : cases) {
    std::uint32_t h = open(c.start);
    // Rows without steps rely on open leaving the caret at the end of the formula.
    for (const auto& [cmd, data] : c.before) exec(h, cmd, data);
    Out o = exec(h, CMD_TOGGLE_UNIT);
    EXPECT_EQ(o.latex, c.latex) << c.name;
    EXPECT_EQ(o.notice, c.notice) << c.name;
    // Letters still being typed, as in the 5, k, g row, must have gone into the formula by now.
    EXPECT_TRUE(o.pending.empty()) << c.name;
    if (std::string_view(c.notice).empty()) {
      // Toggling again gives back what was written; undo takes that back.
      std::string once = o.latex;
      // The row that types its keys starts from an empty formula, so what it must return to is the
      // typed 5kg and not its start.
      const char* back = *c.start ? c.start : "5kg";
      EXPECT_EQ(exec(h, CMD_TOGGLE_UNIT).latex, back) << c.name;
      // The second toggle is one undo step of its own, so a single undo gives the result of the
      // first.
      EXPECT_EQ(exec(h, CMD_UNDO).latex, once) << c.name;
    }
    close(h);
  }
  // In a written calculation there is no unit to toggle.
  std::uint32_t h = open("47+85");
  exec(h, CMD_TO_COLUMN);
  EXPECT_EQ(exec(h, CMD_TOGGLE_UNIT).notice, "no_unit");
  close(h);
}

}  // namespace
}  // namespace bm
