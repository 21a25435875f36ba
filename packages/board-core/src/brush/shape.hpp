// PEN_SHAPE: the drawing shape of a pressure-style stroke from its points
// and width bytes: a smoothed centre line with a body factor, a taper and
// an opacity per point, and the opacity stops of its tail.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace bc {

struct InkShape {
  std::vector<float> points;  // x, y pairs
  std::vector<double> body, taper;
  std::vector<double> alpha;  // empty: opaque
  std::uint32_t tail = 0;     // first index of the tail; the last index without one
  std::vector<double> src;    // fractional source index of each point
  double settled = 0;
  std::vector<double> stops;  // position, opacity pairs
};

// Nothing for a stroke longer than any drawn on a page (50,000 units of arc).
std::optional<InkShape> pen_shape(const std::vector<float>& points, const std::vector<std::uint8_t>& ink);

// The corner flag of each point (exposed for tests).
std::vector<bool> ink_corners(const std::vector<float>& points);

}  // namespace bc
