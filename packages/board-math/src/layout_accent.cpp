// Accents over and under a body, boxes and braces under a body.
#include <algorithm>

#include "layout_impl.hpp"

namespace bm {

// Lays the body out first, because the mark's height and width come from it, then draws the mark
// as rules or paths. A name that matches no branch keeps the body's own extents and sets the
// unsupported flag.
Box Layouter::accent(const Node& n, const Ctx& c) {
  Ctx bc = c;
  bc.path.push_back(0);
  Box body = node(n.kids[0], bc);
  std::string_view a = n.text;
  // fu truncates, so at a small size the thickness could reach 0; the floor of 1 keeps the line
  // drawn.
  std::int32_t lw = std::max<std::int32_t>(1, fu(kMathConstants.overbar_rule_thickness, c));
  std::int32_t gap = fu(kMathConstants.overbar_vertical_gap, c);
  // y grows downward, so this negative value is the mark's lower edge. With a body ascent of 300,
  // a base height of 450 and a gap of 150 it is -600: a short letter carries its mark as high as
  // one 450 tall.
  std::int32_t top = -std::max(body.asc, fu(kMathConstants.accent_base_height, c)) - gap;
  std::int32_t w = std::max(body.w, fu(400, c));
  Box b;
  b.w = w;
  b.asc = body.asc;
  b.desc = body.desc;
  std::int32_t bw = body.w;
  b.place(std::move(body), (w - bw) / 2, 0);
  std::int32_t l = fu(40, c), r = w - fu(40, c), mid = w / 2;
  std::int32_t head = fu(120, c), rise = fu(180, c);
  if (a == "underline") {
    std::int32_t y = b.desc + gap;
    b.rule(0, y, w, lw);
    b.desc = y + lw;
  } else if (a == "overline" || a == "bar") {
    b.rule(0, top - lw, w, lw);
    b.asc = -(top - lw);
  } else if (a == "vec" || a == "overrightarrow" || a == "overleftarrow" || a == "overleftrightarrow") {
    std::int32_t y = top - head;
    b.path(lw, {l, y, r, y});
    // overleftrightarrow passes this test and the next, so it gets both heads.
    if (a != "overleftarrow") b.path(lw, {r - head, y - head, r, y, r - head, y + head});
    if (a == "overleftarrow" || a == "overleftrightarrow") b.path(lw, {l + head, y - head, l, y, l + head, y + head});
    b.asc = -(y - head);
  } else if (a == "hat" || a == "widehat" || a == "check") {
    // The plain forms stop at 220 units a side. At size 1000 a width of 600 gives l = 40 and r =
    // 560, so widehat reaches 260 from the middle and hat 220.
    std::int32_t hw = a == "widehat" ? (r - l) / 2 : std::min((r - l) / 2, fu(220, c));
    std::int32_t y0 = top, y1 = top - rise;
    // y0 is the height of the two ends and y1 of the middle, so swapping them turns the peak into
    // a dip. The ascent covers the same rise either way.
    if (a == "check") std::swap(y0, y1);
    b.path(lw, {mid - hw, y0, mid, y1, mid + hw, y0});
    b.asc = -(top - rise);
  } else if (a == "tilde" || a == "widetilde") {
    std::int32_t hw = a == "widetilde" ? (r - l) / 2 : std::min((r - l) / 2, fu(220, c));
    std::int32_t y = top - rise / 2, d = rise / 2;
    b.path(lw, {mid - hw, y + d / 2, mid - hw / 2, y - d / 2, mid + hw / 2, y + d / 2, mid + hw, y - d / 2});
    b.asc = -(top - rise);
  } else if (a == "dot" || a == "ddot") {
    std::int32_t dot = std::max<std::int32_t>(1, fu(90, c)), y = top - dot;
    if (a == "dot") {
      // A dot is a path one thousandth of a unit long whose line width is the dot's size.
      b.path(dot, {mid, y, mid + 1, y});
    } else {
      b.path(dot, {mid - dot * 2, y, mid - dot * 2 + 1, y});
      b.path(dot, {mid + dot * 2, y, mid + dot * 2 + 1, y});
    }
    b.asc = -(y - dot);
  } else {
    // An accent this layout does not draw: the body alone.
    mark_unsupported();
  }
  // Pushed once the branches have settled asc and desc, so the chip covers the mark as well as the
  // body.
  b.chips.push_back(Boxed{c.path, CHIP_ACCENT, 0, -b.asc, b.w, b.asc + b.desc});
  return b;
}

Box Layouter::boxed(const Node& n, const Ctx& c) {
  Ctx bc = c;
  bc.path.push_back(0);
  Box body = node(n.kids[0], bc);
  std::int32_t pad = fu(150, c), lw = std::max<std::int32_t>(1, fu(50, c));
  Box b;
  b.w = body.w + 2 * pad;
  b.asc = body.asc + pad;
  b.desc = body.desc + pad;
  b.place(std::move(body), pad, 0);
  std::int32_t t = -b.asc, d = b.desc;
  // The first corner is repeated at the end to close the frame.
  b.path(lw, {0, t, b.w, t, b.w, d, 0, d, 0, t});
  b.chips.push_back(Boxed{c.path, CHIP_CMD, 0, -b.asc, b.w, b.asc + b.desc});
  return b;
}

Box Layouter::underbrace(const Node& n, const Ctx& c) {
  Ctx bc = c;
  bc.path.push_back(0);
  Box body = node(n.kids[0], bc);
  bool over = n.text == "overbrace";
  std::int32_t lw = std::max<std::int32_t>(1, fu(60, c)), depth = fu(220, c), gap = fu(100, c);
  Box b;
  b.w = body.w;
  b.asc = body.asc;
  b.desc = body.desc;
  std::int32_t w = body.w;
  b.place(std::move(body), 0, 0);
  // y0 is the edge nearest the body and y1 the tip. At size 1000 an ascent of 700 gives -800 and
  // -1020 for a brace above; a descent of 200 gives 300 and 520 for one below.
  std::int32_t y0 = over ? -b.asc - gap : b.desc + gap;
  std::int32_t y1 = over ? y0 - depth : y0 + depth;
  std::int32_t ym = (y0 + y1) / 2;
  b.path(lw, {0, y0, w / 8, ym, w / 2 - w / 16, ym, w / 2, y1, w / 2 + w / 16, ym, w - w / 8, ym, w, y0});
  if (over) b.asc = -y1; else b.desc = y1;
  b.chips.push_back(Boxed{c.path, CHIP_CMD, 0, -b.asc, b.w, b.asc + b.desc});
  return b;
}

}  // namespace bm
