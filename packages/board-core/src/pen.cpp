/*
 * Turns the centre line of a stroke into geometry in two independent ways. One builds a closed
 * polygon: a radius per point, offset points on both sides, then a walk along one edge, round the
 * end cap, back along the other edge and round the start cap. The other yields one width byte per
 * point, from the speed of the pen where usable times exist, smoothed along the path and thinned
 * at the end of a finished stroke. No state is kept between calls, so equal arguments give equal
 * results.
 */
#include "pen.hpp"

#include <algorithm>
#include <cmath>

namespace bc {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Segments of a half circle in the caps.
constexpr int kCapSteps = 8;

double round_half_away(double v) {
  double a = std::fabs(v);
  double r = std::floor(a);
  if (a - r >= 0.5) r += 1;
  return v < 0 ? -r : r;
}

std::vector<double> radii_v1(const std::vector<float>& pts, std::size_t n, double size) {
  double r = size / 2;
  double fast = std::max(1.0, 6 * size);
  if (std::isnan(fast)) fast = 1;
  std::vector<double> out(n);
  double p = 0.7;
  for (std::size_t i = 0; i < n; ++i) {
    double d = i == 0 ? 0 : std::hypot(pts[2 * i] - pts[2 * i - 2], pts[2 * i + 1] - pts[2 * i - 1]);
    p += ((1 - std::min(1.0, d / fast)) - p) * 0.35;
    out[i] = r * (0.4 + 0.6 * p);
  }
  // Up to six points taper at each end, and at most (n - 1) / 2, so the two tapers never meet.
  // With n = 5, t is 2, the factors are about 0.57 and 0.78, and the middle point keeps its
  // radius. The test for n == 0 stops n - 1 from wrapping.
  std::size_t t = n == 0 ? 0 : std::min<std::size_t>(6, (n - 1) / 2);
  for (std::size_t k = 0; k < t; ++k) {
    double f = 0.35 + 0.65 * static_cast<double>(k + 1) / static_cast<double>(t + 1);
    out[k] *= f;
    out[n - 1 - k] *= f;
  }
  return out;
}

void push(std::vector<float>& out, double x, double y) {
  out.push_back(static_cast<float>(x));
  out.push_back(static_cast<float>(y));
}

struct Pt {
  double x, y;
};

Pt mid(Pt a, Pt b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// A quadratic curve from the current end `from` to `to`, flattened.
void quad(std::vector<float>& out, Pt from, Pt ctl, Pt to) {
  // The length of the control polygon is an upper bound for the curve, giving about one segment
  // per two units: a length of 7 makes 4 steps.
  double len = std::hypot(ctl.x - from.x, ctl.y - from.y) + std::hypot(to.x - ctl.x, to.y - ctl.y);
  int steps = static_cast<int>(std::clamp(std::ceil(len / 2), 1.0, 8.0));
  for (int k = 1; k <= steps; ++k) {
    double t = static_cast<double>(k) / steps, u = 1 - t;
    push(out, u * u * from.x + 2 * u * t * ctl.x + t * t * to.x, u * u * from.y + 2 * u * t * ctl.y + t * t * to.y);
  }
}

// An arc around c from angle a0, turning anticlockwise on screen (the angle
// decreases, y points down) by `sweep`; its start point is already written.
void arc(std::vector<float>& out, Pt c, double r, double a0, double sweep) {
  // Eight steps per half circle, in proportion to the sweep, and never fewer than two.
  int steps = std::max(2, static_cast<int>(std::ceil(sweep / kPi * kCapSteps)));
  for (int k = 1; k <= steps; ++k) {
    double a = a0 - sweep * k / steps;
    push(out, c.x + r * std::cos(a), c.y + r * std::sin(a));
  }
}

// A turn of more than 120° at point i, measured beyond the points that lie
// within its radius.
bool sharp_turn(const std::vector<Pt>& p, double r, std::size_t i) {
  std::size_t n = p.size();
  if (i == 0 || i + 1 >= n) return false;
  auto within = [&](std::size_t j) {
    double dx = p[j].x - p[i].x, dy = p[j].y - p[i].y;
    return dx * dx + dy * dy < r * r;
  };
  // Walks outwards past points closer than the radius, at most 16 each way, so jitter inside the
  // pen's own width does not decide the direction.
  std::size_t back = i - 1;
  while (back > 0 && i - back < 16 && within(back)) --back;
  std::size_t fwd = i + 1;
  while (fwd < n - 1 && fwd - i < 16 && within(fwd)) ++fwd;
  double ix = p[i].x - p[back].x, iy = p[i].y - p[back].y;
  double ox = p[fwd].x - p[i].x, oy = p[fwd].y - p[i].y;
  double d = ix * ox + iy * oy;
  // The angle test without roots: the turn exceeds 120° when the cosine is below -1/2, that is d <
  // 0 and 4d² > |in|²|out|². For (1, 0) then (-1, 1), d = -1 and 4 > 2, so this 135° turn is
  // sharp.
  return d < 0 && 4 * d * d > (ix * ix + iy * iy) * (ox * ox + oy * oy);
}

}  // namespace

std::vector<float> outline_v1(const std::vector<float>& points, double size, bool constant) {
  if (!std::isfinite(size)) size = 0;
  std::size_t n = points.size() / 2;
  std::vector<float> out;
  if (n == 0) return out;
  std::vector<double> r = constant ? std::vector<double>(n, size / 2) : radii_v1(points, n, size);
  std::vector<Pt> p(n);
  for (std::size_t i = 0; i < n; ++i) p[i] = {points[2 * i], points[2 * i + 1]};
  if (n == 1) {
    push(out, p[0].x + r[0], p[0].y);
    // The sweep stops one sixteenth short of a full turn, so the last point does not repeat the
    // first.
    arc(out, p[0], r[0], 0, 2 * kPi * (1 - 1.0 / (2 * kCapSteps)));
    return out;
  }
  // Normal and direction angle of each point from its neighbours; a chord
  // of length 0 keeps the previous normal.
  std::vector<Pt> left(n), right(n);
  std::vector<double> dir(n);
  Pt nrm{0, -1};
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t a = i == 0 ? 0 : i - 1;
    std::size_t b = std::min(n - 1, i + 1);
    double dx = p[b].x - p[a].x, dy = p[b].y - p[a].y;
    double len = std::hypot(dx, dy);
    // The direction turned by a quarter: a stroke going right has the normal (0, 1), which points
    // down on screen, and dir 0.
    if (len > 0) nrm = {-dy / len, dx / len};
    dir[i] = std::atan2(nrm.y, nrm.x) - kPi / 2;
    left[i] = {p[i].x + nrm.x * r[i], p[i].y + nrm.y * r[i]};
    right[i] = {p[i].x - nrm.x * r[i], p[i].y - nrm.y * r[i]};
  }
  // Along the left edge, round joins at sharp turns, the end cap, back
  // along the right edge and the start cap.
  Pt at = left[0];
  push(out, at.x, at.y);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    // Curves run between midpoints with the offset points as controls, so neighbouring pieces
    // share a tangent where they meet.
    Pt end = mid(left[i], left[i + 1]);
    if (sharp_turn(p, r[i], i)) {
      push(out, left[i].x, left[i].y);
      double a0 = dir[i] + kPi / 2;
      push(out, p[i].x + r[i] * std::cos(a0), p[i].y + r[i] * std::sin(a0));
      // A full circle covers the corner where the offset edges would fold; the outline then goes
      // on from the midpoint.
      arc(out, p[i], r[i], a0, 2 * kPi);
      push(out, end.x, end.y);
    } else {
      quad(out, at, left[i], end);
    }
    at = end;
  }
  push(out, left[n - 1].x, left[n - 1].y);
  // Half a turn from the left offset point ends on right[n - 1], where the way back begins.
  arc(out, p[n - 1], r[n - 1], dir[n - 1] + kPi / 2, kPi);
  at = right[n - 1];
  // n is at least 2 here, so n - 2 cannot wrap; with two points the loop is skipped.
  for (std::size_t i = n - 2; i >= 1; --i) {
    Pt end = mid(right[i], right[i - 1]);
    quad(out, at, right[i], end);
    at = end;
  }
  push(out, right[0].x, right[0].y);
  arc(out, p[0], r[0], dir[0] - kPi / 2, kPi);
  return out;
}

std::vector<std::uint8_t> pen_ink(const std::vector<float>& points, const std::vector<double>& times, bool finished) {
  std::size_t n = points.size() / 2;
  std::vector<std::uint8_t> out(n);
  if (n == 0) return out;
  std::vector<double> s(n, 0);
  for (std::size_t i = 1; i < n; ++i)
    s[i] = s[i - 1] + std::hypot(points[2 * i] - points[2 * i - 2], points[2 * i + 1] - points[2 * i - 1]);
  // Times count only when there is one per point and the last is later than the first. Otherwise
  // the width stays even and the end gets no taper.
  bool timed = n >= 2 && times.size() == n && times[n - 1] > times[0];
  // 1.006 is what the speed formula below gives at speed 1: 1.3 / 2 + 0.4 = 1.05, with the excess
  // over 1 cut to 12%.
  std::vector<double> f(n, 1.006);
  if (timed) {
    for (std::size_t i = 0; i < n; ++i) {
      // Speed is measured over the points within 8 ms on either side, and at least over the direct
      // neighbours. Both searches stop at i at the latest, where the difference is 0.
      std::size_t j = 0;
      while (times[i] - times[j] > 8) ++j;
      std::size_t start = std::min(i == 0 ? 0 : i - 1, j);
      std::size_t k = n - 1;
      while (times[k] - times[i] > 8) --k;
      std::size_t end = std::max(std::min(i + 1, n - 1), k);
      double v = (s[end] - s[start]) / std::max(times[end] - times[start], 1.0);
      if (std::isnan(v)) v = 0;
      double w = 1.3 / (std::pow(std::max(v, 0.0), 1.6) + 1) + 0.4;
      if (w > 1) w = 1 + (w - 1) * 0.12;
      f[i] = w;
    }
    // Smooths by distance, forwards and then backwards so the lag does not lean one way. Points at
    // the same place take their neighbour's factor; 8 units apart, about 63% of the difference
    // passes.
    for (std::size_t i = 1; i < n; ++i) f[i] = f[i - 1] + (f[i] - f[i - 1]) * (1 - std::exp(-(s[i] - s[i - 1]) / 8));
    for (std::size_t i = n - 1; i-- > 0;) f[i] = f[i + 1] + (f[i] - f[i + 1]) * (1 - std::exp(-(s[i + 1] - s[i]) / 8));
  }
  double tail = 0;
  if (finished && timed) {
    std::size_t k = 0;
    for (std::size_t i = n - 1; i-- > 0;) {
      if (times[i] <= times[n - 1] - 25) {
        k = i;
        break;
      }
    }
    // The distance the pen would cover in 25 ms at its final speed. The next line limits it to 40
    // units and a quarter of the stroke: reach 30 on a stroke of 100 gives a tail of 25.
    double reach = (s[n - 1] - s[k]) / std::max(times[n - 1] - times[k], 1.0) * 25;
    if (std::isnan(reach)) reach = 40;
    tail = std::min({reach, 40.0, 0.25 * s[n - 1]});
    if (tail < 2) tail = 0;
  }
  for (std::size_t i = 0; i < n; ++i) {
    double taper = 1;
    if (tail > 0) taper = 0.15 + 0.85 * std::sin(std::min(1.0, std::max(0.0, (s[n - 1] - s[i]) / tail)) * kPi / 2);
    double swell = 1 + 0.04 * std::exp(-s[i] / 6);
    double factor = taper * swell * f[i];
    // Factor 1 becomes 127.5 and rounds to 128; factors of 2 and more would all give 255.
    out[i] = static_cast<std::uint8_t>(round_half_away(255 * std::clamp(factor / 2, 0.0, 1.0)));
  }
  return out;
}

}  // namespace bc
