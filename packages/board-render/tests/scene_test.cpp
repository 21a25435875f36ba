// The scene: the mesh cache by colour, draw batching, arena compaction,
// live chunks, the dirty flags and the heap counters.
#include <gtest/gtest.h>

#include <bit>

#include "heap.hpp"
#include "scene.hpp"
#include "support.hpp"

namespace br {
namespace {

using test::Input;

// Drives a Scene through its calls and reads the command words it emits, to pin down when meshes
// are built, how draws are merged and what makes a pass due. A stroke goes in with put under a
// handle, which finds or builds its mesh at once; set_order decides what is drawn and in which
// sequence. static_pass and live_pass return commands, which draws_of turns into Draw records.
// Live strokes go between begin_live and end_live. Each test makes its own Scene or cache, so
// counts start afresh.
struct Draw {
  std::uint32_t target, first, count, blend, entry, stencil;
};

// The draws of a command list (textures count as draws of target 9).
std::vector<Draw> draws_of(const Commands& c) {
  std::vector<Draw> out;
  const auto& w = c.w;
  for (std::size_t k = 0; k < w.size();) {
    // Each command is an op word and a fixed number of arguments, so k must step by exactly that
    // length: 7 for a draw, the op and six words in the order of Draw's fields. A wrong step would
    // read an argument as the next op.
    switch (w[k]) {
      case kEnd: return out;
      case kAlloc: k += 4; break;
      case kUploadV:
      case kUploadI: k += 5; break;
      case kDraw: out.push_back({w[k + 1], w[k + 2], w[k + 3], w[k + 4], w[k + 5], w[k + 6]}); k += 7; break;
      case kTexture: out.push_back({9, w[k + 1], 0, 0, w[k + 2], 0}); k += 11; break;
      case kUniforms: k += 3; break;
      // The length of an unknown op is not known either, so the walk cannot go on past it.
      default: ADD_FAILURE() << "op " << w[k]; return out;
    }
  }
  return out;
}

Input stroke_at(float y, std::uint32_t rgba = 0xff101010u) {
  return {kPen, rgba, {4, 0, 0, 0, 0, 0, 0, 0, 1, 0}, test::wave(40, y)};
}

void put_page(Scene& s, std::uint32_t n) {
  std::vector<std::uint32_t> order;
  for (std::uint32_t h = 1; h <= n; ++h) {
    // Handles are put in drawing order, so their meshes follow one another in the arena and can
    // share a draw call. Each stroke has its own y, which keeps the cache from giving them one
    // mesh.
    s.put(h, stroke_at(static_cast<float>(h)).view());
    order.push_back(h);
  }
  s.set_order(order);
}

TEST(MeshCache, HitsOnlyOnTheSameKeyColourIncluded) {
  struct Case {
    const char* name;
    Input second;
    bool hit;
  };
  Input base = stroke_at(10);
  Input moved = base;
  // Index 3 is the y of the second point: one changed coordinate must be enough for a miss.
  moved.pts[3] += 1;
  Input thicker = base;
  thicker.g.size = 5;
  Input hl{kHighlight, 0xff00e0ffu, {4, 0, 0, 0, 0, 0, 0, 0, 1, 0}, {0, 0, 100, 0}};
  Input hl_alpha = hl;
  hl_alpha.rgba = 0x8000e0ffu;
  const Case cases[] = {
      {"identical stroke", base, true},
      {"another colour", stroke_at(10, 0xff0000ffu), false},
      {"a moved point", moved, false},
      {"another size", thicker, false},
  };
  for (const auto& c : cases) {
    MeshCache cache;
    auto a = cache.get(base.view());
    auto b = cache.get(c.second.view());
    EXPECT_EQ(a == b, c.hit) << c.name;
    EXPECT_EQ(cache.builds(), c.hit ? 1u : 2u) << c.name;
    // The colour is stored in the vertices, so a hit across colours would draw the wrong one.
    EXPECT_EQ(b->v[0].rgba, c.second.rgba) << c.name;
  }
  MeshCache cache;
  auto a = cache.get(hl.view());
  auto b = cache.get(hl_alpha.view());
  EXPECT_NE(a->v[0].rgba, b->v[0].rgba);
}

TEST(Scene, RestyleShowsTheNewColour) {
  Scene s;
  Input red = stroke_at(10, 0xff0000ffu), blue = stroke_at(10, 0xffff0000u);
  s.put(1, red.view());
  s.put(2, blue.view());
  s.set_order(std::vector<std::uint32_t>{1, 2});
  s.static_pass();
  s.put(1, blue.view());  // restyled to the other's colour
  s.static_pass();
  // Blue was already built for handle 2, so handle 1 takes that mesh and the count stays at two.
  EXPECT_EQ(s.cache().builds(), 2u);
  // No handle uses the red mesh by now, yet it is not built again: the cache has kept it past its
  // last user.
  s.put(2, red.view());
  s.static_pass();
  EXPECT_EQ(s.cache().builds(), 2u);
}

TEST(Scene, SameStrokeUnderTwoHandlesIsBuiltOnce) {
  Scene s;
  s.put(1, stroke_at(10).view());
  s.put(2, stroke_at(10).view());
  EXPECT_EQ(s.cache().builds(), 1u);
  EXPECT_EQ(s.cache().hits(), 1u);
}

TEST(Scene, OpaqueNeighboursDrawInOneCallTranslucentOnesAlone) {
  Scene s;
  put_page(s, 50);
  Input hl{kHighlight, 0xff00e0ffu, {4, 0, 0, 0, 0, 0, 0, 0, 1, 0}, {0, 0, 100, 0}};
  s.put(100, hl.view());
  std::vector<std::uint32_t> order;
  for (std::uint32_t h = 1; h <= 50; ++h) {
    order.push_back(h);
    if (h == 25) order.push_back(100);
  }
  s.set_order(order);
  auto d = draws_of(s.static_pass());
  // Strokes 1 to 25, the highlight, then 26 to 50: the highlight must keep its place in the order,
  // so it splits what would otherwise be one run.
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[1].stencil, 1u);
  EXPECT_EQ(d[1].blend, static_cast<std::uint32_t>(Blend::Multiply));
  EXPECT_EQ(d[0].stencil + d[2].stencil, 0u);
  EXPECT_EQ(s.last_draws(), 3u);
}

TEST(Scene, SkippedAndUnlistedObjectsAreNotDrawn) {
  Scene s;
  put_page(s, 3);
  s.put(9, stroke_at(50).view());
  s.set_skip(std::vector<std::uint32_t>{2});
  auto d = draws_of(s.static_pass());
  std::uint32_t count = 0;
  for (const Draw& x : d) count += x.count;
  Scene one;
  one.put(1, stroke_at(1).view());
  one.set_order(std::vector<std::uint32_t>{1});
  std::uint32_t each = draws_of(one.static_pass())[0].count;
  EXPECT_GT(each, 0u);
  EXPECT_EQ(d.size(), 2u);  // 1, then 3 after the hole 2 leaves
  // Strokes 1 and 3 come to about twice the count of a single stroke; drawing 2 or 9 as well would
  // bring it to about three times.
  EXPECT_LT(count, 3 * each);
}

TEST(Scene, ArenaCompactionRestoresOneDrawCall) {
  Scene s;
  put_page(s, 40);
  ASSERT_EQ(draws_of(s.static_pass()).size(), 1u);
  // Every other stroke redrawn: their meshes go to the end of the arena.
  for (std::uint32_t h = 2; h <= 40; h += 2) s.put(h, stroke_at(static_cast<float>(h) + 0.5f).view());
  auto fragmented = draws_of(s.static_pass());
  // Odd handles stay where they were and even ones lie at the end, so neighbours in drawing order
  // are no longer neighbours in the arena.
  EXPECT_GT(fragmented.size(), 8u);
  EXPECT_GT(s.arena().waste(), 0.2);
  ASSERT_TRUE(s.compaction_due());
  EXPECT_TRUE(s.compact_idle());
  // Compaction moves meshes, so draws issued earlier point at old places and the static pass is
  // due again.
  EXPECT_TRUE(s.static_dirty());
  EXPECT_EQ(draws_of(s.static_pass()).size(), 1u);
  EXPECT_EQ(s.arena().waste(), 0);
  EXPECT_FALSE(s.compact_idle());
}

TEST(Scene, AnObjectSentAgainUnchangedKeepsItsPlace) {
  Scene s;
  put_page(s, 10);
  s.static_pass();
  for (std::uint32_t h = 1; h <= 10; ++h) s.put(h, stroke_at(static_cast<float>(h)).view());
  EXPECT_FALSE(s.static_dirty());
  EXPECT_EQ(s.arena().waste(), 0);
  s.put(3, stroke_at(3, 0xff0000ffu).view());
  // A new colour means another mesh, so the old one turns into waste at the put, before any pass
  // runs.
  EXPECT_TRUE(s.static_dirty());
  EXPECT_GT(s.arena().waste(), 0);
}

TEST(Scene, PassesClearTheirDirtyFlags) {
  Scene s;
  put_page(s, 2);
  EXPECT_TRUE(s.static_dirty());
  s.static_pass();
  s.live_pass();
  EXPECT_FALSE(s.static_dirty());
  EXPECT_FALSE(s.live_dirty());
  s.begin_live();
  s.end_live();
  // Even an empty live list makes the live pass due, while the static one is left alone.
  EXPECT_TRUE(s.live_dirty());
  EXPECT_FALSE(s.static_dirty());
}

TEST(Scene, LiveEntriesCarryAlphaAndTheDragMatrix) {
  Scene s;
  put_page(s, 3);
  s.static_pass();
  const float m[6] = {1, 0, 0, 1, 30, 40};
  s.set_xf(m, std::vector<std::uint32_t>{2});
  s.begin_live();
  s.put_live(0, stroke_at(70).view(), 0.5f);
  s.end_live();
  const Commands& c = s.live_pass();
  auto d = draws_of(c);
  ASSERT_EQ(d.size(), 2u);
  // The dragged object is drawn from the static target, where its mesh already lies; just the live
  // stroke uses the live target.
  EXPECT_EQ(d[0].target, static_cast<std::uint32_t>(kStatic));
  EXPECT_EQ(d[0].entry, 1u);
  EXPECT_EQ(d[1].target, static_cast<std::uint32_t>(kLive));
  EXPECT_EQ(d[1].entry, 2u);
  // The stroke's colour is opaque: the alpha of 0.5 given to put_live is what calls for the
  // stencil.
  EXPECT_EQ(d[1].stencil, 1u);
}

TEST(LiveMeshes, LongStrokesRebuildOnlyTheirTail) {
  Scene s;
  std::vector<float> all = test::wave(600);
  std::size_t built = 0;
  // Each round sends the first n points again under the same id, like a stroke growing under the
  // pen.
  for (std::size_t n = 100; n <= 600; n += 10) {
    Input in{kPen, 0xff101010u, {4, 0, 0, 0, 0, 0, 0, 0, 1, 0}, {all.begin(), all.begin() + 2 * n}};
    s.begin_live();
    s.put_live(7, in.view(), 1);
    s.end_live();
    s.live_pass();
    std::size_t now = s.live().chunks_built();
    // Ten new points freeze at most one new chunk of 64.
    EXPECT_LE(now - built, 1u) << n;
    built = now;
  }
  // A chunk freezes once a point before the tail lies beyond it, so an exact multiple counts one
  // less: with chunks of 64, 128 points before the tail give 1 and 129 give 2.
  EXPECT_EQ(built, (600 - kLiveTail) / kChunkPoints - ((600 - kLiveTail) % kChunkPoints == 0));
  // The chunks and the tail cover what the whole stroke covers.
  Input whole{kPen, 0xff101010u, {4, 0, 0, 0, 0, 0, 0, 0, 1, 0}, all};
  Mesh m = build_mesh(whole.view());
  for (std::size_t k = 0; k < 600; k += 7) EXPECT_TRUE(test::covered(m, all[2 * k], all[2 * k + 1]));
  // A live list without the stroke drops its chunks.
  s.begin_live();
  s.end_live();
  EXPECT_EQ(s.live().kept(), 0u);
}

TEST(Heap, CountsTheSceneAndGivesItBack) {
  std::size_t before = heap_live();
  {
    Scene s;
    put_page(s, 500);
    s.static_pass();
    // A strip takes at least two vertices per point, so 500 strokes of 40 points need 40,000
    // vertices or more.
    EXPECT_GT(heap_live(), before + 500 * 40 * 2 * sizeof(Vertex));
    EXPECT_GE(heap_peak(), heap_live());
  }
  // The inner block has destroyed the scene by now. The test wants equality, so a single
  // allocation left behind fails it.
  EXPECT_EQ(heap_live(), before);
}

}  // namespace
}  // namespace br
