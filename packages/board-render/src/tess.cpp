/*
 * Turns centre lines, circles and ellipses into triangles or points for the mesh builders. A
 * stroke is cleaned of repeated points, then laid out as a strip of left and right vertices, with
 * joins at sharp turns and discs for round caps. Dashes cut a path into shorter centre lines that
 * can be stroked in turn. Colour is worked out per vertex as it is added. Pieces of one stroke
 * overlap, so a translucent mesh depends on being drawn with the stencil-once pass.
 */
#include "tess.hpp"

#include <algorithm>
#include <cmath>

namespace br {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Turns gentler than this share one pair of strip vertices (the averaged
// normal); sharper ones end the strip and get a join.
const double kSmoothCos = std::cos(20 * kPi / 180);
constexpr int kMaxSteps = 256;
constexpr double kMaxDashes = 20000;

P add(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P sub(P a, P b) { return {a.x - b.x, a.y - b.y}; }
P mul(P a, double k) { return {a.x * k, a.y * k}; }
double dot(P a, P b) { return a.x * b.x + a.y * b.y; }
double cross(P a, P b) { return a.x * b.y - a.y * b.x; }
double len(P a) { return std::sqrt(dot(a, a)); }
// A zero vector gives (1, 0), so callers never divide by zero.
P unit(P a) {
  double l = len(a);
  return l > 0 ? mul(a, 1 / l) : P{1, 0};
}
P normal(P d) { return {-d.y, d.x}; }

std::uint32_t vert(Mesh& m, P p, const Paint& paint) {
  m.v.push_back({static_cast<float>(p.x), static_cast<float>(p.y), paint.at(p)});
  return static_cast<std::uint32_t>(m.v.size() - 1);
}

void tri(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  m.i.push_back(a);
  m.i.push_back(b);
  m.i.push_back(c);
}

void quad(Mesh& m, std::uint32_t l0, std::uint32_t r0, std::uint32_t l1, std::uint32_t r1) {
  tri(m, l0, r0, l1);
  tri(m, r0, r1, l1);
}

// Fills the wedge on the outer side of a turn. The tip lies r / cos(half the turn) from the point:
// at 90° half_cos is 0.707, so the tip is 1.414 r away and needs a miter limit of at least that. A
// full reversal has half_cos 0 and gets the bevel.
void miter_join(Mesh& m, P p, P n0, P n1, double r, double cos_turn, bool left, const StrokeStyle& st,
                const Paint& paint) {
  double o = left ? -1 : 1;  // the outer side of the turn
  P a = add(p, mul(n0, o * r)), b = add(p, mul(n1, o * r));
  double half_cos = std::sqrt(std::max(0.0, (1 + cos_turn) / 2));
  std::uint32_t c = vert(m, p, paint), ia = vert(m, a, paint), ib = vert(m, b, paint);
  if (half_cos > 0 && 1 / half_cos <= st.miter_limit) {
    std::uint32_t im = vert(m, add(p, mul(unit(add(n0, n1)), o * r / half_cos)), paint);
    tri(m, c, ia, im);
    tri(m, c, im, ib);
  } else {
    tri(m, c, ia, ib);  // beyond the limit: bevel
  }
}

}  // namespace

// Projects the point onto the line from a to b and scales the alpha by the opacity found there;
// beyond the outer stops their opacity holds. With stops 0, 1, 1, 0 and t = 0.25 the opacity is
// 0.75, so alpha 255 becomes 191.
std::uint32_t Paint::at(P p) const {
  if (!gradient || stops.size() < 2) return rgba;
  P chord = sub(b, a);
  double l2 = dot(chord, chord);
  double t = l2 > 0 ? std::clamp(dot(sub(p, a), chord) / l2, 0.0, 1.0) : 0;
  // Stops are position, opacity pairs in rising position.
  double op = stops[1];
  if (t >= stops[stops.size() - 2]) {
    op = stops.back();
  } else if (t > stops[0]) {
    for (std::size_t k = 0; k + 3 < stops.size(); k += 2) {
      double p0 = std::clamp(stops[k], 0.0, 1.0), p1 = std::clamp(stops[k + 2], 0.0, 1.0);
      if (t <= p1) {
        double f = p1 > p0 ? (t - p0) / (p1 - p0) : 1;
        op = stops[k + 1] + (stops[k + 3] - stops[k + 1]) * f;
        break;
      }
    }
  }
  double a8 = std::round(std::clamp(alpha_of(rgba) * op, 0.0, 255.0));
  return with_alpha(rgba, static_cast<std::uint32_t>(a8));
}

// A chord over angle s strays r (1 − cos(s / 2)) from its arc; solved for the tolerance, this
// gives the step. Radius 10 and tolerance 0.1 give a step of 0.283, so 23 chords for a full
// circle. The upper limit on steps wins over the tolerance for very large radii.
int arc_steps(double r, double angle, double tolerance) {
  if (!(r > 0) || !(angle > 0)) return 1;
  double step = r > tolerance ? 2 * std::acos(1 - tolerance / r) : kPi / 2;
  double n = std::ceil(angle / std::max(step, 1e-3));
  return static_cast<int>(std::clamp(n, 3.0, static_cast<double>(kMaxSteps)));
}

void disc(Mesh& m, P c, double r, double tolerance, const Paint& paint) {
  if (!(r > 0)) return;
  int n = std::max(8, arc_steps(r, 2 * kPi, tolerance));
  std::uint32_t ic = vert(m, c, paint);
  std::uint32_t first = static_cast<std::uint32_t>(m.v.size());
  for (int k = 0; k < n; ++k) {
    double a = 2 * kPi * k / n;
    vert(m, {c.x + r * std::cos(a), c.y + r * std::sin(a)}, paint);
  }
  // The modulo joins the last rim vertex back to the first.
  for (int k = 0; k < n; ++k) tri(m, ic, first + k, first + (k + 1) % n);
}

void triangle(Mesh& m, P a, P b, P c, const Paint& paint) {
  std::uint32_t ia = vert(m, a, paint), ib = vert(m, b, paint), ic = vert(m, c, paint);
  tri(m, ia, ib, ic);
}

void stroke(Mesh& m, std::span<const P> in, std::span<const double> radii, bool closed, const StrokeStyle& st,
            const Paint& paint) {
  if (in.empty() || radii.empty()) return;
  // A single radius serves the whole line, and a list that is too short repeats its last one.
  auto radius = [&](std::size_t k) { return radii.size() == 1 ? radii[0] : radii[std::min(k, radii.size() - 1)]; };
  // Repeated points carry no direction.
  std::vector<P> p;
  std::vector<double> r;
  p.reserve(in.size() + 2);
  r.reserve(in.size() + 2);
  for (std::size_t k = 0; k < in.size(); ++k) {
    if (!std::isfinite(in[k].x) || !std::isfinite(in[k].y)) continue;
    double rk = radius(k);
    if (!p.empty() && len(sub(in[k], p.back())) <= 1e-9) {
      // Merged points keep the larger radius, so a press on the spot still shows its full width.
      r.back() = std::max(r.back(), rk);
      continue;
    }
    p.push_back(in[k]);
    r.push_back(std::isfinite(rk) ? std::max(rk, 0.0) : 0);
  }
  if (closed && p.size() >= 2 && len(sub(p.back(), p.front())) <= 1e-9) {
    p.pop_back();
    r.pop_back();
  }
  if (p.empty()) return;
  if (p.size() == 1) {
    // A lone point has no direction, so only a round cap can give it a shape.
    if (st.cap == Cap::Round) disc(m, p[0], r[0], st.tolerance, paint);
    return;
  }
  StrokeStyle s = st;
  // A triangle A, B, C becomes A, B, C, A, B, with joins at B, C and A. Two points cannot enclose
  // anything and stay an open stroke.
  if (closed && p.size() >= 3) {
    // Around once more to the second point: every corner, the first one
    // too, is then an inner point with its join, and the butt ends lie
    // inside the first segment.
    p.push_back(p[0]);
    r.push_back(r[0]);
    p.push_back(p[1]);
    r.push_back(r[1]);
    s.cap = Cap::Butt;
  }
  std::size_t n = p.size();
  P d_prev = unit(sub(p[1], p[0]));
  P n_prev = normal(d_prev);
  std::uint32_t l = vert(m, add(p[0], mul(n_prev, r[0])), paint);
  std::uint32_t rr = vert(m, sub(p[0], mul(n_prev, r[0])), paint);
  if (s.cap == Cap::Round) disc(m, p[0], r[0], s.tolerance, paint);
  for (std::size_t k = 1; k < n; ++k) {
    if (k == n - 1) {
      std::uint32_t l1 = vert(m, add(p[k], mul(n_prev, r[k])), paint);
      std::uint32_t r1 = vert(m, sub(p[k], mul(n_prev, r[k])), paint);
      quad(m, l, rr, l1, r1);
      break;
    }
    P d = unit(sub(p[k + 1], p[k]));
    P nn = normal(d);
    double c = dot(d_prev, d);
    if (c >= kSmoothCos) {
      P na = unit(add(n_prev, nn));
      // Moving out along the averaged normal would thin the strip, so the offset grows by 1 /
      // cos(half the turn): about 1.5% at 20°.
      double w = r[k] / std::max(dot(na, nn), 0.5);
      std::uint32_t l1 = vert(m, add(p[k], mul(na, w)), paint);
      std::uint32_t r1 = vert(m, sub(p[k], mul(na, w)), paint);
      quad(m, l, rr, l1, r1);
      l = l1;
      rr = r1;
    } else {
      // At a sharp turn the strip ends square to the old direction and starts again square to the
      // new one; the join covers the wedge between them.
      std::uint32_t l1 = vert(m, add(p[k], mul(n_prev, r[k])), paint);
      std::uint32_t r1 = vert(m, sub(p[k], mul(n_prev, r[k])), paint);
      quad(m, l, rr, l1, r1);
      if (s.join == Join::Round) disc(m, p[k], r[k], s.tolerance, paint);
      else miter_join(m, p[k], n_prev, nn, r[k], c, cross(d_prev, d) > 0, s, paint);
      l = vert(m, add(p[k], mul(nn, r[k])), paint);
      rr = vert(m, sub(p[k], mul(nn, r[k])), paint);
    }
    d_prev = d;
    n_prev = nn;
  }
  if (s.cap == Cap::Round) disc(m, p[n - 1], r[n - 1], s.tolerance, paint);
}

// Walks the path and returns each dash as its own point list. What is left of a dash or gap
// carries over to the next segment, so dashes bend around corners. A length of 25 with 10 on and 5
// off gives dashes from 0 to 10 and from 15 to 25.
std::vector<std::vector<P>> dashes(std::span<const P> pts, bool closed, double on, double off) {
  std::vector<std::vector<P>> out;
  if (pts.empty() || !(on > 0) || !(off > 0)) return out;
  std::vector<P> path(pts.begin(), pts.end());
  if (closed && path.size() >= 3) path.push_back(path[0]);
  // A single point comes back as a one-point dash, which stroke draws as a dot when the caps are
  // round.
  if (path.size() == 1) {
    out.push_back(path);
    return out;
  }
  // A path far longer than any on a page gets longer dashes, not more of them.
  double total = 0;
  for (std::size_t k = 0; k + 1 < path.size(); ++k) total += len(sub(path[k + 1], path[k]));
  if (!std::isfinite(total)) return out;
  if (total / (on + off) > kMaxDashes) {
    // Dash and gap grow alike, keeping their ratio: length 400000 with 6 on and 4 off would be
    // 40000 periods, so they become 12 and 8.
    double grow = total / (on + off) / kMaxDashes;
    on *= grow;
    off *= grow;
  }
  bool drawing = true;
  double left = on;  // of the current dash or gap
  std::vector<P> cur{path[0]};
  for (std::size_t k = 0; k + 1 < path.size(); ++k) {
    P a = path[k], b = path[k + 1];
    double seg = len(sub(b, a)), at = 0;
    while (seg - at > left) {
      at += left;
      P q = add(a, mul(sub(b, a), at / seg));
      if (drawing) {
        cur.push_back(q);
        out.push_back(std::move(cur));
        cur.clear();
      } else {
        cur = {q};
      }
      drawing = !drawing;
      left = drawing ? on : off;
    }
    left -= seg - at;
    if (drawing) cur.push_back(b);
  }
  // The path may end inside a dash, which is kept at its shorter length.
  if (drawing && !cur.empty()) out.push_back(std::move(cur));
  return out;
}

// The larger radius sets the number of points. The first point is not repeated at the end, so the
// outline has to be stroked as closed.
std::vector<P> ellipse_points(P c, double rx, double ry, double tolerance) {
  rx = std::max(rx, 0.0);
  ry = std::max(ry, 0.0);
  int n = std::max(16, arc_steps(std::max(rx, ry), 2 * kPi, tolerance));
  std::vector<P> out;
  out.reserve(n);
  for (int k = 0; k < n; ++k) {
    double a = 2 * kPi * k / n;
    out.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
  }
  return out;
}

Bounds bounds_of(const Mesh& m) {
  // Without vertices the box is all zeros, the same as for a single point at the origin.
  if (m.v.empty()) return {0, 0, 0, 0};
  Bounds b{m.v[0].x, m.v[0].y, m.v[0].x, m.v[0].y};
  for (const Vertex& v : m.v) {
    b.x0 = std::min(b.x0, v.x);
    b.y0 = std::min(b.y0, v.y);
    b.x1 = std::max(b.x1, v.x);
    b.y1 = std::max(b.y1, v.y);
  }
  return b;
}

}  // namespace br
