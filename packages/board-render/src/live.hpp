// Live strokes: long pen strokes are meshed in frozen chunks kept under
// their live handle, so a frame rebuilds only the tail that still moves.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "kinds.hpp"

namespace br {

// Strokes with fewer points are rebuilt whole every frame.
constexpr std::size_t kChunkFrom = 128;
constexpr std::size_t kChunkPoints = 64;
// The end of a stroke that is always rebuilt: its taper is still moving.
constexpr std::size_t kLiveTail = 24;

class LiveMeshes {
 public:
  // The meshes of a live stroke this frame: frozen chunks, then the tail.
  std::vector<std::shared_ptr<const Mesh>> build(std::uint32_t h, const MeshInput& in);
  void begin();
  // Drops what this frame did not use.
  void end();
  std::size_t chunks_built() const { return chunks_built_; }
  std::size_t kept() const { return memo_.size(); }

 private:
  struct Memo {
    std::uint32_t kind = 0;
    float size = 0, scale = 0, x0 = 0, y0 = 0;
    std::uint32_t rgba = 0;
    std::vector<std::shared_ptr<const Mesh>> chunks;
    std::vector<P> ends;  // the last centre point of each chunk
    bool used = false;
  };
  std::unordered_map<std::uint32_t, Memo> memo_;
  std::size_t chunks_built_ = 0;
};

}  // namespace br
