#include "outline.hpp"

#include <algorithm>
#include <cmath>

#include "saturate.hpp"
#include "work.hpp"

namespace bc {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// Largest distance of a flattened arc or curve from the true one.
constexpr double kTolerance = 0.05;

struct Pt {
  double x, y;
};

Pt mid(Pt a, Pt b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

class Path {
 public:
  explicit Path(std::vector<float>& out) : out_(out) {}

  void line_to(Pt p) {
    std::size_t n = out_.size();
    float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
    if (n >= 2 && out_[n - 2] == x && out_[n - 1] == y) return;
    out_.push_back(x);
    out_.push_back(y);
    at_ = p;
  }

  // A quadratic curve from the current point, flattened so that no chord
  // strays more than the tolerance from it.
  void quad_to(Pt c, Pt to) {
    double ddx = at_.x - 2 * c.x + to.x, ddy = at_.y - 2 * c.y + to.y;
    double dev = std::hypot(ddx, ddy) / 4;  // largest offset of one chord
    // Saturated: a curve whose size overflowed gives NaN here.
    int steps = std::max(1, saturate<int>(std::clamp(std::ceil(std::sqrt(dev / kTolerance)), 1.0, 16.0)));
    Pt from = at_;
    brush_steps() += static_cast<std::uint64_t>(steps);
    for (int k = 1; k <= steps; ++k) {
      double t = static_cast<double>(k) / steps, u = 1 - t;
      line_to({u * u * from.x + 2 * u * t * c.x + t * t * to.x, u * u * from.y + 2 * u * t * c.y + t * t * to.y});
    }
  }

  // The Canvas arc(): a line to the start point, then around the centre.
  // Anticlockwise on screen means a falling angle (y points down); a sweep
  // of 2π or more draws the whole circle, back to its start point.
  void arc(Pt c, double r, double start, double end, bool anticlockwise) {
    double sweep = anticlockwise ? start - end : end - start;
    if (sweep >= kTwoPi) {
      sweep = kTwoPi;
    } else {
      sweep = std::fmod(sweep, kTwoPi);
      if (sweep < 0) sweep += kTwoPi;
    }
    line_to({c.x + r * std::cos(start), c.y + r * std::sin(start)});
    if (sweep == 0 || r <= 0) return;
    double step = r > kTolerance ? 2 * std::acos(1 - kTolerance / r) : kPi / 2;
    int steps = std::max(2, saturate<int>(std::clamp(std::ceil(sweep / step), 2.0, 64.0)));
    double dir = anticlockwise ? -1 : 1;
    brush_steps() += static_cast<std::uint64_t>(steps);
    for (int k = 1; k <= steps; ++k) {
      double a = start + dir * sweep * k / steps;
      line_to({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
  }

 private:
  std::vector<float>& out_;
  Pt at_{0, 0};
};

// A turn of more than 120° at point i, measured beyond the points that lie
// within its radius.
bool sharp_turn(const std::vector<Pt>& p, double r, std::size_t i) {
  std::size_t n = p.size();
  if (i == 0 || i + 1 >= n) return false;
  auto within = [&](std::size_t j) {
    double dx = p[j].x - p[i].x, dy = p[j].y - p[i].y;
    return dx * dx + dy * dy < r * r;
  };
  std::size_t back = i - 1;
  while (back > 0 && i - back < 16 && within(back)) --back;
  std::size_t fwd = i + 1;
  while (fwd < n - 1 && fwd - i < 16 && within(fwd)) ++fwd;
  double ix = p[i].x - p[back].x, iy = p[i].y - p[back].y;
  double ox = p[fwd].x - p[i].x, oy = p[fwd].y - p[i].y;
  double d = ix * ox + iy * oy;
  return d < 0 && 4 * d * d > (ix * ix + iy * iy) * (ox * ox + oy * oy);
}

}  // namespace

std::vector<double> radii_v1(const float* pts, std::size_t n, double size) {
  double r = size / 2;
  double fast = std::max(1.0, 6 * size);
  if (std::isnan(fast)) fast = 1;
  std::vector<double> out(n);
  double p = 0.7;
  for (std::size_t i = 0; i < n; ++i) {
    double d = i == 0 ? 0
                      : std::hypot(static_cast<double>(pts[2 * i]) - pts[2 * i - 2],
                                   static_cast<double>(pts[2 * i + 1]) - pts[2 * i - 1]);
    p += ((1 - std::min(1.0, d / fast)) - p) * 0.35;
    out[i] = r * (0.4 + 0.6 * p);
  }
  std::size_t t = n == 0 ? 0 : std::min<std::size_t>(6, (n - 1) / 2);
  for (std::size_t k = 0; k < t; ++k) {
    double f = 0.35 + 0.65 * static_cast<double>(k + 1) / static_cast<double>(t + 1);
    out[k] *= f;
    out[n - 1 - k] *= f;
  }
  return out;
}

namespace {

// One outline without sharp turns over points from..to (inclusive): both
// edges as curves through the midpoints, each starting and ending with a
// straight half segment so that the first and last bends are the same curve
// on either side, and round caps. It begins and ends at its first left
// point, which it returns.
Pt outline_run(Path& path, const std::vector<Pt>& all, const std::vector<double>& radii, std::size_t from, std::size_t to) {
  std::size_t m = to - from + 1;
  const Pt* p = all.data() + from;
  const double* r = radii.data() + from;
  // The normal of each point from its neighbours within the run; a chord of
  // length 0 keeps the previous normal.
  std::vector<Pt> nrm(m), left(m), right(m);
  Pt cur{0, -1};
  for (std::size_t i = 0; i < m; ++i) {
    std::size_t a = i == 0 ? 0 : i - 1;
    std::size_t b = std::min(m - 1, i + 1);
    double dx = p[b].x - p[a].x, dy = p[b].y - p[a].y;
    double len = std::hypot(dx, dy);
    if (len > 0) cur = {-dy / len, dx / len};
    nrm[i] = cur;
    left[i] = {p[i].x + cur.x * r[i], p[i].y + cur.y * r[i]};
    right[i] = {p[i].x - cur.x * r[i], p[i].y - cur.y * r[i]};
  }
  auto dir = [&](std::size_t i) { return std::atan2(nrm[i].y, nrm[i].x) - kPi / 2; };
  path.line_to(left[0]);
  if (m > 2) path.line_to(mid(left[0], left[1]));
  for (std::size_t i = 1; i + 1 < m; ++i) path.quad_to(left[i], mid(left[i], left[i + 1]));
  path.line_to(left[m - 1]);
  double a_end = dir(m - 1);
  path.arc(p[m - 1], r[m - 1], a_end + kPi / 2, a_end - kPi / 2, true);
  if (m > 2) path.line_to(mid(right[m - 1], right[m - 2]));
  for (std::size_t i = m - 2; i >= 1; --i) path.quad_to(right[i], mid(right[i], right[i - 1]));
  path.line_to(right[0]);
  double a0 = dir(0);
  path.arc(p[0], r[0], a0 - kPi / 2, a0 + kPi / 2, true);
  return left[0];
}

}  // namespace

std::vector<float> outline_polygon(const float* points, std::size_t n, const std::vector<double>& r) {
  std::vector<float> out;
  if (n == 0) return out;
  out.reserve(n * 6 + 64);
  Path path(out);
  std::vector<Pt> p(n);
  for (std::size_t i = 0; i < n; ++i) p[i] = {points[2 * i], points[2 * i + 1]};
  if (n == 1) {
    path.arc(p[0], r[0], 0, kTwoPi, false);
    return out;
  }
  // A sharp turn splits the stroke into runs that meet there, each with its
  // round caps: one outline bent back on itself crosses its own edges, and
  // the fill leaves gaps where it does.
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (sharp_turn(p, r[i], i)) starts.push_back(i);
  }
  // One polygon holds them all: each run begins and ends at its first
  // vertex, the next run is reached by a line from there, and after the
  // last the same lines are walked back, so they enclose nothing.
  std::vector<Pt> firsts;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    firsts.push_back(outline_run(path, p, r, starts[k], k + 1 < starts.size() ? starts[k + 1] : n - 1));
  }
  for (std::size_t k = firsts.size() - 1; k-- > 0;) path.line_to(firsts[k]);
  return out;
}

std::vector<float> outline_v1(const std::vector<float>& points, double size, bool constant) {
  if (!std::isfinite(size)) size = 0;
  std::size_t n = points.size() / 2;
  std::vector<double> r = constant ? std::vector<double>(n, size / 2) : radii_v1(points.data(), n, size);
  return outline_polygon(points.data(), n, r);
}

}  // namespace bc
