// Transform gestures of a selection: rotation steps, snapping, scaling.
#include "gesture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using bc::Obb;
using bc::XfGesture;
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;

// Starts a gesture with x targets 120 and NaN, y target 300, snap distance 6 and a minimum side of
// 4. The NaN is there to be dropped.
XfGesture begin(std::uint8_t handle, Obb frame, double x, double y, bool free = false, double min = 4) {
  XfGesture g;
  g.begin(handle, frame, x, y, free, {120, NAN}, {300}, 6, min);
  return g;
}

// The pointer turned by `deg` about the frame's centre.
bc::XfStep turn(double deg, bool shift, double frame_rot = 0) {
  Obb f{400, 300, 100, 60, frame_rot};
  // The press is 100 units straight above the centre, at angle -90°, so the pointer moves on a
  // circle of radius 100 and deg is the exact turn since the press.
  XfGesture g = begin(bc::kRotate, f, 400, 200);
  double a = -kPi / 2 + deg * kDeg;
  return g.update(400 + 100 * std::cos(a), 300 + 100 * std::sin(a), shift, false);
}

TEST(Rotate, SnapsToFortyFiveWithinFourDegreesAndToFifteenWithShift) {
  struct Case {
    double deg;
    bool shift;
    double want;
    double frame = 0;
  };
  // want is the frame's final angle, not the turn. 47 is 2 from 45 and snaps, 50 is 5 away and
  // stays. With shift, 22 and 23 fall on either side of 22.5, the middle between 15 and 30. The
  // last frame starts at 25, so a turn of 10 ends at 35.
  const Case cases[] = {
      {47, false, 45}, {50, false, 50},  {-41.5, false, -45}, {22, true, 15},           {23, true, 30},
      {3, false, 0},   {181, false, 180}, {170, false, 170},   {10, false, 35, 25 * kDeg},
  };
  for (const Case& c : cases) {
    bc::XfStep st = turn(c.deg, c.shift, c.frame);
    double turned = c.want * kDeg - c.frame;
    EXPECT_NEAR(st.frame.rot, c.want * kDeg, 1e-9) << c.deg;
    // Compared modulo a full turn, since the reported turn may differ by 360° and still be the
    // same rotation.
    EXPECT_NEAR(std::remainder(st.rot - turned, 2 * kPi), 0, 1e-9) << c.deg;
    ASSERT_TRUE(st.xf) << c.deg;
    // The transform to send holds whole hundredths of a degree, so 45° is 4500 before norm_cdeg
    // brings it into range.
    EXPECT_EQ(st.xf->rot, bc::norm_cdeg(std::llround(turned / kDeg * 100))) << c.deg;
    EXPECT_TRUE(st.similar);
    // The centre stays put.
    EXPECT_NEAR(st.m[0] * 400 + st.m[2] * 300 + st.m[4], 400, 1e-9);
    EXPECT_NEAR(st.m[1] * 400 + st.m[3] * 300 + st.m[5], 300, 1e-9);
  }
}

TEST(Move, SnapsEdgesAndCentreToTargetsAndShowsGuides) {
  Obb f{400, 300, 100, 60, 0};  // left 350, right 450, top 270, bottom 330
  struct Case {
    const char* what;
    double dx, dy;
    bool alt;
    double want_dx, want_dy;
    std::size_t guides;
  };
  // In the first case the left edge lands on 124, 4 from the target 120, so dx becomes -230; the
  // centre's y already lies on 300 and gives the second guide. In the second, the centre at (796,
  // 303) is pulled to (800, 300). In the last, the centre is held at (1600, 0), which alt does not
  // switch off.
  const Case cases[] = {
      {"left edge onto 120, centre on 300", -226, 0, false, -230, 0, 2},
      {"centre onto the page's middle 800 and onto 300", 396, 3, false, 400, 0, 2},
      {"alt: no snapping", -226, 0, true, -226, 0, 0},
      {"far from every target", 100, 100, false, 100, 100, 0},
      {"the centre stays on the page", 5000, -1000, true, 1200, -300, 0},
  };
  for (const Case& c : cases) {
    XfGesture g = begin(bc::kMove, f, 400, 300);
    bc::XfStep st = g.update(400 + c.dx, 300 + c.dy, false, c.alt);
    EXPECT_NEAR(st.m[4], c.want_dx, 1e-9) << c.what;
    EXPECT_NEAR(st.m[5], c.want_dy, 1e-9) << c.what;
    EXPECT_EQ(st.guides.size(), c.guides) << c.what;
    EXPECT_EQ(st.frame.cx, 400 + st.m[4]) << c.what;
    ASSERT_TRUE(st.xf);
    // Offsets are sent in whole tenths of a unit: -230 becomes -2300.
    EXPECT_EQ(st.xf->e, std::llround(st.m[4] * 10)) << c.what;
  }
}

TEST(Scale, EdgesScaleOneAxisAndCornersBoth) {
  Obb f{400, 300, 100, 60, 0};
  struct Case {
    const char* what;
    std::uint8_t handle;
    double x0, y0, x1, y1;
    bool shift, free;
    double sx, sy;
  };
  // The opposite edge or corner stays fixed. Off the diagonal, the vector from the fixed corner to
  // the pointer is projected onto the frame's diagonal: (200, 60) on (100, 60) gives (20000 +
  // 3600) / 13600 = 1.735. The west edge is stopped at the minimum side, 4 / 100 = 0.04, and does
  // not flip.
  const Case cases[] = {
      {"east edge out by 50", bc::kE, 450, 300, 500, 310, false, false, 1.5, 1},
      {"north edge up by 30", bc::kN, 400, 270, 380, 240, false, false, 1, 1.5},
      {"west edge past the other side stops at the minimum", bc::kW, 350, 300, 600, 300, false, false, 0.04, 1},
      {"south-east corner along the diagonal", bc::kSe, 450, 330, 500, 360, false, false, 1.5, 1.5},
      {"a corner off the diagonal scales uniformly", bc::kSe, 450, 330, 550, 330, false, false, 1.7352941176470589, 1.7352941176470589},
      {"shift without the free flag stays uniform", bc::kNw, 350, 270, 300, 270, true, false, 1.3676470588235294, 1.3676470588235294},
      {"shift with the free flag scales each axis", bc::kNw, 350, 270, 300, 270, true, true, 1.5, 1},
  };
  for (const Case& c : cases) {
    // The free flag is fixed at the start of the gesture, while shift is passed with each update;
    // scaling each axis of a corner takes both.
    XfGesture g = begin(c.handle, f, c.x0, c.y0, c.free);
    bc::XfStep st = g.update(c.x1, c.y1, c.shift, false);
    EXPECT_NEAR(st.sx, c.sx, 1e-12) << c.what;
    EXPECT_NEAR(st.sy, c.sy, 1e-12) << c.what;
    EXPECT_EQ(st.similar, c.sx == c.sy) << c.what;
    // Unequal factors have no single scale, so 1 is reported for them.
    EXPECT_NEAR(st.scale, c.sx == c.sy ? c.sx : 1, 1e-12) << c.what;
    EXPECT_NEAR(st.frame.w, 100 * c.sx, 1e-9) << c.what;
    EXPECT_NEAR(st.frame.h, 60 * c.sy, 1e-9) << c.what;
  }
}

// The matrix carries the old frame's corners onto the new frame's.
TEST(Scale, MatrixMapsTheFrameOntoTheNewFrameForEveryHandle) {
  // The fixed seed repeats the same frames and pointer moves on each run.
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> pos(-80, 80), ang(-kPi, kPi);
  auto corners = [](const Obb& o) {
    std::vector<std::pair<double, double>> out;
    double c = std::cos(o.rot), s = std::sin(o.rot);
    // Both frames list their corners in this same order, so index k names the same corner before
    // and after.
    for (auto [ux, uy] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
      double lx = ux * o.w / 2, ly = uy * o.h / 2;
      out.push_back({o.cx + lx * c - ly * s, o.cy + lx * s + ly * c});
    }
    return out;
  };
  for (int round = 0; round < 200; ++round) {
    Obb f{700, 400, 120, 70, ang(rng)};
    // Steps through the eight scale handles, 25 rounds for each.
    std::uint8_t handle = static_cast<std::uint8_t>(bc::kN + round % 8);
    XfGesture g = begin(handle, f, 700, 400, round % 2 == 0);
    bc::XfStep st = g.update(700 + pos(rng), 400 + pos(rng), round % 3 == 0, false);
    auto want = corners(st.frame);
    auto have = corners(f);
    for (int k = 0; k < 4; ++k) {
      double x = st.m[0] * have[k].first + st.m[2] * have[k].second + st.m[4];
      double y = st.m[1] * have[k].first + st.m[3] * have[k].second + st.m[5];
      EXPECT_NEAR(x, want[k].first, 1e-9) << round;
      EXPECT_NEAR(y, want[k].second, 1e-9) << round;
    }
    // No side may shrink below 4 units, hence 4 / 120 for the width and 4 / 70 for the height; the
    // small slack absorbs rounding.
    EXPECT_GE(st.sx, 4.0 / 120 - 1e-12);
    EXPECT_GE(st.sy, 4.0 / 70 - 1e-12);
  }
}

TEST(Begin, AddsThePageLinesAndDropsNonFiniteTargets) {
  XfGesture g = begin(bc::kMove, {400, 300, 100, 60, 0}, 0, 0);
  // Start, middle and end of the 1600 × 900 page come first, then the caller's finite targets in
  // order.
  EXPECT_EQ(g.xs, (std::vector<double>{0, 800, 1600, 120}));
  EXPECT_EQ(g.ys, (std::vector<double>{0, 450, 900, 300}));
}

}  // namespace
