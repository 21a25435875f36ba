// Editor sessions through the ops: scripted commands with the LaTeX, the
// pending keys and the caret after each step; eviction; variables and
// substitution; written calculations driven from the editor.
#include <gtest/gtest.h>

#include "call.hpp"
#include "codes.hpp"
#include "edit_session.hpp"
#include "layout.hpp"
#include "parser.hpp"

namespace bm {
namespace {

struct Out {
  std::uint8_t status = 0xFF;
  std::string latex, text, pending, notice;
  std::vector<std::uint32_t> cursor;
  bool caret = false;
  std::int32_t caret_x = 0;
  bool underline = false, selection = false, ghost = false;
  std::vector<std::uint32_t> sel_path;
  std::vector<std::string> chips;  // id:kind, with a star when pressed
  bool hover = false;
  std::vector<std::uint32_t> hover_path;
  std::uint32_t sel_a = 0, sel_b = 0;
  std::string ghost_rest;
  std::vector<std::string> tokens;
  std::uint8_t flags = 0, tab = 0;
  bool calc = false;
  std::string calc_op;
  std::uint8_t calc_flags = 0;
  std::uint32_t places = 0, cells = 0;
  std::int32_t current = -1, next = -1;
};

void skip_layout(bc::Reader& r) {
  r.u8();
  for (int k = 0; k < 6; ++k) r.i32();
  r.u32();
  r.u32();
  std::uint32_t n = r.u32();
  for (std::uint32_t k = 0; k < n && r.ok(); ++k) {
    std::uint8_t tag = r.u8();
    if (tag == 1) {
      r.u8();
      r.u8();
      r.u32();
      r.i32();
      r.i32();
      r.i32();
    } else if (tag == 2) {
      for (int j = 0; j < 4; ++j) r.i32();
    } else {
      r.i32();
      std::uint32_t pts = r.u32();
      for (std::uint32_t j = 0; j < pts * 2; ++j) r.i32();
    }
  }
  std::uint32_t stops = r.u32();
  for (std::uint32_t k = 0; k < stops; ++k) {
    r.u32s();
    r.i32();
    r.i32();
    r.i32();
  }
  for (int list = 0; list < 2; ++list) {
    std::uint32_t m = r.u32();
    for (std::uint32_t k = 0; k < m; ++k) {
      r.u32s();
      r.u8();
      for (int j = 0; j < 4; ++j) r.i32();
    }
  }
}

Out read_out(bc::Reader& r) {
  Out o;
  o.latex = std::string(r.str());
  o.text = std::string(r.str());
  skip_layout(r);
  o.cursor = r.u32s();
  o.selection = r.boolean();
  if (o.selection) {
    o.sel_path = r.u32s();
    o.sel_a = r.u32();
    o.sel_b = r.u32();
  }
  o.pending = std::string(r.str());
  o.underline = r.boolean();
  if (o.underline) {
    r.i32();
    r.i32();
    r.i32();
  }
  o.caret = r.boolean();
  if (o.caret) {
    o.caret_x = r.i32();
    r.i32();
    r.i32();
  }
  std::uint32_t chips = r.u32();
  for (std::uint32_t k = 0; k < chips; ++k) {
    std::string id(r.str());
    std::string kind(r.str());
    bool pressed = r.boolean();
    for (int j = 0; j < 4; ++j) r.i32();
    o.chips.push_back(id + ":" + kind + (pressed ? "*" : ""));
  }
  o.tokens = r.strs();
  o.ghost = r.boolean();
  if (o.ghost) {
    r.str();
    r.str();
    o.ghost_rest = std::string(r.str());
  }
  o.hover = r.boolean();
  if (o.hover) o.hover_path = r.u32s();
  o.flags = r.u8();
  o.tab = r.u8();
  if (r.boolean()) o.notice = std::string(r.str());
  o.calc = r.boolean();
  if (o.calc) {
    o.calc_op = std::string(r.str());
    r.str();
    o.calc_flags = r.u8();
    o.places = r.u32();
    o.cells = r.u32();
    for (std::uint32_t k = 0; k < o.cells; ++k) {
      r.u32s();
      r.str();
      r.str();
      r.u32();
      r.u8();
    }
    o.current = r.i32();
    o.next = r.i32();
  }
  EXPECT_TRUE(r.done());
  return o;
}

std::uint32_t open(std::string_view latex, Out* first = nullptr, std::uint32_t grade = 9) {
  auto res = test::call_op(EDIT_OPEN, [&](bc::Writer& w) {
    w.u32(grade);
    w.u8(0);
    w.str("Toán");
    w.u8(0);
    w.i32(45000);
    w.u8(0);
    w.str(latex);
  });
  EXPECT_TRUE(res);
  bc::Reader r(res->data(), res->size());
  EXPECT_EQ(r.u8(), ST_OK);
  std::uint32_t h = r.u32();
  Out o = read_out(r);
  if (first) *first = o;
  return h;
}

using Fill = std::function<void(bc::Writer&)>;

Out exec(std::uint32_t h, std::uint8_t cmd, const Fill& data = {}) {
  auto res = test::call_op(EDIT_EXEC, [&](bc::Writer& w) {
    w.u32(h);
    w.u8(cmd);
    if (data) data(w);
  });
  Out o;
  if (!res) return o;
  bc::Reader r(res->data(), res->size());
  o.status = r.u8();
  if (o.status == ST_OK) {
    Out full = read_out(r);
    full.status = ST_OK;
    return full;
  }
  return o;
}

Fill str(std::string_view s) {
  return [s](bc::Writer& w) { w.str(s); };
}
Fill dir(std::uint8_t d) {
  return [d](bc::Writer& w) { w.u8(d); };
}

void close(std::uint32_t h) { test::call_op(EDIT_CLOSE, [&](bc::Writer& w) { w.u32(h); }); }

struct Step {
  std::uint8_t cmd;
  Fill data;
  const char* latex;
  const char* pending;
  const char* notice;
};

using Cursor = std::vector<std::uint32_t>;

// The steps' LaTeX, pending keys and notices, and the caret's path after
// each step when `cursors` is given.
void run_script(std::string_view start, const std::vector<Step>& steps, const char* name,
                const std::vector<Cursor>& cursors = {}) {
  std::uint32_t h = open(start);
  std::int32_t last_x = -1;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const Step& s = steps[k];
    Out o = exec(h, s.cmd, s.data);
    ASSERT_EQ(o.status, ST_OK) << name << " step " << k;
    EXPECT_EQ(o.latex, s.latex) << name << " step " << k;
    EXPECT_EQ(o.pending, s.pending) << name << " step " << k;
    EXPECT_EQ(o.notice, s.notice) << name << " step " << k;
    EXPECT_TRUE(o.caret) << name << " step " << k;
    if (!cursors.empty()) EXPECT_EQ(o.cursor, cursors[k]) << name << " step " << k;
    EXPECT_EQ(o.underline, !o.pending.empty()) << name << " step " << k;
    last_x = o.caret_x;
  }
  (void)last_x;
  close(h);
}

TEST(Edit, ScriptedTyping) {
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
  run_script("", {
      {CMD_KEY, str("1"), "1", "1", ""},
      {CMD_KEY, str("/"), "\\frac{1}{\\square}", "1/", ""},
      {CMD_KEY, str("2"), "\\frac{1}{2}", "1/2", ""},
      {CMD_BACKSPACE, {}, "\\frac{1}{\\square}", "1/", ""},
      {CMD_KEY, str("3"), "\\frac{1}{3}", "1/3", ""},
      {CMD_KEY, str("tab"), "\\frac{1}{3}", "", ""},
  }, "fraction");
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
  run_script("", {
      {CMD_KEY, str("v"), "v", "v", ""},
      {CMD_KEY, str("o"), "vo", "vo", ""},
      {CMD_TOKEN_CHIP, str("text"), "\\text{vo}", "", ""},
      {CMD_TOKEN_CHIP, str("text"), "\\text{vo}", "", "no_token"},
  }, "as text");
}

TEST(Edit, EditsAtTheCaret) {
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
  for (int k = 0; k < 3; ++k) o = exec(h, CMD_EXTEND, dir(1));
  EXPECT_TRUE(o.selection);
  EXPECT_EQ(o.latex, "a+b+c");
  o = exec(h, CMD_KEY, str("x"));
  EXPECT_EQ(o.latex, "x+c");
  EXPECT_FALSE(o.selection);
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
  EXPECT_EQ(exec(h, CMD_INSERT_LATEX, str("\\beta")).latex, "\\alpha \\beta x");
  close(h);
  // Moving without extending drops the selection.
  h = open("ab");
  exec(h, CMD_MOVE, dir(4));
  exec(h, CMD_EXTEND, dir(1));
  EXPECT_FALSE(exec(h, CMD_MOVE, dir(1)).selection);
  EXPECT_EQ(exec(h, CMD_BACKSPACE).latex, "a");
  close(h);
}

TEST(Edit, SelectionsAcrossPartsTakeTheWholeStructure) {
  struct Case {
    const char* name;
    const char* start;
    std::vector<std::pair<std::uint8_t, Fill>> steps;  // from Home
    Cursor path;
    std::uint32_t a, b;
    const char* after_backspace;
  };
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
  exec(h, CMD_EXTEND, dir(1));
  EXPECT_EQ(exec(h, CMD_WRAP, str("sqrt")).latex, "\\sqrt{\\frac{a}{b}}");
  close(h);
}

using Steps = std::vector<std::pair<std::uint8_t, Fill>>;

TEST(Edit, VariantsWrapAndUnwrapActAtTheCaret) {
  const Steps end{{CMD_MOVE, dir(5)}};
  const Steps in_first_root{{CMD_MOVE, dir(4)}, {CMD_MOVE, dir(1)}};
  const Steps in_second_root{{CMD_MOVE, dir(4)}, {CMD_MOVE, dir(1)}, {CMD_MOVE, dir(1)}, {CMD_MOVE, dir(1)}};
  struct Case {
    const char* name;
    const char* start;
    Steps caret;
    std::uint8_t cmd;
    const char* id;
    const char* latex;
  };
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
    Out o = exec(h, c.cmd, c.cmd == CMD_UNWRAP ? Fill{} : str(c.id));
    EXPECT_EQ(o.latex, c.latex) << c.name;
    EXPECT_EQ(o.notice, "") << c.name;
    close(h);
  }
  // The caret stands after what changed.
  std::uint32_t h = open("1+\\sqrt{x}+2");
  for (const auto& [cmd, data] : in_second_root) exec(h, cmd, data);
  exec(h, CMD_UNWRAP);
  exec(h, CMD_INSERT_TEXT, str("y"));
  EXPECT_EQ(exec(h, CMD_BUILD_UP).latex, "1+xy+2");
  close(h);
}

TEST(Edit, ChipsOfferTheFamilyOfTheStructureAtTheCaret) {
  struct Case {
    const char* start;
    std::vector<std::string> chips;
  };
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
    EXPECT_EQ(exec(h, CMD_MOVE, dir(5)).chips, c.chips) << c.start;
    close(h);
  }
  // Each chip's variant is what pressing it gives.
  std::uint32_t h = open("1+x^{2}");
  Out o = exec(h, CMD_MOVE, dir(5));
  o = exec(h, CMD_VARIANT, str("pown"));
  EXPECT_EQ(o.chips, (std::vector<std::string>{"pow2:pow", "pow3:pow", "pown:pow*", "unwrap:pow"}));
  close(h);
}

TEST(Edit, HoverFindsTheSlotOrInnermostStructureUnderThePointer) {
  const char* latex = "\\frac{\\square}{2}+\\sqrt{\\frac{1}{y}}";
  ParseResult p = parse_latex(latex);
  ASSERT_EQ(p.status, ST_OK);
  Layout l = layout_tree(p.tree, 45000, LF_SLOTS);
  ASSERT_FALSE(l.box.slots.empty());
  const Boxed& hole = l.box.slots[0];
  const Boxed* inner = nullptr;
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
  const Case cases[] = {
      {"an empty slot", centre(hole), true, hole.path},
      {"the fraction inside the root", centre(*inner), true, {2, 0, 0}},
      {"nothing there", {-100000, 0}, false, {}},
  };
  std::uint32_t h = open(latex);
  for (const Case& c : cases) {
    Out o = exec(h, CMD_HOVER, [&](bc::Writer& w) { w.i32(c.at.first); w.i32(c.at.second); });
    EXPECT_EQ(o.hover, c.hover) << c.name;
    EXPECT_EQ(o.hover_path, c.path) << c.name;
  }
  // The pointer stays where it was while keys move the caret.
  exec(h, CMD_HOVER, [&](bc::Writer& w) { w.i32(centre(hole).first); w.i32(centre(hole).second); });
  Out o = exec(h, CMD_MOVE, dir(4));
  EXPECT_TRUE(o.hover);
  EXPECT_EQ(o.hover_path, hole.path);
  close(h);
}

TEST(Edit, PasteChipTurnsThePasteIntoTextAndBack) {
  auto paste = [](std::string_view text) {
    return Fill([text](bc::Writer& w) {
      w.str(text);
      w.str("");
    });
  };
  std::uint32_t h = open("1+");
  Out o = exec(h, CMD_PASTE, paste(" a/b "));
  EXPECT_EQ(o.latex, "1+\\frac{a}{b}");
  EXPECT_EQ(o.notice, "paste_formula");
  ASSERT_FALSE(o.chips.empty());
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
  EXPECT_TRUE(o.chips.empty() || o.chips[0] != "paste_text:paste");
  EXPECT_EQ(exec(h, CMD_VARIANT, str("paste_text")).notice, "no_variant");
  close(h);
}

TEST(Edit, GhostCompletesTabKeywords) {
  std::uint32_t h = open("", nullptr, 11);
  exec(h, CMD_KEY, str("g"));
  exec(h, CMD_KEY, str("i"));
  Out o = exec(h, CMD_KEY, str("o"));
  EXPECT_TRUE(o.ghost);
  EXPECT_EQ(o.ghost_rest, "ihan");
  EXPECT_EQ(o.tokens, (std::vector<std::string>{"Thành chữ"}));
  o = exec(h, CMD_KEY, str("tab"));
  EXPECT_EQ(o.latex, "\\lim_{\\square\\to \\square}\\square");
  EXPECT_EQ(o.flags & 1, 1);  // automatic: Backspace takes it back
  o = exec(h, CMD_BACKSPACE);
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
  Out hit = exec(h, CMD_HIT_TEST, [&](bc::Writer& w) { w.i32(end.caret_x + 100000); w.i32(0); w.u8(0); });
  EXPECT_EQ(hit.caret_x, end.caret_x);
  close(h);
  // Tab through the holes, then out of the formula.
  h = open("\\frac{\\square}{\\square}");
  exec(h, CMD_MOVE, dir(4));
  Out a = exec(h, CMD_NEXT_SLOT);
  Out b = exec(h, CMD_NEXT_SLOT);
  EXPECT_EQ(a.tab, 0);
  EXPECT_NE(a.cursor, b.cursor);
  Out c = exec(h, CMD_NEXT_SLOT);
  EXPECT_EQ(c.tab, 1);
  close(h);
}

TEST(Edit, SessionsAreEvictedLeastRecentlyUsedFirst) {
  std::vector<std::uint32_t> hs;
  for (int k = 0; k < 8; ++k) hs.push_back(open("x"));
  EXPECT_LE(live_sessions(), kMaxSessions);
  // Using the first keeps it; the second is then the one unused longest.
  EXPECT_EQ(exec(hs[0], CMD_KEY, str("1")).status, ST_OK);
  std::uint32_t ninth = open("y");
  EXPECT_EQ(exec(hs[1], CMD_KEY, str("1")).status, ST_NO_SESSION);
  EXPECT_EQ(exec(hs[0], CMD_KEY, str("2")).status, ST_OK);
  EXPECT_EQ(exec(ninth, CMD_KEY, str("2")).status, ST_OK);
  EXPECT_EQ(live_sessions(), kMaxSessions);
  for (std::uint32_t h : hs) close(h);
  close(ninth);
  close(ninth);  // closing twice is harmless
  EXPECT_EQ(exec(ninth, CMD_KEY, str("2")).status, ST_NO_SESSION);
  auto out = test::call_op(EDIT_OUTPUT, [&](bc::Writer& w) { w.u32(ninth); });
  EXPECT_EQ(out, (std::vector<std::uint8_t>{ST_NO_SESSION}));
}

TEST(Edit, HistoryIsBounded) {
  std::uint32_t h = open("");
  for (std::size_t k = 0; k < kMaxHistory + 20; ++k) exec(h, CMD_INSERT_LATEX, str("1"));
  Out o;
  for (std::size_t k = 0; k < kMaxHistory + 20; ++k) o = exec(h, CMD_UNDO);
  EXPECT_EQ(o.latex, std::string(20, '1'));
  close(h);
}

TEST(Edit, VariablesAndSubstitution) {
  std::uint32_t h = open("2x+y^{2}-\\text{xy}+\\alpha x");
  auto vars = test::call_op(EDIT_VARIABLES, [&](bc::Writer& w) { w.u32(h); });
  ASSERT_TRUE(vars);
  bc::Reader r(vars->data(), vars->size());
  EXPECT_EQ(r.u8(), ST_OK);
  EXPECT_EQ(r.strs(), (std::vector<std::string>{"x", "y"}));
  auto sub = test::call_op(EDIT_SUBSTITUTE, [&](bc::Writer& w) {
    w.u32(h);
    w.u32(2);
    w.str("x");
    w.str("-3");
    w.str("y");
    w.str("");
  });
  ASSERT_TRUE(sub);
  bc::Reader s(sub->data(), sub->size());
  EXPECT_EQ(s.u8(), ST_OK);
  EXPECT_EQ(s.str(), "2(-3)+y^{2}-\\text{xy}+\\alpha (-3)");
  // The session is unchanged.
  auto out = test::call_op(EDIT_OUTPUT, [&](bc::Writer& w) { w.u32(h); });
  bc::Reader o(out->data(), out->size());
  o.u8();
  EXPECT_EQ(read_out(o).latex, "2x+y^{2}-\\text{xy}+\\alpha x");
  close(h);
}

TEST(Edit, WrittenCalculation) {
  std::uint32_t h = open("47+85");
  Out o = exec(h, CMD_TO_COLUMN);
  ASSERT_TRUE(o.calc);
  EXPECT_EQ(o.calc_op, "add");
  EXPECT_EQ(o.cells, 3u);
  EXPECT_EQ(o.current, 0);
  EXPECT_EQ(o.latex, R"(\begin{array}{cccc}  &  & 4 & 7 \\ + &  & 8 & 5 \\ \hline  & \square & \square & \square \end{array})");
  o = exec(h, CMD_TOGGLE_CARRY);
  EXPECT_EQ(o.cells, 5u);
  EXPECT_EQ(o.calc_flags & 33, 33);  // carries shown, and there are carries
  for (const char* d : {"2", "1", "3", "1", "1"}) o = exec(h, CMD_KEY, str(d));
  EXPECT_EQ(o.current, -1);
  EXPECT_EQ(o.calc_flags & 16, 16);
  EXPECT_EQ(o.latex, R"(\begin{array}{cccc}  & {\scriptstyle 1} & {\scriptstyle 1} &  \\  &  & 4 & 7 \\ + &  & 8 & 5 \\ \hline  & 1 & 3 & 2 \end{array})");
  EXPECT_EQ(exec(h, CMD_KEY, str("4")).notice, "all_done");
  EXPECT_EQ(exec(h, CMD_INSERT_TEXT, str("x")).notice, "protected");
  EXPECT_EQ(exec(h, CMD_NEXT_STEP).notice, "all_done");
  o = exec(h, CMD_BACKSPACE);
  EXPECT_EQ(o.current, 4);
  close(h);

  h = open("7:4");
  o = exec(h, CMD_TO_COLUMN);
  EXPECT_EQ(exec(h, CMD_TOGGLE_CARRY).notice, "no_carry");
  for (const char* d : {"1", "3"}) o = exec(h, CMD_KEY, str(d));
  EXPECT_EQ(o.calc_flags & 24, 24);  // complete, and a zero may be added
  o = exec(h, CMD_NEXT_STEP);
  EXPECT_EQ(o.places, 1u);
  EXPECT_EQ(o.current, 2);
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
  for (Refused c : {Refused{"5-7", "negative"}, Refused{"1:0", "div_zero"}, Refused{"12\\times 1234", "too_big"},
                    Refused{"x+1", "not_arith"}}) {
    h = open(c.latex);
    EXPECT_EQ(exec(h, CMD_TO_COLUMN).notice, c.notice) << c.latex;
    close(h);
  }
}

TEST(Edit, DecimalProductCommaIsPlacedLast) {
  std::uint32_t h = open("2{,}5\\times 1{,}2");
  Out o = exec(h, CMD_TO_COLUMN);
  ASSERT_TRUE(o.calc) << o.notice;
  EXPECT_EQ(o.calc_op, "mul");
  EXPECT_EQ(o.calc_flags & 6, 2);  // decimal, the comma not yet being placed
  EXPECT_EQ(o.cells, 8u);
  for (const char* d : {"0", "5", "5", "2", "0", "0", "3"}) o = exec(h, CMD_KEY, str(d));
  EXPECT_EQ(o.calc_flags & 4, 4);
  const char* product = R"(\hline  & 3 & 0 & 0{,} \end{array})";
  EXPECT_NE(o.latex.find(product), std::string::npos) << o.latex;
  // The bar's arrows, as moves or as keys, carry the comma along the digits.
  struct Move {
    std::uint8_t cmd;
    Fill data;
    const char* row;
  };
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
  EXPECT_EQ(exec(h, CMD_KEY, str("7")).notice, "protected");
  o = exec(h, CMD_KEY, str(","));
  EXPECT_EQ(o.calc_flags & 20, 16);  // complete, no longer placing
  EXPECT_EQ(o.current, -1);
  EXPECT_NE(o.latex.find(R"(\hline  & 3{,} & 0 & 0 \end{array})"), std::string::npos) << o.latex;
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
    for (const auto& [cmd, data] : c.before) exec(h, cmd, data);
    Out o = exec(h, CMD_TOGGLE_UNIT);
    EXPECT_EQ(o.latex, c.latex) << c.name;
    EXPECT_EQ(o.notice, c.notice) << c.name;
    EXPECT_TRUE(o.pending.empty()) << c.name;
    if (std::string_view(c.notice).empty()) {
      // Toggling again gives back what was written; undo takes that back.
      std::string once = o.latex;
      const char* back = *c.start ? c.start : "5kg";
      EXPECT_EQ(exec(h, CMD_TOGGLE_UNIT).latex, back) << c.name;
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

TEST(Edit, TablesFromTheEditor) {
  std::uint32_t h = open("");
  Out o = exec(h, CMD_INSERT_TEMPLATE, str("bxd"));
  ASSERT_TRUE(o.calc);
  EXPECT_EQ(o.calc_op, "table_sign");
  EXPECT_EQ(o.cells, 4u);  // the inner mark, two signs and the zero under the mark
  EXPECT_EQ(o.current, 0);
  o = exec(h, CMD_VARIANT, str("tbl_add"));
  EXPECT_EQ(o.notice, "");
  EXPECT_EQ(o.cells, 7u);
  o = exec(h, CMD_NEXT_ROW);
  o = exec(h, CMD_VARIANT, str("tbl_zero"));
  EXPECT_NE(o.latex.find("& 0 &"), std::string::npos) << o.latex;
  EXPECT_EQ(exec(h, CMD_VARIANT, str("tbl_plus")).notice, "no_variant");
  EXPECT_EQ(exec(h, CMD_NEXT_ROW).notice, "no_rows");
  o = exec(h, CMD_UNDO);
  EXPECT_EQ(o.latex.find("& 0 &"), std::string::npos) << o.latex;
  close(h);
  h = open("x+1");
  EXPECT_EQ(exec(h, CMD_ADD_ROW).notice, "no_env");
  EXPECT_EQ(exec(h, CMD_VARIANT, str("tbl_add")).notice, "no_variant");
  close(h);
}

TEST(Edit, MalformedCommands) {
  std::uint32_t h = open("x");
  EXPECT_EQ(test::call_op(EDIT_EXEC, [&](bc::Writer& w) { w.u32(h); w.u8(99); }), std::nullopt);
  EXPECT_EQ(test::call_op(EDIT_EXEC, [&](bc::Writer& w) { w.u32(h); w.u8(CMD_MOVE); w.u8(9); }), std::nullopt);
  EXPECT_EQ(test::call_op(EDIT_EXEC, [&](bc::Writer& w) { w.u32(h); w.u8(CMD_KEY); }), std::nullopt);
  EXPECT_EQ(test::call_op(EDIT_EXEC, [&](bc::Writer& w) { w.u32(h); w.u8(CMD_UNDO); w.u8(0); }), std::nullopt);
  close(h);
}

}  // namespace
}  // namespace bm
