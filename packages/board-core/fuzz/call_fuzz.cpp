// Feeds sequences of calls to two handles: each call is an op selector byte,
// a length byte and that many request bytes. Besides crashes and sanitizer
// reports it checks that a failed call leaves the class view and the
// transform gesture unchanged and that replies are never longer than the
// output buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core.hpp"
#include "state.hpp"

namespace {

constexpr std::uint32_t kOps[] = {1,  2,  3,  4,  5,  6,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                                  19, 20, 40, 50, 51, 52, 60, 61, 62, 63, 64, 65, 66, 67, 68,
                                  69, 80, 81, 82, 83, 84, 90, 91, 92, 93, 94, 100, 101, 102, 7, 103};

struct Snapshot {
  bc::ViewMachine cv;
  bc::XfGesture xf;
  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(std::uint32_t h) {
  const bc::State* s = bc::state_of(h);
  if (s == nullptr) std::abort();
  return {s->cv, s->xf};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint32_t handles[2] = {bc::core_new(), bc::core_new()};
  std::size_t i = 0;
  while (i + 2 <= size) {
    std::uint8_t sel = data[i];
    std::size_t len = data[i + 1];
    i += 2;
    if (len > size - i) len = size - i;
    std::uint32_t h = handles[sel >> 7];
    std::uint32_t op = kOps[(sel & 0x7f) % (sizeof kOps / sizeof kOps[0])];
    std::vector<std::uint8_t> req(data + i, data + i + len);
    i += len;
    if (op == 7) {
      // Outline: the request bytes as f32 values.
      std::vector<float> pts(len / 4);
      if (!pts.empty()) std::memcpy(pts.data(), req.data(), pts.size() * 4);
      std::uint32_t r = bc::outline(sel & 3, 4.0, pts.data(), pts.size());
      if ((r & ~bc::kUnknownBrush) * 4 != bc::out_size()) std::abort();
      continue;
    }
    Snapshot before = snapshot(h);
    std::uint32_t n = bc::call(h, op, req.empty() ? nullptr : req.data(), req.size());
    if (n == bc::kFail) {
      if (!(snapshot(h) == before)) std::abort();
    } else if (n != bc::out_size()) {
      std::abort();
    }
  }
  bc::core_drop(handles[0]);
  bc::core_drop(handles[1]);
  return 0;
}
