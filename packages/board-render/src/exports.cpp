// The module's exports: a C interface over one Scene per renderer. Points,
// width bytes, handles and records are read from buffers the host
// allocated with br_alloc.
#include <cstdint>
#include <span>

#include "heap.hpp"
#include "scene.hpp"

// The export name is the function's own name, and extern "C" keeps it from being mangled.
#define EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

constexpr std::uint32_t kAbi = 9;

// Gathers the raw arguments into a MeshInput. The spans point at the host's buffers without
// copying, so those must stay allocated while the input is in use.
br::MeshInput input(std::uint32_t kind, std::uint32_t rgba, const float* g, const float* pts, std::uint32_t n,
                    const std::uint8_t* ink, std::uint32_t nink) {
  br::MeshInput in;
  in.kind = kind;
  in.rgba = rgba;
  // A non-null g must point at ten floats in the field order of Geometry; null keeps the default
  // geometry.
  if (g) in.g = {g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7], g[8], g[9]};
  // n counts floats, not points, so 3 points are n = 6. A null pointer gives an empty span
  // whatever the count says.
  in.pts = std::span<const float>(pts, pts ? n : 0);
  in.ink = std::span<const std::uint8_t>(ink, ink ? nink : 0);
  return in;
}

// A renderer handle is the address of its Scene, so it must come from br_new and must not be used
// after br_drop.
br::Scene* scene(std::uint32_t s) { return reinterpret_cast<br::Scene*>(static_cast<std::uintptr_t>(s)); }

}  // namespace

EXPORT(renderer_abi) std::uint32_t renderer_abi() { return kAbi; }
// Returns null when memory runs out, whereas operator new aborts. The host gives the buffer back
// with br_free.
EXPORT(br_alloc) void* br_alloc(std::uint32_t n) { return br::heap_alloc(n); }
EXPORT(br_free) void br_free(void* p) { br::heap_free(p); }
// A double keeps large byte counts positive; JavaScript reads a WebAssembly i32 as signed.
EXPORT(br_heap_live) double br_heap_live() { return static_cast<double>(br::heap_live()); }
EXPORT(br_heap_peak) double br_heap_peak() { return static_cast<double>(br::heap_peak()); }

EXPORT(br_new) std::uint32_t br_new() {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(new br::Scene()));
}
EXPORT(br_drop) void br_drop(std::uint32_t s) { delete scene(s); }

EXPORT(br_put)
void br_put(std::uint32_t s, std::uint32_t h, std::uint32_t kind, std::uint32_t rgba, const float* g, const float* pts,
            std::uint32_t n, const std::uint8_t* ink, std::uint32_t nink) {
  scene(s)->put(h, input(kind, rgba, g, pts, n, ink, nink));
}

EXPORT(br_put_image)
std::uint32_t br_put_image(std::uint32_t s, std::uint32_t h, std::uint32_t pw, std::uint32_t ph, float x, float y,
                           float w, float hh, float rot, float px, float py) {
  return scene(s)->put_image(h, {pw, ph, x, y, w, hh, rot, px, py}) ? 1 : 0;
}

EXPORT(br_remove) void br_remove(std::uint32_t s, std::uint32_t h) { scene(s)->remove(h); }
EXPORT(br_clear) void br_clear(std::uint32_t s) { scene(s)->clear(); }
EXPORT(br_set_order) void br_set_order(std::uint32_t s, const std::uint32_t* hs, std::uint32_t n) {
  scene(s)->set_order({hs, hs ? n : 0});
}
EXPORT(br_set_skip) void br_set_skip(std::uint32_t s, const std::uint32_t* hs, std::uint32_t n) {
  scene(s)->set_skip({hs, hs ? n : 0});
}
EXPORT(br_set_xf) void br_set_xf(std::uint32_t s, const float* m, const std::uint32_t* hs, std::uint32_t n) {
  // A null matrix stands for the identity, so the host can reset the transform without passing a
  // buffer.
  const float identity[6] = {1, 0, 0, 1, 0, 0};
  scene(s)->set_xf(m ? m : identity, {hs, hs ? n : 0});
}
EXPORT(br_begin_live) void br_begin_live(std::uint32_t s) { scene(s)->begin_live(); }
EXPORT(br_put_live)
void br_put_live(std::uint32_t s, std::uint32_t h, std::uint32_t kind, std::uint32_t rgba, float alpha, const float* g,
                 const float* pts, std::uint32_t n, const std::uint8_t* ink, std::uint32_t nink) {
  scene(s)->put_live(h, input(kind, rgba, g, pts, n, ink, nink), alpha);
}
EXPORT(br_end_live) void br_end_live(std::uint32_t s) { scene(s)->end_live(); }
// Bit 0 is the static layer and bit 1 the live one, so 3 means that both need a pass.
EXPORT(br_dirty) std::uint32_t br_dirty(std::uint32_t s) {
  return (scene(s)->static_dirty() ? 1u : 0u) | (scene(s)->live_dirty() ? 2u : 0u);
}
EXPORT(br_mark_static) void br_mark_static(std::uint32_t s) { scene(s)->mark_static(); }
// Only the address of the first command word is returned, with no length beside it.
EXPORT(br_static_pass) const std::uint32_t* br_static_pass(std::uint32_t s) { return scene(s)->static_pass().w.data(); }
EXPORT(br_live_pass) const std::uint32_t* br_live_pass(std::uint32_t s) { return scene(s)->live_pass().w.data(); }
EXPORT(br_compact_idle) std::uint32_t br_compact_idle(std::uint32_t s) { return scene(s)->compact_idle() ? 1 : 0; }
EXPORT(br_last_draws) std::uint32_t br_last_draws(std::uint32_t s) { return scene(s)->last_draws(); }
// Counts the meshes built, not the cache hits, so an object that reuses a mesh leaves it
// unchanged.
EXPORT(br_mesh_builds) std::uint32_t br_mesh_builds(std::uint32_t s) {
  return static_cast<std::uint32_t>(scene(s)->cache().builds());
}
