// The pen v1 outline: speed-based radii with tapered ends, and the closed
// polygon around the centre line with round joins and caps.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace bc {

// Radius per point of a centre line of x, y pairs (board units).
std::vector<double> radii_v1(const float* points, std::size_t n, double size);

// The closed outline (x, y pairs) around a centre line of x, y pairs with
// one radius per point. Turns sharper than 120° split it into runs with
// round caps that meet there. Its last vertex returns to the first.
std::vector<float> outline_polygon(const float* points, std::size_t n, const std::vector<double>& radii);

// bc_outline: brush 0 or 1 uses the v1 radii, any other brush the constant
// radius size/2. A non-finite size counts as 0.
std::vector<float> outline_v1(const std::vector<float>& points, double size, bool constant);

// The same outline in a buffer that is reused (the brush runs on one
// thread, as the module does): valid until the
// next outline. n points are read from points.
std::span<const float> outline_v1_view(const float* points, std::size_t n, double size, bool constant);

}  // namespace bc
