// The mesh cache: identical objects (after an undo, on revisiting a page,
// the same stroke under two handles) share one built mesh. The key is the
// whole input, colour included: a hit compares the stored key bytes, so a
// hash collision or a restyle never hands out another object's mesh.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "kinds.hpp"

namespace br {

std::uint64_t fnv1a(const std::uint8_t* data, std::size_t n, std::uint64_t h = 0xcbf29ce484222325ull);

class MeshCache {
 public:
  explicit MeshCache(std::size_t idle_limit_bytes = 32u << 20) : limit_(idle_limit_bytes) {}

  // The mesh of the input, built when no stored key matches.
  std::shared_ptr<const Mesh> get(const MeshInput& in);

  std::size_t builds() const { return builds_; }
  std::size_t hits() const { return hits_; }
  std::size_t entries() const;
  // Drops meshes no object uses once they take more than the limit.
  void trim();

 private:
  struct Entry {
    std::vector<std::uint8_t> key;
    std::shared_ptr<const Mesh> mesh;
  };
  std::unordered_map<std::uint64_t, std::vector<Entry>> map_;
  std::size_t limit_;
  std::size_t builds_ = 0, hits_ = 0;
};

std::vector<std::uint8_t> key_of(const MeshInput& in);

}  // namespace br
