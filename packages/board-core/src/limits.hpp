// The board model's limits on what the core is handed. Coordinates beyond
// the largest stored one (2^30 − 1 tenths, half the sint32 range so that
// delta-coded differences still fit) are brought back to it, so no point
// turns into an infinite f32 and no filter runs away; sizes are uint32
// units. The kit clamps the same way before it writes a request.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace bc {

inline constexpr std::int64_t kCoordMaxTenths = (std::int64_t{1} << 30) - 1;
inline constexpr double kCoordLimit = static_cast<double>(kCoordMaxTenths) / 10;
inline constexpr double kSizeLimit = 4294967295.0;
// Points one live ghost keeps: minutes of drawing at the pen's rate; a
// sender that streams beyond it adds nothing more.
inline constexpr std::size_t kMaxGhostPoints = 16384;

// A coordinate in board units within ±kCoordLimit; NaN gives 0.
inline double clamp_coord(double v) {
  if (!(v == v)) return 0;
  return std::clamp(v, -kCoordLimit, kCoordLimit);
}

inline std::int64_t clamp_tenths(std::int64_t v) { return std::clamp(v, -kCoordMaxTenths, kCoordMaxTenths); }

// A size or distance in board units: 0 up to kSizeLimit; NaN gives 0.
inline double clamp_size(double v) {
  if (!(v == v)) return 0;
  return std::clamp(v, 0.0, kSizeLimit);
}

}  // namespace bc
