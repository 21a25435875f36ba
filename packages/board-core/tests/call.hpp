// Test helpers: build a request, call an op, read the reply.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "core.hpp"
#include "wire.hpp"

namespace bct {

using Req = std::function<void(bc::Writer&)>;

inline std::vector<std::uint8_t> request(const Req& fill) {
  std::vector<std::uint8_t> buf;
  bc::Writer w(buf);
  if (fill) fill(w);
  return buf;
}

// The reply bytes, or nothing when the call failed.
inline std::optional<std::vector<std::uint8_t>> call(std::uint32_t h, std::uint32_t op, const Req& fill = {}) {
  std::vector<std::uint8_t> req = request(fill);
  std::uint32_t n = bc::call(h, op, req.empty() ? nullptr : req.data(), req.size());
  if (n == bc::kFail) return std::nullopt;
  return std::vector<std::uint8_t>(bc::out_data(), bc::out_data() + n);
}

// A handle for one test, dropped at the end.
struct Handle {
  std::uint32_t id = bc::core_new();
  ~Handle() { bc::core_drop(id); }
  operator std::uint32_t() const { return id; }
};

}  // namespace bct
