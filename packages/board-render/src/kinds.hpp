// A mesh object's triangles, built by its kind from its colour, geometry
// record, points and width bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "mesh.hpp"
#include "tess.hpp"

namespace br {

struct MeshInput {
  std::uint32_t kind = kPen;
  std::uint32_t rgba = 0xff000000u;
  Geometry g{};
  std::span<const float> pts;  // x, y pairs
  std::span<const std::uint8_t> ink;
};

// The scale of a record: device pixels per board unit at zoom 1.
double record_scale(const Geometry& g);
double record_size(const Geometry& g);
// The smallest radius a pen stroke is drawn with, in board units.
double pen_min_radius(double size, double scale);
// A highlight's colour: its alpha times the highlight opacity.
std::uint32_t highlight_rgba(std::uint32_t rgba);

Mesh build_mesh(const MeshInput& in);

// The pieces of the pressure-style brush and pen v1 strokes, for live
// strokes built in chunks: centre points with their radii.
struct Centre {
  std::vector<P> p;
  std::vector<double> r;
  std::uint32_t tail;             // first index of the tail (p.size() - 1 without one)
  std::vector<double> tail_stops;  // position, opacity pairs
  std::vector<double> src;         // source index of each point (pen v1: the index)
  double settled = 0;              // source index up to which the shape no longer moves
  // Pen v1: the sides curve through the midpoints of the points, as on the
  // 2D canvas; the brush's shape is already a dense flattened curve.
  bool curved = false;
};
// Nothing (an empty centre line) for a kind that is not a pen stroke.
Centre pen_centre(const MeshInput& in);
// Appends the stroke of points [from, to] of the centre line (body paint).
void centre_part(Mesh& m, const Centre& c, std::size_t from, std::size_t to, const Paint& paint);
// Appends the tail of the centre line with its fading opacity.
void centre_tail(Mesh& m, const Centre& c, std::uint32_t rgba);

}  // namespace br
