// The transform gesture of a selection: which handle a point hits, and the
// board-to-board matrix of a drag with its snapping.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "intxf.hpp"

namespace bc {

struct Obb {
  double cx = 0, cy = 0, w = 0, h = 0, rot = 0;
  bool operator==(const Obb&) const = default;
};

// Handle codes by index (HANDLES).
enum Handle : std::uint8_t { kNone, kMove, kRotate, kN, kS, kE, kW, kNe, kNw, kSe, kSw, kHandleCount };

struct HitArgs {
  Obb frame;
  double x = 0, y = 0, tol = 0, rot_gap = 0;
  bool corners = false, edges = false, rotate = false;
};

std::uint8_t xf_hit(const HitArgs& a);

struct Guide {
  std::uint8_t axis;  // 0: a vertical line at x, 1: a horizontal line at y
  double pos;
};

struct XfStep {
  double m[6] = {1, 0, 0, 1, 0, 0};
  double rot = 0, scale = 1, sx = 1, sy = 1;
  bool similar = true;
  Obb frame;
  std::vector<Guide> guides;
  std::optional<IntXf> xf;
};

struct XfGesture {
  bool active = false;
  std::uint8_t handle = kNone;
  Obb frame;
  double x0 = 0, y0 = 0;
  bool free_corners = false;
  std::vector<double> xs, ys;  // snap targets, the page's lines included
  double tol = 0, min_size = 0;
  bool operator==(const XfGesture&) const = default;

  void begin(std::uint8_t h, const Obb& o, double x, double y, bool free, const std::vector<double>& snap_xs,
             const std::vector<double>& snap_ys, double snap_tol, double min);
  XfStep update(double x, double y, bool shift, bool alt) const;
};

}  // namespace bc
