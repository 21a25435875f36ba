// The class view and the transform gestures of a selection: the requests
// read and checked, the replies written.
#include <cmath>

#include "gesture.hpp"
#include "limits.hpp"
#include "ops_impl.hpp"
#include "records.hpp"
#include "services.hpp"
#include "view.hpp"

namespace bc {

namespace {

void write_xf(Writer& w, const IntXf& t) {
  for (std::int64_t v : {t.a, t.b, t.c, t.d, t.e, t.f, t.rot, t.scale}) w.f64(static_cast<double>(v));
}

// Three integers in a fixed order. Nothing is checked here, so callers must test r.done() before
// they use the result.
WireView read_wire_view(Reader& r) {
  WireView v;
  v.x = r.i32();
  v.y = r.i32();
  v.zoom = r.u32();
  return v;
}

}  // namespace

bool op_vs_role(State& s, Reader& r, Writer&) {
  std::uint8_t role = r.u8();
  if (!r.done() || role > kFollower) return false;
  s.cv.role(role);
  return true;
}

bool op_vs_remote(State& s, Reader& r, Writer& w) {
  WireView v = read_wire_view(r);
  std::string_view uid = r.str();
  double sent = r.f64();
  bool commit = r.boolean();
  if (!r.done()) return false;
  // The sender is passed on as the 64-bit hash of its uid, which is the same number for the same
  // bytes in each message. The reply is the view machine's own yes or no.
  w.boolean(s.cv.remote(v, fnv1a(uid.data(), uid.size()), sent, commit));
  return true;
}

bool op_vs_lock(State& s, Reader& r, Writer&) {
  bool locked = r.boolean();
  if (!r.done()) return false;
  s.cv.lock(locked);
  return true;
}

bool op_vs_input(State& s, Reader& r, Writer& w) {
  ViewInput in;
  in.kind = r.u8();
  // Number of values each input kind carries: kind 1 brings two, kind 4 eleven. A new kind needs
  // an entry here and a higher limit in the check below.
  static constexpr int kFields[] = {3, 2, 3, 3, 11};
  // Must come before the loop, because kind is the index into kFields.
  if (in.kind > 4) return false;
  for (int i = 0; i < kFields[in.kind]; ++i) in.a[i] = r.fin();
  double now = r.fin();
  if (!r.done()) return false;
  w.u8(s.cv.input(in, now));
  // Written after the input has been applied, so the reply shows the view that results from it.
  write_view(w, s.cv.display());
  return true;
}

bool op_vs_gesture_end(State& s, Reader& r, Writer&) {
  if (!r.done()) return false;
  s.cv.gesture_end();
  return true;
}

bool op_vs_back(State& s, Reader& r, Writer&) {
  if (!r.done()) return false;
  s.cv.back();
  return true;
}

bool op_vs_resend(State& s, Reader& r, Writer&) {
  if (!r.done()) return false;
  s.cv.resend();
  return true;
}

bool op_vs_page(State& s, Reader& r, Writer&) {
  bool present = r.boolean();
  WireView v = read_wire_view(r);
  if (!r.done()) return false;
  s.cv.page(present, v);
  return true;
}

bool op_vs_hold(State& s, Reader& r, Writer&) {
  bool held = r.boolean();
  if (!r.done()) return false;
  s.cv.hold(held);
  return true;
}

bool op_vs_tick(State& s, Reader& r, Writer& w) {
  double now = r.fin();
  if (!r.done()) return false;
  // The tick runs first, and the flags and the class view further down are read after it, so the
  // reply describes the state the tick left behind.
  ViewTickOut t = s.cv.tick(now);
  write_view(w, t.display);
  w.boolean(t.animating);
  w.f64(t.wake);
  w.u8(t.send);
  // The sent view is in the reply only when there is something to send, so a reader must look at
  // the send byte to know where the next field starts.
  if (t.send != kSendNone) {
    w.i32(t.sent.x);
    w.i32(t.sent.y);
    w.u32(t.sent.zoom);
  }
  w.u8(s.cv.free() ? 1 : 0);
  w.boolean(s.cv.locked());
  w.boolean(s.cv.away());
  w.boolean(s.cv.held());
  write_view(w, s.cv.class_view());
  return true;
}

bool op_xf_hit(State&, Reader& r, Writer& w) {
  HitArgs a;
  a.frame = read_obb(r);
  a.x = clamp_coord(r.fin());
  a.y = clamp_coord(r.fin());
  a.tol = clamp_coord(r.fin());
  a.rot_gap = clamp_coord(r.fin());
  a.corners = r.boolean();
  a.edges = r.boolean();
  a.rotate = r.boolean();
  if (!r.done()) return false;
  w.u8(xf_hit(a));
  return true;
}

bool op_xf_begin(State& s, Reader& r, Writer&) {
  std::uint8_t handle = r.u8();
  Obb o = read_obb(r);
  double x = clamp_coord(r.fin()), y = clamp_coord(r.fin());
  bool free = r.boolean();
  std::vector<double> xs = r.f64s(), ys = r.f64s();
  // Guide positions that are not finite stay in the lists as they are and do not fail the request;
  // finite ones are held to the coordinate limit.
  for (auto* v : {&xs, &ys})
    for (double& t : *v) t = std::isfinite(t) ? clamp_coord(t) : t;
  double tol = clamp_coord(r.fin()), min = clamp_coord(r.fin());
  if (!r.done() || handle >= kHandleCount) return false;
  s.xf.begin(handle, o, x, y, free, xs, ys, tol, min);
  return true;
}

bool op_xf_update(State& s, Reader& r, Writer& w) {
  double x = clamp_coord(r.fin()), y = clamp_coord(r.fin());
  bool shift = r.boolean(), alt = r.boolean();
  // An update needs a gesture begun by op_xf_begin and not yet ended.
  if (!r.done() || !s.xf.active) return false;
  XfStep st = s.xf.update(x, y, shift, alt);
  for (double v : st.m) w.f64(v);
  w.f64(st.rot);
  w.f64(st.scale);
  w.f64(st.sx);
  w.f64(st.sy);
  w.boolean(st.similar);
  write_obb(w, st.frame);
  // The count goes ahead of the guides so that the reader knows how many axis and position pairs
  // follow.
  w.u32(static_cast<std::uint32_t>(st.guides.size()));
  for (const Guide& g : st.guides) {
    w.u8(g.axis);
    w.f64(g.pos);
  }
  // Not every step has an integer transform; the flag says whether its eight numbers follow.
  w.boolean(st.xf.has_value());
  if (st.xf) write_xf(w, *st.xf);
  return true;
}

bool op_xf_end(State& s, Reader& r, Writer&) {
  if (!r.done()) return false;
  // Puts back the gesture a new handle starts with, so nothing of this one reaches the next.
  // Ending when none is active is accepted too.
  s.xf = XfGesture{};
  return true;
}

}  // namespace bc
