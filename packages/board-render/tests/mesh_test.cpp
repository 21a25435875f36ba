// Meshes by kind: their extent, the arrow-head rule, dots, flipped boxes,
// dashes, highlight colour and the pen radius floor.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support.hpp"
#include "tess.hpp"

namespace br {
namespace {

using test::covered;
using test::Input;

// Feeds small hand-made inputs to build_mesh and checks the resulting vertices against worked-out
// numbers. Each test fills an Input, whose view() hands over kind, colour, geometry, points and
// ink, then measures the mesh by its bounds, by walking its vertices, or by asking covered()
// whether a triangle lies over a probe point. The Geometry initialisers are positional: size, box,
// angle, turning centre, scale and dash flag, so a field added in the middle would shift the
// numbers. The tests share no state and can run in any order.
struct BoundsCase {
  const char* name;
  Input in;
  Bounds want;
};

TEST(Mesh, SpansTheShapeItDraws) {
  // A zero box leaves the points to give the shape: the rectangle given as a box and the one given
  // by two corners must end at the same bounds.
  Geometry plain{4, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  Geometry rect{4, 10, 10, 100, 50, 0, 60, 35, 1, 0};
  Geometry ellipse{2, 0, 0, 200, 100, 0, 100, 50, 1, 0};
  Geometry thin{2, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  // Half the size is added on each side, so size 4 takes a box edge from 10 out to 8. The closed
  // polygon has a 45 degree corner at (0, 0): with half width 1 its outer edges y = -1 and y = x +
  // 1.414 meet at x = -2.414, which a miter join reaches and a round one does not.
  const BoundsCase cases[] = {
      {"line, round caps", {kLine, 0xff000000u, plain, {0, 0, 100, 0}}, {-2, -2, 102, 2}},
      {"line of three points keeps two", {kLine, 0xff000000u, plain, {0, 0, 100, 0, 100, 300}}, {-2, -2, 102, 2}},
      {"rectangle, miter corners", {kRect, 0xff000000u, rect, {}}, {8, 8, 112, 62}},
      {"rectangle from its corner points", {kRect, 0xff000000u, plain, {10, 10, 110, 60}}, {8, 8, 112, 62}},
      {"ellipse inscribed in its box", {kEllipse, 0xff000000u, ellipse, {}}, {-1, -1, 201, 101}},
      {"highlight, butt caps, width 18", {kHighlight, 0xff00ffffu, plain, {0, 0, 100, 0}}, {0, -9, 100, 9}},
      {"closed polygon", {kPolygon, 0xff000000u, thin, {0, 0, 100, 0, 100, 100}}, {-2.414f, -1, 101, 102.414f}},
      {"open polygon of two points", {kPolygon, 0xff000000u, thin, {0, 0, 100, 0}}, {-1, -1, 101, 1}},
  };
  for (const auto& c : cases) {
    Mesh m = build_mesh(c.in.view());
    ASSERT_FALSE(m.empty()) << c.name;
    Bounds b = bounds_of(m);
    EXPECT_NEAR(b.x0, c.want.x0, 0.05) << c.name;
    EXPECT_NEAR(b.y0, c.want.y0, 0.05) << c.name;
    EXPECT_NEAR(b.x1, c.want.x1, 0.05) << c.name;
    EXPECT_NEAR(b.y1, c.want.y1, 0.05) << c.name;
  }
}

TEST(Mesh, ArrowHeadIsThreeSizesButNeverUnderTenPixels) {
  struct Case {
    float scale, size, head;
  };
  // The head is the larger of three sizes and 10 / scale, so the minimum holds in screen pixels:
  // size 2 gives max(6, 20) = 20 at scale 0.5 and max(6, 5) = 6 at scale 2.
  for (Case c : {Case{2, 2, 6}, Case{0.5f, 2, 20}, Case{1, 1, 10}, Case{1, 8, 24}}) {
    Input in{kArrow, 0xff000000u, {c.size, 0, 0, 0, 0, 0, 0, 0, c.scale, 0}, {0, 0, 100, 0}};
    Bounds b = bounds_of(build_mesh(in.view()));
    // The sides leave the tip at ±30°: half the head length either side of the shaft.
    EXPECT_NEAR(b.y1, std::max(c.head / 2, c.size / 2), 1e-3) << c.scale << " " << c.size;
    // Both sides are checked, so a head with one side missing fails. The head is wider than the
    // shaft in all four cases, for example 12 against 4 at size 8.
    EXPECT_NEAR(b.y0, -std::max(c.head / 2, c.size / 2), 1e-3) << c.scale << " " << c.size;
  }
}

TEST(Mesh, ZeroLengthLineIsADotOfHalfTheSize) {
  for (std::uint32_t kind : {kLine, kPolygon}) {
    // Two equal points give a segment no direction to offset from, yet the mesh must not be empty:
    // size 6 has to leave a dot of radius 3.
    Input in{kind, 0xff000000u, {6, 0, 0, 0, 0, 0, 0, 0, 1, 0}, {50, 50, 50, 50}};
    Mesh m = build_mesh(in.view());
    ASSERT_FALSE(m.empty()) << kind;
    double far = 0;
    for (const Vertex& v : m.v) far = std::max(far, std::hypot(v.x - 50.0, v.y - 50.0));
    // The farthest vertex must lie on the circle itself. Chords between vertices run inside it, so
    // the probe below sits at 2.5 and not at the rim.
    EXPECT_NEAR(far, 3, 1e-4) << kind;
    EXPECT_TRUE(covered(m, 50, 52.5)) << kind;
  }
}

TEST(Mesh, FlippedBoxDrawsTheSameOutline) {
  for (std::uint32_t kind : {kRect, kEllipse}) {
    Input upright{kind, 0xff000000u, {4, 10, 20, 100, 50, 0, 60, 45, 1, 0}, {}};
    // All of these span x 10 to 110 and y 20 to 70: starting at 110 with width -100 is the same as
    // starting at 10 with width 100.
    for (Geometry g : {Geometry{4, 110, 20, -100, 50, 0, 60, 45, 1, 0}, Geometry{4, 10, 70, 100, -50, 0, 60, 45, 1, 0},
                       Geometry{4, 110, 70, -100, -50, 0, 60, 45, 1, 0}}) {
      Input flipped = upright;
      flipped.g = g;
      Mesh a = build_mesh(upright.view()), b = build_mesh(flipped.view());
      ASSERT_EQ(a.v.size(), b.v.size()) << kind;
      // Vertices are compared by index, so a flipped box must also start at the same corner and
      // run the same way round, not merely cover the same pixels.
      for (std::size_t k = 0; k < a.v.size(); ++k) {
        EXPECT_FLOAT_EQ(a.v[k].x, b.v[k].x);
        EXPECT_FLOAT_EQ(a.v[k].y, b.v[k].y);
      }
    }
  }
}

TEST(Mesh, RotationTurnsAboutTheRecordCentre) {
  const float quarter = static_cast<float>(M_PI / 2);
  // A quarter turn swaps the half extents about the centre: the rectangle's 50 by 10 around (50,
  // 10) become 10 by 50, so x runs 40 to 60 and y -40 to 60, and half the size adds 1. The line
  // has a zero box, so its centre has to come from the record.
  const BoundsCase cases[] = {
      {"rectangle", {kRect, 0xff000000u, {2, 0, 0, 100, 20, quarter, 50, 10, 1, 0}, {}}, {39, -41, 61, 61}},
      {"line", {kLine, 0xff000000u, {4, 0, 0, 0, 0, quarter, 50, 0, 1, 0}, {0, 0, 100, 0}}, {48, -52, 52, 52}},
  };
  for (const auto& c : cases) {
    Bounds b = bounds_of(build_mesh(c.in.view()));
    EXPECT_NEAR(b.x0, c.want.x0, 0.025) << c.name;  // round caps: within the flattening tolerance
    EXPECT_NEAR(b.y0, c.want.y0, 0.025) << c.name;  // round caps: within the flattening tolerance
    EXPECT_NEAR(b.x1, c.want.x1, 0.025) << c.name;  // round caps: within the flattening tolerance
    EXPECT_NEAR(b.y1, c.want.y1, 0.025) << c.name;  // round caps: within the flattening tolerance
  }
}

TEST(Mesh, DashesLeaveGaps) {
  // Size 2: dashes of 6 with gaps of 4 along the line.
  Input in{kLine, 0xff000000u, {2, 0, 0, 0, 0, 0, 0, 0, 1, 1}, {0, 0, 100, 0}};
  Mesh m = build_mesh(in.view());
  struct Probe {
    double x;
    bool ink;
  };
  // With a period of 10 the ink runs 0 to 6, 10 to 16 and so on. The probes sit mid-dash or
  // mid-gap, so ends rounded by the half width of 1 would not change the answers.
  for (Probe p : {Probe{3, true}, Probe{8, false}, Probe{13, true}, Probe{18, false}, Probe{93, true}, Probe{98, false}}) {
    EXPECT_EQ(covered(m, p.x, 0), p.ink) << p.x;
  }
  Input solid = in;
  solid.g.dashed = 0;
  EXPECT_TRUE(covered(build_mesh(solid.view()), 8, 0));
}

TEST(Mesh, HighlightsTakeAThirdOfTheirAlphaAndTheirBlend) {
  struct Case {
    std::uint32_t kind, rgba, alpha;
    Blend blend;
  };
  // A factor of 0.35, rounded, gives these alphas: 255 becomes 89.25 and so 89, 128 becomes 44.8
  // and so 45. An exact third would give 85 and 43.
  for (Case c : {Case{kHighlight, 0xff00e0ffu, 89, Blend::Multiply}, Case{kHighlightOver, 0xff00e0ffu, 89, Blend::Over},
                 Case{kHighlight, 0x8000e0ffu, 45, Blend::Multiply}}) {
    Input in{c.kind, c.rgba, {4, 0, 0, 0, 0, 0, 0, 0, 1, 0}, {0, 0, 50, 10, 100, 0}};
    Mesh m = build_mesh(in.view());
    ASSERT_FALSE(m.empty());
    EXPECT_TRUE(m.translucent);
    EXPECT_EQ(m.blend, c.blend);
    for (const Vertex& v : m.v) ASSERT_EQ(v.rgba, with_alpha(c.rgba, c.alpha));
  }
}

TEST(Mesh, PenNeverThinnerThanTheFloor) {
  // Points far apart read as a fast stroke: the thinnest radii.
  struct Case {
    float size, scale;
  };
  for (Case c : {Case{1, 1}, Case{1, 0.5f}, Case{8, 1}}) {
    std::vector<float> pts;
    for (int k = 0; k < 20; ++k) pts.insert(pts.end(), {static_cast<float>(k * 40), 0});
    Input in{kPen, 0xff000000u, {c.size, 0, 0, 0, 0, 0, 0, 0, c.scale, 0}, pts};
    Mesh m = build_mesh(in.view());
    double floor = pen_min_radius(c.size, c.scale);
    // Probing 2 % inside the floor leaves room for rounding at the edge. x = 700 falls halfway
    // between two points and the others on a point, so both places are held to the floor.
    for (double x : {40.0, 200.0, 400.0, 700.0}) EXPECT_TRUE(covered(m, x, floor * 0.98)) << c.size << " at " << x;
  }
}

TEST(Mesh, InkTailFadesAlongItsChord) {
  Input in{kInk, 0xff202020u, {6, 0, 0, 0, 0, 0, 0, 0, 1, 0}, test::wave(120)};
  // Full width, then a thin end: the brush fades it as a tail.
  in.ink.assign(120, 160);
  for (int k = 0; k < 20; ++k) in.ink[100 + k] = static_cast<std::uint8_t>(150 - 7 * k);
  Mesh m = build_mesh(in.view());
  ASSERT_FALSE(m.empty());
  std::uint32_t lowest = 255;
  for (const Vertex& v : m.v) lowest = std::min(lowest, alpha_of(v.rgba));
  // The colour starts at alpha 255, so a lower value shows the fade. The mesh must then be flagged
  // translucent, or its overlapping pieces would not get the stencil-once pass.
  EXPECT_LT(lowest, 255u);
  EXPECT_TRUE(m.translucent);
}

TEST(Mesh, HostileInputStaysBounded) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    Input in;
  };
  // The dashed line is 6e38 long, over the largest float of about 3.4e38, so a length taken in
  // float would be infinite. The number of dashes therefore needs a bound of its own.
  const Case cases[] = {
      {"NaN points", {kPen, 0xff000000u, {4, 0, 0, 0, 0, 0, 0, 0, 1, 0}, {nan, 1, 2, nan, 5, 5}}},
      {"infinite box", {kEllipse, 0xff000000u, {4, 0, 0, inf, 10, 0, 0, 0, 1, 0}, {}}},
      {"NaN size and scale", {kLine, 0xff000000u, {nan, 0, 0, 0, 0, 0, 0, 0, nan, 0}, {0, 0, 10, 10}}},
      {"huge size", {kLine, 0xff000000u, {1e30f, 0, 0, 0, 0, 0, 0, 0, 1, 0}, {0, 0, 10, 10}}},
      {"a dashed line across the float range", {kLine, 0xff000000u, {0.01f, 0, 0, 0, 0, 0, 0, 0, 1, 1}, {-3e38f, 0, 3e38f, 0}}},
      {"a long dashed polygon", {kPolygon, 0xff000000u, {0.1f, 0, 0, 0, 0, 0, 0, 0, 1, 1}, {0, 0, 1e7f, 0, 1e7f, 1e7f}}},
  };
  for (const auto& c : cases) {
    Mesh m = build_mesh(c.in.view());
    // An empty mesh passes as well: the test asks for a bounded vertex count and no NaN, not for
    // ink.
    EXPECT_LT(m.v.size(), 2'000'000u) << c.name;
    for (const Vertex& v : m.v) ASSERT_FALSE(std::isnan(v.x) || std::isnan(v.y)) << c.name;
  }
}

TEST(Mesh, OtherKindsAreEmpty) {
  for (std::uint32_t kind : {9u, 42u, 0xffffffffu}) {
    // Points and a box are both filled in, so an empty mesh can only be due to the kind.
    Input in{kind, 0xff000000u, {4, 0, 0, 10, 10, 0, 5, 5, 1, 0}, {0, 0, 10, 10}};
    EXPECT_TRUE(build_mesh(in.view()).empty()) << kind;
  }
}

}  // namespace
}  // namespace br
