// The module's calls on native pointers. The WebAssembly exports are thin
// glue over these; the native tests and the fuzzer call them directly.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bm {

inline constexpr std::uint32_t kAbiVersion = 4;
inline constexpr std::uint32_t kPackVersion = 1;
inline constexpr std::uint32_t kFail = 0xFFFFFFFFu;

// Reply length, or kFail for a malformed request.
std::uint32_t call(std::uint32_t op, const std::uint8_t* in, std::size_t len);
// The reply of the last call; valid until the next call.
const std::uint8_t* out_data();
std::size_t out_size();
// A hash over the answers to built-in samples, for diagnostics.
std::uint32_t selftest();

}  // namespace bm
