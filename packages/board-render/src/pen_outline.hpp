// The pen's outline as the Canvas 2D renderer and the board core fill it:
// each side a chain of quadratic curves through the midpoints of its
// offset points (a straight half segment at either end), round caps, and
// a split into runs at turns sharper than 120°. Meshed as a strip between
// the two sides, sampled at the same curve parameters, with fans for the
// caps.
#pragma once

#include <span>

#include "mesh.hpp"
#include "tess.hpp"

namespace br {

// A turn of more than 120° at point i, measured beyond the points that lie
// within its radius (at most 16 points either way).
bool pen_sharp_turn(std::span<const P> p, double r, std::size_t i);

// Appends the filled outline of a centre line with one radius per point.
// Curves are flattened so that no chord strays more than the tolerance.
void pen_outline(Mesh& m, std::span<const P> pts, std::span<const double> radii, double tolerance,
                 const Paint& paint);

}  // namespace br
