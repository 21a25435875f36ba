// Small services, the integer transform and the ink conditioner.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core.hpp"
#include "intxf.hpp"
#include "ops_impl.hpp"
#include "records.hpp"
#include "services.hpp"

namespace bc {

namespace {

// The test runs in 64 bits, before any narrowing, so a value that passes keeps its number in the
// cast to int32.
bool fits_i32(std::int64_t v) {
  return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// The reply carries the integers as doubles, exact up to 2^53 in magnitude.
void write_xf(Writer& w, const IntXf& t) {
  for (std::int64_t v : {t.a, t.b, t.c, t.d, t.e, t.f, t.rot, t.scale}) w.f64(static_cast<double>(v));
}

void write_cond_update(const InkCond::Update& u, Writer& w) {
  w.f32s(u.fixed);
  w.f64s(u.fixed_t);
  w.f32s(u.tail);
  w.f64(u.wake);
}

}  // namespace

bool op_bucket(State& s, Reader& r, Writer& w) {
  double now = r.fin();
  std::uint32_t wanted = r.u32();
  if (!r.done()) return false;
  // Tokens are taken only once the request has been read whole, so a malformed request costs none.
  Bucket::Grant g = s.bucket.take(now, wanted);
  w.u32(g.granted);
  w.f64(g.wait_ms);
  return true;
}

bool op_sample_hash(State&, Reader& r, Writer& w) {
  if (!r.done()) return false;
  // Computed on the first call and reused afterwards, since the hash depends on no handle and no
  // argument.
  static const std::string hash = sample_hash();
  w.str(hash);
  return true;
}

bool op_text(State&, Reader& r, Writer& w) {
  std::string_view code = r.str();
  if (!r.done()) return false;
  auto text = status_text(code);
  // An unknown code fails the op; it does not answer with an empty text.
  if (!text) return false;
  w.str(*text);
  return true;
}

bool op_version(State&, Reader& r, Writer& w) {
  if (!r.done()) return false;
  w.u32(kAbiVersion);
  return true;
}

// Works in two passes over the mode: the first switch reads that mode's operands, the second
// computes and writes. In between, the whole request and the transform are checked, so no
// arithmetic runs on a half-read request.
bool op_xf_apply(State&, Reader& r, Writer& w) {
  double raw[8];
  for (double& v : raw) v = r.f64();
  std::uint8_t mode = r.u8();
  std::vector<std::int32_t> points;
  std::int32_t box[4] = {};
  std::uint32_t font = 0;
  switch (mode) {
    case 0:
      points = r.i32s();
      // An odd count would leave the last x without a y, and the loop below reads points[i + 1].
      if (points.size() % 2 != 0) return false;
      break;
    case 1:
      for (auto& v : box) v = r.i32();
      break;
    case 2:
      box[0] = r.i32();
      break;
    case 3:
      font = r.u32();
      break;
    case 4:
      break;
    default:
      return false;
  }
  auto xf = xf_from_f64(raw);
  if (!r.done() || !xf) return false;
  const IntXf& t = *xf;
  switch (mode) {
    case 0: {
      // Results are collected here first, so a point that leaves the int32 range refuses the whole
      // batch before anything is written.
      std::vector<std::int32_t> out(points.size());
      for (std::size_t i = 0; i < points.size(); i += 2) {
        Point64 p = xf_point(points[i], points[i + 1], t);
        if (!fits_i32(p.x) || !fits_i32(p.y)) return false;
        out[i] = static_cast<std::int32_t>(p.x);
        out[i + 1] = static_cast<std::int32_t>(p.y);
      }
      w.i32s(out);
      return true;
    }
    case 1: {
      Rect64 b = xf_rect(box[0], box[1], box[2], box[3], t);
      // All four values are checked before the first is written, which keeps a refused rectangle
      // out of the reply.
      for (std::int64_t v : {b.x, b.y, b.w, b.h})
        if (!fits_i32(v)) return false;
      for (std::int64_t v : {b.x, b.y, b.w, b.h}) w.i32(static_cast<std::int32_t>(v));
      return true;
    }
    case 2:
      w.i32(static_cast<std::int32_t>(xf_rotation(box[0], t)));
      return true;
    case 3: {
      std::int64_t f = xf_font(font, t);
      // The limit widens to 64 bits for the comparison: 4294967295 passes and 4294967296 is
      // refused.
      if (f > std::numeric_limits<std::uint32_t>::max()) return false;
      w.u32(static_cast<std::uint32_t>(f));
      return true;
    }
    default: {
      auto inv = xf_inverse(t);
      // A transform without an inverse is a normal answer: the flag is false, no numbers follow
      // and the op still succeeds.
      w.boolean(inv.has_value());
      if (inv) write_xf(w, *inv);
      return true;
    }
  }
}

bool op_ic_begin(State& s, Reader& r, Writer&) {
  double qx = r.f64(), qy = r.f64();
  double x = r.fin(), y = r.fin(), t = r.fin();
  std::uint32_t min_after = r.u32();
  if (!r.done()) return false;
  s.ic.begin(qx, qy, x, y, t, min_after);
  return true;
}

bool op_ic_push(State& s, Reader& r, Writer& w) {
  std::vector<double> samples = r.f64s();
  double now = r.fin();
  // Samples come in groups of three, and a push needs a stroke that op_ic_begin has started.
  if (!r.done() || samples.size() % 3 != 0 || !s.ic.live()) return false;
  InkCond::Update u;
  s.ic.push(samples, now, u);
  write_cond_update(u, w);
  return true;
}

bool op_ic_tick(State& s, Reader& r, Writer& w) {
  double now = r.fin();
  if (!r.done() || !s.ic.live()) return false;
  InkCond::Update u;
  s.ic.tick(now, u);
  write_cond_update(u, w);
  return true;
}

bool op_ic_end(State& s, Reader& r, Writer& w) {
  double now = r.fin(), delta = r.fin();
  if (!r.done() || !s.ic.live()) return false;
  InkCond::End e;
  s.ic.end(now, delta, e);
  w.f32s(e.fixed);
  w.f64s(e.fixed_t);
  w.f32s(e.settled);
  w.u32(e.samples);
  w.u32(e.kept);
  for (float v : e.p95) w.f32(v);
  for (float v : e.max) w.f32(v);
  for (std::uint32_t v : e.n) w.u32(v);
  return true;
}

bool op_ic_cancel(State& s, Reader& r, Writer&) {
  if (!r.done()) return false;
  // Unlike push, tick and end, cancel does not ask for a live stroke, so it may be called at any
  // time.
  s.ic.cancel();
  return true;
}

}  // namespace bc
