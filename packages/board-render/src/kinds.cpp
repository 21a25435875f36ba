/*
 * Turns one object record into a triangle mesh. build_mesh reads size, scale and points, picks the
 * outline for the kind, and turns the finished vertices about the record's centre. Pen strokes
 * first become a centre line with a radius per point, which is then outlined as a solid body and,
 * where the ink calls for it, a fading tail. Bad numbers in a record are replaced by defaults or
 * leave the mesh empty.
 */
#include "kinds.hpp"

#include <algorithm>
#include <cmath>

#include "brush/outline.hpp"
#include "brush/round.hpp"
#include "brush/shape.hpp"
#include "pen_outline.hpp"

namespace br {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kPenTolerance = 0.05;
constexpr double kShapeTolerance = 0.02;
constexpr double kHighlightWidth = 18;
constexpr double kHighlightAlpha = 0.35;

// Pairs up x and y; an odd float at the end is dropped, so 5 floats give 2 points.
std::vector<P> points_of(std::span<const float> pts) {
  std::vector<P> out;
  out.reserve(pts.size() / 2);
  for (std::size_t k = 0; k + 1 < pts.size(); k += 2) out.push_back({pts[k], pts[k + 1]});
  return out;
}

void rotate(Mesh& m, double rot, double cx, double cy) {
  // NaN passes the first test, since it differs from 0, and is caught by the second.
  if (!(rot != 0) || !std::isfinite(rot)) return;
  double c = std::cos(rot), s = std::sin(rot);
  for (Vertex& v : m.v) {
    double x = v.x - cx, y = v.y - cy;
    v.x = static_cast<float>(cx + x * c - y * s);
    v.y = static_cast<float>(cy + x * s + y * c);
  }
}

// A shape's outline, dashed or whole.
void outline(Mesh& m, const std::vector<P>& path, bool closed, double r, Join join, bool dashed, double size,
             const Paint& paint) {
  StrokeStyle st{join, Cap::Round, kShapeTolerance, 4};
  double rs[1] = {r};
  if (!dashed) {
    stroke(m, path, rs, closed, st, paint);
    return;
  }
  // Lengths follow the line width but stay at least 1: size 4 gives 12 and 8. Each dash is stroked
  // as an open path, even on a closed shape.
  for (const auto& d : dashes(path, closed, std::max(3 * size, 1.0), std::max(2 * size, 1.0))) {
    stroke(m, d, rs, false, st, paint);
  }
}

struct Box {
  double x, y, w, h;
};

// The box of a record, flipped to positive sides; the two corner points
// when there is none.
bool box_of(const MeshInput& in, Box& b) {
  const Geometry& g = in.g;
  double x = g.x, y = g.y, w = g.w, h = g.h;
  // Only when both sides are 0 do the points decide; a box with one zero side is kept as a flat
  // box.
  if (!(w != 0 || h != 0)) {
    if (in.pts.size() < 4) return false;
    x = in.pts[0];
    y = in.pts[1];
    w = in.pts[2] - x;
    h = in.pts[3] - y;
  }
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return false;
  // A box dragged leftwards from x = 10 with w = -4 becomes x = 6 with w = 4.
  b = {std::min(x, x + w), std::min(y, y + h), std::fabs(w), std::fabs(h)};
  return true;
}

void arrow_head(Mesh& m, const std::vector<P>& p, double size, double scale, const Paint& paint) {
  P a = p[0], b = p[1];
  double ang = std::atan2(b.y - a.y, b.x - a.x);
  // The head is 3 sizes long but at least 10 / scale: at scale 1, size 4 gives 12 and size 2 gives
  // 10. Its sides lie 30 degrees off the shaft. If both points coincide, atan2 gives 0 and the
  // head points right.
  double l = std::max(3 * size, 10 / scale);
  P s1{b.x - l * std::cos(ang - kPi / 6), b.y - l * std::sin(ang - kPi / 6)};
  P s2{b.x - l * std::cos(ang + kPi / 6), b.y - l * std::sin(ang + kPi / 6)};
  triangle(m, b, s1, s2, paint);
}

}  // namespace

// Clamping to 0.01 at the low end also keeps the divisions by scale away from zero.
double record_scale(const Geometry& g) {
  double s = g.scale;
  return std::isfinite(s) ? std::clamp(s, 0.01, 100.0) : 1;
}

// A size of 0 is kept; only a negative or non-finite one becomes 4.
double record_size(const Geometry& g) { return std::isfinite(g.size) && g.size >= 0 ? g.size : 4; }

// The thinnest radius a pen stroke may have: size 4 gives 1 at scale 1 and 0.5 at scale 2.
double pen_min_radius(double size, double scale) { return std::max(0.25 * size, 0.875) / scale; }

std::uint32_t highlight_rgba(std::uint32_t rgba) {
  // An opaque colour goes from alpha 255 to 89.25, rounded to 89.
  double a = bc::round_half_up(alpha_of(rgba) * kHighlightAlpha);
  return with_alpha(rgba, static_cast<std::uint32_t>(a));
}

// Ink takes its points, body and taper from pen_shape. Plain pen strokes, and ink for which no
// shape comes back, use the recorded points with radii_v1 and are marked curved, which selects the
// other outliner in centre_part.
Centre pen_centre(const MeshInput& in) {
  Centre c;
  double size = record_size(in.g), scale = record_scale(in.g);
  double floor = pen_min_radius(size, scale);
  std::size_t n = in.pts.size() / 2;
  if (n == 0) return c;
  if (in.kind == kInk) {
    std::vector<float> pts(in.pts.begin(), in.pts.begin() + 2 * n);
    std::vector<std::uint8_t> ink(in.ink.begin(), in.ink.end());
    if (auto shape = bc::pen_shape(pts, ink); shape && shape->points.size() >= 2) {
      std::size_t m = shape->points.size() / 2;
      c.p.reserve(m);
      c.r.reserve(m);
      for (std::size_t k = 0; k < m; ++k) {
        c.p.push_back({shape->points[2 * k], shape->points[2 * k + 1]});
        // Missing body or taper values count as 1, leaving the radius at half the size.
        double body = k < shape->body.size() ? shape->body[k] : 1;
        double taper = k < shape->taper.size() ? shape->taper[k] : 1;
        // The floor holds after the taper too, as on the 2D canvas: a
        // tapered end fades, it never thins to a gap.
        c.r.push_back(std::max(size / 2 * body * taper, floor));
      }
      // A tail needs at least two stops and must start strictly between the first and last point.
      // Otherwise tail is the last index, and the body covers the whole stroke.
      bool tail = shape->stops.size() >= 2 && shape->tail > 0 && shape->tail < m - 1;
      c.tail = tail ? shape->tail : static_cast<std::uint32_t>(m - 1);
      if (tail) c.tail_stops = shape->stops;
      c.src = shape->src;
      c.settled = shape->settled;
      return c;
    }
  }
  std::vector<double> radii = bc::radii_v1(in.pts.data(), n, size);
  c.p = points_of(in.pts.subspan(0, 2 * n));
  c.r.resize(n);
  c.src.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    c.r[k] = std::max(radii[k], floor);
    c.src[k] = static_cast<double>(k);
  }
  c.tail = static_cast<std::uint32_t>(n - 1);
  c.settled = static_cast<double>(n);
  c.curved = true;
  return c;
}

void centre_part(Mesh& m, const Centre& c, std::size_t from, std::size_t to, const Paint& paint) {
  // The empty check also protects the size() - 1 below from wrapping around.
  if (c.p.empty() || from > to) return;
  to = std::min(to, c.p.size() - 1);
  if (c.curved) {
    // Both ends are included, so from 3 to 7 covers 5 points.
    pen_outline(m, std::span(c.p).subspan(from, to - from + 1), std::span(c.r).subspan(from, to - from + 1),
                kPenTolerance, paint);
    return;
  }
  StrokeStyle st{Join::Round, Cap::Round, kPenTolerance, 4};
  stroke(m, std::span(c.p).subspan(from, to - from + 1), std::span(c.r).subspan(from, to - from + 1), false, st,
         paint);
}

void centre_tail(Mesh& m, const Centre& c, std::uint32_t rgba) {
  if (c.tail_stops.empty() || c.tail + 1 >= c.p.size()) return;
  // The fade runs from the tail's first point to the end of the stroke. That first point is also
  // the body's last one, so the two parts meet without a gap.
  Paint fade{rgba, true, c.p[c.tail], c.p.back(), c.tail_stops};
  centre_part(m, c, c.tail, c.p.size() - 1, fade);
}

Mesh build_mesh(const MeshInput& in) {
  Mesh m;
  const Geometry& g = in.g;
  double size = record_size(g), scale = record_scale(g);
  bool dashed = g.dashed != 0 && std::isfinite(g.dashed);
  Paint paint;
  paint.rgba = in.rgba;
  std::vector<P> p = points_of(in.pts);
  double cx = g.cx, cy = g.cy;
  switch (in.kind) {
    case kPen:
    case kInk: {
      Centre c = pen_centre(in);
      centre_part(m, c, 0, c.tail, paint);
      centre_tail(m, c, in.rgba);
      m.translucent = alpha_of(in.rgba) < 255 || !c.tail_stops.empty();
      break;
    }
    case kHighlight:
    case kHighlightOver: {
      paint.rgba = highlight_rgba(in.rgba);
      double r[1] = {kHighlightWidth / 2};
      stroke(m, p, r, false, {Join::Round, Cap::Butt, kShapeTolerance, 4}, paint);
      m.translucent = true;
      m.blend = in.kind == kHighlight ? Blend::Multiply : Blend::Over;
      break;
    }
    case kLine:
    case kArrow: {
      if (p.empty()) break;
      // Lines and arrows use the first two points only; a single point gets no arrow head.
      if (p.size() > 2) p.resize(2);
      outline(m, p, false, size / 2, Join::Round, dashed, size, paint);
      if (in.kind == kArrow && p.size() == 2) arrow_head(m, p, size, scale, paint);
      break;
    }
    case kRect:
    case kEllipse: {
      Box b;
      if (!box_of(in, b)) break;
      // Mirrors the fallback in box_of: a box taken from the points turns about its own middle
      // instead of the record's centre.
      if (!(g.w != 0 || g.h != 0)) {
        cx = b.x + b.w / 2;
        cy = b.y + b.h / 2;
      }
      if (in.kind == kRect) {
        std::vector<P> corners{{b.x, b.y}, {b.x + b.w, b.y}, {b.x + b.w, b.y + b.h}, {b.x, b.y + b.h}};
        outline(m, corners, true, size / 2, Join::Miter, dashed, size, paint);
      } else {
        auto e = ellipse_points({b.x + b.w / 2, b.y + b.h / 2}, b.w / 2, b.h / 2, kShapeTolerance);
        outline(m, e, true, size / 2, Join::Round, dashed, size, paint);
      }
      break;
    }
    case kPolygon: {
      // Fewer than three points enclose nothing, so they are drawn as an open line with round
      // joins.
      bool closed = p.size() >= 3;
      outline(m, p, closed, size / 2, closed ? Join::Miter : Join::Round, dashed, size, paint);
      break;
    }
    // An unknown kind gives a mesh without vertices.
    default:
      break;
  }
  // Every kind turns with its record (the page side sends 0 for types that do not rotate).
  rotate(m, g.rot, cx, cy);
  // Tests the colour that was painted, which for a highlight is already the lowered alpha.
  if (alpha_of(paint.rgba) < 255) m.translucent = true;
  return m;
}

}  // namespace br
