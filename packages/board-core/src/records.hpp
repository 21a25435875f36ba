// Shared records of the op table, read and written field by field.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "limits.hpp"
#include "state.hpp"
#include "wire.hpp"

namespace bc {

// One message of a stroke in progress. Each list carries its own length, and reading does not
// compare them with each other.
struct Frame {
  std::string stroke_id, page_id, uid;
  Style style;
  std::uint32_t frame = 0;
  std::vector<std::int32_t> points;
  std::vector<std::uint32_t> t_ms;
  double sent_ms = 0;  // not finite for a sender that sends no time
  std::vector<std::int32_t> prev_tail;
  std::vector<std::uint32_t> pressure;
  bool end = false;
};

// Field order is the wire format and must match write_style. The colour is copied because r.str()
// gives a view, not a string of its own.
inline Style read_style(Reader& r) {
  Style s;
  s.kind = r.u32();
  s.color = std::string(r.str());
  s.size = r.u32();
  s.brush = r.u32();
  return s;
}

inline void write_style(Writer& w, const Style& s) {
  w.u32(s.kind);
  w.str(s.color);
  w.u32(s.size);
  w.u32(s.brush);
}

// Mirrors write_frame field for field; a change of order or type in one must be made in the other.
inline Frame read_frame(Reader& r) {
  Frame f;
  f.stroke_id = std::string(r.str());
  f.page_id = std::string(r.str());
  f.uid = std::string(r.str());
  f.style = read_style(r);
  f.frame = r.u32();
  f.points = r.i32s();
  f.t_ms = r.u32s();
  // Read with f64 because a value that is not finite is a valid entry here.
  f.sent_ms = r.f64();
  f.prev_tail = r.i32s();
  f.pressure = r.u32s();
  f.end = r.boolean();
  return f;
}

inline void write_frame(Writer& w, const Frame& f) {
  w.str(f.stroke_id);
  w.str(f.page_id);
  w.str(f.uid);
  write_style(w, f.style);
  w.u32(f.frame);
  w.i32s(f.points);
  w.u32s(f.t_ms);
  w.f64(f.sent_ms);
  w.i32s(f.prev_tail);
  w.u32s(f.pressure);
  w.boolean(f.end);
}

inline void write_view(Writer& w, const View& v) {
  w.f64(v.x);
  w.f64(v.y);
  w.f64(v.zoom);
}

inline Obb read_obb(Reader& r) {
  Obb o;
  o.cx = clamp_coord(r.fin());
  o.cy = clamp_coord(r.fin());
  o.w = clamp_coord(r.fin());
  o.h = clamp_coord(r.fin());
  // Not a coordinate, so the coordinate limit is not applied.
  o.rot = r.fin();
  return o;
}

inline void write_obb(Writer& w, const Obb& o) {
  w.f64(o.cx);
  w.f64(o.cy);
  w.f64(o.w);
  w.f64(o.h);
  w.f64(o.rot);
}

// x, y pairs, every value finite, within the coordinate limit.
inline std::vector<float> read_points(Reader& r) {
  std::vector<float> p = r.f32s();
  // Failing marks the reader but does not stop the function: a list is returned in any case, and
  // callers must check r.done() before they use it.
  if (p.size() % 2 != 0) r.fail();
  for (float& v : p) {
    if (!std::isfinite(v)) r.fail();
    v = static_cast<float>(clamp_coord(v));
  }
  return p;
}

// As in read_points, a bad value shows up in the reader's state, not in the result. The values
// themselves are not clamped.
inline std::vector<double> read_finite_f64s(Reader& r) {
  std::vector<double> v = r.f64s();
  for (double x : v)
    if (!std::isfinite(x)) r.fail();
  return v;
}

}  // namespace bc
