#include "fit.hpp"

#include <algorithm>
#include <cmath>

namespace bc {

namespace {

Vec add(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec mul(Vec a, double k) { return {a.x * k, a.y * k}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double len(Vec a) { return std::sqrt(a.x * a.x + a.y * a.y); }
Vec unit(Vec a) {
  double l = len(a);
  return l > 0 ? Vec{a.x / l, a.y / l} : Vec{0, 0};
}

double b0(double u) { return (1 - u) * (1 - u) * (1 - u); }
double b1(double u) { return 3 * u * (1 - u) * (1 - u); }
double b2(double u) { return 3 * u * u * (1 - u); }
double b3(double u) { return u * u * u; }

class Fitter {
 public:
  Fitter(const Vec* d, const FitLimits& lim, std::vector<Cubic>& out) : d_(d), lim_(lim), out_(out) {}

  void fit(std::size_t first, std::size_t last, Vec t1, Vec t2) {
    std::size_t n = last - first + 1;
    if (n == 2) {
      double dist = len(sub(d_[last], d_[first])) / 3;
      out_.push_back({d_[first], add(d_[first], mul(t1, dist)), add(d_[last], mul(t2, dist)), d_[last]});
      return;
    }
    // The parameters and the samples' offsets from the curve, in buffers kept
    // between fits (a split fits its halves after this one is done with them).
    double* u = sized(u_, n);
    Vec* off = sized(off_, n);
    chord_params(first, last, u);
    Cubic c = generate(first, last, u, t1, t2);
    std::size_t split = 0;
    double err = max_error(first, last, c, u, off, split);
    if (err < lim_.accept) {
      out_.push_back(c);
      return;
    }
    if (err < lim_.improve) {
      for (int i = 0; i < lim_.newton; ++i) {
        reparameterise(c, u, off, n);
        c = generate(first, last, u, t1, t2);
        err = max_error(first, last, c, u, off, split);
        if (err < lim_.accept) {
          out_.push_back(c);
          return;
        }
      }
    }
    Vec tc = unit(sub(d_[split - 1], d_[split + 1]));
    if (tc.x == 0 && tc.y == 0) tc = unit(sub(d_[split - 1], d_[split]));
    fit(first, split, t1, tc);
    fit(split, last, mul(tc, -1), t2);
  }

 private:
  template <typename T>
  static T* sized(std::vector<T>& v, std::size_t n) {
    if (v.size() < n) v.resize(n);
    return v.data();
  }

  void chord_params(std::size_t first, std::size_t last, double* u) const {
    std::size_t n = last - first + 1;
    u[0] = 0;
    for (std::size_t i = first + 1; i <= last; ++i) u[i - first] = u[i - first - 1] + len(sub(d_[i], d_[i - 1]));
    double total = u[n - 1];
    for (std::size_t i = 0; i < n; ++i) u[i] = total > 0 ? u[i] / total : 0;
    if (total <= 0)
      for (std::size_t i = 0; i < n; ++i) u[i] = static_cast<double>(i) / static_cast<double>(n - 1);
  }

  Cubic generate(std::size_t first, std::size_t last, const double* u, Vec t1, Vec t2) const {
    std::size_t n = last - first + 1;
    Vec p0 = d_[first], p3 = d_[last];
    double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
    for (std::size_t i = 0; i < n; ++i) {
      double t = u[i];
      Vec a0 = mul(t1, b1(t)), a1 = mul(t2, b2(t));
      c00 += dot(a0, a0);
      c01 += dot(a0, a1);
      c11 += dot(a1, a1);
      Vec base = add(mul(p0, b0(t) + b1(t)), mul(p3, b2(t) + b3(t)));
      Vec tmp = sub(d_[first + i], base);
      x0 += dot(a0, tmp);
      x1 += dot(a1, tmp);
    }
    double det = c00 * c11 - c01 * c01;
    double al = 0, ar = 0;
    if (det != 0) {
      al = (x0 * c11 - x1 * c01) / det;
      ar = (c00 * x1 - c01 * x0) / det;
    }
    double seg = len(sub(p3, p0));
    double eps = 1e-6 * seg;
    if (!(al >= eps) || !(ar >= eps)) al = ar = seg / 3;
    return {p0, add(p0, mul(t1, al)), add(p3, mul(t2, ar)), p3};
  }

  // The largest distance of an inner sample from the curve at its
  // parameter; each sample's offset from the curve there goes to `off`,
  // all of them, for the Newton step that may follow.
  double max_error(std::size_t first, std::size_t last, const Cubic& c, const double* u, Vec* off, std::size_t& split) const {
    // A copy of the curve: the writes to `off` could otherwise be writes to
    // it, and it would be read again for every sample.
    const Cubic k = c;
    double worst = 0, worst2 = 0;
    std::size_t at_worst = first + (last - first) / 2;
    std::size_t n = last - first + 1;
    off[0] = sub(bezier_at(k, u[0]), d_[first]);
    off[n - 1] = sub(bezier_at(k, u[n - 1]), d_[last]);
    // Squared distances first: a square root only for a sample farther
    // than every one before it (the root is monotonic, so the worst sample
    // and its distance are the ones the roots of all would give).
    for (std::size_t i = first + 1; i < last; ++i) {
      Vec e = sub(bezier_at(k, u[i - first]), d_[i]);
      off[i - first] = e;
      double e2 = e.x * e.x + e.y * e.y;
      if (e2 > worst2) {
        worst2 = e2;
        double r = std::sqrt(e2);
        if (r > worst) {
          worst = r;
          at_worst = i;
        }
      }
    }
    split = at_worst;
    return worst;
  }

  // One Newton step per parameter towards the nearest point of the curve
  // (`off` holds the samples' offsets from the curve at the parameters).
  // The derivatives' control differences are the curve's, worked out once.
  void reparameterise(const Cubic& c, double* u, const Vec* off, std::size_t n) const {
    const Vec d10 = sub(c.p1, c.p0), d21 = sub(c.p2, c.p1), d32 = sub(c.p3, c.p2);
    const Vec e0 = add(sub(c.p2, mul(c.p1, 2)), c.p0), e1 = add(sub(c.p3, mul(c.p2, 2)), c.p1);
    for (std::size_t i = 0; i < n; ++i) {
      double t = u[i], v = 1 - t;
      Vec q = off[i];
      Vec q1 = add(add(mul(d10, 3 * v * v), mul(d21, 6 * v * t)), mul(d32, 3 * t * t));
      Vec q2 = add(mul(e0, 6 * (1 - t)), mul(e1, 6 * t));
      double num = dot(q, q1);
      double den = dot(q1, q1) + dot(q, q2);
      if (den != 0 && std::isfinite(num / den)) u[i] = std::clamp(t - num / den, 0.0, 1.0);
    }
  }

  const Vec* d_;
  const FitLimits& lim_;
  std::vector<Cubic>& out_;
  std::vector<double> u_;
  std::vector<Vec> off_;
};

}  // namespace

Vec bezier_at(const Cubic& c, double t) {
  double a = b0(t), b = b1(t), cc = b2(t), d = b3(t);
  return {a * c.p0.x + b * c.p1.x + cc * c.p2.x + d * c.p3.x, a * c.p0.y + b * c.p1.y + cc * c.p2.y + d * c.p3.y};
}

void fit_cubics(const Vec* d, std::size_t count, Vec t1, Vec t2, const FitLimits& lim, std::vector<Cubic>& out) {
  if (count < 2) return;
  Fitter(d, lim, out).fit(0, count - 1, t1, t2);
}

}  // namespace bc
