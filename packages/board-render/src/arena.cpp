/*
 * Keeps all static meshes in one vertex and one index array and writes the commands that mirror
 * them on the GPU. Placing appends at the end and releasing only counts the hole, so offsets stay
 * valid until clear.
 */
#include "arena.hpp"

#include <algorithm>

namespace br {

Slot Arena::place(const Mesh& m) {
  Slot s{static_cast<std::uint32_t>(v_.size()), static_cast<std::uint32_t>(m.v.size()),
         static_cast<std::uint32_t>(i_.size()), static_cast<std::uint32_t>(m.i.size())};
  v_.insert(v_.end(), m.v.begin(), m.v.end());
  // Indices are rebased to the whole arena: index 2 of a mesh placed at vertex 100 becomes 102.
  for (std::uint32_t k : m.i) i_.push_back(k + s.v_off);
  return s;
}

void Arena::release(const Slot& s) {
  free_v_ += s.v_cnt;
  free_i_ += s.i_cnt;
}

void Arena::clear() {
  v_.clear();
  i_.clear();
  free_v_ = free_i_ = 0;
  v_lo_ = i_lo_ = 0;
}

double Arena::waste() const {
  std::size_t total = v_.size() * sizeof(Vertex) + i_.size() * 4;
  std::size_t idle = free_v_ * sizeof(Vertex) + free_i_ * 4;
  return total ? static_cast<double>(idle) / static_cast<double>(total) : 0;
}

void Arena::emit(Commands& c, Target t) {
  // Grown by half again so that a page filling up reallocates rarely.
  if (v_.size() > gpu_v_ || i_.size() > gpu_i_) {
    // Capacity never shrinks: 5000 vertices ask for room for 7500.
    gpu_v_ = std::max<std::size_t>(std::max(v_.size() + v_.size() / 2, gpu_v_), 4096);
    gpu_i_ = std::max<std::size_t>(std::max(i_.size() + i_.size() / 2, gpu_i_), 8192);
    c.put(static_cast<std::uint32_t>(kAlloc));
    c.put(static_cast<std::uint32_t>(t));
    c.put(static_cast<std::uint32_t>(gpu_v_ * sizeof(Vertex)));
    c.put(static_cast<std::uint32_t>(gpu_i_ * 4));
    // New buffers are empty, so everything is uploaded again.
    v_lo_ = i_lo_ = 0;
  }
  if (v_lo_ < v_.size()) {
    c.put(static_cast<std::uint32_t>(kUploadV));
    c.put(static_cast<std::uint32_t>(t));
    c.put(static_cast<std::uint32_t>(v_lo_ * sizeof(Vertex)));
    c.put(static_cast<std::uint32_t>((v_.size() - v_lo_) * sizeof(Vertex)));
    // The command points into the live array, so it must be consumed before the arena changes.
    c.ptr(v_.data() + v_lo_);
  }
  if (i_lo_ < i_.size()) {
    c.put(static_cast<std::uint32_t>(kUploadI));
    c.put(static_cast<std::uint32_t>(t));
    c.put(static_cast<std::uint32_t>(i_lo_ * 4));
    c.put(static_cast<std::uint32_t>((i_.size() - i_lo_) * 4));
    c.ptr(i_.data() + i_lo_);
  }
  v_lo_ = v_.size();
  i_lo_ = i_.size();
}

}  // namespace br
