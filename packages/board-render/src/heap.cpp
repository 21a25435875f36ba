/*
 * Counts the bytes in use by storing each block's size in a header before it. The global operators
 * new and delete go through the same pair of functions, so containers are counted along with host
 * buffers.
 */
#include "heap.hpp"

#include <cstdlib>
#include <new>

namespace br {

namespace {

// Each block carries its size in front, keeping the alignment malloc gives.
constexpr std::size_t kHead = 16;
std::size_t live_bytes = 0, peak_bytes = 0;

}  // namespace

void* heap_alloc(std::size_t n) {
  auto* p = static_cast<unsigned char*>(std::malloc(n + kHead));
  if (!p) return nullptr;
  *reinterpret_cast<std::size_t*>(p) = n;
  // The header itself is not counted.
  live_bytes += n;
  if (live_bytes > peak_bytes) peak_bytes = live_bytes;
  return p + kHead;
}

// Takes only pointers from heap_alloc, because it reads the size 16 bytes before them.
void heap_free(void* q) {
  if (!q) return;
  auto* p = static_cast<unsigned char*>(q) - kHead;
  live_bytes -= *reinterpret_cast<std::size_t*>(p);
  std::free(p);
}

std::size_t heap_live() { return live_bytes; }
std::size_t heap_peak() { return peak_bytes; }

}  // namespace br

void* operator new(std::size_t n) {
  // Even a zero-sized new must return a usable, distinct pointer.
  void* p = br::heap_alloc(n ? n : 1);
  if (!p) std::abort();
  return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return br::heap_alloc(n ? n : 1); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return br::heap_alloc(n ? n : 1); }
void operator delete(void* p) noexcept { br::heap_free(p); }
void operator delete[](void* p) noexcept { br::heap_free(p); }
void operator delete(void* p, std::size_t) noexcept { br::heap_free(p); }
void operator delete[](void* p, std::size_t) noexcept { br::heap_free(p); }
