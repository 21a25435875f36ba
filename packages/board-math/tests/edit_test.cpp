// Editor sessions through the ops: scripted commands with the LaTeX, the
// pending keys and the caret after each step; eviction; variables and
// substitution; written calculations and tables driven from the editor.
#include <gtest/gtest.h>

#include "edit_driver.hpp"

namespace bm {
namespace {

using namespace bm::test;

// Each test opens a session on some starting LaTeX, sends it commands through exec, checks the
// decoded reply and closes the handle. The session keeps formula, caret, selection, pending keys
// and history between commands, so the steps of a test build on one another and can't be
// reordered. Longer sequences are tables of steps replayed by one runner, while other tests read
// further fields of the reply directly. The sessions share one bounded table, which the eviction
// test fills on purpose. The last tests cover fillable calculations and payloads that the op
// rejects outright.
struct Step {
  std::uint8_t cmd;
  // Writes the payload that follows the command byte; {} stands for a command without one.
  Fill data;
  const char* latex;
  // Keys typed but not yet built up. They are still raw input, so Backspace takes back a key here,
  // where later it would edit the structure.
  const char* pending;
  // A refused command still answers ST_OK: the reason is given here and the LaTeX stays as it was.
  // A notice isn't always a refusal, as "paste_formula" comes with a successful paste.
  const char* notice;
};

// The steps' LaTeX, pending keys and notices, and the caret's path after
// each step when `cursors` is given.
void run_script(std::string_view start, const std::vector<Step>& steps, const char* name,
                const std::vector<Cursor>& cursors = {}) {
  std::uint32_t h = open(start);
  std::int32_t last_x = -1;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const Step& s = steps[k];
    Out o = exec(h, s.cmd, s.data);
    // Later steps start from the state this one leaves, so a bad status ends the script instead of
    // reporting a chain of false mismatches.
    ASSERT_EQ(o.status, ST_OK) << name << " step " << k;
    EXPECT_EQ(o.latex, s.latex) << name << " step " << k;
    EXPECT_EQ(o.pending, s.pending) << name << " step " << k;
    EXPECT_EQ(o.notice, s.notice) << name << " step " << k;
    EXPECT_TRUE(o.caret) << name << " step " << k;
    // Indexed by step, so a non-empty list needs one cursor for each step.
    if (!cursors.empty()) EXPECT_EQ(o.cursor, cursors[k]) << name << " step " << k;
    // The underline marks pending keys, so the two must appear and vanish together.
    EXPECT_EQ(o.underline, !o.pending.empty()) << name << " step " << k;
    last_x = o.caret_x;
  }
  (void)last_x;
  close(h);
}

TEST(Edit, ScriptedTyping) {
  // The script belongs to x's own item, so the caret is at {1} after "x", "x^" and "x^2" alike,
  // and reaches {3} only with "+1". After the build-up, Backspace removes pieces of structure: the
  // exponent goes in one press, so four presses empty x^{2}+1. Undo then walks back through those
  // presses one by one.
  run_script("", {
      {CMD_KEY, str("x"), "x", "x", ""},
      {CMD_KEY, str("^"), "x^{\\square}", "x^", ""},
      {CMD_KEY, str("2"), "x^{2}", "x^2", ""},
      {CMD_KEY, str("+"), "x^{2}+", "x^2+", ""},
      {CMD_KEY, str("1"), "x^{2}+1", "x^2+1", ""},
      {CMD_BUILD_UP, {}, "x^{2}+1", "", ""},
      {CMD_BACKSPACE, {}, "x^{2}+", "", ""},
      {CMD_BACKSPACE, {}, "x^{2}", "", ""},
      {CMD_BACKSPACE, {}, "x", "", ""},
      {CMD_BACKSPACE, {}, "", "", ""},
      {CMD_UNDO, {}, "x", "", ""},
      {CMD_UNDO, {}, "x^{2}", "", ""},
      {CMD_REDO, {}, "x", "", ""},
  }, "typing", {{1}, {1}, {1}, {2}, {3}, {3}, {2}, {1}, {1}, {0}, {1}, {1}, {1}});
  // Backspace with keys still pending turns "1/2" into "1/" and the formula is rebuilt from what
  // is left, so the denominator becomes a hole again. Tab ends the pending run and leaves the
  // LaTeX alone.
  run_script("", {
      {CMD_KEY, str("1"), "1", "1", ""},
      {CMD_KEY, str("/"), "\\frac{1}{\\square}", "1/", ""},
      {CMD_KEY, str("2"), "\\frac{1}{2}", "1/2", ""},
      {CMD_BACKSPACE, {}, "\\frac{1}{\\square}", "1/", ""},
      {CMD_KEY, str("3"), "\\frac{1}{3}", "1/3", ""},
      {CMD_KEY, str("tab"), "\\frac{1}{3}", "", ""},
  }, "fraction");
  // Refusals are mixed in with successes to show that a failed command leaves the formula ready
  // for the next one: the unclosed \frac{1}{ is turned down as "invalid" and a+b then replaces the
  // formula normally. The paste payload is two strings; the dollar signs round the first are
  // dropped.
  run_script("x", {
      {CMD_WRAP, str("sqrt"), "\\sqrt{x}", "", ""},
      {CMD_VARIANT, str("cbrt"), "\\sqrt[3]{x}", "", ""},
      {CMD_UNWRAP, {}, "x", "", ""},
      {CMD_UNWRAP, {}, "x", "", "no_unwrap"},
      {CMD_WRAP, str("nope"), "x", "", "no_structure"},
      {CMD_INSERT_TEMPLATE, str("frac"), "x\\frac{\\square}{\\square}", "", ""},
      {CMD_INSERT_TEMPLATE, str("nope"), "x\\frac{\\square}{\\square}", "", "no_template"},
      {CMD_SET_LATEX, str("\\frac{1}{"), "x\\frac{\\square}{\\square}", "", "invalid"},
      {CMD_SET_LATEX, str("a+b"), "a+b", "", ""},
      {CMD_INSERT_LATEX, str("\\alpha"), "a+b\\alpha", "", ""},
      {CMD_SELECT_ALL, {}, "a+b\\alpha", "", ""},
      {CMD_BACKSPACE, {}, "", "", ""},
      {CMD_PASTE, [](bc::Writer& w) { w.str("$y^2$"); w.str(""); }, "y^2", "", "paste_formula"},
      {CMD_PASTE, [](bc::Writer& w) { w.str(""); w.str(""); }, "y^2", "", "no_paste"},
  }, "structures");
  // The chip acts on the pending run "vo" and uses it up, so a second press has nothing to convert
  // and answers "no_token".
  run_script("", {
      {CMD_KEY, str("v"), "v", "v", ""},
      {CMD_KEY, str("o"), "vo", "vo", ""},
      {CMD_TOKEN_CHIP, str("text"), "\\text{vo}", "", ""},
      {CMD_TOKEN_CHIP, str("text"), "\\text{vo}", "", "no_token"},
  }, "as text");
}

TEST(Edit, EditsAtTheCaret) {
  // Direction 0 is left, 1 right, 4 the start and 5 the end. The "^" typed after x attaches to the
  // x already in the formula, although the pending keys hold only "^". Delete from the left takes
  // the base x before its exponent, leaving ^{3} on an empty base for the next press, whereas
  // Backspace from the right takes the exponent first.
  run_script("x+1", {
      {CMD_MOVE, dir(4), "x+1", "", ""},
      {CMD_KEY, str("2"), "2x+1", "2", ""},
      {CMD_MOVE, dir(1), "2x+1", "", ""},
      {CMD_KEY, str("^"), "2x^{\\square}+1", "^", ""},
      {CMD_KEY, str("3"), "2x^{3}+1", "^3", ""},
      {CMD_MOVE, dir(5), "2x^{3}+1", "", ""},
      {CMD_BACKSPACE, {}, "2x^{3}+", "", ""},
      {CMD_MOVE, dir(4), "2x^{3}+", "", ""},
      {CMD_DELETE, {}, "x^{3}+", "", ""},
      {CMD_DELETE, {}, "^{3}+", "", ""},
      {CMD_DELETE, {}, "+", "", ""},
  }, "caret", {{0}, {1}, {2}, {2}, {2}, {4}, {3}, {0}, {0}, {0}, {0}});
  // A longer cursor reads as item, part, position: {0, 0, 1} is after one item in the numerator,
  // {0, 1, 0} at the start of the denominator. Typing in a hole replaces the \square. After the
  // build-up the caret is still inside the denominator, so the inserted x gives 2x there and not
  // after the fraction.
  run_script("\\frac{\\square}{\\square}", {
      {CMD_MOVE, dir(4), "\\frac{\\square}{\\square}", "", ""},
      {CMD_NEXT_SLOT, {}, "\\frac{\\square}{\\square}", "", ""},
      {CMD_KEY, str("1"), "\\frac{1}{\\square}", "1", ""},
      {CMD_NEXT_SLOT, {}, "\\frac{1}{\\square}", "", ""},
      {CMD_KEY, str("2"), "\\frac{1}{2}", "2", ""},
      {CMD_BUILD_UP, {}, "\\frac{1}{2}", "", ""},
      {CMD_INSERT_LATEX, str("x"), "\\frac{1}{2x}", "", ""},
  }, "holes", {{0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}, {0, 1, 1}, {0, 1, 2}});
}

TEST(Edit, SelectionsAreReplacedWrappedAndDeleted) {
  std::uint32_t h = open("a+b+c");
  exec(h, CMD_MOVE, dir(4));
  Out o;
  // Three steps from the start cover a, + and b, so the x typed next replaces those and leaves +c.
  for (int k = 0; k < 3; ++k) o = exec(h, CMD_EXTEND, dir(1));
  EXPECT_TRUE(o.selection);
  EXPECT_EQ(o.latex, "a+b+c");
  o = exec(h, CMD_KEY, str("x"));
  EXPECT_EQ(o.latex, "x+c");
  EXPECT_FALSE(o.selection);
  // Ends the pending x; the LaTeX must not change.
  o = exec(h, CMD_BUILD_UP);
  EXPECT_EQ(o.latex, "x+c");
  close(h);

  struct Case {
    const char* start;
    int extend;  // characters selected from the start
    std::uint8_t cmd;
    Fill data;
    const char* latex;
  };
  // A selection moves into the structure: wrapped a goes under the root, and a template takes it
  // in its first hole. With nothing selected, the wrap takes the whole formula, as the last case
  // shows. The space in "\pi b" keeps the command name from running into the letter.
  const Case cases[] = {
      {"a+b", 1, CMD_WRAP, str("sqrt"), "\\sqrt{a}+b"},
      {"ab", 1, CMD_INSERT_TEMPLATE, str("frac"), "\\frac{a}{\\square}b"},
      {"a+b", 2, CMD_BACKSPACE, {}, "b"},
      {"a+b", 2, CMD_DELETE, {}, "b"},
      {"a+b", 2, CMD_INSERT_LATEX, str("\\pi"), "\\pi b"},
      {"a+b", 0, CMD_WRAP, str("sqrt"), "\\sqrt{a+b}"},
  };
  for (const Case& c : cases) {
    h = open(c.start);
    // A session opens with the caret at the end, so it has to go to the start before extending to
    // the right.
    exec(h, CMD_MOVE, dir(4));
    for (int k = 0; k < c.extend; ++k) exec(h, CMD_EXTEND, dir(1));
    EXPECT_EQ(exec(h, c.cmd, c.data).latex, c.latex) << c.start << " " << int(c.cmd);
    close(h);
  }
  // A letter after a command keeps them apart.
  h = open("\\alpha");
  EXPECT_EQ(exec(h, CMD_INSERT_TEXT, str("x")).latex, "\\alpha x");
  exec(h, CMD_MOVE, dir(4));
  exec(h, CMD_MOVE, dir(1));
  // The caret is between \alpha and x here, so the new command needs separating from the letter
  // behind it as well.
  EXPECT_EQ(exec(h, CMD_INSERT_LATEX, str("\\beta")).latex, "\\alpha \\beta x");
  close(h);
  // Moving without extending drops the selection.
  h = open("ab");
  exec(h, CMD_MOVE, dir(4));
  exec(h, CMD_EXTEND, dir(1));
  EXPECT_FALSE(exec(h, CMD_MOVE, dir(1)).selection);
  // The move goes one step on from the moving end of the selection, past b, so Backspace removes
  // b. Had it only collapsed the selection to its edge after a, Backspace would have left "b".
  EXPECT_EQ(exec(h, CMD_BACKSPACE).latex, "a");
  close(h);
}

TEST(Edit, GhostCompletesTabKeywords) {
  std::uint32_t h = open("", nullptr, 11);
  exec(h, CMD_KEY, str("g"));
  exec(h, CMD_KEY, str("i"));
  Out o = exec(h, CMD_KEY, str("o"));
  EXPECT_TRUE(o.ghost);
  // Only the missing part is sent: "gio" plus "ihan" is the full keyword.
  EXPECT_EQ(o.ghost_rest, "ihan");
  EXPECT_EQ(o.tokens, (std::vector<std::string>{"Thành chữ"}));
  o = exec(h, CMD_KEY, str("tab"));
  EXPECT_EQ(o.latex, "\\lim_{\\square\\to \\square}\\square");
  EXPECT_EQ(o.flags & 1, 1);  // automatic: Backspace takes it back
  o = exec(h, CMD_BACKSPACE);
  // Backspace right after the automatic build-up brings back the typed keys instead of deleting a
  // piece of the limit.
  EXPECT_EQ(o.pending, "gio");
  close(h);
}

TEST(Edit, CaretMovesOverTheStops) {
  std::uint32_t h = open("ab+c");
  Out end = exec(h, CMD_MOVE, dir(5));
  Out home = exec(h, CMD_MOVE, dir(4));
  EXPECT_LT(home.caret_x, end.caret_x);
  Out right = exec(h, CMD_MOVE, dir(1));
  EXPECT_GT(right.caret_x, home.caret_x);
  Out left = exec(h, CMD_MOVE, dir(0));
  EXPECT_EQ(left.caret_x, home.caret_x);
  // The point is far to the right of the formula, so the hit must settle on the last caret stop.
  Out hit = exec(h, CMD_HIT_TEST, [&](bc::Writer& w) { w.i32(end.caret_x + 100000); w.i32(0); w.u8(0); });
  EXPECT_EQ(hit.caret_x, end.caret_x);
  close(h);
  // Tab through the holes, then out of the formula.
  h = open("\\frac{\\square}{\\square}");
  exec(h, CMD_MOVE, dir(4));
  Out a = exec(h, CMD_NEXT_SLOT);
  Out b = exec(h, CMD_NEXT_SLOT);
  // While there is a hole to go to, Tab stays in the formula; once the holes are used up the flag
  // turns 1 and the caller may move the focus on.
  EXPECT_EQ(a.tab, 0);
  EXPECT_NE(a.cursor, b.cursor);
  Out c = exec(h, CMD_NEXT_SLOT);
  EXPECT_EQ(c.tab, 1);
  close(h);
}

TEST(Edit, SessionsAreEvictedLeastRecentlyUsedFirst) {
  std::vector<std::uint32_t> hs;
  // The test needs a limit of exactly eight: with fewer, the first session would already be gone,
  // and with more, the ninth would evict nothing. Sessions left over from elsewhere are older and
  // would go first.
  for (int k = 0; k < 8; ++k) hs.push_back(open("x"));
  EXPECT_LE(live_sessions(), kMaxSessions);
  // Using the first keeps it; the second is then the one unused longest.
  EXPECT_EQ(exec(hs[0], CMD_KEY, str("1")).status, ST_OK);
  std::uint32_t ninth = open("y");
  EXPECT_EQ(exec(hs[1], CMD_KEY, str("1")).status, ST_NO_SESSION);
  EXPECT_EQ(exec(hs[0], CMD_KEY, str("2")).status, ST_OK);
  EXPECT_EQ(exec(ninth, CMD_KEY, str("2")).status, ST_OK);
  // Opening the ninth evicted one session, so the table is full but not over its limit.
  EXPECT_EQ(live_sessions(), kMaxSessions);
  for (std::uint32_t h : hs) close(h);
  close(ninth);
  close(ninth);  // closing twice is harmless
  EXPECT_EQ(exec(ninth, CMD_KEY, str("2")).status, ST_NO_SESSION);
  auto out = test::call_op(EDIT_OUTPUT, [&](bc::Writer& w) { w.u32(ninth); });
  // For an unknown handle the reply is the status byte alone, with no record after it.
  EXPECT_EQ(out, (std::vector<std::uint8_t>{ST_NO_SESSION}));
}

TEST(Edit, HistoryIsBounded) {
  std::uint32_t h = open("");
  // Each insertion makes one history entry, so this records 20 more than the history can hold.
  for (std::size_t k = 0; k < kMaxHistory + 20; ++k) exec(h, CMD_INSERT_LATEX, str("1"));
  Out o;
  for (std::size_t k = 0; k < kMaxHistory + 20; ++k) o = exec(h, CMD_UNDO);
  // Only the newest kMaxHistory insertions can be undone. The oldest 20 entries were dropped, so
  // their ones stay, and the 20 surplus undos change nothing.
  EXPECT_EQ(o.latex, std::string(20, '1'));
  close(h);
}

TEST(Edit, VariablesAndSubstitution) {
  std::uint32_t h = open("2x+y^{2}-\\text{xy}+\\alpha x");
  auto vars = test::call_op(EDIT_VARIABLES, [&](bc::Writer& w) { w.u32(h); });
  ASSERT_TRUE(vars);
  bc::Reader r(vars->data(), vars->size());
  EXPECT_EQ(r.u8(), ST_OK);
  // A name is listed once however often it occurs. The letters inside \text and the command \alpha
  // don't count as variables.
  EXPECT_EQ(r.strs(), (std::vector<std::string>{"x", "y"}));
  auto sub = test::call_op(EDIT_SUBSTITUTE, [&](bc::Writer& w) {
    w.u32(h);
    // The number of name and value pairs that follow.
    w.u32(2);
    w.str("x");
    w.str("-3");
    w.str("y");
    w.str("");
  });
  ASSERT_TRUE(sub);
  bc::Reader s(sub->data(), sub->size());
  EXPECT_EQ(s.u8(), ST_OK);
  // The negative value gets parentheses; without them 2x would turn into 2-3, a subtraction. The
  // letters inside \text are left alone, while the x after \alpha is replaced.
  EXPECT_EQ(s.str(), "2(-3)+y^{2}-\\text{xy}+\\alpha (-3)");
  // The session is unchanged.
  auto out = test::call_op(EDIT_OUTPUT, [&](bc::Writer& w) { w.u32(h); });
  bc::Reader o(out->data(), out->size());
  // Steps over the status byte, since read_out starts at the record behind it.
  o.u8();
  EXPECT_EQ(read_out(o).latex, "2x+y^{2}-\\text{xy}+\\alpha x");
  close(h);
}

TEST(Edit, WrittenCalculation) {
  std::uint32_t h = open("47+85");
  Out o = exec(h, CMD_TO_COLUMN);
  ASSERT_TRUE(o.calc);
  EXPECT_EQ(o.calc_op, "add");
  // 47+85 is 132, so the result row has three cells to fill.
  EXPECT_EQ(o.cells, 3u);
  EXPECT_EQ(o.current, 0);
  EXPECT_EQ(o.latex, R"(\begin{array}{cccc}  &  & 4 & 7 \\ + &  & 8 & 5 \\ \hline  & \square & \square & \square \end{array})");
  o = exec(h, CMD_TOGGLE_CARRY);
  // Showing the carries adds two cells, over the tens and the hundreds.
  EXPECT_EQ(o.cells, 5u);
  EXPECT_EQ(o.calc_flags & 33, 33);  // carries shown, and there are carries
  // The cells are filled in working order, from the right: 7+5=12 writes 2 and carries 1, 4+8+1=13
  // writes 3 and carries 1, and the last 1 is the hundreds digit.
  for (const char* d : {"2", "1", "3", "1", "1"}) o = exec(h, CMD_KEY, str(d));
  // -1 means that no cell is waiting for a digit.
  EXPECT_EQ(o.current, -1);
  EXPECT_EQ(o.calc_flags & 16, 16);
  EXPECT_EQ(o.latex, R"(\begin{array}{cccc}  & {\scriptstyle 1} & {\scriptstyle 1} &  \\  &  & 4 & 7 \\ + &  & 8 & 5 \\ \hline  & 1 & 3 & 2 \end{array})");
  EXPECT_EQ(exec(h, CMD_KEY, str("4")).notice, "all_done");
  // The calculation's own text can't be edited; input goes through its cells.
  EXPECT_EQ(exec(h, CMD_INSERT_TEXT, str("x")).notice, "protected");
  EXPECT_EQ(exec(h, CMD_NEXT_STEP).notice, "all_done");
  o = exec(h, CMD_BACKSPACE);
  // Backspace returns to the cell filled last, index 4 of the five.
  EXPECT_EQ(o.current, 4);
  close(h);

  h = open("7:4");
  o = exec(h, CMD_TO_COLUMN);
  EXPECT_EQ(exec(h, CMD_TOGGLE_CARRY).notice, "no_carry");
  // 7:4 gives 1, with remainder 3.
  for (const char* d : {"1", "3"}) o = exec(h, CMD_KEY, str(d));
  EXPECT_EQ(o.calc_flags & 24, 24);  // complete, and a zero may be added
  o = exec(h, CMD_NEXT_STEP);
  EXPECT_EQ(o.places, 1u);
  // The extra step adds a decimal place, and filling goes on after cells 0 and 1.
  EXPECT_EQ(o.current, 2);
  // With a zero brought down, 30:4 gives 7 and remainder 2; the next step makes 20:4, which is 5
  // with remainder 0. The quotient is then 1,75 and a further step has nothing left to divide.
  for (const char* d : {",", "7", "2"}) o = exec(h, CMD_KEY, str(d));
  o = exec(h, CMD_NEXT_STEP);
  for (const char* d : {"5", "0"}) o = exec(h, CMD_KEY, str(d));
  EXPECT_EQ(exec(h, CMD_NEXT_STEP).notice, "no_remainder");
  EXPECT_NE(o.latex.find("1{,}75"), std::string::npos) << o.latex;
  close(h);

  struct Refused {
    const char* latex;
    const char* notice;
  };
  // Each of these is turned down at the conversion itself: a result below zero, a zero divisor, a
  // factor that is too long, and a formula with a letter in it.
  for (Refused c : {Refused{"5-7", "negative"}, Refused{"1:0", "div_zero"}, Refused{"12\\times 1234", "too_big"},
                    Refused{"x+1", "not_arith"}}) {
    h = open(c.latex);
    EXPECT_EQ(exec(h, CMD_TO_COLUMN).notice, c.notice) << c.latex;
    close(h);
  }
}

TEST(Edit, TablesFromTheEditor) {
  std::uint32_t h = open("");
  Out o = exec(h, CMD_INSERT_TEMPLATE, str("bxd"));
  ASSERT_TRUE(o.calc);
  EXPECT_EQ(o.calc_op, "table_sign");
  EXPECT_EQ(o.cells, 4u);  // the inner mark, two signs and the zero under the mark
  EXPECT_EQ(o.current, 0);
  o = exec(h, CMD_VARIANT, str("tbl_add"));
  EXPECT_EQ(o.notice, "");
  // A second mark brings three cells with it, the mark, one more sign and its zero: 4+3=7.
  EXPECT_EQ(o.cells, 7u);
  o = exec(h, CMD_NEXT_ROW);
  o = exec(h, CMD_VARIANT, str("tbl_zero"));
  EXPECT_NE(o.latex.find("& 0 &"), std::string::npos) << o.latex;
  EXPECT_EQ(exec(h, CMD_VARIANT, str("tbl_plus")).notice, "no_variant");
  EXPECT_EQ(exec(h, CMD_NEXT_ROW).notice, "no_rows");
  // The two refused commands before this left no history entry, so one undo reaches the zero.
  o = exec(h, CMD_UNDO);
  EXPECT_EQ(o.latex.find("& 0 &"), std::string::npos) << o.latex;
  close(h);
  h = open("x+1");
  // Row and table commands need a table at the caret; a plain formula only gets a notice.
  EXPECT_EQ(exec(h, CMD_ADD_ROW).notice, "no_env");
  EXPECT_EQ(exec(h, CMD_VARIANT, str("tbl_add")).notice, "no_variant");
  close(h);
}

TEST(Edit, MalformedCommands) {
  std::uint32_t h = open("x");
  // A malformed payload gets no reply at all, unlike a refused command, which answers with a
  // notice. Here the command code is unknown; below, a direction is out of range and a key has no
  // string.
  EXPECT_EQ(test::call_op(EDIT_EXEC, [&](bc::Writer& w) { w.u32(h); w.u8(99); }), std::nullopt);
  EXPECT_EQ(test::call_op(EDIT_EXEC, [&](bc::Writer& w) { w.u32(h); w.u8(CMD_MOVE); w.u8(9); }), std::nullopt);
  EXPECT_EQ(test::call_op(EDIT_EXEC, [&](bc::Writer& w) { w.u32(h); w.u8(CMD_KEY); }), std::nullopt);
  // Undo takes no payload, so even one trailing byte makes the command malformed.
  EXPECT_EQ(test::call_op(EDIT_EXEC, [&](bc::Writer& w) { w.u32(h); w.u8(CMD_UNDO); w.u8(0); }), std::nullopt);
  close(h);
}

}  // namespace
}  // namespace bm
