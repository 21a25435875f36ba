/*
 * Finds the handle under a point and turns a drag of it into a matrix and a new frame. begin
 * stores the frame, the press point and the snap targets; update changes none of them and computes
 * each step from that start, so rounding errors do not build up over a drag. Both hit test and
 * scaling work in the frame's own axes, reached by turning board offsets back by its rotation. A
 * matrix maps x to m[0]·x + m[2]·y + m[4] and y to m[1]·x + m[3]·y + m[5].
 */
#include "gesture.hpp"

#include <algorithm>
#include <cmath>

#include "brush/round.hpp"

namespace bc {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBoardW = 1600, kBoardH = 900;

// An angle in degrees brought into (−180, 180].
double norm_deg(double d) {
  // fmod keeps the sign, so one correction by a full turn is enough: 270 becomes −90, and −180
  // becomes 180.
  d = std::fmod(d, 360);
  if (d <= -180) d += 360;
  if (d > 180) d -= 360;
  return d;
}

double snap_angle(double deg, bool shift) {
  if (shift) return norm_deg(round_half_up(deg / 15) * 15);
  double m = round_half_up(deg / 45) * 45;
  // Without shift only a nearby multiple of 45 attracts: 43 snaps to 45, while 40 is 5 away and
  // stays.
  return std::fabs(deg - m) <= 4 ? norm_deg(m) : deg;
}

// The smallest shift that puts one of the features on a target within tol.
std::optional<double> snap_shift(const double (&features)[3], const std::vector<double>& targets, double tol) {
  std::optional<double> best;
  for (double f : features)
    for (double t : targets) {
      double d = t - f;
      // The strict comparison keeps the first of two equally near targets.
      if (std::fabs(d) <= tol && (!best || std::fabs(d) < std::fabs(*best))) best = d;
    }
  return best;
}

void guides_on(std::uint8_t axis, const double (&features)[3], const std::vector<double>& targets,
               std::vector<Guide>& out) {
  for (double t : targets) {
    bool hit = false;
    for (double f : features) hit = hit || std::fabs(f - t) <= 1e-9;
    bool dup = false;
    // A caller's target may coincide with a page line, so the same guide could otherwise appear
    // twice.
    for (const Guide& g : out) dup = dup || (g.axis == axis && g.pos == t);
    if (hit && !dup) out.push_back({axis, t});
  }
}

// Rotation by `turn` about (cx, cy).
void rotation_about(double cx, double cy, double turn, double (&m)[6]) {
  double c = std::cos(turn), s = std::sin(turn);
  m[0] = c;
  m[1] = s;
  m[2] = -s;
  m[3] = c;
  // The offset keeps the centre in place. A quarter turn about (10, 0) gives an offset of (10,
  // −10), and (10, 0) maps back to itself.
  m[4] = cx - c * cx + s * cy;
  m[5] = cy - s * cx - c * cy;
}

}  // namespace

std::uint8_t xf_hit(const HitArgs& a) {
  const Obb& o = a.frame;
  double dx = a.x - o.cx, dy = a.y - o.cy;
  double c = std::cos(o.rot), sn = std::sin(o.rot);
  double lx = dx * c + dy * sn, ly = -dx * sn + dy * c;
  double hw = std::fabs(o.w) / 2, hh = std::fabs(o.h) / 2, tol = a.tol;
  // The grab band inside the frame is at most a quarter of the shorter side, so a small frame
  // keeps a middle to move it by. For 100 by 20 with a tolerance of 10 it is 5 deep.
  double inset = std::max(0.0, std::min(std::min(hw, hh) / 2, tol));
  bool outside = std::fabs(lx) > hw || std::fabs(ly) > hh;
  auto near = [&](double px, double py) { return std::hypot(lx - px, ly - py) <= tol; };
  // The order decides overlaps: the rotate handle wins over corners, corners over edges, and edges
  // over moving.
  if (a.rotate && near(0, -hh - a.rot_gap)) return kRotate;
  if (a.corners) {
    bool band = std::fabs(lx) >= hw - inset && std::fabs(ly) >= hh - inset;
    const struct {
      double sx, sy;
      std::uint8_t h;
    } kCorners[] = {{-1, -1, kNw}, {1, -1, kNe}, {1, 1, kSe}, {-1, 1, kSw}};
    for (const auto& k : kCorners)
      if (near(k.sx * hw, k.sy * hh) && (outside || band)) return k.h;
  }
  if (a.edges) {
    bool across = std::fabs(lx) <= hw, along = std::fabs(ly) <= hh;
    if (across && ly >= -hh - tol && ly <= -hh + inset) return kN;
    if (across && ly <= hh + tol && ly >= hh - inset) return kS;
    if (along && lx <= hw + tol && lx >= hw - inset) return kE;
    if (along && lx >= -hw - tol && lx <= -hw + inset) return kW;
  }
  // A flat frame, such as that of a straight line, can still be grabbed within the tolerance on
  // either side.
  if (std::fabs(lx) <= std::max(hw, tol) && std::fabs(ly) <= std::max(hh, tol)) return kMove;
  return kNone;
}

void XfGesture::begin(std::uint8_t h, const Obb& o, double x, double y, bool free, const std::vector<double>& snap_xs,
                      const std::vector<double>& snap_ys, double snap_tol, double min) {
  active = true;
  handle = h;
  frame = o;
  x0 = x;
  y0 = y;
  free_corners = free;
  xs = {0, kBoardW / 2, kBoardW};
  ys = {0, kBoardH / 2, kBoardH};
  for (double v : snap_xs)
    if (std::isfinite(v)) xs.push_back(v);
  for (double v : snap_ys)
    if (std::isfinite(v)) ys.push_back(v);
  tol = snap_tol;
  min_size = min;
}

XfStep XfGesture::update(double x, double y, bool shift, bool alt) const {
  XfStep st;
  st.frame = frame;
  const Obb& f = frame;
  double c = std::cos(f.rot), s = std::sin(f.rot);
  if (handle == kNone) {
    // Nothing moves.
  } else if (handle == kMove) {
    double dx = x - x0, dy = y - y0;
    // Half the size of the upright box around the turned frame, so snapping uses its visible
    // extremes. A frame of 100 by 50 at a quarter turn has ex = 25 and ey = 50.
    double ex = (std::fabs(f.w * c) + std::fabs(f.h * s)) / 2;
    double ey = (std::fabs(f.w * s) + std::fabs(f.h * c)) / 2;
    if (!alt) {
      double cx = f.cx + dx, cy = f.cy + dy;
      const double fx[3] = {cx - ex, cx, cx + ex}, fy[3] = {cy - ey, cy, cy + ey};
      if (auto d = snap_shift(fx, xs, tol)) dx += *d;
      if (auto d = snap_shift(fy, ys, tol)) dy += *d;
    }
    // Keeps the centre on the page. This can undo a snap, so the guides are worked out afterwards
    // from the final position.
    double cx = std::clamp(f.cx + dx, 0.0, kBoardW), cy = std::clamp(f.cy + dy, 0.0, kBoardH);
    dx = cx - f.cx;
    dy = cy - f.cy;
    if (!alt) {
      const double fx[3] = {cx - ex, cx, cx + ex}, fy[3] = {cy - ey, cy, cy + ey};
      guides_on(0, fx, xs, st.guides);
      guides_on(1, fy, ys, st.guides);
    }
    st.m[4] = dx;
    st.m[5] = dy;
    st.frame.cx = cx;
    st.frame.cy = cy;
  } else if (handle == kRotate) {
    double a0 = std::atan2(y0 - f.cy, x0 - f.cx), a1 = std::atan2(y - f.cy, x - f.cx);
    // The difference of the two angles can jump by a full turn where atan2 wraps, which the
    // normalising removes. Snapping then applies to the frame's resulting angle, not to the amount
    // turned.
    double deg = norm_deg((f.rot + (a1 - a0)) * 180 / kPi);
    deg = snap_angle(deg, shift);
    double to = deg * kPi / 180;
    double turn = to - f.rot;
    rotation_about(f.cx, f.cy, turn, st.m);
    st.rot = turn;
    st.frame.rot = to;
  } else {
    // Scaling in the frame's own axes about the opposite edge or corner.
    auto local = [&](double px, double py) {
      double dx = px - f.cx, dy = py - f.cy;
      return std::pair{dx * c + dy * s, -dx * s + dy * c};
    };
    auto [lx0, ly0] = local(x0, y0);
    auto [lx1, ly1] = local(x, y);
    double hw = f.w / 2, hh = f.h / 2;
    int ux = 0, uy = 0;  // which sides move: −1 the west or north one, +1 the other
    switch (handle) {
      case kN: uy = -1; break;
      case kS: uy = 1; break;
      case kE: ux = 1; break;
      case kW: ux = -1; break;
      case kNe: ux = 1; uy = -1; break;
      case kNw: ux = -1; uy = -1; break;
      case kSe: ux = 1; uy = 1; break;
      default: ux = -1; uy = 1; break;
    }
    double ax = -ux * hw, ay = -uy * hh;  // the anchor, in local axes
    double hx = ux * hw, hy = uy * hh;    // the dragged handle
    // Moves the handle by the pointer's travel, so a press slightly off the handle causes no jump.
    double nx = hx + (lx1 - lx0), ny = hy + (ly1 - ly0);
    // The smallest scale that keeps a side at min_size: with a minimum of 10, a side of 100 may go
    // down to 0.1. A side already below the minimum gets 1, so it can grow but not shrink.
    auto least = [&](double side) { return std::fabs(side) > 1e-9 ? std::min(1.0, min_size / std::fabs(side)) : 1.0; };
    // A side of no length cannot be scaled, so it keeps the factor 1.
    auto ratio = [](double num, double den) { return std::fabs(den) > 1e-9 ? num / den : 1.0; };
    double sx = 1, sy = 1;
    if (ux != 0 && uy != 0 && !(shift && free_corners)) {
      double dxg = hx - ax, dyg = hy - ay;
      double d2 = dxg * dxg + dyg * dyg;
      // Projects the dragged corner onto the diagonal to get one factor for both axes. For 100 by
      // 50, dragging the south-east corner 20 along x gives (120 · 100 + 50 · 50) / 12500 = 1.16.
      double k = d2 > 0 ? ((nx - ax) * dxg + (ny - ay) * dyg) / d2 : 1;
      k = std::max({k, least(f.w), least(f.h)});
      sx = sy = k;
    } else {
      // A drag past the anchor gives a negative ratio, which the lower limit replaces, so a
      // non-negative min_size prevents mirroring.
      if (ux != 0) sx = std::max(ratio(nx - ax, hx - ax), least(f.w));
      if (uy != 0) sy = std::max(ratio(ny - ay, hy - ay), least(f.h));
    }
    // local' = A + S·(local − A); world = centre + R·local.
    double l00 = c * c * sx + s * s * sy, l01 = c * s * (sx - sy);
    double l10 = c * s * (sx - sy), l11 = s * s * sx + c * c * sy;
    // Take the matrix as R·S·Rᵀ (columns (a, b), (c, d)).
    st.m[0] = l00;
    st.m[1] = l10;
    st.m[2] = l01;
    st.m[3] = l11;
    // With the west edge held and a width of 100, sx = 1.5 moves the centre by −50 · (1 − 1.5) =
    // 25.
    double ox = ax * (1 - sx), oy = ay * (1 - sy);  // where the centre goes, locally
    double ncx = f.cx + c * ox - s * oy, ncy = f.cy + s * ox + c * oy;
    // Chosen so that the matrix takes the old centre exactly to the new one, in line with the
    // returned frame.
    st.m[4] = ncx - (st.m[0] * f.cx + st.m[2] * f.cy);
    st.m[5] = ncy - (st.m[1] * f.cx + st.m[3] * f.cy);
    st.sx = sx;
    st.sy = sy;
    st.similar = std::fabs(sx - sy) <= 1e-12;
    // A single scale is meaningful only when both axes agree; otherwise it stays 1 and the stretch
    // is in sx, sy and the matrix.
    st.scale = st.similar ? sx : 1;
    st.frame = {ncx, ncy, f.w * sx, f.h * sy, f.rot};
  }
  st.xf = xf_from_matrix(st.m, st.rot, st.scale);
  return st;
}

}  // namespace bc
