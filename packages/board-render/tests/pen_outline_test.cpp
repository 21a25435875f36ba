// Pen v1 strokes follow the curves the 2D canvas fills: their mesh covers
// what the board core's outline polygon encloses, and bends through the
// midpoints instead of the points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "brush/outline.hpp"
#include "support.hpp"

namespace br {
namespace {

using test::covered;
using test::Input;

// Nonzero winding of the closed polygon (x, y pairs) around (x, y).
int winding(const std::vector<float>& poly, double x, double y) {
  int w = 0;
  std::size_t n = poly.size() / 2;
  for (std::size_t k = 0; k < n; ++k) {
    double x0 = poly[2 * k], y0 = poly[2 * k + 1];
    double x1 = poly[2 * ((k + 1) % n)], y1 = poly[2 * ((k + 1) % n) + 1];
    double side = (x1 - x0) * (y - y0) - (x - x0) * (y1 - y0);
    if (y0 <= y && y1 > y && side > 0) ++w;
    if (y0 > y && y1 <= y && side < 0) --w;
  }
  return w;
}

double distance_to_edges(const std::vector<float>& poly, double x, double y) {
  double best = INFINITY;
  std::size_t n = poly.size() / 2;
  for (std::size_t k = 0; k < n; ++k) {
    double x0 = poly[2 * k], y0 = poly[2 * k + 1];
    double dx = poly[2 * ((k + 1) % n)] - x0, dy = poly[2 * ((k + 1) % n) + 1] - y0;
    double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / l2, 0.0, 1.0) : 0;
    best = std::min(best, std::hypot(x - x0 - t * dx, y - y0 - t * dy));
  }
  return best;
}

Input pen(float size, std::vector<float> pts) { return {kPen, 0xff000000u, {size, 0, 0, 0, 0, 0, 0, 0, 1, 0}, pts}; }

TEST(PenOutline, CoversWhatTheCoreOutlineEncloses) {
  struct Case {
    const char* name;
    Input in;
  };
  const Case cases[] = {
      {"three points on an arc", pen(4, {0, 0, 50, 40, 100, 0})},
      {"a zigzag with a sharp turn", pen(6, {0, 0, 60, 30, 0, 60, 70, 80})},
      {"sparse handwriting", pen(8, {10, 40, 30, 10, 55, 5, 70, 30, 50, 60, 30, 55, 45, 30, 90, 20, 120, 45})},
      {"a repeated point", pen(5, {10, 10, 10, 10, 60, 50, 110, 10})},
      {"a dense wave", pen(3, test::wave(60, 30))},
  };
  // Flattening of both outlines (0.05 each) and the float vertices.
  constexpr double kMargin = 0.15;
  for (const auto& c : cases) {
    Centre centre = pen_centre(c.in.view());
    std::vector<float> poly = bc::outline_polygon(c.in.pts.data(), c.in.pts.size() / 2, centre.r);
    ASSERT_GE(poly.size(), 6u) << c.name;
    Mesh m = build_mesh(c.in.view());
    Bounds b = bounds_of(m);
    int checked = 0, wrong = 0;
    for (double y = b.y0 - 1; y <= b.y1 + 1; y += 0.25) {
      for (double x = b.x0 - 1; x <= b.x1 + 1; x += 0.25) {
        if (distance_to_edges(poly, x, y) < kMargin) continue;
        ++checked;
        if ((winding(poly, x, y) != 0) != covered(m, x, y)) ++wrong;
      }
    }
    EXPECT_GT(checked, 1000) << c.name;
    EXPECT_EQ(wrong, 0) << c.name << " of " << checked;
  }
}

TEST(PenOutline, BendsThroughTheMidpointsNotThePoints) {
  // The centre curve runs from (25, 20) to (75, 20) with its control point
  // at (50, 40): at x = 50 it lies at y = 30, ten units short of the point.
  Mesh m = build_mesh(pen(4, {0, 0, 50, 40, 100, 0}).view());
  struct Probe {
    double x, y;
    bool ink;
  };
  for (Probe p : {Probe{50, 30, true}, Probe{37.5, 27.5, true}, Probe{62.5, 27.5, true}, Probe{50, 38, false},
                  Probe{50, 34, false}}) {
    EXPECT_EQ(covered(m, p.x, p.y), p.ink) << p.x << ", " << p.y;
  }
}
}  // namespace
}  // namespace br
