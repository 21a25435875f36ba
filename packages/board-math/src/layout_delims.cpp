// Stretchy delimiters drawn as paths, \left … \right and \big and friends.
#include <algorithm>

#include "layout_impl.hpp"
#include "utf8.hpp"

namespace bm {

namespace {

// A curve from (x0, top) through (x1, mid) to (x0, bottom), as a parabola
// in integers so that every build draws the same points.
void bow(std::vector<std::int32_t>& pts, std::int32_t x0, std::int32_t x1, std::int32_t top, std::int32_t bottom) {
  // Twelve steps give thirteen points. At k = 3, t2 is -6 and f is 144 - 36 = 108, so x has gone
  // three quarters of the way to x1; at k = 6 it is there.
  constexpr int kSteps = 12;
  for (int k = 0; k <= kSteps; ++k) {
    std::int64_t t2 = 2 * k - kSteps;  // -n .. n
    std::int64_t f = static_cast<std::int64_t>(kSteps) * kSteps - t2 * t2;  // 0 at the ends, n² in the middle
    pts.push_back(static_cast<std::int32_t>(x0 + (x1 - x0) * f / (static_cast<std::int64_t>(kSteps) * kSteps)));
    // Widened before the subtraction and the product, so neither can overflow 32 bits.
    pts.push_back(static_cast<std::int32_t>(top + (static_cast<std::int64_t>(bottom) - top) * k / kSteps));
  }
}

}  // namespace

// Top and bottom are y values relative to the baseline, so top is normally negative. Shapes that
// break out of the switch share the width r + pad; the null delimiter, the bars and the glyph
// fallback set their own and return early.
Box Layouter::delimiter(char32_t cp, std::int32_t top, std::int32_t bottom, const Ctx& c) {
  Box b;
  std::int32_t h = bottom - top;
  std::int32_t lw = std::max<std::int32_t>(1, fu(70, c));
  std::int32_t pad = fu(80, c);
  // Tall delimiters widen with their height: at size 1000 a height of 1800 keeps the minimum of
  // 260, while 3600 gives 400.
  std::int32_t w = std::max(fu(260, c), h / 9);
  b.asc = std::max(0, -top);
  b.desc = std::max(0, bottom);
  std::int32_t l = pad, r = pad + w, mid = (top + bottom) / 2;
  switch (cp) {
    // Draws nothing but still takes 120 units of width, and keeps the ascent and descent of the
    // span.
    case '.': b.w = fu(120, c); return b;
    case '(': {
      std::vector<std::int32_t> p;
      bow(p, r, l, top, bottom);
      b.path(lw, std::move(p));
      break;
    }
    case ')': {
      std::vector<std::int32_t> p;
      bow(p, l, r, top, bottom);
      b.path(lw, std::move(p));
      break;
    }
    case '[': b.path(lw, {r, top, l, top, l, bottom, r, bottom}); break;
    case ']': b.path(lw, {l, top, r, top, r, bottom, l, bottom}); break;
    case 0x230A: b.path(lw, {l, top, l, bottom, r, bottom}); break;   // floor
    case 0x230B: b.path(lw, {r, top, r, bottom, l, bottom}); break;
    case 0x2308: b.path(lw, {r, top, l, top, l, bottom}); break;      // ceiling
    case 0x2309: b.path(lw, {l, top, r, top, r, bottom}); break;
    case '{': {
      // For h = 1200, q is 300: the stem bends 75 in from the top and bottom and 100 either side
      // of the middle, where the point reaches l.
      std::int32_t q = h / 4, m = (l + r) / 2;
      b.path(lw, {r, top, m, top + q / 4, m, mid - q / 3, l, mid, m, mid + q / 3, m, bottom - q / 4, r, bottom});
      break;
    }
    case '}': {
      std::int32_t q = h / 4, m = (l + r) / 2;
      b.path(lw, {l, top, m, top + q / 4, m, mid - q / 3, r, mid, m, mid + q / 3, m, bottom - q / 4, l, bottom});
      break;
    }
    case '<':
    case 0x27E8:
    case 0x2329: b.path(lw, {r, top, l, mid, r, bottom}); break;
    case '>':
    case 0x27E9:
    case 0x232A: b.path(lw, {l, top, r, mid, l, bottom}); break;
    case '/': b.path(lw, {r, top, l, bottom}); break;
    case '\\':
    case 0x2216: b.path(lw, {l, top, r, bottom}); break;
    case '|':
    case 0x2223: {
      std::int32_t x = pad + fu(60, c);
      b.path(lw, {x, top, x, bottom});
      b.w = x + pad;
      return b;
    }
    case 0x2016: {
      std::int32_t x = pad + fu(60, c), x2 = x + fu(160, c);
      b.path(lw, {x, top, x, bottom});
      b.path(lw, {x2, top, x2, bottom});
      b.w = x2 + pad;
      return b;
    }
    case 0x2191:
    case 0x2193:
    case 0x21D1:
    case 0x21D3: {
      bool up = cp == 0x2191 || cp == 0x21D1;
      // d leads from the tip back along the shaft, so it is positive (down) for an up arrow and
      // negative for a down arrow.
      std::int32_t x = (l + r) / 2, tip = up ? top : bottom, d = up ? fu(200, c) : -fu(200, c);
      b.path(lw, {x, top, x, bottom});
      b.path(lw, {l, tip + d, x, tip, r, tip + d});
      break;
    }
    default: {
      // Anything else is its glyph, centred on the span.
      Box g = glyph(cp, F_MATH, c);
      // The glyph's own centre lies at (desc - asc) / 2. With an ascent of 700 and a descent of
      // 200 that is -250; for a span centred on -450, dy is -200 and the new ascent 900. The glyph
      // is moved, not stretched.
      std::int32_t dy = mid - (g.desc - g.asc) / 2;
      Box out;
      out.w = g.w;
      out.asc = std::max(0, g.asc - dy);
      out.desc = std::max(0, g.desc + dy);
      out.place(std::move(g), 0, dy);
      return out;
    }
  }
  b.w = r + pad;
  return b;
}

Box Layouter::delimiter_around(char32_t cp, std::int32_t asc, std::int32_t desc, const Ctx& c) {
  std::int32_t a = axis(c);
  // Takes the larger reach from the axis so that the delimiter stays symmetric about it. With an
  // axis of 250 at size 1000, a body of ascent 900 and descent 300 reaches 650 and 550, so half is
  // 710 and the span runs from -960 to 460.
  std::int32_t half = std::max(asc - a, desc + a) + fu(60, c);
  // Keeps delimiters around a small or empty body at least 1120 units tall.
  half = std::max(half, fu(560, c));
  return delimiter(cp, -a - half, -a + half, c);
}

// The body has to be laid out before the delimiters, which are sized from its ascent and descent.
// The left one comes from cp and the right one from the first code point of aux; an empty aux
// counts as '.'.
Box Layouter::fence(const Node& n, const Ctx& c) {
  Ctx bc = c;
  bc.path.push_back(0);
  Box body = node(n.kids[0], bc);
  std::size_t at = 0;
  char32_t rc = n.aux.empty() ? U'.' : next_cp(n.aux, at);
  Box l = delimiter_around(n.cp, body.asc, body.desc, c);
  Box r = delimiter_around(rc, body.asc, body.desc, c);
  Box b;
  b.asc = std::max({body.asc, l.asc, r.asc});
  b.desc = std::max({body.desc, l.desc, r.desc});
  std::int32_t lw = l.w, bw = body.w, rw = r.w;
  b.place(std::move(l), 0, 0);
  b.place(std::move(body), lw, 0);
  b.place(std::move(r), lw + bw, 0);
  b.w = lw + bw + rw;
  b.chips.push_back(Boxed{c.path, CHIP_GROUP, 0, -b.asc, b.w, b.asc + b.desc});
  return b;
}

Box Layouter::big(const Node& n, const Ctx& c) {
  // Half heights in font units, indexed by sub; values above 4 use the last entry. Entry 1 gives a
  // delimiter 1200 units tall about the axis.
  static constexpr std::int32_t kHalf[] = {0, 600, 800, 1000, 1250};
  std::int32_t half = fu(kHalf[std::min<int>(n.sub, 4)], c);
  std::int32_t a = axis(c);
  return delimiter(n.cp, -a - half, -a + half, c);
}

}  // namespace bm
