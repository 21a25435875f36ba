// Float to integer conversions that are defined for every double. A plain
// cast of NaN, of an infinity or of a value beyond the target type is
// undefined, and machines disagree on what it gives; these give NaN as 0,
// anything beyond the range as its nearest bound, and truncate the rest
// toward zero like the cast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace bc {

namespace detail {

// 2^bits, exactly: the first double above the largest value of a type with
// that many value bits.
constexpr double two_to(int bits) {
  double v = 1;
  for (int i = 0; i < bits; ++i) v *= 2;
  return v;
}

}  // namespace detail

template <typename Int>
constexpr Int saturate(double v) {
  static_assert(std::is_integral_v<Int>);
  using L = std::numeric_limits<Int>;
  constexpr double kTop = detail::two_to(L::digits);
  if (!(v == v)) return 0;
  if (v >= kTop) return L::max();
  if (L::is_signed ? v <= -kTop : v <= -1) return L::min();
  return static_cast<Int>(v);
}

// A loop count from a float: saturated, and never above cap.
constexpr std::size_t count_of(double v, std::size_t cap) {
  std::size_t n = saturate<std::size_t>(v);
  return n < cap ? n : cap;
}

}  // namespace bc
