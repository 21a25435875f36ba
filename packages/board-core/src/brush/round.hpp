// The two roundings the board uses. floor(v + 0.5) is wrong just below a
// half (0.49999999999999994 + 0.5 rounds up to 1), so both look at the
// fraction, which v - floor(v) gives exactly.
#pragma once

#include <cmath>

namespace bc {

// Nearest integer, halves toward +∞ (JavaScript's Math.round).
inline double round_half_up(double v) {
  if (!std::isfinite(v)) return v;
  double r = std::floor(v);
  if (v - r >= 0.5) r += 1;
  return r + 0.0;  // no negative zero
}

// Nearest integer, halves away from zero.
inline double round_half_away(double v) {
  if (!std::isfinite(v)) return v;
  double a = std::fabs(v);
  double r = std::floor(a);
  if (a - r >= 0.5) r += 1;
  return (v < 0 ? -r : r) + 0.0;
}

}  // namespace bc
