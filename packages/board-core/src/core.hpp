// The module's calls on native pointers. The WebAssembly exports are thin
// glue over these; the native tests and the fuzzer call them directly.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bc {

inline constexpr std::uint32_t kAbiVersion = 5;
inline constexpr std::uint32_t kFail = 0xFFFFFFFFu;
inline constexpr std::uint32_t kUnknownBrush = 0x80000000u;

std::uint32_t core_new();
void core_drop(std::uint32_t handle);
// Reply length, or kFail; a failed call leaves the handle's state as it was.
std::uint32_t call(std::uint32_t handle, std::uint32_t op, const std::uint8_t* in, std::size_t len);
// f32 values of the outline written to the output buffer, kUnknownBrush set
// for a brush this module does not know.
std::uint32_t outline(std::uint32_t brush, double size, const float* points, std::size_t count);
// The reply of the last call; valid until the next call.
const std::uint8_t* out_data();
std::size_t out_size();

struct State;
// The state behind a handle, or null; for the native tests and the fuzzer.
const State* state_of(std::uint32_t handle);

}  // namespace bc
