// The WebAssembly exports: addresses are 32-bit offsets into the module's
// own memory. Built only for the module.
#include <cstdint>
#include <cstdlib>

#include "core.hpp"

// C linkage stops name mangling, and the attribute exports the function under exactly the given
// name.
#define BC_EXPORT(name) extern "C" __attribute__((export_name(#name)))

BC_EXPORT(bc_alloc) std::uint32_t bc_alloc(std::uint32_t len) {
  // Whole 8-byte units; a failed allocation traps rather than handing out 0.
  if (len > 0xFFFFFFF0u) __builtin_trap();
  // aligned_alloc wants a multiple of the alignment: 13 becomes 16. The check above keeps the
  // addition from wrapping round to a tiny size.
  std::uint32_t size = len == 0 ? 8 : (len + 7) & ~7u;
  void* p = std::aligned_alloc(8, size);
  if (p == nullptr) __builtin_trap();
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

BC_EXPORT(bc_free) void bc_free(std::uint32_t addr, std::uint32_t len) {
  if (addr == 0 || len == 0) return;
  std::free(reinterpret_cast<void*>(static_cast<std::uintptr_t>(addr)));
}

// Ask again after each call, as the buffer may have moved when it grew.
BC_EXPORT(bc_out_ptr) std::uint32_t bc_out_ptr() {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(bc::out_data()));
}

BC_EXPORT(bc_core_new) std::uint32_t bc_core_new() { return bc::core_new(); }

BC_EXPORT(bc_core_drop) void bc_core_drop(std::uint32_t handle) { bc::core_drop(handle); }

BC_EXPORT(bc_call) std::uint32_t bc_call(std::uint32_t handle, std::uint32_t op, std::uint32_t addr, std::uint32_t len) {
  const auto* in = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(addr));
  return bc::call(handle, op, in, len);
}

// addr is a byte offset, suitably aligned for floats, while count is the number of floats, two for
// each point.
BC_EXPORT(bc_outline) std::uint32_t bc_outline(std::uint32_t brush, double size, std::uint32_t addr, std::uint32_t count) {
  const auto* pts = reinterpret_cast<const float*>(static_cast<std::uintptr_t>(addr));
  return bc::outline(brush, size, pts, count);
}
