// The module's side of one renderer: the objects by handle, their z order,
// the skip set, the drag preview and the live list, turned into the command
// lists of the static pass and of the live pass.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "arena.hpp"
#include "cache.hpp"
#include "commands.hpp"
#include "live.hpp"

namespace br {

struct TexBox {
  std::uint32_t pw = 0, ph = 0;
  float x = 0, y = 0, w = 0, h = 0, rot = 0, px = 0, py = 0;
};

class Scene {
 public:
  void put(std::uint32_t h, const MeshInput& in);
  bool put_image(std::uint32_t h, const TexBox& box);
  void remove(std::uint32_t h);
  void clear();
  void set_order(std::span<const std::uint32_t> hs);
  void set_skip(std::span<const std::uint32_t> hs);
  void set_xf(const float m[6], std::span<const std::uint32_t> hs);
  void begin_live();
  void put_live(std::uint32_t h, const MeshInput& in, float alpha);
  void end_live();

  // The commands of the static layer: uploads, then its draws bottom to top.
  const Commands& static_pass();
  // The commands of the live layer: its uploads, the per-draw uniforms, the
  // drag preview and the live strokes.
  const Commands& live_pass();
  // Rebuilds the arena when it was marked for it; true when it did.
  bool compact_idle();

  bool static_dirty() const { return static_dirty_; }
  bool live_dirty() const { return live_dirty_; }
  void mark_static() { static_dirty_ = true; }
  std::uint32_t last_draws() const { return last_draws_; }
  bool compaction_due() const { return compact_due_; }

  const MeshCache& cache() const { return cache_; }
  const Arena& arena() const { return arena_; }
  const LiveMeshes& live() const { return live_meshes_; }
  std::size_t objects() const { return objs_.size(); }

 private:
  struct Obj {
    std::shared_ptr<const Mesh> mesh;  // null for a texture
    TexBox tex;
    Slot slot;
    bool placed = false;
  };
  struct LiveItem {
    std::vector<std::shared_ptr<const Mesh>> parts;
    float alpha = 1;
  };

  void unplace(Obj& o);
  void compact();
  void texture(Commands& c, std::uint32_t h, const TexBox& t, std::uint32_t entry);

  std::unordered_map<std::uint32_t, Obj> objs_;
  std::vector<std::uint32_t> order_;
  std::unordered_set<std::uint32_t> skip_;
  float xf_[6] = {1, 0, 0, 1, 0, 0};
  std::vector<std::uint32_t> xf_hs_;
  std::vector<LiveItem> live_;
  MeshCache cache_;
  Arena arena_, live_arena_;
  LiveMeshes live_meshes_;
  Commands static_cmds_, live_cmds_;
  std::vector<float> uniforms_;
  bool static_dirty_ = true, live_dirty_ = true, compact_due_ = false;
  std::uint32_t last_draws_ = 0;
};

}  // namespace br
