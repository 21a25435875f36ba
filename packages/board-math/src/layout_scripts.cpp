// Superscripts and subscripts, and large operators with their limits.
#include <algorithm>

#include "layout_impl.hpp"

namespace bm {

namespace {

// Integrals are told apart twice: their scripts stay at the side, and large_op enlarges them more
// than other operators.
bool is_integral(char32_t cp) { return cp >= 0x222B && cp <= 0x2233; }

// Limits go above and below: large operators but integrals, and
// operator names such as lim and max, in display style.
bool takes_limits(const Tree& t, std::uint32_t base, Style s) {
  const Node& n = t.nodes[base];
  // The style is that of the whole script construct, so outside display style even these operators
  // take their scripts at the side.
  if (s != Style::D) return false;
  if (n.kind == K::LargeOp) return n.sub == 0 && !is_integral(n.cp);
  if (n.kind == K::Func)
    return n.text == "lim" || n.text == "max" || n.text == "min" || n.text == "sup" || n.text == "inf" ||
           n.text == "limsup" || n.text == "liminf";
  return false;
}

// A reaction arrow carries its condition (\ce{A ->[t^o] B}) above it.
bool is_arrow(const Node& n) {
  return n.kind == K::Sym && n.sub == C_REL && (n.cp == 0x2192 || n.cp == 0x2190 || n.cp == 0x21CC || n.cp == 0x21C4);
}

}  // namespace

Box Layouter::arrow_over(const Node& arrow, Box&& cond, const Ctx& c) {
  std::int32_t a = axis(c), gap = fu(120, c), pad = fu(200, c);
  Box b;
  Box g = glyph(arrow.cp, F_MATH, c);
  // The condition needs 200 units free on each side, so the arrow's box may be wider than its
  // glyph. The right arrow is then redrawn to fill it; the others keep their glyph, centred.
  std::int32_t w = std::max(g.w, cond.w + 2 * pad);
  if (arrow.cp == 0x2192 && w > g.w) {
    // Stretched to the condition's width.
    std::int32_t lw = std::max<std::int32_t>(1, fu(60, c)), head = fu(180, c), l = fu(60, c), r = w - fu(60, c);
    b.path(lw, {l, -a, r, -a});
    b.path(lw, {r - head, -a - head, r, -a, r - head, -a + head});
    b.asc = a + head;
    b.desc = 0;
  } else {
    std::int32_t gw = g.w;
    b.asc = g.asc;
    b.desc = g.desc;
    b.place(std::move(g), (w - gw) / 2, 0);
  }
  b.w = w;
  // Clears the arrow, or 200 units above the axis if that is higher. At size 1000 with an axis of
  // 250, an arrow ascent of 430 and a condition descent of 50, y is -(450 + 120 + 50) = -620.
  std::int32_t y = -std::max(b.asc, a + fu(200, c)) - gap - cond.desc;
  b.asc = std::max(b.asc, cond.asc - y);
  std::int32_t cw = cond.w;
  b.place(std::move(cond), (w - cw) / 2, y);
  return b;
}

Box Layouter::large_op(const Node& n, const Ctx& c) {
  Ctx gc = c;
  // Display style enlarges the glyph by 1.6 for integrals and 1.4 for other operators. Only gc
  // changes, so the axis below is still that of the surrounding size.
  if (c.style == Style::D) gc.size = c.size * (is_integral(n.cp) ? 16 : 14) / 10;
  Box g = glyph(n.cp, F_MATH, gc);
  // Centred on the math axis.
  std::int32_t shift = (g.asc - g.desc) / 2 - axis(c);
  Box b;
  b.w = g.w;
  // With a glyph ascent of 900, a descent of 300 and an axis of 250 the shift is 50, giving 850
  // and 350, whose midpoint lies on the axis.
  b.asc = g.asc - shift;
  b.desc = g.desc + shift;
  b.place(std::move(g), 0, shift);
  return b;
}

// Picks one of three arrangements: a condition over an arrow, limits above and below, or scripts
// at the side. Child 0 is the base, child 1 the subscript and child 2 the superscript, and the
// flags in sub decide which scripts are read.
Box Layouter::scripts(const Node& n, const Ctx& c) {
  const MathConstants& m = kMathConstants;
  Ctx bc = c;
  bc.path.push_back(0);
  Box base = node(n.kids[0], bc);
  bool has_sub = (n.sub & HAS_SUB) != 0, has_sup = (n.sub & HAS_SUP) != 0;
  Box sub, sup;
  if (has_sub) sub = node(n.kids[1], script_ctx(c, 1));
  if (has_sup) sup = node(n.kids[2], script_ctx(c, 2));
  Box b;
  // arrow_over draws the arrow again from its node, so the base box laid out above is not used
  // here.
  if (is_arrow(t_.nodes[n.kids[0]]) && has_sup && !has_sub) {
    b = arrow_over(t_.nodes[n.kids[0]], std::move(sup), c);
    b.chips.push_back(Boxed{c.path, CHIP_SCRIPT, 0, -b.asc, b.w, b.asc + b.desc});
    return b;
  }
  if (takes_limits(t_, n.kids[0], c.style)) {
    // An absent script is an empty box of width 0 and does not affect the maximum.
    std::int32_t w = std::max({base.w, sub.w, sup.w});
    b.w = w;
    b.asc = base.asc;
    b.desc = base.desc;
    std::int32_t bw = base.w, ba = base.asc, bd = base.desc;
    b.place(std::move(base), (w - bw) / 2, 0);
    if (has_sup) {
      // With a base ascent of 800, a gap of 100 and a superscript descent of 50, the upper limit's
      // baseline is at -950.
      std::int32_t y = -ba - fu(m.upper_limit_gap_min, c) - sup.desc;
      b.asc = -y + sup.asc;
      std::int32_t sw = sup.w;
      b.place(std::move(sup), (w - sw) / 2, y);
    }
    if (has_sub) {
      std::int32_t y = bd + fu(m.lower_limit_gap_min, c) + sub.asc;
      b.desc = y + sub.desc;
      std::int32_t sw = sub.w;
      b.place(std::move(sub), (w - sw) / 2, y);
    }
    b.chips.push_back(Boxed{c.path, CHIP_SCRIPT, 0, -b.asc, b.w, b.asc + b.desc});
    return b;
  }
  const Node& bn = t_.nodes[n.kids[0]];
  // A single symbol keeps the standard shifts; a taller base pushes them out.
  bool simple = bn.kind == K::Sym || (bn.kind == K::Row && bn.kids.empty());
  std::int32_t up = fu(m.superscript_shift_up, c);
  std::int32_t down = fu(m.subscript_shift_down, c);
  if (!simple) {
    up = std::max(up, base.asc - fu(m.superscript_baseline_drop_max, c));
    down = std::max(down, base.desc + fu(m.subscript_baseline_drop_min, c));
  }
  // Keeps the superscript's lower edge at or above superscript_bottom_min, and the next line keeps
  // the subscript's top at or below subscript_top_max.
  if (has_sup) up = std::max(up, sup.desc + fu(m.superscript_bottom_min, c));
  if (has_sub) down = std::max(down, sub.asc - fu(m.subscript_top_max, c));
  if (has_sub && has_sup) {
    std::int32_t gap = (up - sup.desc) - (sub.asc - down);
    std::int32_t need = fu(m.sub_superscript_gap_min, c);
    // Only the subscript gives way. With up = 400, sup.desc = 50, sub.asc = 450 and down = 200 the
    // gap is 350 - 250 = 100; a need of 160 moves down to 260.
    if (gap < need) down += need - gap;
  }
  std::int32_t bw = base.w;
  b.asc = base.asc;
  b.desc = base.desc;
  b.place(std::move(base), 0, 0);
  // sx applies to the superscript alone; the subscript starts at the base's right edge.
  std::int32_t sx = bw;
  // An italic letter leans over its superscript.
  if (bn.kind == K::Sym && bn.font == F_ITALIC) sx += fu(30, c);
  std::int32_t after = fu(m.space_after_script, c);
  std::int32_t w = bw;
  if (has_sup) {
    b.asc = std::max(b.asc, up + sup.asc);
    w = std::max(w, sx + sup.w);
    b.place(std::move(sup), sx, -up);
  }
  if (has_sub) {
    b.desc = std::max(b.desc, down + sub.desc);
    w = std::max(w, bw + sub.w);
    b.place(std::move(sub), bw, down);
  }
  b.w = w + after;
  b.chips.push_back(Boxed{c.path, CHIP_SCRIPT, 0, -b.asc, b.w, b.asc + b.desc});
  return b;
}

}  // namespace bm
