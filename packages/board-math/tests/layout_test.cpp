// The layout's geometry: where structures put their parts, the flags and
// the record the page side reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "call.hpp"
#include "codes.hpp"
#include "layout.hpp"
#include "parser.hpp"

namespace bm {
namespace {

using test::call_op;

// LaTeX is parsed and laid out here, and the tests then search the resulting box for glyphs, rules
// and paths by tag or code point. Coordinates have the baseline at 0 with y growing downwards, so
// a smaller y is higher up. The checks lean on relations between positions more than on exact
// coordinates, which lets font metrics change without breaking them. A failed parse is reported
// but doesn't stop the caller. Near the end, the serialised record is read back field by field and
// compared with a layout made directly.
Layout lay(std::string_view latex, std::uint8_t flags = 0, std::int32_t size = 45000) {
  ParseResult p = parse_latex(latex);
  EXPECT_EQ(p.status, ST_OK) << latex;
  return layout_tree(p.tree, size, flags);
}

// The pointers refer to the layout's own items, so the layout must outlive them. They keep the
// order of the items, which tests use to tell one path from another.
std::vector<const Item*> of_tag(const Layout& l, std::uint8_t tag) {
  std::vector<const Item*> out;
  for (const Item& it : l.box.items)
    if (it.tag == tag) out.push_back(&it);
  return out;
}

// Returns the first match in item order, or null, so a test should look for a character that
// occurs once in its formula.
const Item* glyph_of(const Layout& l, char32_t cp) {
  for (const Item& it : l.box.items)
    if (it.tag == I_GLYPH && it.cp == cp) return &it;
  return nullptr;
}

TEST(Layout, StacksAFractionAboutItsRule) {
  Layout l = lay("\\frac{1}{2}");
  const Item* one = glyph_of(l, '1');
  const Item* two = glyph_of(l, '2');
  auto rules = of_tag(l, I_RULE);
  ASSERT_TRUE(one && two);
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_LT(one->y, rules[0]->y);
  // A rule's y is its top edge; its height is added to get below it.
  EXPECT_GT(two->y, rules[0]->y + rules[0]->h);
  EXPECT_LT(rules[0]->y, 0);  // the rule is on the math axis, above the baseline
  EXPECT_EQ(l.box.chips.size(), 1u);
  EXPECT_EQ(l.box.chips[0].kind, CHIP_FRAC);
}

TEST(Layout, RaisesSuperscriptsLowersSubscriptsAndShrinksBoth) {
  Layout l = lay("x_1^2");
  const Item* x = glyph_of(l, 'x');
  const Item* one = glyph_of(l, '1');
  const Item* two = glyph_of(l, '2');
  ASSERT_TRUE(x && one && two);
  EXPECT_LT(two->y, 0);
  EXPECT_GT(one->y, 0);
  EXPECT_LT(two->size, x->size);
  EXPECT_EQ(one->size, two->size);
  EXPECT_GT(one->x, x->x);
}

TEST(Layout, PutsLimitsAboveAndBelowASumButBesideAnIntegral) {
  Layout sum = lay("\\sum_{i=1}^{n}");
  const Item* sigma = glyph_of(sum, 0x2211);
  const Item* n = glyph_of(sum, 'n');
  ASSERT_TRUE(sigma && n);
  // If the limit stood beside the sign, it would start past the sign's right side. Starting left
  // of half the font size shows that it is stacked on it.
  EXPECT_LT(n->x, sigma->x + sigma->size / 2);
  Layout integral = lay("\\int_0^1");
  const Item* s = glyph_of(integral, 0x222B);
  const Item* one = glyph_of(integral, '1');
  ASSERT_TRUE(s && one);
  // The integral's limit is to the right of the sign.
  EXPECT_GT(one->x, s->x);
}

TEST(Layout, PutsAReactionConditionAboveItsStretchedArrow) {
  Layout l = lay("\\ce{2KClO3 ->[t^o, MnO2] 2KCl + 3O2}");
  auto paths = of_tag(l, I_PATH);
  ASSERT_EQ(paths.size(), 2u);  // the shaft and the head
  const Item* shaft = paths[0];
  const Item* t = glyph_of(l, 't');
  ASSERT_TRUE(t);
  // pts is a flat list of x and y pairs: entries 0 and 2 are the x of the shaft's two ends, entry
  // 1 the y of the first.
  EXPECT_GT(t->x, shaft->pts[0]);
  EXPECT_LT(t->x, shaft->pts[2]);
  EXPECT_LT(t->y, shaft->pts[1]);
  // Its ^o is a raised, smaller o.
  const Item* o = glyph_of(l, 'o');
  ASSERT_TRUE(o);
  EXPECT_LT(o->y, t->y);
  EXPECT_LT(o->size, t->size);
  // A plain arrow stays its glyph.
  EXPECT_TRUE(of_tag(lay("\\ce{A -> B}"), I_PATH).empty());
}

TEST(Layout, DrawsRadicalsAndStretchyDelimitersAsPaths) {
  struct Case {
    const char* latex;
    std::size_t paths;
  };
  // Counts the sides that are really drawn: "\right." is empty and cases has only its left brace,
  // so both give one path. The index of a cube root adds no path of its own.
  for (const Case& c : {Case{"\\sqrt{x}", 1}, Case{"\\sqrt[3]{x}", 1}, Case{"\\left(\\frac{a}{b}\\right)", 2},
                        Case{"\\left[x\\right]", 2}, Case{"\\left\\{x\\right.", 1}, Case{"\\Big|x\\Big|", 2},
                        Case{"\\binom{n}{k}", 2}, Case{"\\begin{pmatrix}1&0\\\\0&1\\end{pmatrix}", 2},
                        Case{"\\begin{cases}x=1\\\\y=2\\end{cases}", 1}}) {
    EXPECT_EQ(of_tag(lay(c.latex), I_PATH).size(), c.paths) << c.latex;
  }
  // A taller body gets a taller delimiter.
  auto height = [](const Layout& l) {
    // The first path is the left delimiter. Its y values are at the odd entries of pts, so the
    // loop begins at 1 and goes up by two.
    const Item* p = of_tag(l, I_PATH)[0];
    std::int32_t lo = p->pts[1], hi = p->pts[1];
    for (std::size_t k = 1; k < p->pts.size(); k += 2) lo = std::min(lo, p->pts[k]), hi = std::max(hi, p->pts[k]);
    return hi - lo;
  };
  EXPECT_GT(height(lay("\\left(\\frac{\\frac{1}{2}}{3}\\right)")), height(lay("\\left(x\\right)")));
}

TEST(Layout, DrawsArrayRules) {
  // \hline across the whole table; \cline across its columns only; "|" as a vertical rule.
  Layout l = lay("\\begin{array}{c|cc} a & b & c \\\\ \\hline d & e & f \\\\ \\cline{2-3} g & h & i \\end{array}");
  auto rules = of_tag(l, I_RULE);
  ASSERT_EQ(rules.size(), 3u);
  std::vector<const Item*> horizontal, vertical;
  // Rules carry no direction, so they are sorted by shape: wider than tall is horizontal.
  for (const Item* r : rules) (r->w > r->h ? horizontal : vertical).push_back(r);
  ASSERT_EQ(horizontal.size(), 2u);
  ASSERT_EQ(vertical.size(), 1u);
  // The \hline spans three columns and the \cline two, so the wider one is the \hline whatever
  // order they were emitted in.
  const Item* hline = horizontal[0]->w > horizontal[1]->w ? horizontal[0] : horizontal[1];
  const Item* cline = hline == horizontal[0] ? horizontal[1] : horizontal[0];
  EXPECT_EQ(hline->x, 0);
  EXPECT_EQ(hline->w, l.box.w);
  // Columns 2 and 3 begin to the right of the vertical rule, which follows column 1.
  EXPECT_GE(cline->x, vertical[0]->x);
  EXPECT_GT(cline->y, hline->y);
  EXPECT_EQ(l.box.chips.back().kind, CHIP_ENV);
}

TEST(Layout, SetsFlagsForRawTextAndMissingGlyphs) {
  struct Case {
    const char* latex;
    std::uint8_t flags;
    std::size_t raw_slots;
  };
  // Raw text sets a flag and also leaves a slot. A character without a glyph sets only its flag.
  for (const Case& c : {Case{"x+1", 0, 0}, Case{"\\foo{x}+1", LR_HAS_RAW, 1}, Case{"中", LR_UNSUPPORTED, 0},
                        Case{"\\begin{tikzcd}a\\end{tikzcd}", LR_HAS_RAW, 1}}) {
    Layout l = lay(c.latex);
    EXPECT_EQ(l.flags, c.flags) << c.latex;
    EXPECT_EQ(l.box.slots.size(), c.raw_slots) << c.latex;
  }
}

TEST(Layout, ReportsHolesOnlyWithTheShowSlotsFlag) {
  EXPECT_TRUE(lay("\\frac{\\square}{\\square}").box.slots.empty());
  Layout shown = lay("\\frac{\\square}{\\square}", LF_SLOTS);
  ASSERT_EQ(shown.box.slots.size(), 2u);
  EXPECT_EQ(shown.box.slots[0].kind, SLOT_EMPTY);
  // The path reads as item 0, part 0 for the numerator, position 0; the denominator has part 1.
  EXPECT_EQ(shown.box.slots[0].path, (Path{0, 0, 0}));
  EXPECT_EQ(shown.box.slots[1].path, (Path{0, 1, 0}));
  EXPECT_LT(shown.box.slots[0].y, shown.box.slots[1].y);
}

TEST(Layout, PutsACaretStopBeforeEveryItemAndAtTheEndOfEveryRow) {
  Layout l = lay("a+\\frac{b}{c}");
  std::vector<Path> paths;
  for (const Stop& s : l.box.stops) paths.push_back(s.path);
  // The formula has three top-level items, so stops 0 to 2 are before them and 3 is at the end.
  // Each half of the fraction has one item and so two stops. Other stops may exist; only missing
  // ones fail.
  for (const Path& p : {Path{0}, Path{1}, Path{2}, Path{3}, Path{2, 0, 0}, Path{2, 0, 1}, Path{2, 1, 0}, Path{2, 1, 1}})
    EXPECT_NE(std::find(paths.begin(), paths.end(), p), paths.end()) << p.size();
  for (const Stop& s : l.box.stops) EXPECT_LT(s.top, s.bottom);
}

TEST(Layout, BoldUsesTheHeavyAdvancesButOneMathWeight) {
  Layout normal = lay("abc+123");
  Layout bold = lay("abc+123", LF_BOLD);
  EXPECT_NE(normal.box.w, bold.box.w);
  // The hash has to tell the two weights apart, since their geometry differs.
  EXPECT_NE(normal.hash, bold.hash);
  for (const Item& it : bold.box.items) {
    if (it.tag != I_GLYPH) continue;
    // Glyphs of the math font keep weight 0 even in a bold layout; those of the other fonts must
    // be 1.
    EXPECT_EQ(it.bold, it.font == F_MATH ? 0 : 1) << static_cast<std::uint32_t>(it.cp);
  }
}

TEST(Layout, NeverAnswersANegativeBox) {
  // A negative space on its own, or several before a narrow letter, could add up to a width below
  // zero; the box has to stop at zero.
  for (const char* latex : {"\\!", "\\!\\!\\!x", "\\hphantom{}", ""}) {
    Layout l = lay(latex);
    EXPECT_GE(l.box.w, 0) << latex;
    EXPECT_GE(l.box.asc, 0) << latex;
    EXPECT_GE(l.box.desc, 0) << latex;
  }
}

TEST(Layout, LaysOutSizesPastTheCapAtTheCap) {
  std::string wide;
  for (int k = 0; k < 600; ++k) wide += "\\qquad\\frac{1}{2}";
  for (std::int32_t size : {kMaxLayoutSize + 1, 0x7FFFFFFF}) {
    // The cut to 4000 characters keeps 235 whole copies of the 17-character piece, enough to make
    // a very wide line at the largest size. A width above zero shows that the sum didn't wrap
    // round.
    Layout l = lay(wide.substr(0, 4000), 0, size);
    EXPECT_EQ(l.size, kMaxLayoutSize);
    EXPECT_GT(l.box.w, 0);
  }
  // The lower end is bounded too: a negative size becomes 1.
  EXPECT_EQ(lay("x", 0, -5).size, 1);
  // A reaction's condition at the cap: its script's size is worked out past
  // 32 bits, so the ^o stays a smaller o, not a dot.
  Layout ce = lay("\\ce{2KClO3 ->[t^o] 2KCl + 3O2}", 0, kMaxLayoutSize);
  const Item* t = glyph_of(ce, 't');
  const Item* o = glyph_of(ce, 'o');
  ASSERT_TRUE(t && o);
  EXPECT_LT(o->size, t->size);
  EXPECT_GT(o->size, t->size / 2);
}

TEST(Layout, ScalesWithTheSize) {
  Layout small = lay("x^2+\\frac{1}{2}", 0, 10000);
  Layout big = lay("x^2+\\frac{1}{2}", 0, 40000);
  // The sizes differ by a factor of four, and so must the box. The margin of 40 covers the
  // rounding done at the small size, which the multiplication enlarges.
  EXPECT_NEAR(big.box.w, small.box.w * 4, 40);
  EXPECT_NEAR(big.box.asc, small.box.asc * 4, 40);
}

TEST(Layout, SnapsToWholeRuledCellsOnlyWhenAsked) {
  for (const char* latex : {"1", "12+3", "\\frac{1}{2}+x^2-\\sqrt{5}"}) {
    EXPECT_EQ(lay(latex).snap_dx, 0) << latex;
    Layout ruled = lay(latex, LF_RULED);
    // Centred across whole cells: equal room left and right, less than a cell.
    std::int32_t room = ruled.box.w + 2 * ruled.snap_dx;
    // The spare width is split in two, and an odd amount loses a unit: a spare of 5 halved down to
    // 2 leaves the total one short of a whole cell. Hence the tolerance of one on either side.
    EXPECT_TRUE(room % kRuledPitch <= 1 || room % kRuledPitch >= kRuledPitch - 1) << latex;
    EXPECT_GE(ruled.snap_dx, 0) << latex;
    // Snapping adds only what is needed to reach the next cell boundary, never a full extra cell.
    EXPECT_LT(2 * ruled.snap_dx, kRuledPitch) << latex;
    EXPECT_EQ(ruled.snap_dy, 0) << latex;
  }
}

TEST(Layout, RuledSizeMakesDigitsOneCellHigh) {
  std::int32_t size = ruled_size();
  Layout l = lay("0", 0, size);
  EXPECT_NEAR(l.box.asc + l.box.desc, kRuledPitch, 100);
}

TEST(Layout, TextLineMetricsTakesTheTallestRun) {
  struct Case {
    // Pairs of numbers, the room needed above and below the baseline by each run.
    std::vector<std::int32_t> runs;
    std::int32_t height, baseline;
  };
  std::int32_t h0 = 0, b0 = 0;
  // With no runs, this gives the line's own height and baseline, the floor that the cases below
  // build on.
  text_line_metrics(45000, {}, h0, b0);
  EXPECT_GT(b0, 0);
  EXPECT_GT(h0, b0);
  for (const Case& c : {Case{{1, 2}, h0, b0}, Case{{b0 + 1000, 0}, h0 + 1000, b0 + 1000},
                        Case{{0, h0 - b0 + 500}, h0 + 500, b0}, Case{{b0 + 10, 0, 0, h0 - b0 + 20}, h0 + 30, b0 + 10}}) {
    std::int32_t h, b;
    text_line_metrics(45000, c.runs, h, b);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(b, c.baseline);
  }
}

TEST(Layout, RecordMatchesTheContract) {
  auto reply = call_op(LAYOUT, [](bc::Writer& w) {
    w.str("\\frac{\\square}{2}");
    w.i32(45000);
    w.u8(LF_SLOTS);
  });
  ASSERT_TRUE(reply);
  bc::Reader r(reply->data(), reply->size());
  EXPECT_EQ(r.u8(), ST_OK);
  Layout l = lay("\\frac{\\square}{2}", LF_SLOTS);
  EXPECT_EQ(r.u8(), l.flags);
  EXPECT_EQ(r.i32(), l.box.w);
  EXPECT_EQ(r.i32(), l.box.asc);
  EXPECT_EQ(r.i32(), l.box.desc);
  EXPECT_EQ(r.i32(), 45000);
  // These two fields are read only to keep the reader in step.
  r.i32();
  r.i32();
  // The 64-bit hash travels as two 32-bit halves, the low one first.
  EXPECT_EQ(r.u32(), static_cast<std::uint32_t>(l.hash));
  EXPECT_EQ(r.u32(), static_cast<std::uint32_t>(l.hash >> 32));
  std::uint32_t items = r.u32();
  EXPECT_EQ(items, l.box.items.size());
  for (std::uint32_t k = 0; k < items; ++k) {
    std::uint8_t tag = r.u8();
    if (tag == I_GLYPH) {
      // Items have no length of their own, so each branch must read exactly the fields of its tag;
      // one too few or too many would shift whatever follows.
      r.u8(); r.u8(); r.u32(); r.i32(); r.i32(); r.i32();
    } else if (tag == I_RULE) {
      r.i32(); r.i32(); r.i32(); r.i32();
    } else {
      ASSERT_EQ(tag, I_PATH);
      r.i32();
      std::uint32_t n = r.u32();
      // The count is in points, and a point is two numbers.
      for (std::uint32_t q = 0; q < 2 * n; ++q) r.i32();
    }
  }
  std::uint32_t stops = r.u32();
  for (std::uint32_t k = 0; k < stops; ++k) {
    r.u32s(); r.i32(); r.i32(); r.i32();
  }
  // Two lists with the same record shape follow each other: a path, a kind and four numbers.
  for (int list = 0; list < 2; ++list) {
    std::uint32_t n = r.u32();
    for (std::uint32_t k = 0; k < n; ++k) {
      r.u32s(); r.u8(); r.i32(); r.i32(); r.i32(); r.i32();
    }
  }
  // Leftover bytes would mean that a field was added to the record and not read here.
  EXPECT_TRUE(r.done());
  auto ruled = call_op(RULED_SIZE, nullptr);
  ASSERT_TRUE(ruled);
  // A status byte and one 32-bit number.
  EXPECT_EQ(ruled->size(), 5u);
}

}  // namespace
}  // namespace bm
