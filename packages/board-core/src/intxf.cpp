/*
 * Applies object transforms in integers, so that equal inputs give equal results everywhere, and
 * builds them from doubles. Points, boxes and font sizes go through lin, which multiplies by ppm
 * factors and rounds once through rdiv. Transforms made by inversion or from a matrix are computed
 * in floating point, then pass xf_from_f64, which refuses anything fractional or out of range.
 */
#include "intxf.hpp"

#include <cmath>

#include "brush/round.hpp"
#include "brush/saturate.hpp"

namespace bc {

namespace {

constexpr std::int64_t kPpm = 1'000'000;
// The bound keeps the products in 64 bits: with coordinates up to 2^30, two of them sum to about
// 1.1e17, which rdiv can still double.
constexpr std::int64_t kCoefMax = 50'000'000;
constexpr std::int64_t kShiftMax = 1'000'000;
constexpr std::int64_t kScaleMin = 50'000;
constexpr std::int64_t kScaleMax = 50'000'000;

std::int64_t abs64(std::int64_t v) { return v < 0 ? -v : v; }

// Rounding the sum once avoids the error of rounding each product.
std::int64_t lin(std::int64_t p, std::int64_t x, std::int64_t q, std::int64_t y) {
  return rdiv(p * x + q * y, kPpm);
}

}  // namespace

std::int64_t rdiv(std::int64_t n, std::int64_t k) {
  // floor((2n + k) / 2k) keeps odd divisors exact.
  std::int64_t num = 2 * n + k;
  std::int64_t den = 2 * k;
  std::int64_t q = num / den;
  // Division truncates toward zero, so a negative quotient with a remainder must step down: n =
  // -4, k = 3 gives -5 / 6 = 0, then -1.
  if (num % den != 0 && num < 0) q -= 1;
  return q;
}

// The remainder keeps the sign of r, hence two corrections: -27000 becomes 9000, and -18000
// becomes 18000.
std::int64_t norm_cdeg(std::int64_t r) {
  std::int64_t m = r % 36000;
  if (m < 0) m += 36000;
  if (m > 18000) m -= 36000;
  return m;
}

bool xf_valid(const IntXf& t) {
  return abs64(t.a) <= kCoefMax && abs64(t.b) <= kCoefMax && abs64(t.c) <= kCoefMax && abs64(t.d) <= kCoefMax &&
         abs64(t.e) <= kShiftMax && abs64(t.f) <= kShiftMax && t.scale >= kScaleMin && t.scale <= kScaleMax;
}

// The values come in the field order of IntXf. The range test is written negated so that NaN fails
// it as well.
std::optional<IntXf> xf_from_f64(const double (&v)[8]) {
  std::int64_t out[8];
  for (int i = 0; i < 8; ++i) {
    // Every valid field lies well inside ±2^53; the range test comes first
    // so that the cast is always defined.
    if (!(std::fabs(v[i]) <= 1e15) || std::floor(v[i]) != v[i]) return std::nullopt;
    out[i] = saturate<std::int64_t>(v[i]);
  }
  IntXf t{out[0], out[1], out[2], out[3], out[4], out[5], out[6], out[7]};
  if (!xf_valid(t)) return std::nullopt;
  return t;
}

Point64 xf_point(std::int64_t x, std::int64_t y, const IntXf& t) {
  return {lin(t.a, x, t.c, y) + t.e, lin(t.b, x, t.d, y) + t.f};
}

// Only the centre goes through the matrix; the size is scaled and the box stays upright, its
// rotation being kept apart. The centre is held doubled to avoid halves: x = 0, w = 5 moved by e =
// 10 gives cx2 = 25 and x = (25 - 5) / 2 = 10.
Rect64 xf_rect(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, const IntXf& t) {
  std::int64_t w2 = lin(t.scale, w, 0, 0);
  std::int64_t h2 = lin(t.scale, h, 0, 0);
  std::int64_t sx = 2 * x + w;
  std::int64_t sy = 2 * y + h;
  std::int64_t cx2 = lin(t.a, sx, t.c, sy) + 2 * t.e;
  std::int64_t cy2 = lin(t.b, sx, t.d, sy) + 2 * t.f;
  return {rdiv(cx2 - w2, 2), rdiv(cy2 - h2, 2), w2, h2};
}

std::int64_t xf_rotation(std::int64_t rotation, const IntXf& t) { return norm_cdeg(rotation + t.rot); }

std::int64_t xf_font(std::int64_t font_size, const IntXf& t) {
  std::int64_t f = lin(t.scale, font_size, 0, 0);
  // A strong reduction must not bring a font size to 0.
  return f < 1 ? 1 : f;
}

std::optional<IntXf> xf_inverse(const IntXf& t) {
  const double ppm = static_cast<double>(kPpm);
  double a = static_cast<double>(t.a) / ppm;
  double b = static_cast<double>(t.b) / ppm;
  double c = static_cast<double>(t.c) / ppm;
  double d = static_cast<double>(t.d) / ppm;
  double det = a * d - b * c;
  // Also catches a NaN determinant, before anything is divided by it.
  if (!(std::fabs(det) >= 1e-12)) return std::nullopt;
  double ia = d / det;
  double ib = -b / det;
  double ic = -c / det;
  double id = a / det;
  double e = static_cast<double>(t.e);
  double f = static_cast<double>(t.f);
  double v[8] = {
      round_half_away(ia * ppm),
      round_half_away(ib * ppm),
      round_half_away(ic * ppm),
      round_half_away(id * ppm),
      round_half_away(-(ia * e + ic * f)),
      round_half_away(-(ib * e + id * f)),
      static_cast<double>(norm_cdeg(-t.rot)),
      round_half_away(1e12 / static_cast<double>(t.scale)),
  };
  return xf_from_f64(v);
}

std::optional<IntXf> xf_from_matrix(const double (&m)[6], double rot_rad, double scale) {
  constexpr double kPi = 3.14159265358979323846;
  double r = round_half_away(rot_rad * 18000 / kPi);
  // Tested before the cast to an integer below, which xf_from_f64 would check too late.
  if (!(std::fabs(r) <= 1e15)) return std::nullopt;
  double v[8] = {
      round_half_away(m[0] * 1e6),
      round_half_away(m[1] * 1e6),
      round_half_away(m[2] * 1e6),
      round_half_away(m[3] * 1e6),
      round_half_away(m[4] * 10),
      round_half_away(m[5] * 10),
      static_cast<double>(norm_cdeg(saturate<std::int64_t>(r))),
      round_half_away(scale * 1e6),
  };
  return xf_from_f64(v);
}

}  // namespace bc
