// Calls through bm::call with requests written by the shared Writer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine.hpp"
#include "wire.hpp"

namespace bm::test {

// Writes the request through fill, or sends an empty one when fill is null. The reply is copied
// out of the module's buffer into a vector the caller owns, and kFail becomes nullopt.
inline std::optional<std::vector<std::uint8_t>> call_op(std::uint32_t op, const std::function<void(bc::Writer&)>& fill) {
  std::vector<std::uint8_t> req;
  bc::Writer w(req);
  if (fill) fill(w);
  std::uint32_t n = bm::call(op, req.data(), req.size());
  if (n == bm::kFail) return std::nullopt;
  return std::vector<std::uint8_t>(bm::out_data(), bm::out_data() + n);
}

// For ops whose whole request is one string.
inline std::optional<std::vector<std::uint8_t>> call_str(std::uint32_t op, std::string_view s) {
  return call_op(op, [&](bc::Writer& w) { w.str(s); });
}

}  // namespace bm::test
