#include "shape.hpp"

#include <algorithm>
#include <cmath>

#include "fit.hpp"
#include "ink.hpp"
#include "round.hpp"
#include "saturate.hpp"
#include "work.hpp"

namespace bc {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCornerTurn = 0.3572123903134611;  // 1 − cos 50°
constexpr double kCornerReach = 4;                  // arc to the points a turn is measured from
constexpr double kCurveStep = 2;                    // spline points per unit of chord: one per 2
constexpr double kSampleStep = 0.7;
constexpr double kLineSigma = 3, kLineReach = 9;
constexpr double kWindow = 40;  // arc of one fitting window
// Shortest last window: beyond the end's smoothing reach (9) and the three
// samples (2.1) a tangent is taken from.
constexpr double kLastWindowMin = 12;
constexpr double kFlatStep = 1.5;
constexpr double kBodySigma = 12, kBodyReach = 36;
constexpr double kTailMax = 40;
constexpr double kSettleBack = 36;
// Work grows with the arc (a sample every 0.7 units): a stroke longer than
// this is no stroke drawn on a 1600 × 900 page and gets no shape.
constexpr double kMaxArc = 50'000;

Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
double dist(Vec a, Vec b) {
  double dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

// exp(−d²/2σ²) for 0 ≤ d ≤ reach from a table, linearly between entries
// 1/32 unit apart (within 4·10⁻⁶ of the exact value for σ ≥ 3).
class Gauss {
 public:
  static constexpr double kPerUnit = 32;

  Gauss(double sigma, double reach) : sigma_(sigma) {
    std::size_t n = saturate<std::size_t>(std::ceil(reach * kPerUnit)) + 2;
    table_.resize(n);
    step_.resize(n - 1);
    limit_ = static_cast<double>(n - 1);
    for (std::size_t i = 0; i < n; ++i) {
      double d = static_cast<double>(i) / kPerUnit;
      table_[i] = std::exp(-d * d / (2 * sigma * sigma));
    }
    for (std::size_t i = 0; i + 1 < n; ++i) step_[i] = table_[i + 1] - table_[i];
  }
  double operator()(double d) const { return View(*this)(d); }

  // The same function over the table's own memory, for the inner loops:
  // held in locals, the table's address is not read again per value.
  class View {
   public:
    explicit View(const Gauss& g) : g_(g), table_(g.table_.data()), step_(g.step_.data()), limit_(g.limit_) {}
    double operator()(double d) const {
      double x = std::fabs(d) * kPerUnit;
      if (!(x < limit_)) return g_.beyond(d);
      // 0 ≤ x < limit here: the entry is within the table.
      auto i = static_cast<std::uint32_t>(x);
      double t = x - static_cast<double>(i);
      return table_[i] + step_[i] * t;
    }
    // The same for |d| ≤ the reach the table was made for, given in table
    // steps (d·kPerUnit): no test and no call in the loop, so the sums stay
    // in registers.
    double within_steps(double d_steps) const {
      double x = std::fabs(d_steps);
      auto i = static_cast<std::uint32_t>(x);
      double t = x - static_cast<double>(i);
      return table_[i] + step_[i] * t;
    }

   private:
    const Gauss& g_;
    const double* table_;
    const double* step_;
    double limit_;
  };

 private:
  // Beyond the table (never within the smoothing windows): out of line, so
  // that the loops it sits in stay small.
  [[gnu::noinline]] double beyond(double d) const { return std::exp(-d * d / (2 * sigma_ * sigma_)); }

  double sigma_;
  double limit_ = 0;
  std::vector<double> table_, step_;  // step_[i] = table_[i + 1] − table_[i]
};

// Two sums over windows [a0, a1) and [b0, b1) of one sequence in one pass:
// each window is summed in ascending order, as it would be alone, but where
// they overlap both run in the same loop (range_a and range_b add a stretch
// of one window, both the stretch they share to each). A sum is a chain of
// additions that waits on itself; two chains side by side run twice as fast.
template <typename RangeA, typename RangeB, typename Both>
void two_windows(std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1, RangeA range_a, RangeB range_b,
                 Both both) {
  std::size_t lo = std::max(a0, b0), hi = std::min(a1, b1);
  if (lo >= hi) {
    range_a(a0, a1);
    range_b(b0, b1);
    return;
  }
  range_a(a0, lo);
  range_b(b0, lo);
  both(lo, hi);
  range_a(hi, a1);
  range_b(hi, b1);
}

Vec lerp(Vec a, Vec b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
Vec unit(Vec a) {
  double l = std::sqrt(a.x * a.x + a.y * a.y);
  return l > 0 ? Vec{a.x / l, a.y / l} : Vec{0, 0};
}

std::vector<double> cumulative(const std::vector<Vec>& p, std::size_t a, std::size_t b) {
  std::vector<double> s(b - a + 1, 0);
  for (std::size_t i = a + 1; i <= b; ++i) s[i - a] = s[i - a - 1] + dist(p[i], p[i - 1]);
  return s;
}

// The value of ys at position x of the increasing xs, linearly.
double interp(const std::vector<double>& xs, const std::vector<double>& ys, double x) {
  if (x <= xs.front()) return ys.front();
  if (x >= xs.back()) return ys.back();
  std::size_t hi = static_cast<std::size_t>(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin());
  std::size_t lo = hi - 1;
  double span = xs[hi] - xs[lo];
  double t = span > 0 ? (x - xs[lo]) / span : 0;
  return ys[lo] + (ys[hi] - ys[lo]) * t;
}

// interp over xs[0..n) and ys[0..n) for positions that mostly rise: the
// search goes on from where the last one ended (the same answer as interp).
class RisingInterp {
 public:
  RisingInterp(const double* xs, const double* ys, std::size_t n) : xs_(xs), ys_(ys), n_(n) {}
  double operator()(double x) {
    if (x <= xs_[0]) return ys_[0];
    if (x >= xs_[n_ - 1]) return ys_[n_ - 1];
    // The first xs above x, as upper_bound finds it.
    while (xs_[hi_] <= x) ++hi_;
    while (hi_ > 1 && xs_[hi_ - 1] > x) --hi_;
    std::size_t lo = hi_ - 1;
    double span = xs_[hi_] - xs_[lo];
    double t = span > 0 ? (x - xs_[lo]) / span : 0;
    return ys_[lo] + (ys_[hi_] - ys_[lo]) * t;
  }

 private:
  const double* xs_;
  const double* ys_;
  std::size_t n_;
  std::size_t hi_ = 1;
};

std::vector<double> turns(const std::vector<Vec>& p, const std::vector<double>& s) {
  std::size_t n = p.size();
  std::vector<double> turn(n, 0);
  std::size_t a = 0, c = 0;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    while (a + 1 < i && s[i] - s[a + 1] >= kCornerReach) ++a;
    std::size_t back = s[i] - s[a] >= kCornerReach ? a : 0;
    if (c <= i) c = i + 1;
    while (c + 1 < n && s[c] - s[i] < kCornerReach) ++c;
    Vec u = sub(p[i], p[back]), v = sub(p[c], p[i]);
    double lu = std::sqrt(u.x * u.x + u.y * u.y), lv = std::sqrt(v.x * v.x + v.y * v.y);
    if (lu > 0 && lv > 0) turn[i] = 1 - (u.x * v.x + u.y * v.y) / (lu * lv);
  }
  return turn;
}

std::vector<bool> corners_of(const std::vector<Vec>& p, const std::vector<double>& s) {
  std::size_t n = p.size();
  std::vector<double> turn = turns(p, s);
  std::vector<bool> corner(n, false);
  for (std::size_t i = 1; i + 1 < n; ++i)
    corner[i] = turn[i] > kCornerTurn && turn[i] >= 3 * turn[i - 1] && turn[i] >= 3 * turn[i + 1];
  return corner;
}

// A point of the centripetal Catmull–Rom segment p1 → p2 (Barry–Goldman).
Vec catmull(Vec p0, Vec p1, Vec p2, Vec p3, double t0, double t1, double t2, double t3, double t) {
  auto mix = [](Vec a, Vec b, double ta, double tb, double tt) {
    double w = (tt - ta) / (tb - ta);
    return Vec{a.x + (b.x - a.x) * w, a.y + (b.y - a.y) * w};
  };
  Vec a1 = mix(p0, p1, t0, t1, t);
  Vec a2 = mix(p1, p2, t1, t2, t);
  Vec a3 = mix(p2, p3, t2, t3, t);
  Vec b1 = mix(a1, a2, t0, t2, t);
  Vec b2 = mix(a2, a3, t1, t3, t);
  return mix(b1, b2, t1, t2, t);
}

double knot(Vec a, Vec b) { return std::sqrt(std::max(dist(a, b), 1e-6)); }

struct Curve {
  std::vector<Vec> p;
  std::vector<double> src;
  std::vector<std::size_t> at;  // index of each source point in p
};

Curve centre_line(const std::vector<Vec>& P, const std::vector<bool>& corner) {
  std::size_t n = P.size();
  Curve c;
  c.at.assign(n, 0);
  c.p.push_back(P[0]);
  c.src.push_back(0);
  auto scaled = [](Vec a, double ka, Vec b, double kb, Vec d, double kd) {
    return Vec{a.x * ka + b.x * kb + d.x * kd, a.y * ka + b.y * kb + d.y * kd};
  };
  for (std::size_t i = 0; i + 1 < n; ++i) {
    Vec p1 = P[i], p2 = P[i + 1];
    Vec p0, p3;
    if (i == 0)
      p0 = n >= 3 && !corner[1] ? scaled(P[0], 3, P[1], -3, P[2], 1) : scaled(P[0], 2, P[1], -1, P[1], 0);
    else if (corner[i])
      p0 = scaled(P[i], 2, P[i + 1], -1, P[i], 0);
    else
      p0 = P[i - 1];
    if (i + 2 == n)
      p3 = n >= 3 && !corner[i] ? scaled(P[n - 1], 3, P[n - 2], -3, P[n - 3], 1) : scaled(P[n - 1], 2, P[n - 2], -1, P[n - 1], 0);
    else if (corner[i + 1])
      p3 = scaled(P[i + 1], 2, P[i], -1, P[i], 0);
    else
      p3 = P[i + 2];
    double t0 = 0, t1 = knot(p0, p1), t2 = t1 + knot(p1, p2), t3 = t2 + knot(p2, p3);
    double chord = dist(p1, p2);
    // The arc is bounded before this runs, and so is the sum of these.
    std::size_t m = std::max<std::size_t>(1, saturate<std::size_t>(std::ceil(chord / kCurveStep)));
    brush_steps() += m;
    for (std::size_t k = 1; k < m; ++k) {
      double f = static_cast<double>(k) / static_cast<double>(m);
      c.p.push_back(catmull(p0, p1, p2, p3, t0, t1, t2, t3, t1 + (t2 - t1) * f));
      c.src.push_back(static_cast<double>(i) + f);
    }
    c.p.push_back(p2);
    c.src.push_back(static_cast<double>(i + 1));
    c.at[i + 1] = c.p.size() - 1;
  }
  return c;
}

// The body's Gaussian over arc: each value becomes the weighted mean of the
// values within min(reach, arc to either end), so both ends stay fixed.
// Neighbouring values go in pairs (two_windows).
class BodySmoothing {
 public:
  BodySmoothing(const std::vector<double>& v, const std::vector<double>& s) : v_(v), s_(s), total_(s.back()) {
    // The arc in table steps for the weights: scaling by a power of two is
    // exact, so |32·a − 32·b| is 32·|a − b| to the bit.
    scaled_.resize(s.size());
    for (std::size_t j = 0; j < s.size(); ++j) scaled_[j] = s[j] * Gauss::kPerUnit;
  }

  std::vector<double> run() {
    std::size_t n = v_.size();
    std::vector<double> out(v_);
    for (std::size_t i = 0; i < n; ++i) {
      Sum a{i}, b{i + 1};
      if (!window(a)) continue;
      if (i + 1 < n && window(b)) {
        two_windows(
            a.lo, a.hi, b.lo, b.hi, [&](std::size_t j0, std::size_t j1) { add(a, j0, j1); },
            [&](std::size_t j0, std::size_t j1) { add(b, j0, j1); }, [&](std::size_t j0, std::size_t j1) { both(a, b, j0, j1); });
        out[i] = a.acc / a.sum;
        out[i + 1] = b.acc / b.sum;
        ++i;
        continue;
      }
      add(a, a.lo, a.hi);
      out[i] = a.acc / a.sum;
    }
    return out;
  }

 private:
  struct Sum {
    std::size_t i, lo = 0, hi = 0;
    double si = 0, acc = 0, sum = 0;
  };

  // The window of value i: from the first j with s[i] − s[j] ≤ w to the
  // first j after i with s[j] − s[i] > w, found from the last window on.
  [[gnu::noinline]] bool window(Sum& m) {
    const std::vector<double>& s = s_;
    std::size_t i = m.i;
    double w = std::min({kBodyReach, s[i] - s[0], total_ - s[i]});
    if (!(w > 0)) return false;
    while (s[i] - s[lo_] > w) ++lo_;
    while (lo_ > 0 && s[i] - s[lo_ - 1] <= w) --lo_;
    if (hi_ < lo_) hi_ = lo_;
    while (hi_ < s.size() && s[hi_] - s[i] <= w) ++hi_;
    while (hi_ > lo_ && s[hi_ - 1] - s[i] > w) --hi_;
    m.lo = lo_;
    m.hi = hi_;
    m.si = s[i];
    return true;
  }

  // Values j0..j1 into one sum, in order.
  [[gnu::noinline]] void add(Sum& m, std::size_t j0, std::size_t j1) const {
    const Gauss::View gauss(gauss_);
    const double *s = scaled_.data(), *v = v_.data();
    double acc = m.acc, sum = m.sum, si = m.si * Gauss::kPerUnit;
    // Every j of a window lies within the reach of i.
    for (std::size_t j = j0; j < j1; ++j) {
      double g = gauss.within_steps(si - s[j]);
      acc = acc + v[j] * g;
      sum += g;
    }
    m.acc = acc;
    m.sum = sum;
  }

  // Values j0..j1 into both sums, each in order: most of the smoothing.
  [[gnu::noinline]] void both(Sum& a, Sum& b, std::size_t j0, std::size_t j1) const {
    const Gauss::View gauss(gauss_);
    const double *s = scaled_.data(), *v = v_.data();
    double a_acc = a.acc, a_sum = a.sum, a_si = a.si * Gauss::kPerUnit;
    double b_acc = b.acc, b_sum = b.sum, b_si = b.si * Gauss::kPerUnit;
    for (std::size_t j = j0; j < j1; ++j) {
      const double sj = s[j], vj = v[j];
      double ga = gauss.within_steps(a_si - sj), gb = gauss.within_steps(b_si - sj);
      a_acc = a_acc + vj * ga;
      a_sum += ga;
      b_acc = b_acc + vj * gb;
      b_sum += gb;
    }
    a.acc = a_acc;
    a.sum = a_sum;
    b.acc = b_acc;
    b.sum = b_sum;
  }

  static const Gauss gauss_;
  const std::vector<double>& v_;
  const std::vector<double>& s_;
  std::vector<double> scaled_;  // s · kPerUnit
  double total_;
  std::size_t lo_ = 0, hi_ = 0;
};

const Gauss BodySmoothing::gauss_(kBodySigma, kBodyReach);

// Resampled every 0.7 units of arc; the last sample is the piece's end.
std::vector<Vec> resample(const std::vector<Vec>& p, std::size_t a, std::size_t b, const std::vector<double>& s,
                          std::vector<double>& sa) {
  double total = s.back();
  std::vector<Vec> out;
  sa.clear();
  // The arc is bounded before this runs: so is the count.
  std::size_t expect = count_of(total / kSampleStep + 2, std::size_t{1} << 20);
  out.reserve(expect);
  sa.reserve(expect);
  std::size_t seg = a;
  for (std::size_t k = 0;; ++k) {
    double at = kSampleStep * static_cast<double>(k);
    if (k > 0 && total - at < kSampleStep / 2) break;
    ++brush_steps();
    while (seg + 1 < b && s[seg + 1 - a] < at) ++seg;
    double span = s[seg + 1 - a] - s[seg - a];
    double t = span > 0 ? (at - s[seg - a]) / span : 0;
    out.push_back(lerp(p[seg], p[seg + 1], std::clamp(t, 0.0, 1.0)));
    sa.push_back(at);
  }
  out.push_back(p[b]);
  sa.push_back(total);
  return out;
}

// The Gaussian of the resampled line (σ = 3 over min(9, arc to either
// end)). The samples lie 0.7 apart but for the last one, so the weights of
// the others go by their distance in samples.
class LineSmoothing {
 public:
  LineSmoothing(const std::vector<Vec>& p, const std::vector<double>& sa, std::vector<Vec>& out)
      : p_(p), sa_(sa), out_(out), last_(p.size() - 1), total_(sa[last_]) {}

  // In pairs, as two_windows sums them: most pairs are two whole windows
  // one sample apart, and that loop is written out.
  void run() {
    const std::vector<Vec>& p = p_;
    for (std::size_t i = 1; i < last_; i += 2) {
      Sum a = window(i);
      if (i + 1 >= last_) {
        add(a, a.a, a.b);
        finish(a);
        continue;
      }
      Sum b = window(i + 1);
      if (a.whole && b.whole && b.a == a.a + 1 && b.b == a.b + 1) {
        const double* ga = kW.sym + kSym - a.i + a.a;  // ga[j - a.a]: the weight of sample j for i
        const double* gb = ga - 1;                     // and for i + 1
        double ax = 0, ay = 0, bx = 0, by = 0;
        ax += p[a.a].x * ga[0];
        ay += p[a.a].y * ga[0];
        for (std::size_t j = a.a + 1; j < a.b; ++j) {
          double px = p[j].x, py = p[j].y, wa = ga[j - a.a], wb = gb[j - a.a];
          ax += px * wa;
          ay += py * wa;
          bx += px * wb;
          by += py * wb;
        }
        double wb = gb[a.b - a.a];
        bx += p[a.b].x * wb;
        by += p[a.b].y * wb;
        a.x = ax;
        a.y = ay;
        b.x = bx;
        b.y = by;
      } else {
        // Near the ends: one after the other.
        add(a, a.a, a.b);
        add(b, b.a, b.b);
      }
      finish(a);
      finish(b);
    }
  }

 private:
  static constexpr std::size_t kSym = 13;
  struct Weights {
    double by_step[kSym + 1];  // exp(−d²/2σ²) at d = 0.7·k
    // The sum of a whole window's weights, k samples either side, added up
    // in the order the window adds them (so it is the same number).
    double by_window[kSym + 1];
    double sym[2 * kSym + 1];  // by_step by signed distance: sym[kSym + d]
    Weights() {
      for (std::size_t k = 0; k <= kSym; ++k) {
        double d = static_cast<double>(k) * kSampleStep;
        by_step[k] = std::exp(-d * d / (2 * kLineSigma * kLineSigma));
      }
      for (std::size_t k = 0; k <= kSym; ++k) {
        double sum = 0;
        for (std::size_t j = 0; j <= 2 * k; ++j) sum += by_step[j > k ? j - k : k - j];
        by_window[k] = sum;
      }
      for (std::size_t d = 0; d <= kSym; ++d) sym[kSym + d] = sym[kSym - d] = by_step[d];
    }
  };
  static const Weights kW;
  static const Gauss gauss_;

  struct Sum {
    std::size_t i, a, b;  // the sample and its window [a, b) of samples before the last
    double w, x = 0, y = 0, sum = 0;
    bool whole;           // the window is not cut by the last sample: its weights sum to by_window
  };

  [[gnu::noinline]] Sum window(std::size_t i) const {
    double w = std::min({kLineReach, sa_[i], total_ - sa_[i]});
    std::size_t k = std::min(saturate<std::size_t>(w / kSampleStep + 1e-9), i);
    bool whole = i + k + 1 <= last_ && k <= kSym;
    return Sum{i, i - k, std::min(i + k + 1, last_), w, 0, 0, whole ? kW.by_window[k] : 0, whole};
  }

  // Samples j0..j1 into one sum, in order.
  [[gnu::noinline]] void add(Sum& m, std::size_t j0, std::size_t j1) const {
    for (std::size_t j = j0; j < j1; ++j) {
      double g = kW.sym[kSym + j - m.i];
      m.x += p_[j].x * g;
      m.y += p_[j].y * g;
      if (!m.whole) m.sum += g;
    }
  }

  // The last sample, beyond the 0.7 spacing, by its own distance.
  [[gnu::noinline]] void finish(Sum& m) const {
    if (total_ - sa_[m.i] <= m.w) {
      double g = gauss_(total_ - sa_[m.i]);
      m.x += p_[last_].x * g;
      m.y += p_[last_].y * g;
      m.sum += g;
    }
    out_[m.i] = {m.x / m.sum, m.y / m.sum};
  }

  const std::vector<Vec>& p_;
  const std::vector<double>& sa_;
  std::vector<Vec>& out_;
  std::size_t last_;
  double total_;
};

const LineSmoothing::Weights LineSmoothing::kW;
const Gauss LineSmoothing::gauss_(kLineSigma, kLineReach);

void smooth_line(std::vector<Vec>& p, const std::vector<double>& sa) {
  std::vector<Vec> out(p);
  LineSmoothing(p, sa, out).run();
  p.swap(out);
}

struct Piece {
  std::vector<Vec> out;        // flattened points after the piece's start
  double last_window = 0;      // arc (of out) where the last fitting window starts
};

Piece fit_piece(const std::vector<Vec>& sm, const std::vector<double>& sa) {
  Piece pc;
  std::size_t N = sm.size();
  // Window boundaries every 40 units of arc. A boundary too close to the
  // end is left out: the tangent there would still follow the smoothing of
  // the last samples, and with it the fit of the window before.
  std::vector<std::size_t> bounds{0};
  double total = sa[N - 1];
  for (std::size_t i = 1; i + 1 < N; ++i)
    if (sa[i] >= kWindow * static_cast<double>(bounds.size()) && total - sa[i] >= kLastWindowMin) bounds.push_back(i);
  bounds.push_back(N - 1);
  auto tangent = [&](std::size_t i) {
    std::size_t lo = i >= 3 ? i - 3 : 0, hi = std::min(N - 1, i + 3);
    return unit(sub(sm[hi], sm[lo]));
  };
  FitLimits lim;
  std::vector<Cubic> cubics;
  double arc = 0;
  Vec at = sm[0];
  for (std::size_t w = 0; w + 1 < bounds.size(); ++w) {
    std::size_t a = bounds[w], b = bounds[w + 1];
    if (w + 2 == bounds.size()) pc.last_window = arc;
    Vec t1 = tangent(a), t2 = tangent(b);
    Vec chord = unit(sub(sm[b], sm[a]));
    if (t1.x == 0 && t1.y == 0) t1 = chord;
    if (t2.x == 0 && t2.y == 0) t2 = chord;
    t2 = {-t2.x, -t2.y};
    cubics.clear();
    fit_cubics(sm.data() + a, b - a + 1, t1, t2, lim, cubics);
    for (const Cubic& c : cubics) {
      double ch = dist(c.p0, c.p3);
      int steps = std::max(2, saturate<int>(std::ceil(ch / kFlatStep)));
      brush_steps() += static_cast<std::uint64_t>(steps);
      for (int k = 1; k <= steps; ++k) {
        Vec q = k == steps ? c.p3 : bezier_at(c, static_cast<double>(k) / steps);
        arc += dist(q, at);
        at = q;
        pc.out.push_back(q);
      }
    }
  }
  return pc;
}

}  // namespace

std::vector<bool> ink_corners(const std::vector<float>& points) {
  std::size_t n = points.size() / 2;
  std::vector<Vec> P(n);
  for (std::size_t i = 0; i < n; ++i) P[i] = {points[2 * i], points[2 * i + 1]};
  return corners_of(P, arc_lengths(points.data(), n));
}

std::optional<InkShape> pen_shape(const std::vector<float>& points, const std::vector<std::uint8_t>& ink) {
  InkShape sh;
  std::size_t n = points.size() / 2;
  if (n == 0) return sh;
  std::vector<double> raw = read_factors(ink, n), f(raw);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    double a = raw[i - 1], b = raw[i], c = raw[i + 1];
    f[i] = std::max(std::min(a, b), std::min(std::max(a, b), c));
  }
  if (n == 1) {
    sh.points = {points[0], points[1]};
    sh.body = {f[0]};
    sh.taper = {1};
    sh.src = {0};
    return sh;
  }
  std::vector<Vec> P(n);
  for (std::size_t i = 0; i < n; ++i) P[i] = {points[2 * i], points[2 * i + 1]};
  std::vector<double> s = arc_lengths(points.data(), n);
  double s_end = s[n - 1];
  if (!(s_end <= kMaxArc)) return std::nullopt;

  // Where the ink's own tail starts: the last full-width point before a
  // thin end.
  std::ptrdiff_t ink_tail = -1;
  if (n >= 3 && f[n - 1] < 0.2) {
    double reach = std::min(0.5 * s_end, 180.0);
    std::size_t w0 = 0;
    while (w0 < n - 1 && s[w0] < s_end - reach) ++w0;
    std::size_t from = w0 > 0 ? w0 - 1 : 0;
    double top = *std::max_element(f.begin() + static_cast<std::ptrdiff_t>(from), f.end());
    double thr = 0.98 * top;
    for (std::size_t i = n - 1; i-- > from;) {
      if (f[i] >= thr) {
        if (s_end - s[i] >= 2) ink_tail = static_cast<std::ptrdiff_t>(i);
        break;
      }
    }
  }

  std::vector<bool> corner = corners_of(P, s);
  Curve cr = centre_line(P, corner);

  // Cut at the corners; each piece resampled, smoothed and fitted.
  std::vector<std::size_t> cuts{0};
  for (std::size_t i = 1; i + 1 < n; ++i)
    if (corner[i]) cuts.push_back(cr.at[i]);
  cuts.push_back(cr.p.size() - 1);

  std::vector<Vec> out{cr.p[0]};
  std::vector<double> src{0};
  double last_window_arc = 0;  // arc of the whole output
  double out_arc = 0;
  for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
    std::size_t a = cuts[k], b = cuts[k + 1];
    std::vector<double> sc = cumulative(cr.p, a, b);
    if (!(sc.back() > 1e-9)) continue;
    std::vector<double> sa;
    std::vector<Vec> samples = resample(cr.p, a, b, sc, sa);
    if (samples.size() >= 4) {
      smooth_line(samples, sa);
    }
    Piece pc = fit_piece(samples, sa);
    // Source indices spread by arc: an output point takes the source index
    // of the spline at the same arc from the piece's start, so that what is
    // settled stays put as the stroke grows.
    double piece_arc = 0;
    Vec at = out.back();
    RisingInterp src_at(sc.data(), cr.src.data() + a, b - a + 1);
    last_window_arc = out_arc + pc.last_window;
    for (std::size_t j = 0; j < pc.out.size(); ++j) {
      piece_arc += dist(pc.out[j], at);
      at = pc.out[j];
      out.push_back(pc.out[j]);
      src.push_back(j + 1 == pc.out.size() ? cr.src[b] : std::max(src.back(), src_at(piece_arc)));
    }
    out_arc += piece_arc;
  }

  std::size_t N = out.size();
  std::vector<double> so(N, 0);
  for (std::size_t i = 1; i < N; ++i) so[i] = so[i - 1] + dist(out[i], out[i - 1]);
  double total = so[N - 1];

  // Body: the factor at each source index, smoothed by arc.
  std::vector<double> body(N);
  for (std::size_t i = 0; i < N; ++i) {
    double x = std::clamp(src[i], 0.0, static_cast<double>(n - 1));
    std::size_t lo = std::min(saturate<std::size_t>(x), n - 2);
    body[i] = f[lo] + (f[lo + 1] - f[lo]) * (x - static_cast<double>(lo));
  }
  if (N >= 3) body = BodySmoothing(body, so).run();

  std::vector<double> taper(N, 1), alpha;
  std::size_t tail = N - 1;
  if (ink_tail >= 0) {
    std::size_t k0 = 0;
    while (k0 < N - 1 && src[k0] < static_cast<double>(ink_tail)) ++k0;
    double len = std::min({total - so[k0], kTailMax, 0.25 * total});
    if (len >= 2) {
      std::size_t ts = 0;
      while (ts < N - 1 && total - so[ts] > len) ++ts;
      tail = ts;
      alpha.assign(N, 1);
      for (std::size_t i = ts; i < N; ++i) {
        double u = (total - so[i]) / len;
        taper[i] = 0.15 + 0.85 * std::sin(std::clamp(u, 0.0, 1.0) * kPi / 2);
        alpha[i] = 0.35 + 0.65 * (1 - std::cos(std::min(1.0, 2 * u) * kPi)) / 2;
      }
      Vec chord = sub(out[N - 1], out[ts]);
      double c2 = chord.x * chord.x + chord.y * chord.y;
      if (N - 1 - ts >= 1 && std::sqrt(c2) > 3e-5) {
        double span = static_cast<double>(N - 1 - ts);
        double prev = -INFINITY;
        for (int k = 0; k <= 12; ++k) {
          std::size_t idx = ts + saturate<std::size_t>(round_half_up(k * span / 12));
          Vec d = sub(out[idx], out[ts]);
          double pos = std::clamp((d.x * chord.x + d.y * chord.y) / c2, 0.0, 1.0);
          if (pos > prev) {
            sh.stops.push_back(pos);
            sh.stops.push_back(alpha[idx]);
            prev = pos;
          }
        }
      }
    }
  }

  double back = last_window_arc - kSettleBack;
  sh.settled = back > 0 ? std::max(0.0, interp(so, src, back)) : 0;
  sh.points.resize(2 * N);
  for (std::size_t i = 0; i < N; ++i) {
    sh.points[2 * i] = static_cast<float>(out[i].x);
    sh.points[2 * i + 1] = static_cast<float>(out[i].y);
  }
  sh.body = std::move(body);
  sh.taper = std::move(taper);
  sh.alpha = std::move(alpha);
  sh.tail = static_cast<std::uint32_t>(tail);
  sh.src = std::move(src);
  return sh;
}

}  // namespace bc
