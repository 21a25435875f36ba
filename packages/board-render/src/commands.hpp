// The command list the module hands to the GPU backend after a pass: u32
// words, each command its op code and fixed arguments (floats bit-cast).
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

namespace br {

enum Op : std::uint32_t {
  kEnd = 0,
  kAlloc = 1,     // target, vertex bytes, index bytes: (re)create the buffers
  kUploadV = 2,   // target, byte offset, byte length, source pointer
  kUploadI = 3,   // target, byte offset, byte length, source pointer
  kDraw = 4,      // target, first index, index count, blend, uniform entry, stencil-once
  kTexture = 5,   // handle, uniform entry, 8 f32: the quad's corners in board units
  kUniforms = 6,  // source pointer, entries (8 f32 each)
};

// Buffers a draw reads: the static arena or the live list of the frame.
enum Target : std::uint32_t { kStatic = 0, kLive = 1 };

struct Commands {
  std::vector<std::uint32_t> w;
  void put(std::uint32_t v) { w.push_back(v); }
  void put(float v) { w.push_back(std::bit_cast<std::uint32_t>(v)); }
  void ptr(const void* p) { w.push_back(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p))); }
};

}  // namespace br
