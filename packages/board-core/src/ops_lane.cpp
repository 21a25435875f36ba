// Own strokes, live frames of others and the lane's statistics.
#include <algorithm>
#include <cmath>

#include "brush/saturate.hpp"
#include "limits.hpp"
#include "ops_impl.hpp"
#include "records.hpp"

namespace bc {

namespace {

// Raw points closer than this to the last accepted one are skipped.
constexpr double kMinStep = 0.75;
// Least time between two frames of the own stroke.
constexpr double kFrameGapMs = 18;

// The same bound as clamp_tenths, as a double, so that values are limited before they are cast.
constexpr double kTenthsMax = static_cast<double>(kCoordMaxTenths);

// Halves round up, also below zero: 1.25 gives 13 and -1.25 gives -12.
std::int32_t wire_tenths(float v) {
  double t = std::floor(static_cast<double>(v) * 10 + 0.5);
  return saturate<std::int32_t>(std::clamp(t, -kTenthsMax, kTenthsMax));
}

// Maps 0..1 onto 0..1023, so 0.5 gives 512; values outside end on the nearest bound.
std::uint32_t wire_pressure(double p) {
  return saturate<std::uint32_t>(std::clamp(std::floor(p * 1023 + 0.5), 0.0, 1023.0));
}

// Keeps the arrays in step: two coordinates and one time per point, with a pressure only if the
// stroke has them. A time earlier than the last is raised to it.
void add_point(OwnLane& own, float x, float y, double t, double pressure) {
  own.points.push_back(x);
  own.points.push_back(y);
  own.times.push_back(own.times.empty() ? t : std::max(t, own.times.back()));
  if (own.has_pressure) own.pressure.push_back(wire_pressure(pressure));
}

// The frame carrying the own points not sent yet: delta-coded tenths with
// the frame's first point absolute, so a receiver that missed a frame still
// places the next one.
Frame own_frame(OwnLane& own, double wall, bool end) {
  // Building a frame uses it up: the frame number and the sent mark move on, so the result must be
  // written or its points are lost to receivers. The x values 10.0, 10.5 and 10.3 go out as 100, 5
  // and -2.
  Frame f;
  f.stroke_id = own.id;
  f.page_id = own.page;
  f.style = own.style;
  f.frame = own.frame++;
  std::int32_t px = 0, py = 0;
  for (std::size_t i = own.sent; i < own.times.size(); ++i) {
    std::int32_t x = wire_tenths(own.points[2 * i]), y = wire_tenths(own.points[2 * i + 1]);
    f.points.push_back(x - px);
    f.points.push_back(y - py);
    px = x;
    py = y;
    double dt = std::floor(own.times[i] - own.start + 0.5);
    f.t_ms.push_back(saturate<std::uint32_t>(dt));
    if (own.has_pressure && i < own.pressure.size()) f.pressure.push_back(own.pressure[i]);
  }
  f.sent_ms = wall;
  // Must be copied before prev_tail is moved to this frame's last point.
  f.prev_tail = own.prev_tail;
  f.end = end;
  // A frame without points, such as an end right after a tick, keeps the old tail instead of
  // storing 0, 0.
  if (own.times.size() > own.sent) own.prev_tail = {px, py};
  own.sent = own.times.size();
  return f;
}

}  // namespace

// If a stroke is still active, it is closed first: the reply then carries its last frame and all
// its points after the new stroke's first point.
bool op_own_begin(State& s, Reader& r, Writer& w) {
  std::string id(r.str()), page(r.str());
  Style style = read_style(r);
  // Declarators are evaluated from left to right, so the values are read in the order they were
  // sent.
  double x = clamp_coord(r.fin()), y = clamp_coord(r.fin()), now = r.fin(), wall = r.fin();
  bool has_pressure = r.boolean();
  double pressure = r.fin();
  if (!r.done()) return false;
  OwnLane& own = s.own;
  bool stale = own.active;
  Frame last;
  std::vector<float> old_points;
  if (stale) {
    // Taken before the lane is reset, which would discard the unsent points.
    last = own_frame(own, wall, true);
    old_points = own.points;
  }
  own = OwnLane{};
  own.active = true;
  own.id = std::move(id);
  own.page = std::move(page);
  own.style = std::move(style);
  own.start = now;
  own.has_pressure = has_pressure;
  own.fx.reset(x);
  own.fy.reset(y);
  own.raw_x = x;
  own.raw_y = y;
  add_point(own, static_cast<float>(x), static_cast<float>(y), now, pressure);
  w.f32(own.points[0]);
  w.f32(own.points[1]);
  w.boolean(stale);
  if (stale) {
    write_frame(w, last);
    w.f32s(old_points);
  }
  return true;
}

// A skipped point is still a success and replies only false; an accepted one replies true and its
// filtered position.
bool op_own_point(State& s, Reader& r, Writer& w) {
  double x = clamp_coord(r.fin()), y = clamp_coord(r.fin()), now = r.fin();
  r.boolean();
  double pressure = r.fin();
  if (!r.done() || !s.own.active) return false;
  OwnLane& own = s.own;
  // The distance runs from the last accepted raw point, not the filtered one, so a slow drift adds
  // up: 0.5 away is skipped, 0.8 away from the same point is taken.
  double dx = x - own.raw_x, dy = y - own.raw_y;
  // Float noise must not turn an exact 0.75 step into a skip.
  bool accepted = std::sqrt(dx * dx + dy * dy) >= kMinStep - 1e-9;
  w.boolean(accepted);
  if (!accepted) return true;
  // The filter takes seconds and raises very short steps itself, so equal times do not divide by
  // zero.
  double dt = (now - own.times.back()) / 1000;
  own.raw_x = x;
  own.raw_y = y;
  auto fx = static_cast<float>(own.fx.filter(x, dt)), fy = static_cast<float>(own.fy.filter(y, dt));
  add_point(own, fx, fy, now, pressure);
  w.f32(fx);
  w.f32(fy);
  return true;
}

bool op_own_tick(State& s, Reader& r, Writer& w) {
  double now = r.fin(), wall = r.fin();
  if (!r.done()) return false;
  OwnLane& own = s.own;
  // The first frame goes out without waiting; later ones need new points and the 18 ms gap.
  bool due = own.active && own.times.size() > own.sent && (!own.framed || now - own.last_frame >= kFrameGapMs);
  w.boolean(due);
  if (!due) return true;
  own.framed = true;
  own.last_frame = now;
  write_frame(w, own_frame(own, wall, false));
  return true;
}

bool op_own_end(State& s, Reader& r, Writer& w) {
  r.fin();
  double wall = r.fin();
  if (!r.done()) return false;
  OwnLane& own = s.own;
  w.boolean(own.active);
  if (!own.active) return true;
  // The last frame ignores the gap and is sent even with no points left, because it carries the
  // end flag.
  write_frame(w, own_frame(own, wall, true));
  w.f32s(own.points);
  own = OwnLane{};
  return true;
}

bool op_own_cancel(State& s, Reader& r, Writer&) {
  if (!r.done()) return false;
  s.own = OwnLane{};
  return true;
}

// Takes x, y, time triples that bypass the filter and the step test, with pressure 0 where the
// stroke records it.
bool op_own_push(State& s, Reader& r, Writer&) {
  std::vector<double> pts = read_finite_f64s(r);
  // The whole list is checked before the first point is added, so a refused request leaves the
  // stroke as it was.
  if (!r.done() || pts.size() % 3 != 0 || !s.own.active) return false;
  OwnLane& own = s.own;
  for (std::size_t i = 0; i < pts.size(); i += 3) {
    double x = clamp_coord(pts[i]), y = clamp_coord(pts[i + 1]);
    add_point(own, static_cast<float>(x), static_cast<float>(y), pts[i + 2], 0);
    // The filter follows, so raw points after conditioned ones join smoothly.
    own.fx.reset(x);
    own.fy.reset(y);
    own.raw_x = x;
    own.raw_y = y;
  }
  return true;
}

// The times follow the frame in the request, so the ghosts are touched only after both parts were
// read.
bool op_recv(State& s, Reader& r, Writer&) {
  Frame f = read_frame(r);
  double now = r.fin(), wall = r.fin();
  if (!r.done()) return false;
  s.ghosts.recv(f, now, wall);
  return true;
}

bool op_commit(State& s, Reader& r, Writer&) {
  std::string id(r.str());
  double now = r.fin();
  if (!r.done()) return false;
  s.ghosts.commit(id, now);
  return true;
}

// Cancels another writer's stroke by id; the own stroke has op_own_cancel.
bool op_cancel(State& s, Reader& r, Writer&) {
  std::string id(r.str());
  double now = r.fin();
  if (!r.done()) return false;
  s.ghosts.cancel(id, now);
  return true;
}

bool op_revoke(State& s, Reader& r, Writer&) {
  std::string uid(r.str());
  double now = r.fin();
  if (!r.done()) return false;
  s.ghosts.revoke(uid, now);
  return true;
}

bool op_clear_page(State& s, Reader& r, Writer&) {
  std::string page(r.str());
  if (!r.done()) return false;
  s.ghosts.clear_page(page);
  return true;
}

bool op_clear_all(State& s, Reader& r, Writer&) {
  if (!r.done()) return false;
  s.ghosts.clear_all();
  return true;
}

bool op_view_page(State& s, Reader& r, Writer&) {
  std::string page(r.str());
  if (!r.done()) return false;
  s.ghosts.view_page(page);
  return true;
}

bool op_rtt(State& s, Reader& r, Writer&) {
  double now = r.fin(), rtt = r.fin();
  if (!r.done()) return false;
  s.ghosts.rtt(now, rtt);
  return true;
}

// Has side effects: the ghosts advance, and what is written counts as told to the page, so each
// reply must be applied.
bool op_tick(State& s, Reader& r, Writer& w) {
  double now = r.fin();
  if (!r.done()) return false;
  s.ghosts.tick(now, w);
  return true;
}

bool op_stats(State& s, Reader& r, Writer& w) {
  double now = r.fin();
  if (!r.done()) return false;
  s.ghosts.stats(now, w);
  return true;
}

bool op_set_perm(State& s, Reader& r, Writer&) {
  // Filled aside and moved in at the end, so a malformed request leaves the old permissions in
  // force.
  Perm p;
  p.mode = r.u32();
  p.writers = r.strs();
  p.has_teachers = r.boolean();
  // The list is in the request only when the flag is set; reading it regardless would consume the
  // fields after it.
  if (p.has_teachers) p.teachers = r.strs();
  r.fin();
  if (!r.done()) return false;
  s.perm = std::move(p);
  return true;
}

}  // namespace bc
