/*
 * Builds a byte key from a mesh input, hashes it to find a bucket, and compares whole keys there
 * before sharing a mesh. Entries hold shared pointers, so the reference count shows which meshes
 * are still in use outside the cache.
 */
#include "cache.hpp"

#include <cstring>

namespace br {

std::uint64_t fnv1a(const std::uint8_t* data, std::size_t n, std::uint64_t h) {
  for (std::size_t k = 0; k < n; ++k) {
    h ^= data[k];
    h *= 0x100000001b3ull;
  }
  return h;
}

std::vector<std::uint8_t> key_of(const MeshInput& in) {
  // The point count in the head marks where points end and ink begins, so two different splits
  // cannot give equal keys.
  std::uint32_t head[3] = {in.kind, in.rgba, static_cast<std::uint32_t>(in.pts.size())};
  std::vector<std::uint8_t> key(sizeof head + sizeof(Geometry) + in.pts.size() * 4 + in.ink.size());
  std::uint8_t* at = key.data();
  std::memcpy(at, head, sizeof head);
  at += sizeof head;
  std::memcpy(at, &in.g, sizeof(Geometry));
  at += sizeof(Geometry);
  if (!in.pts.empty()) std::memcpy(at, in.pts.data(), in.pts.size() * 4);
  at += in.pts.size() * 4;
  if (!in.ink.empty()) std::memcpy(at, in.ink.data(), in.ink.size());
  return key;
}

std::shared_ptr<const Mesh> MeshCache::get(const MeshInput& in) {
  std::vector<std::uint8_t> key = key_of(in);
  std::uint64_t h = fnv1a(key.data(), key.size());
  auto& bucket = map_[h];
  for (const Entry& e : bucket) {
    if (e.key == key) {
      ++hits_;
      return e.mesh;
    }
  }
  ++builds_;
  auto mesh = std::make_shared<const Mesh>(build_mesh(in));
  bucket.push_back({std::move(key), mesh});
  return mesh;
}

std::size_t MeshCache::entries() const {
  std::size_t n = 0;
  for (const auto& [h, b] : map_) n += b.size();
  return n;
}

void MeshCache::trim() {
  std::size_t idle = 0;
  for (const auto& [h, b] : map_)
    for (const Entry& e : b)
      if (e.mesh.use_count() == 1) idle += e.mesh->bytes() + e.key.size();
  // Past the limit every idle mesh goes, not just enough to get below it.
  if (idle <= limit_) return;
  for (auto it = map_.begin(); it != map_.end();) {
    auto& b = it->second;
    // A count of 1 means that only the cache holds the mesh.
    std::erase_if(b, [](const Entry& e) { return e.mesh.use_count() == 1; });
    it = b.empty() ? map_.erase(it) : std::next(it);
  }
}

}  // namespace br
