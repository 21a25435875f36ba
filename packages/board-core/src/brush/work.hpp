// The brush's work meter: every step of a loop whose length follows the
// geometry rather than the point count (spline sub-steps, resampled
// samples, flattened curve points, arc and curve steps of an outline) adds
// one. The tests bound the work of hostile strokes with it; it is never
// read by the module itself.
#pragma once

#include <cstdint>

namespace bc {

inline std::uint64_t& brush_steps() {
  static std::uint64_t steps = 0;
  return steps;
}

}  // namespace bc
