#include "outline.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "hypot.hpp"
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

// How many chords flatten a quadratic curve whose second difference is
// (ddx, ddy): ceil(sqrt(dev / tolerance)) within 1..16, dev its largest
// offset from one chord (a quarter of the difference's length). That is
// the least k with ddx² + ddy² ≤ (4·tolerance)²·k⁴; the sum of squares is
// within a few ulps of the squared hypot, so only a value this close to a
// bound is worked out the exact way.
class QuadSteps {
 public:
  QuadSteps() {
    for (int k = 1; k <= kMax; ++k) {
      double b = 4 * kTolerance * k * k;
      lo_[k] = b * b * (1 - kMargin);
      hi_[k] = b * b * (1 + kMargin);
    }
  }

  int operator()(double ddx, double ddy) const {
    double h2 = ddx * ddx + ddy * ddy;
    for (int k = 1; k <= kMax; ++k) {
      if (h2 <= lo_[k]) return k;
      if (h2 <= hi_[k]) return exact(ddx, ddy);
    }
    // Beyond the last bound, or NaN.
    return h2 > hi_[kMax] ? kMax : exact(ddx, ddy);
  }

 private:
  static int exact(double ddx, double ddy) {
    double dev = hypot_exact(ddx, ddy) / 4;
    // Saturated: a curve whose size overflowed gives NaN here.
    return std::max(1, saturate<int>(std::clamp(std::ceil(std::sqrt(dev / kTolerance)), 1.0, 16.0)));
  }

  static constexpr int kMax = 16;
  static constexpr double kMargin = 1e-9;
  double lo_[kMax + 1] = {}, hi_[kMax + 1] = {};
};

const QuadSteps quad_steps;

// The weights of a quadratic curve's points at t = k/steps, k = 1..steps,
// for every count of steps: (1 − t)², 2(1 − t)t and t², each rounded as
// the product it stands for would be.
struct Bernstein {
  double a, b, c;
};

class QuadWeights {
 public:
  QuadWeights() {
    std::size_t at = 0;
    for (int steps = 1; steps <= kMaxSteps; ++steps) {
      first_[steps] = at;
      for (int k = 1; k <= steps; ++k, ++at) {
        double t = static_cast<double>(k) / steps, u = 1 - t;
        w_[at] = {u * u, 2 * u * t, t * t};
      }
    }
  }
  const Bernstein* at(int steps) const { return w_ + first_[steps]; }

 private:
  static constexpr int kMaxSteps = 16;
  Bernstein w_[kMaxSteps * (kMaxSteps + 1) / 2];
  std::size_t first_[kMaxSteps + 1] = {};
};

const QuadWeights kQuadWeights;

// The point at angle a on a circle, by the library's cos and sin.
Pt on_circle(Pt c, double r, double a) { return {c.x + r * std::cos(a), c.y + r * std::sin(a)}; }

// Whether every value within `bound` of v rounds to the f32 f that v rounds
// to: v lies farther than that from the middles between f and its two
// neighbours. Zero, tiny, huge and non-finite values are not judged.
bool same_f32(double v, float f, double bound) {
  float m = std::fabs(f);
  if (!(m > 0x1p-100f && m < 0x1p100f)) return false;
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  std::uint32_t below = u - 1, above = u + 1;
  float a, b;
  std::memcpy(&a, &below, 4);
  std::memcpy(&b, &above, 4);
  // The sums of two neighbouring f32s and their halves are exact in f64.
  double ma = (static_cast<double>(f) + a) / 2, mb = (static_cast<double>(f) + b) / 2;
  double lo = std::min(ma, mb), hi = std::max(ma, mb);
  return v - bound > lo && v + bound < hi;
}

// The polygon being built, as floats in a buffer that keeps its memory
// between outlines (only its first size() values are this polygon's).
class Path {
 public:
  explicit Path(std::vector<float>& buf, std::size_t expect) : buf_(buf) {
    if (buf_.size() < expect) buf_.resize(expect);
  }

  std::size_t size() const { return n_; }

  // A few per run (the curves have their own loop): out of line.
  [[gnu::noinline]] void line_to(Pt p) {
    reserve(2);
    put(p);
  }

  // A quadratic curve from the current point, flattened so that no chord
  // strays more than the tolerance from it.
  void quad_to(Pt c, Pt to) {
    settle();
    int steps = quad_steps(at_.x - 2 * c.x + to.x, at_.y - 2 * c.y + to.y);
    Pt from = at_;
    brush_steps() += static_cast<std::uint64_t>(steps);
    const Bernstein* w = kQuadWeights.at(steps);
    reserve(2 * static_cast<std::size_t>(steps));
    // put(), with the state in locals: a store through the buffer could
    // otherwise be the last vertex itself, as far as the compiler knows.
    float* d = buf_.data() + n_;
    float lx = last_x_, ly = last_y_;
    Pt at = at_;
    for (int k = 0; k < steps; ++k) {
      Pt p{w[k].a * from.x + w[k].b * c.x + w[k].c * to.x, w[k].a * from.y + w[k].b * c.y + w[k].c * to.y};
      float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
      if (lx == x && ly == y) continue;
      d[0] = x;
      d[1] = y;
      d += 2;
      lx = x;
      ly = y;
      at = p;
    }
    n_ = static_cast<std::size_t>(d - buf_.data());
    last_x_ = lx;
    last_y_ = ly;
    at_ = at;
  }

  // The Canvas arc(): a line to the start point, then around the centre.
  // Anticlockwise on screen means a falling angle (y points down); a sweep
  // of 2π or more draws the whole circle, back to its start point. Two per
  // run: kept out of line, the module stays small.
  //
  // Every vertex is the f32 of c + r·(cos a, sin a) for its angle a, as the
  // library's cos and sin give it. The points go round by a rotation of one
  // step instead (a few ulps off those), and a coordinate whose f32 could
  // differ, one whose value lies too near the middle between two f32s, is
  // computed the library's way after all: so the vertices are the same to
  // the bit, at a fraction of the cost. The zigzags' caps are most of their
  // outlines.
  [[gnu::noinline]] void arc(Pt c, double r, double start, double end, bool anticlockwise) {
    double sweep = anticlockwise ? start - end : end - start;
    if (sweep >= kTwoPi) {
      sweep = kTwoPi;
    } else {
      sweep = std::fmod(sweep, kTwoPi);
      if (sweep < 0) sweep += kTwoPi;
    }
    double ck = std::cos(start), sk = std::sin(start);
    line_to({c.x + r * ck, c.y + r * sk});
    if (sweep == 0 || r <= 0) return;
    double step = r > kTolerance ? 2 * std::acos(1 - kTolerance / r) : kPi / 2;
    int steps = std::max(2, saturate<int>(std::clamp(std::ceil(sweep / step), 2.0, 64.0)));
    double dir = anticlockwise ? -1 : 1;
    brush_steps() += static_cast<std::uint64_t>(steps);
    auto angle = [&](int k) { return start + dir * sweep * k / steps; };
    // The rotation: cos and sin of the start and of one step, each within
    // an ulp, so that after 64 steps the pair is within 1e-13 of the
    // library's at the step's own angle (that angle rounded included). The
    // bound below allows a hundred times that, and the rounding of r·cos
    // and of the sum.
    double d = dir * sweep / steps;
    if (!(d == step_angle_)) {
      // Most caps of a stroke turn by the same step.
      step_angle_ = d;
      step_cos_ = std::cos(d);
      step_sin_ = std::sin(d);
    }
    double cd = step_cos_, sd = step_sin_;
    double bound_x = r * 1e-11 + (std::fabs(c.x) + r) * 1e-15;
    double bound_y = r * 1e-11 + (std::fabs(c.y) + r) * 1e-15;
    bool finite = std::isfinite(bound_x) && std::isfinite(bound_y) && std::isfinite(cd) && std::isfinite(sd);
    // The vertex last put by the rotation, whose point the next curve may start from.
    int rotated = 0;
    for (int k = 1; k <= steps; ++k) {
      double cn = ck * cd - sk * sd, sn = sk * cd + ck * sd;
      ck = cn;
      sk = sn;
      Pt p{c.x + r * ck, c.y + r * sk};
      float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
      if (!finite || !same_f32(p.x, x, bound_x) || !same_f32(p.y, y, bound_y)) {
        p = on_circle(c, r, angle(k));
        x = static_cast<float>(p.x);
        y = static_cast<float>(p.y);
        if (last_x_ == x && last_y_ == y) continue;
        reserve(2);
        put(p);
        rotated = 0;
        continue;
      }
      if (last_x_ == x && last_y_ == y) continue;
      reserve(2);
      float* out = buf_.data() + n_;
      out[0] = x;
      out[1] = y;
      n_ += 2;
      last_x_ = x;
      last_y_ = y;
      rotated = k;
      at_ = p;
    }
    // The current point is to be the library's: worked out if a curve
    // starts from it before another vertex is put.
    if (rotated != 0) pending_ = {c, r, angle(rotated), true};
  }

 private:
  // Room for n more values.
  void reserve(std::size_t n) {
    if (n_ + n > buf_.size()) buf_.resize(2 * buf_.size() + n + 64);
  }

  // A vertex unless it repeats the last one, within reserved room.
  void put(Pt p) {
    float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
    if (last_x_ == x && last_y_ == y) return;
    float* d = buf_.data() + n_;
    d[0] = x;
    d[1] = y;
    n_ += 2;
    last_x_ = x;
    last_y_ = y;
    at_ = p;
    pending_.due = false;
  }

  void settle() {
    if (!pending_.due) return;
    at_ = on_circle(pending_.c, pending_.r, pending_.a);
    pending_.due = false;
  }

  std::vector<float>& buf_;
  std::size_t n_ = 0;
  // The last vertex; NaN until the first, which no vertex equals.
  float last_x_ = NAN, last_y_ = NAN;
  Pt at_{0, 0};
  // The angle on an arc whose point at_ stands in for.
  struct Pending {
    Pt c;
    double r, a;
    bool due;
  } pending_{{0, 0}, 0, 0, false};
  // cos and sin of the last arc's step; NaN: none yet.
  double step_angle_ = NAN, step_cos_ = 1, step_sin_ = 0;
};

// A turn of more than 120° at point i, measured beyond the points that lie
// within its radius.
bool sharp_turn(const Pt* p, std::size_t n, double r, std::size_t i) {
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

namespace {

void radii_into(const float* pts, std::size_t n, double size, double* out) {
  double r = size / 2;
  double fast = std::max(1.0, 6 * size);
  if (std::isnan(fast)) fast = 1;
  double p = 0.7;
  for (std::size_t i = 0; i < n; ++i) {
    double d = i == 0 ? 0
                      : hypot_exact(static_cast<double>(pts[2 * i]) - pts[2 * i - 2],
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
}

// Buffers of the outline kept between calls, so that an outline allocates
// nothing once they have grown to the longest stroke seen.
struct Scratch {
  std::vector<Pt> p, left, right;
  std::vector<double> r;
  std::vector<std::size_t> starts;
  std::vector<Pt> firsts;
  std::vector<float> poly;
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

template <typename T>
T* sized(std::vector<T>& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
  return v.data();
}

// One outline without sharp turns over points from..to (inclusive): both
// edges as curves through the midpoints, each starting and ending with a
// straight half segment so that the first and last bends are the same curve
// on either side, and round caps. It begins and ends at its first left
// point, which it returns.
Pt outline_run(Path& path, Scratch& sc, const Pt* all, const double* radii, std::size_t from, std::size_t to) {
  std::size_t m = to - from + 1;
  const Pt* p = all + from;
  const double* r = radii + from;
  Pt* left = sized(sc.left, m);
  Pt* right = sized(sc.right, m);
  // The normal of each point from its neighbours within the run; a chord of
  // length 0 keeps the previous normal. Only the two ends need its angle.
  Pt cur{0, -1}, first{0, -1};
  for (std::size_t i = 0; i < m; ++i) {
    std::size_t a = i == 0 ? 0 : i - 1;
    std::size_t b = std::min(m - 1, i + 1);
    double dx = p[b].x - p[a].x, dy = p[b].y - p[a].y;
    double len = hypot_exact(dx, dy);
    if (len > 0) cur = {-dy / len, dx / len};
    if (i == 0) first = cur;
    left[i] = {p[i].x + cur.x * r[i], p[i].y + cur.y * r[i]};
    right[i] = {p[i].x - cur.x * r[i], p[i].y - cur.y * r[i]};
  }
  auto dir = [](Pt n) { return std::atan2(n.y, n.x) - kPi / 2; };
  path.line_to(left[0]);
  if (m > 2) path.line_to(mid(left[0], left[1]));
  for (std::size_t i = 1; i + 1 < m; ++i) path.quad_to(left[i], mid(left[i], left[i + 1]));
  path.line_to(left[m - 1]);
  double a_end = dir(cur);
  path.arc(p[m - 1], r[m - 1], a_end + kPi / 2, a_end - kPi / 2, true);
  if (m > 2) path.line_to(mid(right[m - 1], right[m - 2]));
  for (std::size_t i = m - 2; i >= 1; --i) path.quad_to(right[i], mid(right[i], right[i - 1]));
  path.line_to(right[0]);
  double a0 = dir(first);
  path.arc(p[0], r[0], a0 - kPi / 2, a0 + kPi / 2, true);
  return left[0];
}

// The polygon into sc.poly; its length in floats.
std::size_t outline_into(Scratch& sc, const float* points, std::size_t n, const double* r) {
  Path path(sc.poly, n * 6 + 64);
  if (n == 0) return 0;
  Pt* p = sized(sc.p, n);
  for (std::size_t i = 0; i < n; ++i) p[i] = {points[2 * i], points[2 * i + 1]};
  if (n == 1) {
    path.arc(p[0], r[0], 0, kTwoPi, false);
    return path.size();
  }
  // A sharp turn splits the stroke into runs that meet there, each with its
  // round caps: one outline bent back on itself crosses its own edges, and
  // the fill leaves gaps where it does.
  std::vector<std::size_t>& starts = sc.starts;
  starts.assign(1, 0);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (sharp_turn(p, n, r[i], i)) starts.push_back(i);
  }
  // One polygon holds them all: each run begins and ends at its first
  // vertex, the next run is reached by a line from there, and after the
  // last the same lines are walked back, so they enclose nothing.
  std::vector<Pt>& firsts = sc.firsts;
  firsts.clear();
  for (std::size_t k = 0; k < starts.size(); ++k) {
    firsts.push_back(outline_run(path, sc, p, r, starts[k], k + 1 < starts.size() ? starts[k + 1] : n - 1));
  }
  for (std::size_t k = firsts.size() - 1; k-- > 0;) path.line_to(firsts[k]);
  return path.size();
}

}  // namespace

std::vector<double> radii_v1(const float* pts, std::size_t n, double size) {
  std::vector<double> out(n);
  radii_into(pts, n, size, out.data());
  return out;
}

std::vector<float> outline_polygon(const float* points, std::size_t n, const std::vector<double>& r) {
  Scratch& sc = scratch();
  std::size_t len = outline_into(sc, points, n, r.data());
  return std::vector<float>(sc.poly.begin(), sc.poly.begin() + static_cast<std::ptrdiff_t>(len));
}

std::span<const float> outline_v1_view(const float* points, std::size_t n, double size, bool constant) {
  if (!std::isfinite(size)) size = 0;
  Scratch& sc = scratch();
  double* r = sized(sc.r, n);
  if (constant)
    std::fill(r, r + n, size / 2);
  else
    radii_into(points, n, size, r);
  std::size_t len = outline_into(sc, points, n, r);
  return {sc.poly.data(), len};
}

std::vector<float> outline_v1(const std::vector<float>& points, double size, bool constant) {
  std::span<const float> v = outline_v1_view(points.data(), points.size() / 2, size, constant);
  return std::vector<float>(v.begin(), v.end());
}

}  // namespace bc
