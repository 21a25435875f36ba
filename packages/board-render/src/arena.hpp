// The vertex and index arena of the static layer: meshes one after another
// in z order, so that neighbours of one blend mode draw in one call. A
// replaced or removed mesh leaves a hole; a rebuild (compaction) lays the
// meshes out again in z order.
#pragma once

#include <cstdint>
#include <vector>

#include "commands.hpp"
#include "mesh.hpp"

namespace br {

struct Slot {
  std::uint32_t v_off = 0, v_cnt = 0, i_off = 0, i_cnt = 0;
};

class Arena {
 public:
  Slot place(const Mesh& m);
  void release(const Slot& s);
  // Empties the arena; the GPU buffers keep their size.
  void clear();
  // The share of the arena (in bytes) that holds no live mesh.
  double waste() const;
  std::size_t vertices() const { return v_.size(); }
  std::size_t indices() const { return i_.size(); }
  // The buffer allocations and uploads of what changed since the last call.
  void emit(Commands& c, Target t);

 private:
  std::vector<Vertex> v_;
  std::vector<std::uint32_t> i_;
  std::size_t free_v_ = 0, free_i_ = 0;
  std::size_t gpu_v_ = 0, gpu_i_ = 0;  // capacities of the GPU buffers, in elements
  std::size_t v_lo_ = 0, i_lo_ = 0;    // first element not uploaded yet
};

}  // namespace br
