#include "pen_outline.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace br {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::size_t kTurnLook = 16;
constexpr int kMaxQuadSteps = 16;

P mid(P a, P b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

std::uint32_t vert(Mesh& m, P p, const Paint& paint) {
  m.v.push_back({static_cast<float>(p.x), static_cast<float>(p.y), paint.at(p)});
  return static_cast<std::uint32_t>(m.v.size() - 1);
}

void tri(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  m.i.insert(m.i.end(), {a, b, c});
}

// Chords that keep a quadratic curve within the tolerance: its largest
// offset from one chord is a quarter of its second difference.
int quad_steps(P from, P c, P to, double tolerance) {
  double dev = std::hypot(from.x - 2 * c.x + to.x, from.y - 2 * c.y + to.y) / 4;
  double k = std::ceil(std::sqrt(dev / tolerance));
  return std::isfinite(k) ? static_cast<int>(std::clamp(k, 1.0, static_cast<double>(kMaxQuadSteps))) : 1;
}

P quad_at(P from, P c, P to, double t) {
  double u = 1 - t;
  return {u * u * from.x + 2 * u * t * c.x + t * t * to.x, u * u * from.y + 2 * u * t * c.y + t * t * to.y};
}

// Half a disc: from angle a0 to a0 − π (y down, so through a0 − π/2).
void half_cap(Mesh& m, P c, double r, double a0, double tolerance, const Paint& paint) {
  if (!(r > 0)) return;
  int n = arc_steps(r, kPi, tolerance);
  std::uint32_t ic = vert(m, c, paint);
  std::uint32_t prev = vert(m, {c.x + r * std::cos(a0), c.y + r * std::sin(a0)}, paint);
  for (int k = 1; k <= n; ++k) {
    double a = a0 - kPi * k / n;
    std::uint32_t next = vert(m, {c.x + r * std::cos(a), c.y + r * std::sin(a)}, paint);
    tri(m, ic, prev, next);
    prev = next;
  }
}

// One run without sharp turns.
void outline_run(Mesh& m, std::span<const P> p, std::span<const double> r, double tolerance, const Paint& paint) {
  std::size_t n = p.size();
  if (n == 1) {
    disc(m, p[0], r[0], tolerance, paint);
    return;
  }
  // The normal of each point from its neighbours; a chord of length 0
  // keeps the previous normal.
  std::vector<P> left(n), right(n);
  P cur{0, -1}, first{0, -1};
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t a = i == 0 ? 0 : i - 1;
    std::size_t b = std::min(n - 1, i + 1);
    double dx = p[b].x - p[a].x, dy = p[b].y - p[a].y;
    double len = std::hypot(dx, dy);
    if (len > 0) cur = {-dy / len, dx / len};
    if (i == 0) first = cur;
    left[i] = {p[i].x + cur.x * r[i], p[i].y + cur.y * r[i]};
    right[i] = {p[i].x - cur.x * r[i], p[i].y - cur.y * r[i]};
  }
  // The strip: one pair of side points per curve parameter.
  std::uint32_t l = vert(m, left[0], paint), rr = vert(m, right[0], paint);
  auto pair_to = [&](P lp, P rp) {
    std::uint32_t l1 = vert(m, lp, paint), r1 = vert(m, rp, paint);
    tri(m, l, rr, l1);
    tri(m, rr, r1, l1);
    l = l1;
    rr = r1;
  };
  if (n > 2) pair_to(mid(left[0], left[1]), mid(right[0], right[1]));
  for (std::size_t i = 1; i + 1 < n; ++i) {
    P lf = mid(left[i - 1], left[i]), lt = mid(left[i], left[i + 1]);
    P rf = mid(right[i - 1], right[i]), rt = mid(right[i], right[i + 1]);
    int steps = std::max(quad_steps(lf, left[i], lt, tolerance), quad_steps(rf, right[i], rt, tolerance));
    for (int k = 1; k <= steps; ++k) {
      double t = static_cast<double>(k) / steps;
      pair_to(quad_at(lf, left[i], lt, t), quad_at(rf, right[i], rt, t));
    }
  }
  pair_to(left[n - 1], right[n - 1]);
  auto dir = [](P nn) { return std::atan2(nn.y, nn.x) - kPi / 2; };
  // Round caps: forward of the last point, behind the first.
  half_cap(m, p[n - 1], r[n - 1], dir(cur) + kPi / 2, tolerance, paint);
  half_cap(m, p[0], r[0], dir(first) - kPi / 2, tolerance, paint);
}

}  // namespace

bool pen_sharp_turn(std::span<const P> p, double r, std::size_t i) {
  std::size_t n = p.size();
  if (i == 0 || i + 1 >= n) return false;
  auto within = [&](std::size_t j) {
    double dx = p[j].x - p[i].x, dy = p[j].y - p[i].y;
    return dx * dx + dy * dy < r * r;
  };
  std::size_t back = i - 1;
  while (back > 0 && i - back < kTurnLook && within(back)) --back;
  std::size_t fwd = i + 1;
  while (fwd < n - 1 && fwd - i < kTurnLook && within(fwd)) ++fwd;
  double ix = p[i].x - p[back].x, iy = p[i].y - p[back].y;
  double ox = p[fwd].x - p[i].x, oy = p[fwd].y - p[i].y;
  double d = ix * ox + iy * oy;
  return d < 0 && 4 * d * d > (ix * ix + iy * iy) * (ox * ox + oy * oy);
}

void pen_outline(Mesh& m, std::span<const P> in, std::span<const double> radii, double tolerance,
                 const Paint& paint) {
  // Points or radii that are not numbers draw nothing of their own.
  std::vector<P> p;
  std::vector<double> r;
  p.reserve(in.size());
  r.reserve(in.size());
  for (std::size_t k = 0; k < in.size() && k < radii.size(); ++k) {
    if (!std::isfinite(in[k].x) || !std::isfinite(in[k].y) || !std::isfinite(radii[k])) continue;
    p.push_back(in[k]);
    r.push_back(std::max(radii[k], 0.0));
  }
  std::size_t n = p.size();
  if (n == 0) return;
  // Runs meet at each sharp turn, where both have their caps: one outline
  // bent back on itself would cross its own sides.
  std::size_t start = 0;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (!pen_sharp_turn(p, r[i], i)) continue;
    outline_run(m, std::span(p).subspan(start, i - start + 1), std::span(r).subspan(start, i - start + 1), tolerance,
                paint);
    start = i;
  }
  outline_run(m, std::span(p).subspan(start), std::span(r).subspan(start), tolerance, paint);
}

}  // namespace br
