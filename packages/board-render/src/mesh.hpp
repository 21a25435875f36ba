// Triangle meshes in board units: a position and a straight-alpha RGBA8
// colour per vertex (the shader premultiplies), and indices into them.
#pragma once

#include <cstdint>
#include <vector>

namespace br {

struct Vertex {
  float x, y;
  std::uint32_t rgba;  // red in the lowest byte, alpha in the highest
};
static_assert(sizeof(Vertex) == 12);

enum class Blend : std::uint32_t { Over = 0, Multiply = 1 };

struct Mesh {
  std::vector<Vertex> v;
  std::vector<std::uint32_t> i;
  Blend blend = Blend::Over;
  // Drawn with the stencil-once pass: overlapping triangles of a
  // translucent object must not blend twice.
  bool translucent = false;

  std::size_t bytes() const { return v.size() * sizeof(Vertex) + i.size() * 4; }
  bool empty() const { return i.empty(); }
};

struct Bounds {
  float x0, y0, x1, y1;
};
Bounds bounds_of(const Mesh& m);

// Mesh kinds, as the page side numbers them.
enum Kind : std::uint32_t {
  kPen = 0,
  kHighlight = 1,
  kLine = 2,
  kArrow = 3,
  kRect = 4,
  kEllipse = 5,
  kPolygon = 6,
  kHighlightOver = 7,
  kInk = 8,
};

// The geometry record that comes with every mesh object.
struct Geometry {
  float size, x, y, w, h, rot, cx, cy, scale, dashed;
};
static_assert(sizeof(Geometry) == 40);

constexpr std::uint32_t alpha_of(std::uint32_t rgba) { return rgba >> 24; }
constexpr std::uint32_t with_alpha(std::uint32_t rgba, std::uint32_t a) { return (rgba & 0xffffffu) | (a << 24); }

}  // namespace br
