// Float to integer conversions, the coordinate limit on what the core is
// handed, and the work a hostile stroke can cause.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "brush/saturate.hpp"
#include "brush/work.hpp"
#include "call.hpp"
#include "limits.hpp"
#include "ops.hpp"
#include "records.hpp"

namespace {

using bct::call;
using bct::Handle;
using bc::Writer;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Largest coordinate magnitude that the core keeps, held as a double for the comparisons below.
constexpr double kLim = bc::kCoordLimit;

// In C++ a cast from a double whose truncated value does not fit the integer type is undefined.
// Here NaN gives 0, values out of range go to the nearest end, and the rest is cut towards zero,
// so −0.9 becomes 0 for every type.
TEST(Saturate, EveryDoubleHasADefinedInteger) {
  struct Case {
    double v;
    std::int32_t i32;
    std::uint32_t u32;
    std::uint8_t u8;
    std::int64_t i64;
  };
  constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min(), kMax32 = std::numeric_limits<std::int32_t>::max();
  // kMax64 has no exact double: it rounds up to 2^63. That makes 9223372036854775808.0 the case to
  // watch, since a plain "greater than the maximum" test would let it through to the cast.
  constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min(), kMax64 = std::numeric_limits<std::int64_t>::max();
  const Case cases[] = {
      {kNaN, 0, 0, 0, 0},
      {kInf, kMax32, 0xFFFFFFFFu, 255, kMax64},
      {-kInf, kMin32, 0, 0, kMin64},
      {1e30, kMax32, 0xFFFFFFFFu, 255, kMax64},
      {-1e30, kMin32, 0, 0, kMin64},
      {2147483648.0, kMax32, 2147483648u, 255, 2147483648},
      {-2147483648.0, kMin32, 0, 0, -2147483648},
      {-2147483649.0, kMin32, 0, 0, -2147483649},
      {2147483647.9, kMax32, 2147483647u, 255, 2147483647},
      {4294967295.5, kMax32, 0xFFFFFFFFu, 255, 4294967295},
      {4294967296.0, kMax32, 0xFFFFFFFFu, 255, 4294967296},
      {9223372036854775808.0, kMax32, 0xFFFFFFFFu, 255, kMax64},
      {-9223372036854775808.0, kMin32, 0, 0, kMin64},
      {255.9, 255, 255, 255, 255},
      {256, 256, 256, 255, 256},
      {1.5, 1, 1, 1, 1},
      {-1.5, -1, 0, 0, -1},
      {-0.9, 0, 0, 0, 0},
      {-1, -1, 0, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bc::saturate<std::int32_t>(c.v), c.i32) << c.v;
    EXPECT_EQ(bc::saturate<std::uint32_t>(c.v), c.u32) << c.v;
    EXPECT_EQ(bc::saturate<std::uint8_t>(c.v), c.u8) << c.v;
    EXPECT_EQ(bc::saturate<std::int64_t>(c.v), c.i64) << c.v;
  }
  EXPECT_EQ(bc::saturate<std::size_t>(1e300), std::numeric_limits<std::size_t>::max());
}

// A loop count is cut to a whole number and kept within 0 and the given maximum, and NaN gives no
// rounds at all. Coordinates clamp on both sides, while sizes have 0 as their lower end: −4 stays
// −4 as a coordinate but becomes 0 as a size.
TEST(Saturate, LoopCountsAndCoordinatesStayInRange) {
  EXPECT_EQ(bc::count_of(kNaN, 64), 0u);
  EXPECT_EQ(bc::count_of(1e300, 64), 64u);
  EXPECT_EQ(bc::count_of(-5, 64), 0u);
  EXPECT_EQ(bc::count_of(9.7, 64), 9u);
  struct Case {
    double v, coord, size;
  };
  const Case cases[] = {
      {kNaN, 0, 0},          {kInf, kLim, bc::kSizeLimit}, {-kInf, -kLim, 0},      {1e30, kLim, bc::kSizeLimit},
      {-1e30, -kLim, 0},     {-4, -4, 0},                  {12.5, 12.5, 12.5},     {2147483648.0, kLim, 2147483648.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bc::clamp_coord(c.v), c.coord) << c.v;
    EXPECT_EQ(bc::clamp_size(c.v), c.size) << c.v;
  }
  EXPECT_EQ(bc::clamp_tenths(std::int64_t{1} << 40), bc::kCoordMaxTenths);
  // Clamping works the same way on integers in tenths, the form in which sums of frame deltas
  // arrive.
  EXPECT_EQ(bc::clamp_tenths(-(std::int64_t{1} << 40)), -bc::kCoordMaxTenths);
}

// Each case makes the same calls twice, once with the hostile value and
// once with the value the model allows; the replies must be identical, and
// every f32 in them finite.
using Calls = std::function<std::optional<std::vector<std::uint8_t>>(std::uint32_t h, double v)>;

// The reply is dropped, here and for the other calls in the middle of a sequence. A difference has
// to show in the final reply to be noticed.
void begin_at(std::uint32_t h, double x, double y) {
  call(h, bc::OWN_BEGIN, [=](Writer& w) {
    w.str("s");
    w.str("p");
    bc::write_style(w, {1, "ink", 4, 2});
    for (double v : {x, y, 0.0, 1.7e12}) w.f64(v);
    w.u8(1);
    w.f64(0.5);
  });
}

// The payload depends on the op: PEN_INK takes a list of doubles and a byte after the points, the
// others take a blob, and PEN_PIECE alone a second list of points.
std::optional<std::vector<std::uint8_t>> pen(std::uint32_t h, std::uint32_t op, const std::vector<float>& pts) {
  return call(h, op, [&](Writer& w) {
    w.f32s(pts);
    if (op == bc::PEN_INK) {
      w.f64s({});
      w.u8(1);
    } else {
      w.blob({});
      if (op == bc::PEN_PIECE) w.f32s(pts);
    }
  });
}

// Two ordinary points followed by one far out in x and one far out in y. The value must fit a
// float, which is why the pen cases stop at 3e38 while the others go to 1e300.
std::vector<float> far_line(double v) {
  auto f = static_cast<float>(v);
  return {0, 0, 5, 5, f, 10, 20, f};
}

TEST(Limits, HostileCoordinatesAnswerAsTheClampedOnes) {
  struct Case {
    const char* what;
    double hostile, allowed;
    Calls calls;
  };
  // Sends the value through each way a coordinate enters a stroke: the begin, a single point and a
  // batch. Both signs are used, so a clamp missing on one side is found.
  const Calls own = [](std::uint32_t h, double v) {
    begin_at(h, v, 3);
    call(h, bc::OWN_POINT, [=](Writer& w) { for (double x : {v, -v, 16.0}) w.f64(x); w.u8(0); w.f64(0); });
    call(h, bc::OWN_PUSH, [=](Writer& w) { w.f64s({-v, v, 32}); });
    return call(h, bc::OWN_END, [](Writer& w) { w.f64(48); w.f64(1.7e12); });
  };
  const Calls cond = [](std::uint32_t h, double v) {
    call(h, bc::IC_BEGIN, [=](Writer& w) { for (double x : {v, v, v, 0.0, 0.0}) w.f64(x); w.u32(3); });
    call(h, bc::IC_PUSH, [=](Writer& w) { w.f64s({-v, 4, 10, 8, v, 20, v, -v, 30}); w.f64(40); });
    return call(h, bc::IC_END, [](Writer& w) { w.f64(200); w.f64(0.18); });
  };
  // Puts the value into positions, sizes and the lists of XF_BEGIN.
  const Calls xf = [](std::uint32_t h, double v) {
    auto hit = call(h, bc::XF_HIT, [=](Writer& w) {
      bc::write_obb(w, {v, 450, v, -v, 0.3});
      for (double x : {v, 450.0, 6.0, 20.0}) w.f64(x);
      for (int i = 0; i < 3; ++i) w.u8(1);
    });
    call(h, bc::XF_BEGIN, [=](Writer& w) {
      w.u8(9);
      bc::write_obb(w, {800, 450, v, 40, 0});
      for (double x : {v, 470.0}) w.f64(x);
      w.u8(1);
      w.f64s({v});
      w.f64s({-v});
      w.f64(v);
      w.f64(4);
    });
    auto up = call(h, bc::XF_UPDATE, [=](Writer& w) { w.f64(-v); w.f64(v); w.u8(0); w.u8(0); });
    // Joins the two replies, so that one comparison covers the hit test as well as the update.
    if (hit && up) hit->insert(hit->end(), up->begin(), up->end());
    return hit;
  };
  const Case cases[] = {
      {"own stroke at 1e300", 1e300, kLim, own},
      {"own stroke at -1e300", -1e300, -kLim, own},
      {"own stroke at 2^31", 2147483648.0, kLim, own},
      {"ink conditioner at 1e300", 1e300, kLim, cond},
      {"ink conditioner at 1e30", 1e30, kLim, cond},
      {"transform handles at 1e300", 1e300, kLim, xf},
      {"transform handles at -1e30", -1e30, -kLim, xf},
      {"PEN_INK at 3e38", 3e38, kLim, [](std::uint32_t h, double v) { return pen(h, bc::PEN_INK, far_line(v)); }},
      {"PEN_INK at -1e30", -1e30, -kLim, [](std::uint32_t h, double v) { return pen(h, bc::PEN_INK, far_line(v)); }},
      {"PEN_PIECE at 1e30", 1e30, kLim, [](std::uint32_t h, double v) { return pen(h, bc::PEN_PIECE, far_line(v)); }},
      {"PEN_SHAPE at 1e30", 1e30, kLim, [](std::uint32_t h, double v) { return pen(h, bc::PEN_SHAPE, far_line(v)); }},
  };
  for (const Case& c : cases) {
    // Two fresh handles, so neither run sees state left by the other.
    Handle a, b;
    auto got = c.calls(a, c.hostile), want = c.calls(b, c.allowed);
    // Refusing the input is a valid answer too, provided that the clamped value is refused as
    // well.
    ASSERT_EQ(got.has_value(), want.has_value()) << c.what;
    if (got) {
      EXPECT_EQ(*got, *want) << c.what;
    }
  }
}

TEST(Limits, OwnPointsAndConditionedPointsStayFinite) {
  Handle h;
  begin_at(h, 1e300, -1e300);
  auto r = call(h, bc::OWN_END, [](Writer& w) { w.f64(10); w.f64(1.7e12); });
  ASSERT_TRUE(r);
  bc::Reader rd(r->data(), r->size());
  // The flag and the frame are read only to move on to the stroke's points, which come after them.
  rd.boolean();
  bc::read_frame(rd);
  EXPECT_EQ(rd.f32s(), (std::vector<float>{static_cast<float>(kLim), static_cast<float>(-kLim)}));
}

TEST(Limits, OutlineSizesAndPointsAreClamped) {
  auto outline = [](double size, std::vector<float> pts) {
    // The return value counts floats, not points, and the floats themselves are fetched through
    // out_data(). They are copied into a vector so that two results can be held side by side.
    std::uint32_t n = bc::outline(1, size, pts.data(), pts.size());
    std::vector<float> poly(n);
    // An empty vector may have a null data pointer, which memcpy does not accept even for zero
    // bytes.
    if (n > 0) std::memcpy(poly.data(), bc::out_data(), n * sizeof(float));
    return poly;
  };
  const std::vector<float> line{0, 0, 10, 0, 20, 5};
  struct Case {
    const char* what;
    double size, allowed;
  };
  // An infinite size is treated as 0 here, although clamp_size(kInf) gives kSizeLimit. Only a
  // finite value such as 1e30 goes to the limit.
  const Case sizes[] = {{"huge", 1e30, bc::kSizeLimit}, {"negative", -4, 0}, {"infinite", kInf, 0}, {"NaN", kNaN, 0}, {"zero", 0, 0}};
  for (const Case& c : sizes) {
    std::vector<float> got = outline(c.size, line);
    EXPECT_EQ(got, outline(c.allowed, line)) << c.what;
    for (float v : got) ASSERT_TRUE(std::isfinite(v)) << c.what;
  }
  EXPECT_EQ(outline(4, far_line(3e38)), outline(4, far_line(kLim)));
}

// What the pen's subdivision loops do grows with the geometry, not the
// point count: a 100-point stroke of any size costs at most what its
// longest accepted arc does, and one beyond the page's reach nothing.
TEST(Work, AHundredPointStrokeIsBoundedWhateverItsCoordinates) {
  constexpr std::size_t kPoints = 100;
  // Spline sub-steps every 2 units, samples every 0.7, flat steps every 1.5
  // over at most 50,000 units of arc, and a few steps per point.
  constexpr double kShapeMax = 50'000 * (1 / 2.0 + 1 / 0.7 + 1 / 1.5) + 8.0 * kPoints;
  // Each point: two edge curves of at most 16 steps; each run two caps of at most 64.
  constexpr double kOutlineMax = (2 * 16 + 2 * 64) * static_cast<double>(kPoints);
  // The fixed seed makes a failure repeatable. One generator serves all amplitudes, so changing
  // the list below also changes the random strokes that follow.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1, 1);
  Handle h;
  // The zigzag's straight-line length is about 28,600 units at 240 and 58,500 at 490, so these two
  // lie on either side of the 50,000 units of arc.
  for (double amp : {1.0, 240.0, 490.0, 1e4, 1e8, 1e30, 3e38}) {
    for (int shape = 0; shape < 2; ++shape) {
      std::vector<float> pts;
      for (std::size_t i = 0; i < kPoints; ++i) {
        // Shape 0 goes through (0, 0), (amp, 0), (0, amp) and (amp, amp) over and over; shape 1
        // scatters its points over a square of side 2 · amp.
        double x = shape == 0 ? (i % 2 ? amp : 0) : amp * u(rng), y = shape == 0 ? (i % 4 < 2 ? 0 : amp) : amp * u(rng);
        pts.push_back(static_cast<float>(x));
        pts.push_back(static_cast<float>(y));
      }
      // brush_steps() returns a reference to a running counter, so it is reset before each
      // measured call.
      bc::brush_steps() = 0;
      pen(h, bc::PEN_SHAPE, pts);
      EXPECT_LE(static_cast<double>(bc::brush_steps()), kShapeMax) << amp << " shape " << shape;
      bc::brush_steps() = 0;
      bc::outline(1, 4e9, pts.data(), pts.size());
      EXPECT_LE(static_cast<double>(bc::brush_steps()), kOutlineMax) << amp << " shape " << shape;
    }
  }
  // The meter counts: a page-sized stroke does real work.
  bc::brush_steps() = 0;
  pen(h, bc::PEN_SHAPE, {0, 0, 800, 0, 800, 450});
  // Without this lower bound the limits above would also hold for a counter that never moves. At
  // the rates above, 1,250 units of length cost about 3,200 steps.
  EXPECT_GT(bc::brush_steps(), 1000u);
}

}  // namespace
