// √(x² + y²) the way the module's C library computes it: both squares split
// exactly into high and low parts (Dekker), summed small to large, one
// square root, and scaled when the squares would overflow or underflow.
// Inline, so the hot loops of the outline skip the library call; the same
// number as that call gives, on every build (the native C library's own
// may differ in the last bit).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace bc {

namespace detail {

inline void split_square(double& hi, double& lo, double x) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  double xc = x * kSplit;
  double xh = x - xc + xc;
  double xl = x - xh;
  hi = x * x;
  lo = xh * xh - hi + 2 * xh * xl + xl * xl;
}

}  // namespace detail

inline double hypot_exact(double x, double y) {
  std::uint64_t ux, uy;
  std::memcpy(&ux, &x, 8);
  std::memcpy(&uy, &y, 8);
  ux &= ~std::uint64_t{0} >> 1;
  uy &= ~std::uint64_t{0} >> 1;
  if (ux < uy) {
    std::uint64_t t = ux;
    ux = uy;
    uy = t;
  }
  int ex = static_cast<int>(ux >> 52), ey = static_cast<int>(uy >> 52);
  std::memcpy(&x, &ux, 8);
  std::memcpy(&y, &uy, 8);
  if (ey == 0x7ff) return y;  // hypot(inf, nan) is inf
  if (ex == 0x7ff || uy == 0) return x;
  if (ex - ey > 64) return x + y;
  double z = 1;
  if (ex > 0x3ff + 510) {
    z = 0x1p700;
    x *= 0x1p-700;
    y *= 0x1p-700;
  } else if (ey < 0x3ff - 450) {
    z = 0x1p-700;
    x *= 0x1p700;
    y *= 0x1p700;
  }
  double hx, lx, hy, ly;
  detail::split_square(hx, lx, x);
  detail::split_square(hy, ly, y);
  return z * std::sqrt(ly + lx + hy + hx);
}

}  // namespace bc
