// Pen geometry: the brush 1 outline polygon and the width bytes of the
// pressure-style brush.
#pragma once

#include <cstdint>
#include <vector>

namespace bc {

// The closed outline (x, y pairs) around a centre line of x, y pairs. With
// `constant` every radius is size/2 (a brush this module does not know).
std::vector<float> outline_v1(const std::vector<float>& points, double size, bool constant);

// One width byte per point (byte b = width factor 2·b/255). `times` holds
// one time per point, or nothing.
std::vector<std::uint8_t> pen_ink(const std::vector<float>& points, const std::vector<double>& times, bool finished);

}  // namespace bc
