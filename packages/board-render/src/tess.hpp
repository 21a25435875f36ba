// The path tessellator: strokes as triangle strips along the centre line,
// with fans for round joins and caps and triangles for miter joins.
// Overlapping pieces are fine: opaque meshes cover the same pixels either
// way, and translucent ones are drawn with a stencil-once pass.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "mesh.hpp"

namespace br {

struct P {
  double x = 0, y = 0;
};

enum class Join { Round, Miter };
enum class Cap { Round, Butt };

// A solid colour, or the colour with an opacity that follows the stops
// (position, opacity pairs) along the chord from a to b.
struct Paint {
  std::uint32_t rgba = 0xff000000u;
  bool gradient = false;
  P a, b;
  std::vector<double> stops;
  std::uint32_t at(P p) const;
};

struct StrokeStyle {
  Join join = Join::Round;
  Cap cap = Cap::Round;
  double tolerance = 0.02;  // largest distance of a flattened arc from the true one
  double miter_limit = 4;
};

// Chords of an arc of radius r over the angle, within the tolerance.
int arc_steps(double r, double angle, double tolerance);

// A stroke along pts with one radius per point (or radii of size 1 for all).
void stroke(Mesh& m, std::span<const P> pts, std::span<const double> radii, bool closed, const StrokeStyle& st,
            const Paint& paint);

void disc(Mesh& m, P c, double r, double tolerance, const Paint& paint);
void triangle(Mesh& m, P a, P b, P c, const Paint& paint);

// The path cut into dashes of `on` with gaps of `off`, along its arc length.
std::vector<std::vector<P>> dashes(std::span<const P> pts, bool closed, double on, double off);

// The closed ellipse centred at c, flattened within the tolerance (no repeated first point).
std::vector<P> ellipse_points(P c, double rx, double ry, double tolerance);

}  // namespace br
