// Fractions, binomial coefficients and radicals.
#include <algorithm>

#include "layout_impl.hpp"

namespace bm {

namespace {

// Numerator and denominator stacked about the math axis; the rule between
// them when `thickness` is above zero.
Box stack(Box&& num, Box&& den, std::int32_t thickness, bool display, const Ctx& c) {
  // The numerator's baseline goes up from the fraction's baseline by `up` and the denominator's
  // goes down by `down`. Both start from the font's shifts and grow when a part is too tall to
  // keep its gap.
  const MathConstants& m = kMathConstants;
  std::int32_t a = Layouter::axis(c);
  std::int32_t up = Layouter::fu(display ? m.fraction_numerator_display_style_shift_up : m.fraction_numerator_shift_up, c);
  std::int32_t down = Layouter::fu(display ? m.fraction_denominator_display_style_shift_down : m.fraction_denominator_shift_down, c);
  std::int32_t gap_n = Layouter::fu(display ? m.fraction_num_display_style_gap_min : m.fraction_numerator_gap_min, c);
  std::int32_t gap_d = Layouter::fu(display ? m.fraction_denom_display_style_gap_min : m.fraction_denominator_gap_min, c);
  // Keep the gaps to the rule.
  up = std::max(up, a + thickness / 2 + gap_n + num.desc);
  // With an axis of 250, a thickness of 40, a gap of 120 and a denominator ascent of 700, down is
  // at least 20 + 120 + 700 - 250 = 590. The denominator's top is then at -110, which is 120 below
  // the rule's lower edge at -230.
  down = std::max(down, thickness / 2 + gap_d + den.asc - a);
  std::int32_t pad = Layouter::fu(100, c);
  std::int32_t w = std::max(num.w, den.w) + 2 * pad;
  Box b;
  b.w = w;
  b.asc = up + num.asc;
  b.desc = down + den.desc;
  std::int32_t nx = (w - num.w) / 2, dx = (w - den.w) / 2;
  b.place(std::move(num), nx, -up);
  b.place(std::move(den), dx, down);
  // The rule is inset by half the pad at each end: a width of 800 with a pad of 100 gives a rule
  // from 50 to 750. binom passes a thickness of 0 and gets the spacing without the rule.
  if (thickness > 0) b.rule(pad / 2, -a - thickness / 2, w - pad, thickness);
  return b;
}

}  // namespace

Box Layouter::frac(const Node& n, const Ctx& c) {
  Ctx nc = frac_ctx(c, 0), dc = frac_ctx(c, 1);
  if (n.text == "dfrac" || n.text == "cfrac") {
    // The parts keep the surrounding size instead of shrinking, but in text style, so a fraction
    // nested inside them does not use the display shifts.
    nc.size = dc.size = c.size;
    nc.style = dc.style = Style::T;
  } else if (n.text == "tfrac") {
    nc = script_ctx(c, 0);
    dc = script_ctx(c, 1);
  }
  Box num = node(n.kids[0], nc);
  Box den = node(n.kids[1], dc);
  // The rule and the shifts follow the context around the fraction, not the smaller ones of its
  // parts.
  Box b = stack(std::move(num), std::move(den), rule_thickness(c), c.style == Style::D, c);
  b.chips.push_back(Boxed{c.path, CHIP_FRAC, 0, -b.asc, b.w, b.asc + b.desc});
  return b;
}

Box Layouter::binom(const Node& n, const Ctx& c) {
  Box top = node(n.kids[0], frac_ctx(c, 0));
  Box bottom = node(n.kids[1], frac_ctx(c, 1));
  Box inner = stack(std::move(top), std::move(bottom), 0, c.style == Style::D, c);
  std::int32_t a = axis(c);
  // Uses the larger reach from the axis so that both parentheses are symmetric about it and span
  // the whole stack. They are drawn by delimiter directly, without the margin and minimum that
  // delimiter_around adds.
  std::int32_t half = std::max(inner.asc - a, inner.desc + a);
  Box l = delimiter('(', -a - half, -a + half, c);
  Box r = delimiter(')', -a - half, -a + half, c);
  Box b;
  b.asc = std::max(inner.asc, l.asc);
  b.desc = std::max(inner.desc, l.desc);
  std::int32_t lw = l.w, iw = inner.w;
  b.place(std::move(l), 0, 0);
  b.place(std::move(inner), lw, 0);
  b.w = lw + iw;
  std::int32_t rw = r.w;
  b.place(std::move(r), b.w, 0);
  b.w += rw;
  b.chips.push_back(Boxed{c.path, CHIP_FRAC, 0, -b.asc, b.w, b.asc + b.desc});
  return b;
}

// The body is laid out first, since the sign's height and width follow from it. An index, when
// there is a second child, can push the sign to the right and raise the ascent.
Box Layouter::sqrt(const Node& n, const Ctx& c) {
  const MathConstants& m = kMathConstants;
  Ctx bc = c;
  bc.path.push_back(0);
  Box body = node(n.kids[0], bc);
  std::int32_t t = std::max<std::int32_t>(1, fu(m.radical_rule_thickness, c));
  std::int32_t gap = fu(c.style == Style::D ? m.radical_display_style_vertical_gap : m.radical_vertical_gap, c);
  // Leaves room above the body for the gap and then the bar's full thickness.
  std::int32_t top = -(body.asc + gap + t);
  std::int32_t bottom = body.desc + fu(40, c);
  std::int32_t h = bottom - top;
  // The sign: a short rise, the long stroke down, and up to the bar.
  std::int32_t sign_w = std::max(fu(560, c), h / 3);
  std::int32_t x0 = fu(60, c);
  std::int32_t lw = t;
  Box b;
  std::int32_t index_w = 0, index_x = 0;
  Box index;
  bool has_index = n.kids.size() > 1;
  if (has_index) {
    Ctx ic = sub_ctx(c, Style::SS, 1);
    index = node(n.kids[1], ic);
    index_w = index.w + fu(m.radical_kern_before_degree, c);
    // The index sits over the sign's short rise, tucked in.
    std::int32_t tuck = std::min(index_w, sign_w / 2);
    index_x = fu(m.radical_kern_before_degree, c);
    // The sign moves right only by the part of the index that does not fit over its first half. At
    // size 1000 with sign_w = 560, an index 500 wide tucks in 280 and x0 becomes 280; one 200 wide
    // fits and x0 stays 60.
    x0 += index_w - tuck;
  }
  std::int32_t mid_y = bottom - h * 45 / 100;
  // With x0 = 60 and sign_w = 560 the stroke passes x = 60, 200, 340 and 620 before the bar. The
  // bar's centre line is at top + t / 2, so its upper edge falls on top.
  std::vector<std::int32_t> pts = {x0,
                                   mid_y + fu(60, c),
                                   x0 + sign_w / 4,
                                   mid_y,
                                   x0 + sign_w / 2,
                                   bottom,
                                   x0 + sign_w,
                                   top + t / 2,
                                   x0 + sign_w + body.w + fu(80, c),
                                   top + t / 2};
  b.path(lw, std::move(pts));
  std::int32_t bx = x0 + sign_w + fu(40, c);
  b.asc = -top + fu(m.radical_extra_ascender, c) / 2;
  b.desc = bottom;
  std::int32_t bw = body.w;
  b.place(std::move(body), bx, 0);
  // The bar ends 40 units past the body, and this leaves about 80 more before whatever follows.
  b.w = bx + bw + fu(120, c);
  if (has_index) {
    // Puts the index's lower edge 60 units above the turn of the short rise; the ascent then grows
    // if the index stands higher than the bar.
    std::int32_t iy = mid_y - fu(60, c) - index.desc;
    b.asc = std::max(b.asc, index.asc - iy);
    b.place(std::move(index), index_x, iy);
  }
  b.chips.push_back(Boxed{c.path, CHIP_SQRT, 0, -b.asc, b.w, b.asc + b.desc});
  return b;
}

}  // namespace bm
