/*
 * Keeps the board's objects and turns them into two command lists, one for the static layer and
 * one for the live layer. Setters only record state and raise a dirty flag; the passes do the
 * placing, upload and drawing. Meshes of static objects live in one arena, and the live pass draws
 * its drag preview from those same slots, so the static pass has to place them first. Live strokes
 * go through a second arena that is refilled on each live pass.
 */
#include "scene.hpp"

#include <algorithm>
#include <cmath>

namespace br {

namespace {

// A mesh of a changed object goes to the end of the arena and leaves a
// hole. Beyond this share of waste the arena is rebuilt in the next pass;
// beyond the lower one, or when z order and arena order disagree often,
// it is rebuilt when the page is idle.
constexpr double kWasteNow = 0.5;
constexpr double kWasteIdle = 0.15;
constexpr std::uint32_t kBreaksIdle = 8;

}  // namespace

// The placed flag guards the slot: it is released once, and a second call does nothing.
void Scene::unplace(Obj& o) {
  if (o.placed) arena_.release(o.slot);
  o.placed = false;
}

void Scene::put(std::uint32_t h, const MeshInput& in) {
  Obj& o = objs_[h];
  // The cache hands out shared meshes, so comparing pointers is enough to see that nothing
  // changed.
  auto mesh = cache_.get(in);
  // The same object sent again (a palette change that kept its colour) keeps its place.
  if (o.placed && o.mesh == mesh) return;
  unplace(o);
  o.mesh = std::move(mesh);
  o.tex = {};
  static_dirty_ = true;
}

bool Scene::put_image(std::uint32_t h, const TexBox& box) {
  // Checked before the lookup, so a refused box neither creates an object nor disturbs the one
  // under this handle.
  if (box.pw == 0 || box.ph == 0 || box.pw > 16384 || box.ph > 16384) return false;
  Obj& o = objs_[h];
  unplace(o);
  o.mesh = nullptr;
  o.tex = box;
  static_dirty_ = true;
  return true;
}

void Scene::remove(std::uint32_t h) {
  auto it = objs_.find(h);
  if (it == objs_.end()) return;
  // Erasing alone would leave the slot counted as in use in the arena.
  unplace(it->second);
  objs_.erase(it);
  static_dirty_ = true;
  cache_.trim();
}

void Scene::clear() {
  objs_.clear();
  order_.clear();
  skip_.clear();
  xf_hs_.clear();
  arena_.clear();
  cache_.trim();
  static_dirty_ = live_dirty_ = true;
  compact_due_ = false;
}

// The list may name unknown handles or repeat one; the static pass skips both.
void Scene::set_order(std::span<const std::uint32_t> hs) {
  order_.assign(hs.begin(), hs.end());
  static_dirty_ = true;
}

void Scene::set_skip(std::span<const std::uint32_t> hs) {
  skip_ = std::unordered_set<std::uint32_t>(hs.begin(), hs.end());
  static_dirty_ = true;
}

void Scene::set_xf(const float m[6], std::span<const std::uint32_t> hs) {
  std::copy(m, m + 6, xf_);
  xf_hs_.assign(hs.begin(), hs.end());
  live_dirty_ = true;
}

void Scene::begin_live() {
  live_.clear();
  live_meshes_.begin();
  live_dirty_ = true;
}

void Scene::put_live(std::uint32_t h, const MeshInput& in, float alpha) {
  LiveItem item;
  item.parts = live_meshes_.build(h, in);
  // An alpha that is not a number counts as opaque, since clamp would let NaN through to the
  // uniforms.
  item.alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1;
  live_.push_back(std::move(item));
  live_dirty_ = true;
}

void Scene::end_live() {
  live_meshes_.end();
  live_dirty_ = true;
}

// Places meshes in z order, so that neighbours on the board are neighbours in the arena and the
// static pass can join their draws. Objects outside the order stay unplaced until the static pass
// needs them for a drag.
void Scene::compact() {
  arena_.clear();
  for (auto& [h, o] : objs_) o.placed = false;
  for (std::uint32_t h : order_) {
    auto it = objs_.find(h);
    if (it == objs_.end() || !it->second.mesh || it->second.placed) continue;
    it->second.slot = arena_.place(*it->second.mesh);
    it->second.placed = true;
  }
  compact_due_ = false;
}

bool Scene::compact_idle() {
  if (!compact_due_) return false;
  compact();
  // The slots have moved, so the offsets in the last static commands no longer hold.
  static_dirty_ = true;
  return true;
}

// Writes the four corners already rotated about (px, py), going around the box. With a quarter
// turn about (0, 0), the corner (10, 0) lands on (0, 10).
void Scene::texture(Commands& c, std::uint32_t h, const TexBox& t, std::uint32_t entry) {
  double cs = std::cos(t.rot), sn = std::sin(t.rot);
  auto corner = [&](double x, double y) {
    double dx = x - t.px, dy = y - t.py;
    c.put(static_cast<float>(t.px + dx * cs - dy * sn));
    c.put(static_cast<float>(t.py + dx * sn + dy * cs));
  };
  c.put(static_cast<std::uint32_t>(kTexture));
  c.put(h);
  c.put(entry);
  corner(t.x, t.y);
  corner(t.x + t.w, t.y);
  corner(t.x + t.w, t.y + t.h);
  corner(t.x, t.y + t.h);
}

const Commands& Scene::static_pass() {
  Commands& c = static_cmds_;
  c.w.clear();
  // Comes before placing and drawing, because it changes the slots that the draws below refer to.
  if (arena_.waste() > kWasteNow) compact();
  // New and replaced meshes in z order, then those the order does not list
  // (a drag preview may draw them).
  auto place = [&](Obj& o) {
    if (o.mesh && !o.placed) {
      o.slot = arena_.place(*o.mesh);
      o.placed = true;
    }
  };
  for (std::uint32_t h : order_)
    if (auto it = objs_.find(h); it != objs_.end()) place(it->second);
  for (std::uint32_t h : xf_hs_)
    if (auto it = objs_.find(h); it != objs_.end()) place(it->second);
  arena_.emit(c, kStatic);

  std::uint32_t draws = 0, breaks = 0;
  bool open = false;
  Slot run{};
  Blend run_blend = Blend::Over;
  // Writes the open run as one draw with uniform entry 0, the identity, and the translucent flag
  // off.
  auto flush = [&] {
    if (!open) return;
    c.put(static_cast<std::uint32_t>(kDraw));
    c.put(static_cast<std::uint32_t>(kStatic));
    c.put(run.i_off);
    c.put(run.i_cnt);
    c.put(static_cast<std::uint32_t>(run_blend));
    c.put(0u);
    c.put(0u);
    ++draws;
    open = false;
  };
  std::unordered_set<std::uint32_t> seen;
  for (std::uint32_t h : order_) {
    // A handle listed twice is drawn once, at its lowest place.
    if (skip_.count(h) || !seen.insert(h).second) continue;
    auto it = objs_.find(h);
    if (it == objs_.end()) continue;
    const Obj& o = it->second;
    if (!o.mesh) {
      // What lies below must be drawn first, so the open run is written before the texture.
      flush();
      texture(c, h, o.tex, 0);
      ++draws;
      continue;
    }
    if (o.mesh->empty()) continue;
    // A translucent mesh gets a draw to itself, because the stencil-once pass would also suppress
    // overlaps between different objects.
    if (o.mesh->translucent) {
      flush();
      c.put(static_cast<std::uint32_t>(kDraw));
      c.put(static_cast<std::uint32_t>(kStatic));
      c.put(o.slot.i_off);
      c.put(o.slot.i_cnt);
      c.put(static_cast<std::uint32_t>(o.mesh->blend));
      c.put(0u);
      c.put(1u);
      ++draws;
      continue;
    }
    // Meshes that touch in the arena share a draw: a run at 0 with 300 indices and a slot at 300
    // with 90 become one run of 390.
    if (open && run_blend == o.mesh->blend && run.i_off + run.i_cnt == o.slot.i_off) {
      run.i_cnt += o.slot.i_cnt;
      continue;
    }
    // Counts runs cut short by arena order or a blend change, but not those ended by a texture or
    // a translucent mesh.
    if (open) ++breaks;
    flush();
    run = o.slot;
    run_blend = o.mesh->blend;
    open = true;
  }
  flush();
  c.put(static_cast<std::uint32_t>(kEnd));
  last_draws_ = draws;
  if (arena_.waste() > kWasteIdle || breaks > kBreaksIdle) compact_due_ = true;
  static_dirty_ = false;
  return c;
}

const Commands& Scene::live_pass() {
  Commands& c = live_cmds_;
  c.w.clear();
  live_arena_.clear();
  struct Range {
    Slot s;
    std::uint32_t entry;
    Blend blend;
  };
  std::vector<Range> ranges;
  // Each entry is eight floats: a 2D matrix, an alpha and a zero. Entry 0 is the identity and
  // entry 1 the drag matrix when there is a drag, so live items start at entry 2 with a drag and
  // at 1 without.
  uniforms_.assign({1, 0, 0, 1, 0, 0, 1, 0});
  bool drag = !xf_hs_.empty();
  if (drag) uniforms_.insert(uniforms_.end(), {xf_[0], xf_[1], xf_[2], xf_[3], xf_[4], xf_[5], 1, 0});
  for (const LiveItem& item : live_) {
    auto entry = static_cast<std::uint32_t>(uniforms_.size() / 8);
    uniforms_.insert(uniforms_.end(), {1, 0, 0, 1, 0, 0, item.alpha, 0});
    Slot all{};
    bool first = true;
    Blend blend = Blend::Over;
    for (const auto& part : item.parts) {
      if (part->empty()) continue;
      Slot s = live_arena_.place(*part);
      if (first) all = s;
      else all.i_cnt = s.i_off + s.i_cnt - all.i_off;
      first = false;
      blend = part->blend;
    }
    if (!first) ranges.push_back({all, entry, blend});
  }
  live_arena_.emit(c, kLive);
  c.put(static_cast<std::uint32_t>(kUniforms));
  // The list takes the address of the member vector, so no entry may be added after this point.
  c.ptr(uniforms_.data());
  c.put(static_cast<std::uint32_t>(uniforms_.size() / 8));
  if (drag) {
    for (std::uint32_t h : xf_hs_) {
      auto it = objs_.find(h);
      if (it == objs_.end()) continue;
      const Obj& o = it->second;
      if (!o.mesh) {
        texture(c, h, o.tex, 1);
        continue;
      }
      // An object that the static pass has not placed yet has no valid slot to draw from.
      if (!o.placed || o.mesh->empty()) continue;
      c.put(static_cast<std::uint32_t>(kDraw));
      c.put(static_cast<std::uint32_t>(kStatic));
      c.put(o.slot.i_off);
      c.put(o.slot.i_cnt);
      c.put(static_cast<std::uint32_t>(o.mesh->blend));
      c.put(1u);
      c.put(o.mesh->translucent ? 1u : 0u);
    }
  }
  for (const Range& r : ranges) {
    c.put(static_cast<std::uint32_t>(kDraw));
    c.put(static_cast<std::uint32_t>(kLive));
    c.put(r.s.i_off);
    c.put(r.s.i_cnt);
    c.put(static_cast<std::uint32_t>(r.blend));
    c.put(r.entry);
    // Live strokes are drawn translucent (unsaved strokes, ghosts, the ink tail).
    c.put(1u);
  }
  c.put(static_cast<std::uint32_t>(kEnd));
  live_dirty_ = false;
  return c;
}

}  // namespace br
