// The class view and the transform gestures of a selection.
#include <algorithm>
#include <cmath>

#include "intxf.hpp"
#include "ops_impl.hpp"
#include "records.hpp"

namespace bc {

namespace {

constexpr double kBoardW = 1600;
constexpr double kBoardH = 900;
constexpr double kLevels[] = {1, 1.25, 1.5, 2, 3, 4};

enum Handle : std::uint8_t { kNone, kMove, kRotate, kN, kS, kE, kW, kNe, kNw, kSe, kSw, kHandles };
enum Result : std::uint8_t { kApplied, kHeld, kLocked };
constexpr std::uint8_t kFollower = 2;

View clamp_view(View v) {
  if (!std::isfinite(v.zoom)) v.zoom = 1;
  v.zoom = std::clamp(v.zoom, 1.0, 4.0);
  if (!std::isfinite(v.x)) v.x = 0;
  if (!std::isfinite(v.y)) v.y = 0;
  v.x = std::clamp(v.x, 0.0, kBoardW - kBoardW / v.zoom);
  v.y = std::clamp(v.y, 0.0, kBoardH - kBoardH / v.zoom);
  return v;
}

// The view at zoom z that keeps the board point under (u, v) in place.
View anchored(const View& from, double z, double u, double v) {
  double bx = from.x + u * kBoardW / from.zoom;
  double by = from.y + v * kBoardH / from.zoom;
  View out{bx - u * kBoardW / z, by - v * kBoardH / z, z};
  return clamp_view(out);
}

double step_zoom(double zoom, double dir) {
  if (dir > 0) {
    for (double l : kLevels)
      if (l > zoom + 1e-6) return l;
    return 4;
  }
  if (dir < 0) {
    for (int i = 5; i >= 0; --i)
      if (kLevels[i] < zoom - 1e-6) return kLevels[i];
    return 1;
  }
  return zoom;
}

double round_half_away(double v) {
  double a = std::fabs(v);
  double r = std::floor(a);
  if (a - r >= 0.5) r += 1;
  return (v < 0 ? -r : r) + 0.0;
}

}  // namespace

bool op_vs_role(State& s, Reader& r, Writer&) {
  std::uint8_t role = r.u8();
  if (!r.done() || role > kFollower) return false;
  s.cv.role = role;
  return true;
}

bool op_vs_remote(State&, Reader& r, Writer& w) {
  r.i32();
  r.i32();
  r.u32();
  r.str();
  r.f64();
  r.boolean();
  if (!r.done()) return false;
  w.boolean(false);
  return true;
}

bool op_vs_lock(State& s, Reader& r, Writer&) {
  bool locked = r.boolean();
  if (!r.done()) return false;
  s.cv.locked = locked;
  return true;
}

bool op_vs_input(State& s, Reader& r, Writer& w) {
  std::uint8_t kind = r.u8();
  double a[11] = {};
  static constexpr int kFields[] = {3, 2, 3, 3, 11};
  if (kind > 4) return false;
  for (int i = 0; i < kFields[kind]; ++i) a[i] = r.fin();
  r.fin();  // now
  if (!r.done()) return false;
  std::uint8_t result = kApplied;
  if (s.cv.held) {
    result = kHeld;
  } else if (s.cv.role == kFollower && s.cv.locked) {
    result = kLocked;
  } else {
    View& v = s.cv.view;
    switch (kind) {
      case 0:
        v = a[2] > 0 ? anchored(v, std::clamp(v.zoom * a[2], 1.0, 4.0), a[0], a[1]) : clamp_view(v);
        break;
      case 1:
        v = clamp_view({v.x - a[0] * kBoardW / v.zoom, v.y - a[1] * kBoardH / v.zoom, v.zoom});
        break;
      case 2:
        v = anchored(v, step_zoom(v.zoom, a[0]), a[1], a[2]);
        break;
      case 3:
        v = clamp_view({a[0], a[1], a[2]});
        break;
      default:
        break;
    }
  }
  w.u8(result);
  write_view(w, s.cv.view);
  return true;
}

bool op_vs_page(State& s, Reader& r, Writer&) {
  bool present = r.boolean();
  double x = r.i32(), y = r.i32(), zoom = r.u32();
  if (!r.done()) return false;
  s.cv.view = present ? clamp_view({x / 10, y / 10, zoom / 1000}) : View{};
  return true;
}

bool op_vs_hold(State& s, Reader& r, Writer&) {
  bool held = r.boolean();
  if (!r.done()) return false;
  s.cv.held = held;
  return true;
}

bool op_vs_tick(State& s, Reader& r, Writer& w) {
  r.fin();
  if (!r.done()) return false;
  write_view(w, s.cv.view);
  w.boolean(false);  // animating
  w.f64(-1);         // wake
  w.u8(0);           // nothing to send
  w.u8(s.cv.role == kFollower ? 0 : 1);
  w.boolean(s.cv.locked);
  w.boolean(false);  // away
  w.boolean(s.cv.held);
  write_view(w, s.cv.view);
  return true;
}

bool op_xf_hit(State&, Reader& r, Writer& w) {
  Obb o = read_obb(r);
  double x = r.fin(), y = r.fin(), tol = r.fin(), gap = r.fin();
  bool corners = r.boolean(), edges = r.boolean(), rotate = r.boolean();
  if (!r.done()) return false;
  double dx = x - o.cx, dy = y - o.cy;
  double c = std::cos(o.rot), sn = std::sin(o.rot);
  double lx = dx * c + dy * sn, ly = -dx * sn + dy * c;
  double hw = std::fabs(o.w) / 2, hh = std::fabs(o.h) / 2;
  double inset = std::max(0.0, std::min(std::min(hw, hh) / 2, tol));
  bool outside = std::fabs(lx) > hw || std::fabs(ly) > hh;
  auto near = [&](double px, double py) { return std::hypot(lx - px, ly - py) <= tol; };
  std::uint8_t hit = kNone;
  if (rotate && near(0, -hh - gap)) {
    hit = kRotate;
  } else if (corners) {
    bool band = std::fabs(lx) >= hw - inset && std::fabs(ly) >= hh - inset;
    const struct {
      double sx, sy;
      std::uint8_t h;
    } kCorners[] = {{-1, -1, kNw}, {1, -1, kNe}, {1, 1, kSe}, {-1, 1, kSw}};
    for (const auto& k : kCorners) {
      if (near(k.sx * hw, k.sy * hh) && (outside || band)) {
        hit = k.h;
        break;
      }
    }
  }
  if (hit == kNone && edges) {
    if (std::fabs(lx) <= hw && ly >= -hh - tol && ly <= -hh + inset) hit = kN;
    else if (std::fabs(lx) <= hw && ly <= hh + tol && ly >= hh - inset) hit = kS;
    else if (std::fabs(ly) <= hh && lx <= hw + tol && lx >= hw - inset) hit = kE;
    else if (std::fabs(ly) <= hh && lx >= -hw - tol && lx <= -hw + inset) hit = kW;
  }
  if (hit == kNone && std::fabs(lx) <= std::max(hw, tol) && std::fabs(ly) <= std::max(hh, tol)) hit = kMove;
  w.u8(hit);
  return true;
}

bool op_xf_begin(State& s, Reader& r, Writer&) {
  std::uint8_t handle = r.u8();
  Obb o = read_obb(r);
  double x = r.fin(), y = r.fin();
  r.boolean();
  r.f64s();
  r.f64s();
  r.fin();
  r.fin();
  if (!r.done() || handle >= kHandles) return false;
  s.xf = Gesture{true, handle, o.cx, o.cy, o.w, o.h, o.rot, x, y};
  return true;
}

bool op_xf_update(State& s, Reader& r, Writer& w) {
  double x = r.fin(), y = r.fin();
  r.boolean();
  r.boolean();
  if (!r.done() || !s.xf.active) return false;
  const Gesture& g = s.xf;
  double dx = g.handle == kMove ? x - g.x0 : 0, dy = g.handle == kMove ? y - g.y0 : 0;
  const double m[6] = {1, 0, 0, 1, dx, dy};
  for (double v : m) w.f64(v);
  w.f64(0);  // rot
  w.f64(1);  // scale
  w.f64(1);  // sx
  w.f64(1);  // sy
  w.boolean(true);
  write_obb(w, Obb{g.cx + dx, g.cy + dy, g.w, g.h, g.rot});
  w.u32(0);  // guides
  double v[8] = {round_half_away(m[0] * 1e6), round_half_away(m[1] * 1e6), round_half_away(m[2] * 1e6),
                 round_half_away(m[3] * 1e6), round_half_away(m[4] * 10),  round_half_away(m[5] * 10),
                 0,                           1e6};
  bool has_int = xf_from_f64(v).has_value();
  w.boolean(has_int);
  if (has_int)
    for (double f : v) w.f64(f);
  return true;
}

bool op_xf_end(State& s, Reader& r, Writer&) {
  if (!r.done()) return false;
  s.xf = Gesture{};
  return true;
}

}  // namespace bc
