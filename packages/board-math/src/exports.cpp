// The WebAssembly exports: addresses are 32-bit offsets into the module's
// own memory. Built only for the module.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "engine.hpp"

#define BM_EXPORT(name) extern "C" __attribute__((export_name(#name)))

BM_EXPORT(math_abi_version) std::uint32_t math_abi_version() { return bm::kAbiVersion; }

BM_EXPORT(math_selftest) std::uint32_t math_selftest() { return bm::selftest(); }

BM_EXPORT(math_alloc) std::uint32_t math_alloc(std::uint32_t len) {
  // Whole 8-byte units; a failed allocation traps rather than handing out 0.
  if (len > 0xFFFFFFF0u) __builtin_trap();
  std::uint32_t size = len == 0 ? 8 : (len + 7) & ~7u;
  void* p = std::aligned_alloc(8, size);
  if (p == nullptr) __builtin_trap();
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

BM_EXPORT(math_free) void math_free(std::uint32_t addr, std::uint32_t len) {
  if (addr == 0 || len == 0) return;
  std::free(reinterpret_cast<void*>(static_cast<std::uintptr_t>(addr)));
}

BM_EXPORT(math_out_ptr) std::uint32_t math_out_ptr() {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(bm::out_data()));
}

BM_EXPORT(math_call) std::uint32_t math_call(std::uint32_t op, std::uint32_t addr, std::uint32_t len) {
  const auto* in = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(addr));
  return bm::call(op, in, len);
}

// The allocation functions replaced: libc++'s own would bring its terminate
// handlers and, with them, printing through WASI. Running out of memory
// traps, and the page side rebuilds the instance.
void* operator new(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) __builtin_trap();
  return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
