// Helpers of the renderer's tests: inputs in a line, and whether a mesh
// covers a point.
#pragma once

#include <cmath>
#include <vector>

#include "kinds.hpp"

namespace br::test {

struct Input {
  std::uint32_t kind = kLine;
  std::uint32_t rgba = 0xff3a2010u;
  Geometry g{4, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  std::vector<float> pts;
  std::vector<std::uint8_t> ink = {};
  MeshInput view() const { return {kind, rgba, g, pts, ink}; }
};

inline bool covered(const Mesh& m, double x, double y) {
  for (std::size_t k = 0; k + 2 < m.i.size(); k += 3) {
    const Vertex& a = m.v[m.i[k]];
    const Vertex& b = m.v[m.i[k + 1]];
    const Vertex& c = m.v[m.i[k + 2]];
    auto side = [&](const Vertex& p, const Vertex& q) { return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x); };
    double d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
    bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    if (!(neg && pos)) return true;
  }
  return false;
}

// A pen stroke along a wave, n points one unit apart.
inline std::vector<float> wave(std::size_t n, float y0 = 100) {
  std::vector<float> p;
  for (std::size_t k = 0; k < n; ++k) {
    p.push_back(10 + static_cast<float>(k));
    p.push_back(y0 + 20 * std::sin(static_cast<float>(k) / 15));
  }
  return p;
}

}  // namespace br::test
