/*
 * Drives the board core through its byte interface: a request is written field by field, sent to
 * an op on a handle, and the reply is read back in the order of its fields. View, stroke and
 * gesture state belong to the handle, so the op tests take a fresh one, and OWN_POINT or OWN_END
 * needs an OWN_BEGIN on that handle first. The outline tests work without a handle: they take a
 * float count from the call and read the coordinates from the output buffer straight after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "call.hpp"
#include "ops.hpp"

namespace {

using bct::call;
using bct::Handle;
using bc::Reader;
using bc::Writer;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Hands over a pointer into b, so callers keep the vector alive while they read. A temporary reply
// is enough for a single read, since it lasts to the end of the full expression.
Reader reader(const std::vector<std::uint8_t>& b) { return Reader(b.data(), b.size()); }

TEST(Handles, AreOneBasedAndReuseTheLowestFreeSlot) {
  std::uint32_t a = bc::core_new(), b = bc::core_new(), c = bc::core_new();
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(c, a + 2);
  bc::core_drop(c);
  bc::core_drop(a);
  // Slots a and c are both free here. The lower one must come back first although it was dropped
  // last, which rules out plain last-in or first-in reuse.
  EXPECT_EQ(bc::core_new(), a);
  EXPECT_EQ(bc::core_new(), c);
  for (std::uint32_t h : {a, b, c}) bc::core_drop(h);
}

TEST(Handles, UnknownHandleOrOpFails) {
  Handle h;
  EXPECT_FALSE(call(0, bc::VERSION));
  EXPECT_FALSE(call(h + 1000, bc::VERSION));
  // The handle is live in these two calls, so only the op number can make them fail.
  EXPECT_FALSE(call(h, 7));
  EXPECT_FALSE(call(h, 0xFFFFFFFF));
  std::uint32_t gone = bc::core_new();
  bc::core_drop(gone);
  EXPECT_FALSE(call(gone, bc::VERSION));
  bc::core_drop(0);  // ignored
}

TEST(Ops, VersionIsFive) {
  Handle h;
  auto r = call(h, bc::VERSION);
  ASSERT_TRUE(r);
  Reader rd = reader(*r);
  EXPECT_EQ(rd.u32(), 5u);
  EXPECT_TRUE(rd.done());
  EXPECT_FALSE(call(h, bc::VERSION, [](Writer& w) { w.u8(0); }));
}

// Requests that are short, too long or carry a non-finite number fail.
TEST(Ops, MalformedRequestsFail) {
  struct Case {
    const char* what;
    std::uint32_t op;
    bct::Req req;
  };
  const Case cases[] = {
      {"RTT missing its value", bc::RTT, [](Writer& w) { w.f64(1); }},
      {"RTT with a NaN time", bc::RTT, [](Writer& w) { w.f64(kNaN); w.f64(5); }},
      {"BUCKET with a trailing byte", bc::BUCKET, [](Writer& w) { w.f64(0); w.u32(1); w.u8(0); }},
      {"STATS with infinity", bc::STATS, [](Writer& w) { w.f64(INFINITY); }},
      {"TEXT of an unknown code", bc::TEXT, [](Writer& w) { w.str("nope"); }},
      {"VS_ROLE out of range", bc::VS_ROLE, [](Writer& w) { w.u8(3); }},
      {"VS_INPUT of an unknown kind", bc::VS_INPUT, [](Writer& w) { w.u8(9); w.f64(0); }},
      {"XF_APPLY with a fractional coefficient", bc::XF_APPLY,
       [](Writer& w) {
         // The first coefficient is 1000000.5. The number is finite and the request has its full
         // length, so the fraction alone must be refused.
         for (double v : {1e6 + 0.5, 0.0, 0.0, 1e6, 0.0, 0.0, 0.0, 1e6}) w.f64(v);
         w.u8(2);
         w.i32(0);
       }},
      {"XF_APPLY of an odd point list", bc::XF_APPLY,
       [](Writer& w) {
         // Whole coefficients this time; the three integers cannot be split into x, y pairs.
         for (double v : {1e6, 0.0, 0.0, 1e6, 0.0, 0.0, 0.0, 1e6}) w.f64(v);
         w.u8(0);
         w.i32s({1, 2, 3});
       }},
      {"XF_UPDATE without a gesture", bc::XF_UPDATE, [](Writer& w) { w.f64(0); w.f64(0); w.u8(0); w.u8(0); }},
      {"PEN_INK with a NaN point", bc::PEN_INK, [](Writer& w) { w.f32s({0, NAN}); w.f64s({}); w.u8(1); }},
      {"OWN_POINT without a stroke", bc::OWN_POINT,
       [](Writer& w) { w.f64(1); w.f64(1); w.f64(1); w.u8(0); w.f64(0); }},
      {"IC_TICK without a stroke", bc::IC_TICK, [](Writer& w) { w.f64(0); }},
  };
  // One handle serves all cases. The requests that fail for lack of a gesture or stroke rely on no
  // earlier case having started one.
  Handle h;
  for (const Case& c : cases) EXPECT_FALSE(call(h, c.op, c.req)) << c.what;
}

// The whole reply serves as a snapshot of the view; the fixed time 0 keeps two snapshots
// comparable byte for byte.
std::vector<std::uint8_t> view_tick(std::uint32_t h) { return *call(h, bc::VS_TICK, [](Writer& w) { w.f64(0); }); }

TEST(Ops, AFailedCallChangesNothing) {
  Handle h;
  auto set = [](double x, double y, double zoom, bool extra) {
    return [=](Writer& w) {
      w.u8(3);
      w.f64(x);
      w.f64(y);
      w.f64(zoom);
      w.f64(0);
      // The surplus byte comes after fields that are valid on their own, so an op that applied
      // them before checking the end of the request would be caught.
      if (extra) w.u8(0);
    };
  };
  ASSERT_TRUE(call(h, bc::VS_INPUT, set(100, 50, 2, false)));
  auto before = view_tick(h);
  // All three numbers differ from the accepted 100, 50, 2, so even a partly applied request would
  // show up in the next snapshot.
  EXPECT_FALSE(call(h, bc::VS_INPUT, set(300, 60, 3, true)));
  EXPECT_FALSE(call(h, bc::VS_INPUT, set(kNaN, 60, 3, false)));
  EXPECT_EQ(view_tick(h), before);

  // A begin with a NaN time starts no stroke.
  EXPECT_FALSE(call(h, bc::OWN_BEGIN, [](Writer& w) {
    w.str("s");
    w.str("p");
    w.u32(1);
    w.str("ink");
    w.u32(4);
    w.u32(2);
    for (double v : {1.0, 2.0, kNaN, 0.0}) w.f64(v);
    w.u8(0);
    w.f64(0);
  }));
  // This point is well formed and would be taken if the refused begin had left a stroke behind.
  EXPECT_FALSE(call(h, bc::OWN_POINT, [](Writer& w) { w.f64(5); w.f64(5); w.f64(5); w.u8(0); w.f64(0); }));
}

TEST(Ops, ViewSetIsClampedToThePage) {
  Handle h;
  auto r = call(h, bc::VS_INPUT, [](Writer& w) {
    w.u8(3);
    w.f64(1500);
    w.f64(-20);
    w.f64(9);
    w.f64(0);
  });
  ASSERT_TRUE(r);
  Reader rd = reader(*r);
  EXPECT_EQ(rd.u8(), 0);  // applied
  // Zoom 9 is cut to 4 and the x limit follows from the cut value: 1600 - 1600 / 4 = 1200. With
  // zoom 9 the limit would be about 1422.
  EXPECT_EQ(rd.f64(), 1200);
  EXPECT_EQ(rd.f64(), 0);
  EXPECT_EQ(rd.f64(), 4);
  EXPECT_TRUE(rd.done());
}

// Starts an ink stroke of size 4 at (x, y) with time 0. ASSERT_TRUE leaves only this helper when
// it fails, not the test that called it.
void begin(std::uint32_t h, double x, double y) {
  ASSERT_TRUE(call(h, bc::OWN_BEGIN, [=](Writer& w) {
    w.str("s1");
    w.str("p1");
    w.u32(1);
    w.str("ink");
    w.u32(4);
    w.u32(2);
    for (double v : {x, y, 0.0, 1e12}) w.f64(v);
    w.u8(0);
    w.f64(0);
  }));
}

TEST(Ops, OwnPointSkipsPointsCloserThanThreeQuarters) {
  Handle h;
  begin(h, 10, 10);
  auto point = [&](double x) {
    auto r = call(h, bc::OWN_POINT, [=](Writer& w) { w.f64(x); w.f64(10); w.f64(5); w.u8(0); w.f64(0); });
    return reader(*r).boolean();
  };
  // 0.7 from the start is refused and must not become the new reference: 10.75 is 0.75 from 10 but
  // only 0.05 from 10.7. The limit itself counts as far enough, and 10.75 is exact in binary.
  EXPECT_FALSE(point(10.7));
  EXPECT_TRUE(point(10.75));
}

TEST(Ops, OwnEndReturnsTheLastFrameAndEveryPoint) {
  Handle h;
  begin(h, 1, 2);
  call(h, bc::OWN_POINT, [](Writer& w) { w.f64(4); w.f64(6); w.f64(10); w.u8(0); w.f64(0); });
  auto r = call(h, bc::OWN_END, [](Writer& w) { w.f64(20); w.f64(1e12); });
  ASSERT_TRUE(r);
  Reader rd = reader(*r);
  EXPECT_TRUE(rd.boolean());
  EXPECT_EQ(rd.str(), "s1");
  EXPECT_EQ(rd.str(), "p1");
  // Fields without a check are still read, because the reader has to move past them to reach the
  // next one.
  rd.str();
  rd.u32();
  EXPECT_EQ(rd.str(), "ink");
  rd.u32();
  rd.u32();
  rd.u32();
  // Delta-coded tenths, the first point absolute; the second point filtered.
  std::vector<std::int32_t> wire = rd.i32s();
  ASSERT_EQ(wire.size(), 4u);
  EXPECT_EQ(wire[0], 10);
  EXPECT_EQ(wire[1], 20);
  EXPECT_EQ(rd.u32s(), (std::vector<std::uint32_t>{0, 10}));
  EXPECT_EQ(rd.f64(), 1e12);
  rd.i32s();
  rd.u32s();
  EXPECT_TRUE(rd.boolean());
  std::vector<float> pts = rd.f32s();
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_EQ(pts[0], 1);
  EXPECT_EQ(pts[1], 2);
  EXPECT_GT(pts[2], 1);
  // The filter may lag behind the pointer but not overshoot it, so the point lies past the start
  // and no further than (4, 6).
  EXPECT_LE(pts[2], 4);
  EXPECT_GT(pts[3], 2);
  EXPECT_LE(pts[3], 6);
  // Start plus delta gives the absolute tenths, which must equal the rounded float point. A
  // filtered x of 2.5, say, would need 10 + 15 = 25.
  EXPECT_NEAR(wire[0] + wire[2], std::floor(pts[2] * 10 + 0.5), 0.01);
  EXPECT_NEAR(wire[1] + wire[3], std::floor(pts[3] * 10 + 0.5), 0.01);
  EXPECT_TRUE(rd.done());
  // Ended: a second end has nothing.
  EXPECT_FALSE(reader(*call(h, bc::OWN_END, [](Writer& w) { w.f64(30); w.f64(0); })).boolean());
}

TEST(Pen, InkWithoutTimesFollowsTheStartSwell) {
  Handle h;
  auto r = call(h, bc::PEN_INK, [](Writer& w) {
    w.f32s({0, 0, 5, 0, 10, 0, 30, 0, 60, 0});
    w.f64s({});
    w.u8(0);
  });
  ASSERT_TRUE(r);
  Reader rd = reader(*r);
  // One width byte per point, at 0, 5, 10, 30 and 60 units along the line. The last two are equal,
  // so the swell is over by 30 units.
  EXPECT_EQ(rd.blob(), (std::vector<std::uint8_t>{133, 130, 129, 128, 128}));
}

TEST(Pen, FinishedFastStrokeGetsAFortyUnitTail) {
  // 200 units at 2.4 units per ms: the last 25 ms cover 60 units.
  std::vector<float> pts;
  std::vector<double> ts;
  for (int i = 0; i <= 100; ++i) {
    pts.push_back(static_cast<float>(2 * i));
    pts.push_back(0);
    // Points lie 2 units apart and 1 / 1.2 ms apart, which gives the 2.4 units per ms.
    ts.push_back(i / 1.2);
  }
  Handle h;
  auto r = call(h, bc::PEN_INK, [&](Writer& w) {
    w.f32s(pts);
    w.f64s(ts);
    w.u8(1);
  });
  Reader rd = reader(*r);
  std::vector<std::uint8_t> b = rd.blob();
  ASSERT_EQ(b.size(), 101u);
  // Full width until 40 units before the end, tapered to 0.15 at the end.
  EXPECT_EQ(b[79], b[70]);
  EXPECT_LT(b[90], b[79]);
  // 0.2 instead of 0.15 leaves room for rounding to whole bytes.
  EXPECT_LT(b[100], b[79] * 0.2);
}

TEST(Outline, FlagsUnknownBrushesAndDropsAnOddValue) {
  const float pts[] = {0, 0, 10, 0, 20, 0, 99};
  // Seven floats are three points and a stray x. The result is a count of floats with the
  // unknown-brush flag as a bit in it, so the flag is tested by mask.
  std::uint32_t known = bc::outline(1, 4, pts, 7);
  std::uint32_t unknown = bc::outline(2, 4, pts, 7);
  EXPECT_EQ(known & bc::kUnknownBrush, 0u);
  EXPECT_NE(unknown & bc::kUnknownBrush, 0u);
  EXPECT_EQ(known, bc::outline(1, 4, pts, 6));
  EXPECT_GT(known, 12u);
  // The outline is made of x, y pairs, so its float count is even.
  EXPECT_EQ((known & 1), 0u);
  // A constant radius of size/2 for the unknown brush.
  bc::outline(2, 4, pts, 6);
  const float* o = reinterpret_cast<const float*>(bc::out_data());
  // The path runs along y = 0, so the first outline point's y is the radius itself: 4 / 2.
  EXPECT_FLOAT_EQ(o[1], 2);
}

TEST(Outline, HairpinGetsARoundJoinAndEndsGetCaps) {
  // Out to x = 20 and straight back: the turn at (20, 0) is sharp.
  const float pts[] = {0, 0, 10, 0, 20, 0, 10, 0.5f, 0, 0.5f};
  std::uint32_t n = bc::outline(1, 4, pts, 10);
  const float* o = reinterpret_cast<const float*>(bc::out_data());
  float max_x = -1e9f, min_x = 1e9f;
  for (std::uint32_t i = 0; i < n; i += 2) {
    max_x = std::max(max_x, o[i]);
    min_x = std::min(min_x, o[i]);
  }
  // The join is a disc of the turn's radius (about 1.6); the start cap
  // reaches behind the first point.
  EXPECT_GT(max_x, 21.5f);
  EXPECT_LT(min_x, -0.5f);
  // A straight line of the same points has no join: nothing beyond its end cap.
  const float line[] = {0, 0, 10, 0, 20, 0, 30, 0, 40, 0};
  std::uint32_t m = bc::outline(1, 4, line, 10);
  o = reinterpret_cast<const float*>(bc::out_data());
  // The line ends at 40, so the cap may add 1 unit; a round join of radius 1.6 there would reach
  // 41.6.
  for (std::uint32_t i = 0; i < m; i += 2) EXPECT_LE(o[i], 41.0f);
}

TEST(Outline, NonFiniteSizeCountsAsZero) {
  const float pts[] = {0, 0, 10, 0};
  std::uint32_t n = bc::outline(1, NAN, pts, 4);
  const float* o = reinterpret_cast<const float*>(bc::out_data());
  // 2 * (i / 2) + 1 is the index of the y in the pair that holds i. With zero width the outline
  // collapses onto the path at y = 0.
  for (std::uint32_t i = 0; i < n; ++i) EXPECT_EQ(std::fabs(o[2 * (i / 2) + 1]), 0.0f);
}

}  // namespace

namespace {

TEST(Transform, HitTestFindsHandlesInOrder) {
  struct Case {
    const char* what;
    double x, y, rot;
    std::uint8_t handle;  // none 0, move 1, rotate 2, n 3, s 4, e 5, w 6, ne 7, nw 8, se 9, sw 10
  };
  const double kQuarter = 1.5707963267948966;
  // A 100 × 60 frame centred at (100, 100), tolerance 8, rotate handle 20 above.
  const Case cases[] = {
      {"rotate handle", 100, 50, 0, 2},
      {"rotate handle of a turned frame", 150, 100, kQuarter, 2},
      {"corner from inside", 52, 72, 0, 8},
      {"corner from outside", 155, 134, 0, 9},
      {"top edge inside the inset", 100, 75, 0, 3},
      {"left edge outside", 45, 100, 0, 6},
      {"inside", 100, 100, 0, 1},
      {"far away", 300, 300, 0, 0},
  };
  Handle h;
  for (const Case& c : cases) {
    auto r = call(h, bc::XF_HIT, [&](Writer& w) {
      // Frame centre, size and rotation come first, then the pointer, the tolerance and the rotate
      // handle's distance.
      for (double v : {100.0, 100.0, 100.0, 60.0, c.rot, c.x, c.y, 8.0, 20.0}) w.f64(v);
      w.u8(1);
      w.u8(1);
      w.u8(1);
    });
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ((*r)[0], c.handle) << c.what;
  }
}

}  // namespace
