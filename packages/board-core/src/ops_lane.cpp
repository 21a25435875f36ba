// Own strokes, live frames of others and the lane's statistics.
#include <algorithm>
#include <cmath>

#include "ops_impl.hpp"
#include "records.hpp"

namespace bc {

namespace {

// Accepted points closer than this to the previous one are skipped.
constexpr double kMinStep = 0.75;
// Least time between two frames of the own stroke.
constexpr double kFrameGapMs = 18;

std::int32_t wire_tenths(float v) {
  double t = std::floor(static_cast<double>(v) * 10 + 0.5);
  return static_cast<std::int32_t>(std::clamp(t, -1073741823.0, 1073741823.0));
}

// The frame carrying the own points not sent yet.
Frame own_frame(OwnLane& own, double wall, bool end) {
  Frame f;
  f.stroke_id = own.id;
  f.page_id = own.page;
  f.style = own.style;
  f.frame = own.frame++;
  for (std::size_t i = own.sent; i < own.times.size(); ++i) {
    f.points.push_back(wire_tenths(own.points[2 * i]));
    f.points.push_back(wire_tenths(own.points[2 * i + 1]));
    double dt = std::floor(own.times[i] - own.start + 0.5);
    f.t_ms.push_back(static_cast<std::uint32_t>(std::clamp(dt, 0.0, 4294967295.0)));
  }
  f.sent_ms = wall;
  f.end = end;
  own.sent = own.times.size();
  return f;
}

}  // namespace

bool op_own_begin(State& s, Reader& r, Writer& w) {
  std::string id(r.str()), page(r.str());
  Style style = read_style(r);
  double x = r.fin(), y = r.fin(), now = r.fin(), wall = r.fin();
  r.boolean();
  r.fin();
  if (!r.done()) return false;
  OwnLane& own = s.own;
  bool stale = own.active;
  Frame last;
  std::vector<float> old_points;
  if (stale) {
    last = own_frame(own, wall, true);
    old_points = own.points;
  }
  own = OwnLane{};
  own.active = true;
  own.id = std::move(id);
  own.page = std::move(page);
  own.style = std::move(style);
  own.start = now;
  own.points = {static_cast<float>(x), static_cast<float>(y)};
  own.times = {now};
  w.f32(own.points[0]);
  w.f32(own.points[1]);
  w.boolean(stale);
  if (stale) {
    write_frame(w, last);
    w.f32s(old_points);
  }
  return true;
}

bool op_own_point(State& s, Reader& r, Writer& w) {
  double x = r.fin(), y = r.fin(), now = r.fin();
  r.boolean();
  r.fin();
  if (!r.done() || !s.own.active) return false;
  OwnLane& own = s.own;
  std::size_t n = own.times.size();
  double dx = x - own.points[2 * n - 2], dy = y - own.points[2 * n - 1];
  // Float noise must not turn an exact 0.75 step into a skip.
  bool accepted = std::sqrt(dx * dx + dy * dy) >= kMinStep - 1e-9;
  w.boolean(accepted);
  if (!accepted) return true;
  own.points.push_back(static_cast<float>(x));
  own.points.push_back(static_cast<float>(y));
  own.times.push_back(std::max(now, own.times.back()));
  w.f32(static_cast<float>(x));
  w.f32(static_cast<float>(y));
  return true;
}

bool op_own_tick(State& s, Reader& r, Writer& w) {
  double now = r.fin(), wall = r.fin();
  if (!r.done()) return false;
  OwnLane& own = s.own;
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

bool op_own_push(State& s, Reader& r, Writer&) {
  std::vector<double> pts = read_finite_f64s(r);
  if (!r.done() || pts.size() % 3 != 0 || !s.own.active) return false;
  for (std::size_t i = 0; i < pts.size(); i += 3) {
    s.own.points.push_back(static_cast<float>(pts[i]));
    s.own.points.push_back(static_cast<float>(pts[i + 1]));
    s.own.times.push_back(std::max(pts[i + 2], s.own.times.back()));
  }
  return true;
}

bool op_recv(State& s, Reader& r, Writer&) {
  Frame f = read_frame(r);
  r.fin();
  r.fin();
  if (!r.done()) return false;
  s.counters.frames += 1;
  if (!std::isfinite(f.sent_ms)) s.counters.legacy += 1;
  return true;
}

bool op_stroke_now(State&, Reader& r, Writer&) {
  r.str();
  r.fin();
  return r.done();
}

bool op_clear_page(State&, Reader& r, Writer&) {
  r.str();
  return r.done();
}

bool op_empty(State&, Reader& r, Writer&) { return r.done(); }

bool op_view_page(State& s, Reader& r, Writer&) {
  std::string page(r.str());
  if (!r.done()) return false;
  s.viewed_page = std::move(page);
  return true;
}

bool op_rtt(State& s, Reader& r, Writer&) {
  double now = r.fin(), rtt = r.fin();
  if (!r.done()) return false;
  if (rtt >= 0) s.rtt.add(now, rtt);
  return true;
}

bool op_tick(State&, Reader& r, Writer& w) {
  r.fin();
  if (!r.done()) return false;
  w.f64(-1);
  w.u32(0);  // ghost deltas
  w.u32(0);  // removed ids
  w.u32(0);  // cancelled uids
  return true;
}

bool op_stats(State& s, Reader& r, Writer& w) {
  double now = r.fin();
  if (!r.done()) return false;
  s.rtt.prune(now);
  s.lateness.prune(now);
  double base = s.rtt.empty() ? 40 : s.rtt.percentile(0.5);
  double cap = std::clamp(150 - base, 0.0, 80.0);
  if (std::isnan(cap)) cap = 80;
  w.u32(s.counters.frames);
  w.u32(s.counters.legacy);
  w.u32(s.counters.catchups);
  w.u32(s.counters.dropped_late);
  w.f64(s.lateness.percentile(0.5));
  w.f64(s.lateness.percentile(0.99));
  w.f64(s.counters.depth);
  w.f64(cap);
  w.f64(base);
  w.u32(0);  // ghosts
  return true;
}

bool op_set_perm(State& s, Reader& r, Writer&) {
  Perm p;
  p.mode = r.u32();
  p.writers = r.strs();
  p.has_teachers = r.boolean();
  if (p.has_teachers) p.teachers = r.strs();
  r.fin();
  if (!r.done()) return false;
  s.perm = std::move(p);
  return true;
}

}  // namespace bc
