// The pen ops: width bytes, the bytes of a cut piece, and the drawing shape
// of one stroke or of every stroke a paint needs in one call.
#include <cmath>
#include <cstring>

#include "brush/brush.hpp"
#include "core.hpp"
#include "limits.hpp"
#include "ops_impl.hpp"
#include "records.hpp"

namespace bc {

namespace {

void write_shape(Writer& w, const InkShape& sh) {
  w.f32s(sh.points);
  w.f64s(sh.body);
  w.f64s(sh.taper);
  w.f64s(sh.alpha);
  w.u32(sh.tail);
  w.f64s(sh.src);
  w.f64(sh.settled);
  w.f64s(sh.stops);
}

// One stroke of a PEN_SHAPES request, where it lies in the request.
struct ShapeItem {
  const std::uint8_t* points = nullptr;
  std::uint32_t values = 0;
  bool has_ink = false;
  const std::uint8_t* ink = nullptr;
  std::uint32_t ink_len = 0;
};

bool read_item(Reader& r, ShapeItem& it) {
  it.points = r.array(4, it.values);
  it.has_ink = r.boolean();
  if (it.has_ink) it.ink = r.array(1, it.ink_len);
  return r.ok();
}

// The item's points as read_points gives them; false when PEN_SHAPE would
// refuse them (an odd count or a value that is not finite).
bool item_points(const ShapeItem& it, std::vector<float>& out) {
  if (it.values % 2 != 0) return false;
  out.resize(it.values);
  for (std::uint32_t i = 0; i < it.values; ++i) {
    const std::uint8_t* b = it.points + 4 * static_cast<std::size_t>(i);
    std::uint32_t bits = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    float v;
    std::memcpy(&v, &bits, 4);
    if (!std::isfinite(v)) return false;
    out[i] = static_cast<float>(clamp_coord(v));
  }
  return true;
}

}  // namespace

bool op_pen_ink(State&, Reader& r, Writer& w) {
  std::vector<float> points = read_points(r);
  std::vector<double> times = read_finite_f64s(r);
  bool finished = r.boolean();
  if (!r.done()) return false;
  w.blob(pen_ink(points, times, finished));
  return true;
}

bool op_pen_piece(State&, Reader& r, Writer& w) {
  std::vector<float> whole = read_points(r);
  std::vector<std::uint8_t> ink = r.blob();
  std::vector<float> piece = read_points(r);
  if (!r.done()) return false;
  w.blob(piece_ink(whole, ink, piece));
  return true;
}

bool op_pen_shape(State&, Reader& r, Writer& w) {
  std::vector<float> points = read_points(r);
  std::vector<std::uint8_t> ink = r.blob();
  if (!r.done()) return false;
  std::optional<InkShape> shape = pen_shape(points, ink);
  if (!shape) return false;
  write_shape(w, *shape);
  return true;
}

// PEN_SHAPES: count u32, then per stroke its points (f32 array), whether it
// brings its ink (bool) and if so the ink (blob); without one the ink is
// the points' own (PEN_INK without times, not finished). The reply: count
// u32, then per stroke the byte length of its PEN_SHAPE reply followed by
// that reply, or 0xFFFFFFFF alone when PEN_SHAPE would have failed for it.
// Only a malformed request fails the whole op.
bool op_pen_shapes(State&, Reader& r, Writer& w) {
  std::uint32_t count = r.u32();
  // Each stroke takes at least its point count and its ink flag.
  if (!r.ok() || count > r.left() / 5) return false;
  Reader scan = r;
  ShapeItem it;
  for (std::uint32_t k = 0; k < count; ++k)
    if (!read_item(scan, it)) return false;
  if (!scan.done()) return false;

  // Kept between calls: a paint shapes many strokes, one after another.
  static std::vector<float> points;
  static std::vector<std::uint8_t> ink;
  w.u32(count);
  for (std::uint32_t k = 0; k < count; ++k) {
    read_item(r, it);
    std::size_t at = w.size();
    w.u32(kFail);
    if (!item_points(it, points)) continue;
    if (it.has_ink)
      ink.assign(it.ink, it.ink + it.ink_len);
    else
      ink = pen_ink(points, {}, false);
    std::optional<InkShape> shape = pen_shape(points, ink);
    if (!shape) continue;
    write_shape(w, *shape);
    w.u32_at(at, static_cast<std::uint32_t>(w.size() - at - 4));
  }
  return true;
}

}  // namespace bc
