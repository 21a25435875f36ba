/*
 * Keeps the open states in a handle table and runs operations on them, with one output buffer for
 * all replies. Both call and outline overwrite that buffer whichever handle is used, so a reply
 * must be read before the next of them. The table and buffers are plain statics without a lock, so
 * calls must not overlap.
 */
#include "core.hpp"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "limits.hpp"
#include "ops.hpp"
#include "brush/brush.hpp"
#include "state.hpp"
#include "wire.hpp"

namespace bc {

namespace {

// Slot i holds handle i + 1; a freed slot is empty until reused.
std::vector<std::unique_ptr<State>>& slots() {
  static std::vector<std::unique_ptr<State>> s;
  return s;
}

std::vector<std::uint8_t>& out() {
  static std::vector<std::uint8_t> o;
  return o;
}

}  // namespace

// Takes the first free slot before growing the table, so a dropped handle's number can come back
// for a new state.
std::uint32_t core_new() {
  auto& s = slots();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!s[i]) {
      s[i] = std::make_unique<State>();
      return static_cast<std::uint32_t>(i + 1);
    }
  }
  s.push_back(std::make_unique<State>());
  return static_cast<std::uint32_t>(s.size());
}

void core_drop(std::uint32_t handle) {
  auto& s = slots();
  if (handle == 0 || handle > s.size()) return;
  s[handle - 1].reset();
}

std::uint32_t call(std::uint32_t handle, std::uint32_t op, const std::uint8_t* in, std::size_t len) {
  auto& s = slots();
  if (handle == 0 || handle > s.size() || !s[handle - 1]) return kFail;
  if (len > 0 && in == nullptr) return kFail;
  // Gives the reader a real address even when the input is empty.
  static const std::uint8_t kEmpty[1] = {0};
  Reader r(len > 0 ? in : kEmpty, len);
  Writer w(out());
  if (!dispatch(*s[handle - 1], op, r, w)) {
    out().clear();
    return kFail;
  }
  return static_cast<std::uint32_t>(out().size());
}

std::uint32_t outline(std::uint32_t brush, double size, const float* points, std::size_t count) {
  std::uint32_t unknown = brush >= 2 ? kUnknownBrush : 0;
  // A trailing x without its y is dropped.
  count &= ~static_cast<std::size_t>(1);
  auto& o = out();
  o.clear();
  // The clamped points, in a buffer kept between calls.
  static std::vector<float> pts;
  if (pts.size() < count) pts.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    float v = points[i];
    // False for infinities as well as NaN, since neither gives 0 when subtracted from itself. Such
    // input leaves the reply empty.
    if (!(v - v == 0)) return unknown;
    pts[i] = static_cast<float>(clamp_coord(v));
  }
  // Non-finite counts as 0 (outline_v1), and so does a negative size.
  if (std::isfinite(size)) size = clamp_size(size);
  std::span<const float> poly = outline_v1_view(pts.data(), count / 2, size, unknown != 0);
  // Copied in, not cleared first and then copied over.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(poly.data());
  o.assign(bytes, bytes + poly.size() * sizeof(float));
  // Counts floats, not bytes: an outline of 10 values returns 10 while out_size() is 40. With an
  // unknown brush the top bit is set too, giving 0x8000000A.
  return static_cast<std::uint32_t>(poly.size()) | unknown;
}

const State* state_of(std::uint32_t handle) {
  auto& s = slots();
  if (handle == 0 || handle > s.size()) return nullptr;
  return s[handle - 1].get();
}

const std::uint8_t* out_data() { return out().data(); }
std::size_t out_size() { return out().size(); }

}  // namespace bc
