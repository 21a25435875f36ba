/*
 * Checks an integer transform in which 1'000'000 stands for 1.0, going from division and angle
 * wrapping up to mapping, inversion and the XF_APPLY op. The expected values are exact, so a
 * change of rounding shows at once. The last test goes through a Handle and the op's byte payload;
 * the others call the functions directly.
 */
#include "intxf.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "call.hpp"
#include "ops.hpp"

namespace {

using bc::IntXf;
constexpr std::int64_t M = 1'000'000;
const IntXf kId{M, 0, 0, M, 0, 0, 0, M};
// Field order is a, b, c, d, e, f, rot, scale, with x' = (a·x + c·y) / M + e and y' = (b·x + d·y)
// / M + f, so this one sends (15, −5) to (5, 15).
const IntXf kTurn{0, M, -M, 0, 0, 0, 9000, M};

// The result is floor(n / k + 1/2): −1.5 gives −1, whereas −1.500001 gives −2.
TEST(IntXf, RdivRoundsHalvesUpAndFloors) {
  struct Case {
    std::int64_t n, k, want;
  };
  const Case cases[] = {
      {-1'500'000, M, -1}, {1'500'000, M, 2},  {-1'500'001, M, -2}, {-500'000, M, 0}, {-500'001, M, -1},
      {499'999, M, 0},     {-1, 2, 0},         {-3, 2, -1},         {3, 2, 2},        {7, 3, 2},
      {-8, 3, -3},         {-5, 3, -2},        {-(1LL << 62), M, -4'611'686'018'427},
  };
  for (const Case& c : cases) EXPECT_EQ(bc::rdiv(c.n, c.k), c.want) << c.n << " / " << c.k;
}

TEST(IntXf, NormCdegLandsInHalfOpenRange) {
  EXPECT_EQ(bc::norm_cdeg(18000), 18000);
  EXPECT_EQ(bc::norm_cdeg(-18000), 18000);
  EXPECT_EQ(bc::norm_cdeg(18001), -17999);
  EXPECT_EQ(bc::norm_cdeg(-36000), 0);
}

TEST(IntXf, ValidityOfTheCarriedValues) {
  struct Case {
    const char* what;
    double v[8];
    bool valid;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"identity", {1e6, 0, 0, 1e6, 0, 0, 0, 1e6}, true},
      {"limits", {5e7, -5e7, 5e7, -5e7, 1e6, -1e6, 123456, 5e7}, true},
      {"coefficient past the limit", {5e7 + 1, 0, 0, 1e6, 0, 0, 0, 1e6}, false},
      {"shift past the limit", {1e6, 0, 0, 1e6, 1e6 + 1, 0, 0, 1e6}, false},
      {"scale too small", {1e6, 0, 0, 1e6, 0, 0, 0, 49999}, false},
      {"fraction", {1e6, 0, 0, 1e6, 0.5, 0, 0, 1e6}, false},
      {"NaN", {1e6, 0, 0, 1e6, 0, 0, nan, 1e6}, false},
      {"huge rotation", {1e6, 0, 0, 1e6, 0, 0, 1e300, 1e6}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(bc::xf_from_f64(c.v).has_value(), c.valid) << c.what;
}

TEST(IntXf, QuarterTurnOfPointBoxAndRotation) {
  bc::Point64 p = bc::xf_point(15, -5, kTurn);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 15);
  // A 40 × 20 box at (0, 0): centre (20, 10) goes to (−10, 20).
  bc::Rect64 r = bc::xf_rect(0, 0, 40, 20, kTurn);
  EXPECT_EQ(r.x, -30);
  EXPECT_EQ(r.y, 10);
  EXPECT_EQ(r.w, 40);
  EXPECT_EQ(r.h, 20);
  // 120° + 90° = 210°, which wraps to −150°.
  EXPECT_EQ(bc::xf_rotation(12000, kTurn), -15000);
  // A tenth of size 1 would round to 0; the result stays at 1.
  EXPECT_EQ(bc::xf_font(1, IntXf{M / 10, 0, 0, M / 10, 0, 0, 0, M / 10}), 1);
}

TEST(IntXf, InverseUndoesAndRefusesSingular) {
  auto inv = bc::xf_inverse(IntXf{2 * M, 0, 0, 2 * M, 100, -40, 4500, 2 * M});
  ASSERT_TRUE(inv);
  EXPECT_EQ(inv->a, M / 2);
  EXPECT_EQ(inv->e, -50);
  EXPECT_EQ(inv->f, 20);
  EXPECT_EQ(inv->rot, -4500);
  EXPECT_EQ(inv->scale, M / 2);
  // The determinant M·M − M·M is 0.
  EXPECT_FALSE(bc::xf_inverse(IntXf{M, M, M, M, 0, 0, 0, M}));
  // The inverse of a shrink to 1/100 has coefficients past the limit.
  EXPECT_FALSE(bc::xf_inverse(IntXf{M / 100, 0, 0, M / 100, 0, 0, 0, 50'000}));
}

// The factor is 50: 40'000'000 gives 2'000'000'000, which fits below 2'147'483'647, while
// 50'000'000 gives 2'500'000'000.
TEST(IntXf, ApplyOpFailsWhenAResultLeavesInt32) {
  bct::Handle h;
  auto apply = [&](std::int32_t x) {
    return bct::call(h, bc::XF_APPLY, [=](bc::Writer& w) {
      for (double v : {5e7, 0.0, 0.0, 5e7, 0.0, 0.0, 0.0, 5e7}) w.f64(v);
      w.u8(0);
      w.i32s({x, 0});
    });
  };
  EXPECT_TRUE(apply(40'000'000));
  EXPECT_FALSE(apply(50'000'000));
}

}  // namespace
