// The brush natively. Exact values come from the WebAssembly build (the
// kit's tests); here libm may differ in the last bit, so geometry is
// checked with tolerances and bytes only where no rounding is near.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "brush/brush.hpp"
#include "brush/hypot.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(Rounding, HalvesGoUpOrAwayAndNothingJustBelowAHalfRoundsUp) {
  struct Case {
    double v, up, away;
  };
  // Adding 0.5 and taking the floor would fail some of these: 0.49999999999999994 + 0.5 rounds to
  // 1 in doubles, and 4503599627370497 + 0.5 rounds to the even neighbour above.
  const Case cases[] = {
      {2.5, 3, 3},   {-2.5, -2, -3}, {-0.5, 0, -1}, {0.49999999999999994, 0, 0}, {-0.49999999999999994, 0, 0},
      {1.4999999999999998, 1, 1},    {-1.5, -1, -2}, {4503599627370497.0, 4503599627370497.0, 4503599627370497.0},
      {127.5, 128, 128},             {-7.2, -7, -7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bc::round_half_up(c.v), c.up) << c.v;
    EXPECT_EQ(bc::round_half_away(c.v), c.away) << c.v;
  }
  // The sign bit is checked on its own because -0.0 == 0.0, so EXPECT_EQ could not tell a negative
  // zero.
  EXPECT_FALSE(std::signbit(bc::round_half_up(-0.2)));
}

// Builds n points `step` apart along x at height y, as the flat x, y pairs that the brush
// functions take.
std::vector<float> line(int n, double step, double y = 0) {
  std::vector<float> p;
  for (int i = 0; i < n; ++i) {
    p.push_back(static_cast<float>(i * step));
    p.push_back(static_cast<float>(y));
  }
  return p;
}

TEST(PenInk, WithoutTimesFollowsTheStartSwell) {
  // 0, 5, 10 and 30 units of arc: 133, 130, 129, 128.
  std::vector<float> pts = {0, 0, 5, 0, 10, 0, 30, 0, 80, 0};
  // The stroke is marked finished, yet its last bytes stay at 128: without times there is no speed
  // to derive a tail from.
  EXPECT_EQ(bc::pen_ink(pts, {}, true), (std::vector<std::uint8_t>{133, 130, 129, 128, 128}));
  // Times that do not fit the points are ignored.
  EXPECT_EQ(bc::pen_ink(pts, {0, 1}, true), bc::pen_ink(pts, {}, true));
  EXPECT_TRUE(bc::pen_ink({}, {}, true).empty());
}

// A stroke of `len` units at `speed` units per ms, one point per 2 units.
std::pair<std::vector<float>, std::vector<double>> fast_stroke(double len, double speed) {
  std::vector<float> pts;
  std::vector<double> ts;
  // Both ends are included, so 200 units give 101 points and point i lies 2 * i units along.
  for (double s = 0; s <= len + 1e-9; s += 2) {
    pts.push_back(static_cast<float>(s));
    pts.push_back(0);
    ts.push_back(s / speed);
  }
  return {pts, ts};
}

TEST(PenInk, FinishedFastStrokesTaperOverTheirTail) {
  struct Case {
    const char* what;
    double len, speed, tail;  // tail: expected length, 0 = none
    bool finished;
  };
  // The expected tails follow from speed times 25 ms: 2.4 gives 60 units, capped at 40, or at 25
  // for a stroke of 100; 0.8 gives 20; 0.04 gives 1, which is under the minimum of 2.
  const Case cases[] = {
      {"60 units in the last 25 ms: a 40-unit tail", 200, 2.4, 40, true},
      {"never more than a quarter of the stroke", 100, 2.4, 25, true},
      {"slow: the distance of the last 25 ms", 400, 0.8, 20, true},
      {"not finished: no tail", 200, 2.4, 0, false},
      {"a tail below 2 units is none", 400, 0.04, 0, true},
  };
  for (const Case& c : cases) {
    auto [pts, ts] = fast_stroke(c.len, c.speed);
    std::vector<std::uint8_t> b = bc::pen_ink(pts, ts, c.finished);
    std::size_t n = b.size();
    ASSERT_EQ(n, pts.size() / 2) << c.what;
    if (c.tail == 0) {
      // Without a tail the end may still vary a little with speed, so it is only required to keep
      // over 0.8 of the middle's byte.
      EXPECT_GT(b[n - 1], 0.8 * b[n / 2]) << c.what;
      continue;
    }
    // Full width up to the tail, 0.15 of it at the end.
    std::size_t start = static_cast<std::size_t>((c.len - c.tail) / 2);
    // For 200 units with a 40-unit tail, start is point 80. Point 75 lies well before the tail and
    // must have nearly the same byte, while point 82 must already be thinner.
    EXPECT_NEAR(b[start], b[start - 5], 1) << c.what;
    EXPECT_LT(b[start + 2], b[start]) << c.what;
    // The tolerance of 1.5 allows for both bytes having been rounded.
    EXPECT_NEAR(b[n - 1], 0.15 * b[start], 1.5) << c.what;
  }
}

TEST(PenInk, FastIsThinAndStillIsFull) {
  auto [fast, tf] = fast_stroke(400, 4);
  auto [slow, tsl] = fast_stroke(400, 0.01);
  // Point 100 lies 200 units into the 400, far from the start swell, and with `finished` false no
  // tail can reach it.
  std::uint8_t thin = bc::pen_ink(fast, tf, false)[100];
  std::uint8_t full = bc::pen_ink(slow, tsl, false)[100];
  // At 4 units per ms the expression comes to about 0.53. At 0.01 it would be about 1.70, but only
  // 0.12 of what exceeds 1 is kept, which leaves about 1.08.
  EXPECT_NEAR(thin, bc::factor_byte(1.3 / (std::pow(4.0, 1.6) + 1) + 0.4), 1);
  EXPECT_EQ(full, bc::factor_byte(1 + (1.3 / (std::pow(0.01, 1.6) + 1) + 0.4 - 1) * 0.12));
}

TEST(ReadFactors, EmptyIsOneAndOtherLengthsAreSpread) {
  // A factor is its byte divided by 127.5, so 51 reads as 0.4 and 255 as 2. Having no bytes at all
  // is different from zeros: each point then gets factor 1.
  EXPECT_EQ(bc::read_factors({}, 3), (std::vector<double>{1, 1, 1}));
  std::vector<double> f = bc::read_factors({0, 255}, 5);  // indices 0, 0, 1, 1, 1 (halves up)
  EXPECT_EQ(f, (std::vector<double>{0, 0, 2, 2, 2}));
  EXPECT_EQ(bc::read_factors({51, 102, 153}, 3), (std::vector<double>{0.4, 0.8, 1.2}));
  EXPECT_EQ(bc::read_factors({255}, 1), (std::vector<double>{2}));
}

// A stroke that keeps moving forward with random wiggles.
std::vector<float> wiggle(std::mt19937& rng, int n) {
  std::uniform_real_distribution<double> step(0.8, 4), turn(-0.6, 0.6);
  std::vector<float> p{100, 400};
  double a = 0, x = 100, y = 400;
  for (int i = 1; i < n; ++i) {
    // Within 1.2 radians of the x axis the cosine stays above 0.36, so x grows by at least 0.28 a
    // step and the stroke cannot cross itself. Each point therefore has one clear place on the
    // line.
    a = std::clamp(a + turn(rng), -1.2, 1.2);
    double s = step(rng);
    x += s * std::cos(a);
    y += s * std::sin(a);
    p.push_back(static_cast<float>(x));
    p.push_back(static_cast<float>(y));
  }
  return p;
}

TEST(PenPiece, PiecesOfAStrokeKeepTheWholeStrokesBytes) {
  // A fixed seed repeats the same strokes on each run with the same library; the rounds go from 50
  // to 810 points.
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<float> whole = wiggle(rng, 50 + round * 40);
    std::size_t n = whole.size() / 2;
    std::vector<double> ts(n);
    // The gaps between times run 5, 5, 2 ms and repeat, so the speed varies and neighbouring bytes
    // can differ.
    for (std::size_t i = 0; i < n; ++i) ts[i] = 4.0 * static_cast<double>(i) + (i % 3);
    std::vector<std::uint8_t> ink = bc::pen_ink(whole, ts, true);
    // Cut as the eraser and the 600-point rule do: runs of the points.
    std::size_t from = n / 5, to = n - n / 7;
    std::vector<float> piece(whole.begin() + static_cast<std::ptrdiff_t>(2 * from),
                             whole.begin() + static_cast<std::ptrdiff_t>(2 * to));
    // The piece consists of unchanged stroke points, so the expected bytes are simply the same run
    // of the whole stroke's ink.
    std::vector<std::uint8_t> want(ink.begin() + static_cast<std::ptrdiff_t>(from),
                                   ink.begin() + static_cast<std::ptrdiff_t>(to));
    EXPECT_EQ(bc::piece_ink(whole, ink, piece), want) << "round " << round;
  }
}

// The bytes as placing each piece point by every segment within reach of
// it: what the quicker placing must give.
std::vector<std::uint8_t> piece_ink_by_reach(const std::vector<float>& whole, const std::vector<std::uint8_t>& ink,
                                             const std::vector<float>& piece) {
  std::size_t n = whole.size() / 2, m = piece.size() / 2;
  std::vector<std::uint8_t> out(m);
  std::vector<double> f = bc::read_factors(ink, n);
  if (n < 2) {
    // With fewer than two points there is no segment to project on: a single point lends its
    // factor to the whole piece, and an empty stroke gives 1.
    std::fill(out.begin(), out.end(), bc::factor_byte(n == 1 ? f[0] : 1.0));
    return out;
  }
  std::size_t prev = 0;
  for (std::size_t q = 0; q < m; ++q) {
    double px = piece[2 * q], py = piece[2 * q + 1];
    double best = INFINITY, best_t = 0;
    // The search starts one segment before the last match, since the pieces follow the stroke's
    // direction. Without this, a point where the stroke crosses itself could be placed on an
    // earlier pass.
    std::size_t best_j = prev == 0 ? 0 : prev - 1;
    for (std::size_t j = best_j; j + 1 < n; ++j) {
      double ax = whole[2 * j], ay = whole[2 * j + 1];
      double dx = static_cast<double>(whole[2 * j + 2]) - ax, dy = static_cast<double>(whole[2 * j + 3]) - ay;
      double len2 = dx * dx + dy * dy;
      // t is the projection onto the segment, held to its ends; a segment of no length counts as
      // its first point, which avoids dividing by zero.
      double t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0.0;
      double ex = ax + dx * t - px, ey = ay + dy * t - py;
      double d = std::sqrt(ex * ex + ey * ey);
      // The margin makes ties go to the earlier segment. A point on a shared vertex is at distance
      // 0 from both neighbours and stays with the first, at t = 1.
      if (d < best - 1e-9) {
        best = d;
        best_t = t;
        best_j = j;
      } else if (d > best + 64) {
        // Once a segment is more than 64 units farther than the best, the search stops, so a later
        // part of the stroke that returns to this place is not considered.
        break;
      }
    }
    prev = best_j;
    // Interpolates between the factors at the segment's ends: from 0.4 to 0.8 at t = 0.25 gives
    // 0.5.
    out[q] = bc::factor_byte(f[best_j] + (f[best_j + 1] - f[best_j]) * best_t);
  }
  return out;
}

// Back and forth over a 40 × 40 square, as when shading: every point lies
// within reach of the whole stroke.
std::vector<float> scribble(std::mt19937& rng, int n) {
  std::uniform_real_distribution<double> u(0, 40);
  std::vector<float> p;
  for (int i = 0; i < n; ++i) {
    p.push_back(static_cast<float>(200 + u(rng)));
    // Even points lie between 300 and 304 and odd ones between 340 and 344. Two points are thus at
    // most about 60 units apart, under the 64 at which the reference search stops, so it runs to
    // the stroke's end.
    p.push_back(static_cast<float>(300 + (i % 2 ? 40 : 0) + u(rng) * 0.1));
  }
  return p;
}

// A run of the stroke's points from `from` to `to`, its ends cut partway
// along the segments before and after, as the eraser cuts.
std::vector<float> cut(const std::vector<float>& whole, std::size_t from, std::size_t to, double t0, double t1) {
  // Gives the place a fraction t of the way from point i to point i + 1, so point i + 1 must
  // exist.
  auto at = [&](std::size_t i, double t) {
    return std::pair<float, float>{static_cast<float>(whole[2 * i] + (whole[2 * i + 2] - whole[2 * i]) * t),
                                   static_cast<float>(whole[2 * i + 1] + (whole[2 * i + 3] - whole[2 * i + 1]) * t)};
  };
  std::vector<float> p;
  // The first cut lies between points from - 1 and from, the last between to - 1 and to. So `from`
  // must be at least 1 and `to` below the point count; the result has to - from + 2 points.
  auto [sx, sy] = at(from - 1, t0);
  p.insert(p.end(), {sx, sy});
  p.insert(p.end(), whole.begin() + static_cast<std::ptrdiff_t>(2 * from), whole.begin() + static_cast<std::ptrdiff_t>(2 * to));
  auto [ex, ey] = at(to - 1, t1);
  p.insert(p.end(), {ex, ey});
  return p;
}

TEST(PenPiece, PlacesEveryPointAsBySegmentsWithinReach) {
  std::mt19937 rng(11);
  std::normal_distribution<double> jitter(0, 3);
  for (int round = 0; round < 40; ++round) {
    // From 20 up to 1463 points, with wiggles in even rounds and scribbles in odd ones.
    int n = 20 + round * 37;
    std::vector<float> whole = round % 2 ? scribble(rng, n) : wiggle(rng, n);
    // Repeated points: segments of no length.
    if (round % 5 == 0) whole.insert(whole.begin() + 20, whole.begin() + 18, whole.begin() + 20);
    // Counted after the repeated point went in, so that the times fit the points; pen_ink ignores
    // times that do not.
    std::size_t count = whole.size() / 2;
    std::vector<double> ts(count);
    for (std::size_t i = 0; i < count; ++i) ts[i] = 4.0 * static_cast<double>(i) + (i % 3);
    std::vector<std::uint8_t> ink = bc::pen_ink(whole, ts, true);
    std::size_t from = 1 + count / 5, to = count - count / 7;
    // A plain run of points, a run with cut ends, and nearly the whole stroke. In the last, the
    // fractions 0.999 and 0.001 put the ends right beside stroke points, where choosing between
    // two neighbouring segments is most delicate.
    std::vector<std::vector<float>> pieces = {
        std::vector<float>(whole.begin() + static_cast<std::ptrdiff_t>(2 * from), whole.begin() + static_cast<std::ptrdiff_t>(2 * to)),
        cut(whole, from, to, 0.3, 0.6),
        cut(whole, 1, count - 1, 0.999, 0.001),
    };
    // Points off the stroke, near it.
    std::vector<float> near = pieces[0];
    // Moves x and y of each point separately, by 3 units in the standard deviation, so that the
    // nearest segment is no longer the point's own.
    for (float& v : near) v = static_cast<float>(v + jitter(rng));
    pieces.push_back(near);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      // The bytes must be equal, not just close: a different choice of segment shows up here
      // unless both choices round to the same byte.
      EXPECT_EQ(bc::piece_ink(whole, ink, pieces[k]), piece_ink_by_reach(whole, ink, pieces[k])) << "round " << round << ", piece " << k;
    }
  }
}

TEST(PenPiece, ReadsSegmentsInProportionToTheStrokeAndThePiece) {
  // Shading: the whole stroke is within reach of every one of its points,
  // which once made each piece point measure most of the stroke.
  std::mt19937 rng(3);
  // The size doubles from step to step, so work that grows with its square soon leaves the linear
  // bound behind.
  for (int n : {500, 1000, 2000, 4000}) {
    std::vector<float> whole = scribble(rng, n);
    std::vector<std::uint8_t> ink(static_cast<std::size_t>(n), 128);
    std::size_t from = static_cast<std::size_t>(n) / 4, to = 3 * static_cast<std::size_t>(n) / 4;
    std::vector<float> piece = cut(whole, from, to, 0.5, 0.5);
    // For 4000 points the piece has 2002, which allows 14,006 segment reads. Measuring thousands
    // of segments for each piece point would take millions.
    std::size_t m = piece.size() / 2, read = 0;
    bc::piece_ink(whole, ink, piece, &read);
    // A few segments per piece point, and two walks along the stroke for the cut ends.
    EXPECT_LE(read, 3 * m + 2 * static_cast<std::size_t>(n)) << n << " points";
    // Compares the bytes as well, so the saving in reads cannot come from a wrong placement.
    EXPECT_EQ(bc::piece_ink(whole, ink, piece), piece_ink_by_reach(whole, ink, piece)) << n << " points";
  }
}

TEST(PenPiece, PointsBetweenStrokePointsTakeTheFactorBetween) {
  // Three points on a straight line keep the projections easy to follow: only a piece point's x
  // matters here, not its offset from the line.
  std::vector<float> whole = {0, 0, 10, 0, 20, 0};
  std::vector<std::uint8_t> ink = {0, 200, 100};
  // (5, 3) projects halfway along the first segment; (15, −1) along the second.
  EXPECT_EQ(bc::piece_ink(whole, ink, {5, 3, 15, -1}), (std::vector<std::uint8_t>{100, 150}));
  // Without ink every factor is 1.
  EXPECT_EQ(bc::piece_ink(whole, {}, {5, 3}), (std::vector<std::uint8_t>{128}));
  // A stroke of one point has no segments, so its byte holds for the piece point however far away
  // it lies.
  EXPECT_EQ(bc::piece_ink({1, 1}, {77}, {9, 9}), (std::vector<std::uint8_t>{77}));
}

bool all_finite(const std::vector<float>& v) {
  return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

double dist_to_polyline(double x, double y, const std::vector<float>& p) {
  double best = INFINITY;
  // A segment needs four floats. With fewer than two points the loop does not run and the distance
  // stays infinite.
  for (std::size_t i = 0; i + 3 < p.size(); i += 2) {
    double ax = p[i], ay = p[i + 1], dx = p[i + 2] - ax, dy = p[i + 3] - ay;
    double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / l2, 0.0, 1.0) : 0;
    best = std::min(best, std::hypot(ax + dx * t - x, ay + dy * t - y));
  }
  return best;
}

TEST(Outline, ItsHypotIsTheLibraryHypotWithinAnUlpAndExactAtTheEdges) {
  // Native C libraries differ in the last bit (the module's is the
  // reference: the kit's golden outlines hold it to it), never by more.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> near(-4000, 4000), tiny(-1e-3, 1e-3);
  for (int i = 0; i < 200000; ++i) {
    // Half the pairs set a tiny x against a y of up to 4000, where x adds almost nothing and the
    // last bit depends on how the small term is carried.
    double x = i % 2 ? near(rng) : tiny(rng), y = near(rng);
    double a = bc::hypot_exact(x, y), b = std::hypot(x, y);
    // The allowed difference is the gap from b to the next larger double.
    ASSERT_LE(std::fabs(a - b), std::nextafter(b, INFINITY) - b) << x << " " << y;
  }
  struct Case {
    double x, y, want;
  };
  // Covers what a plain sqrt(x * x + y * y) gets wrong: 1e308 squared overflows to infinity and
  // 5e-324 squared becomes 0. An infinite argument wins even over NaN, as in the C library.
  const Case cases[] = {
      {0, 0, 0},           {-0.0, 0, 0},     {3, 4, 5},           {-3, -4, 5},
      {INFINITY, NAN, INFINITY}, {NAN, -INFINITY, INFINITY}, {1e308, 1e308, 1.4142135623730951e308},
      {5e-324, 0, 5e-324}, {1e200, 1, 1e200},
  };
  for (const Case& c : cases) EXPECT_EQ(bc::hypot_exact(c.x, c.y), c.want) << c.x << " " << c.y;
  // NaN is not equal to itself, so this case cannot go in the table above.
  EXPECT_TRUE(std::isnan(bc::hypot_exact(NAN, 1)));
}

TEST(Outline, IsClosedAndFiniteForRandomStrokes) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> coord(0, 1600), jitter(-3, 3), size(0, 12);
  std::uniform_int_distribution<int> count(1, 80);
  for (int round = 0; round < 300; ++round) {
    std::vector<float> pts;
    // Scales y to the board's 900 units of height while x covers 1600.
    double x = coord(rng), y = coord(rng) * 900 / 1600;
    int n = count(rng);
    for (int i = 0; i < n; ++i) {
      // Repeated points and hairpins now and then.
      if (round % 5 != 0 || i % 4 != 0) {
        // Every third round takes x steps of up to 30 units instead of 3, which spreads the points
        // widely compared with the brush.
        x += jitter(rng) * (round % 3 == 0 ? 10 : 1);
        y += jitter(rng);
      }
      pts.push_back(static_cast<float>(x));
      pts.push_back(static_cast<float>(y));
    }
    // A size of zero must still give a closed, finite outline, so some rounds force it.
    double sz = round % 17 == 0 ? 0 : size(rng);
    for (bool constant : {false, true}) {
      std::vector<float> o = bc::outline_v1(pts, sz, constant);
      ASSERT_GE(o.size(), 2u) << round;
      ASSERT_EQ(o.size() % 2, 0u) << round;
      ASSERT_TRUE(all_finite(o)) << round;
      // The first and last points must coincide to within 0.001, which is what makes the outline
      // closed.
      EXPECT_NEAR(o[0], o[o.size() - 2], 1e-3) << round;
      EXPECT_NEAR(o[1], o[o.size() - 1], 1e-3) << round;
      // Nothing strays beyond the stroke's box grown by the largest radius.
      float bx0 = INFINITY, bx1 = -INFINITY, by0 = INFINITY, by1 = -INFINITY;
      for (std::size_t i = 0; i < pts.size(); i += 2) {
        bx0 = std::min(bx0, pts[i]);
        bx1 = std::max(bx1, pts[i]);
        by0 = std::min(by0, pts[i + 1]);
        by1 = std::max(by1, pts[i + 1]);
      }
      // No radius may exceed half the size; the extra 0.001 allows for rounding to float.
      double r = sz / 2 + 1e-3;
      for (std::size_t k = 0; k < o.size(); k += 2) {
        ASSERT_TRUE(o[k] >= bx0 - r && o[k] <= bx1 + r && o[k + 1] >= by0 - r && o[k + 1] <= by1 + r) << round;
      }
    }
  }
}

TEST(Outline, RadiiTaperBothEnds) {
  // Two points: no taper; three: both ends times 0.675.
  std::vector<float> two = {0, 0, 0, 0}, three = {0, 0, 0, 0, 0, 0};
  // A still pen: p = 0.805, 0.87325, 0.9176125.
  std::vector<double> r2 = bc::radii_v1(two.data(), 2, 4), r3 = bc::radii_v1(three.data(), 3, 4);
  // p's distance from 1 shrinks to 0.65 of itself at each point: 0.195, 0.12675, 0.0823875. The
  // first radius is thus 2 * 0.883 = 1.766, and with three points the taper makes it about 1.192.
  EXPECT_DOUBLE_EQ(r2[0], 2 * (0.4 + 0.6 * 0.805));
  EXPECT_DOUBLE_EQ(r3[0], 2 * (0.4 + 0.6 * 0.805) * 0.675);
  EXPECT_DOUBLE_EQ(r3[1], 2 * (0.4 + 0.6 * 0.87325));
  EXPECT_NEAR(r3[2], 2 * (0.4 + 0.6 * 0.9176125) * 0.675, 1e-12);
  // Fast: points 6 sizes apart narrow towards 0.4 of the radius.
  std::vector<float> fast = line(40, 24);
  // Here p has fallen to about 0, which leaves 2 * 0.4 = 0.8. Point 20 of 40 is far from both
  // tapered ends.
  EXPECT_NEAR(bc::radii_v1(fast.data(), 40, 4)[20], 0.8, 0.01);
}

// Non-zero winding of a closed polygon (x, y pairs) around a point.
int winding(const std::vector<float>& poly, double x, double y) {
  int w = 0;
  std::size_t n = poly.size() / 2;
  for (std::size_t i = 0; i < n; ++i) {
    double ax = poly[2 * i], ay = poly[2 * i + 1];
    double bx = poly[2 * ((i + 1) % n)], by = poly[2 * ((i + 1) % n) + 1];
    // The sign of this cross product tells on which side of the edge the point lies.
    double side = (bx - ax) * (y - ay) - (x - ax) * (by - ay);
    // Counts edges passing the point's height on one side, up as +1 and down as -1. Including only
    // one end in each test counts a vertex at exactly this height once, and a horizontal edge not
    // at all.
    if (ay <= y && by > y && side > 0) ++w;
    if (ay > y && by <= y && side < 0) --w;
  }
  return w;
}

// Builds arms that each advance by w and run alternately up and down over h, in equal steps no
// longer than `step`.
std::vector<float> zigzag(int arms, double w, double h, double step) {
  std::vector<float> p;
  for (int a = 0; a < arms; ++a) {
    double x0 = a * w, y0 = a % 2 == 0 ? 0 : h, x1 = x0 + w, y1 = a % 2 == 0 ? h : 0;
    int k = std::max(1, static_cast<int>(std::ceil(std::hypot(w, h) / step)));
    // Later arms skip their first point, which the arm before has already added. With w 20, h 90
    // and step 30 an arm is 92.2 long and gets 4 steps, so four arms make 17 points.
    for (int i = a == 0 ? 0 : 1; i <= k; ++i) {
      p.push_back(static_cast<float>(x0 + (x1 - x0) * i / k));
      p.push_back(static_cast<float>(y0 + (y1 - y0) * i / k));
    }
  }
  return p;
}

// Checks the filled area rather than the vertices, because an outline may cross itself at a sharp
// turn and still fill correctly. The arms turn by about 143° to 175°.
TEST(Outline, FillsTheWholeStrokeAndNothingBeyondItAtSharpTurns) {
  struct Case {
    const char* name;
    std::vector<float> pts;
    double r;
  };
  // Hairpins and zigzags with turns past 120°, sampled densely and sparsely.
  const Case cases[] = {
      {"dense zigzag", zigzag(4, 20, 90, 2), 6},
      {"sparse zigzag", zigzag(4, 20, 90, 30), 6},
      {"hairpin", zigzag(2, 4, 90, 3), 3},
      {"thick dense zigzag", zigzag(3, 30, 90, 1.5), 12},
  };
  for (const Case& c : cases) {
    std::size_t n = c.pts.size() / 2;
    // One fixed radius for all points makes the right shape known: everything within r of the
    // centre line.
    std::vector<double> radii(n, c.r);
    std::vector<float> o = bc::outline_polygon(c.pts.data(), n, radii);
    int holes = 0, outside = 0;
    for (double y = -c.r - 2; y <= 90 + c.r + 2; y += 0.25) {
      for (double x = -c.r - 2; x <= 120 + c.r + 2; x += 0.25) {
        double d = dist_to_polyline(x, y, c.pts);
        bool in = winding(o, x, y) != 0;
        // Grid points within 0.1 of the true edge count for neither side, since a polygon only
        // approximates the round parts. A gap inside the stroke or a spike outside it still shows
        // up.
        if (d < c.r - 0.1 && !in) ++holes;
        if (d > c.r + 0.1 && in) ++outside;
      }
    }
    EXPECT_EQ(holes, 0) << c.name;
    EXPECT_EQ(outside, 0) << c.name;
  }
}

TEST(Outline, AMirroredStrokeFillsTheMirroredShape) {
  // Gentle bends only: both edges must bend alike at the first and the last one.
  struct Case {
    const char* name;
    std::vector<float> pts;
  };
  const Case cases[] = {
      {"three points", {10, 80, 40, 20, 90, 30}},
      {"arc", {10, 50, 30, 20, 60, 10, 85, 25, 95, 60}},
  };
  for (const Case& c : cases) {
    std::size_t n = c.pts.size() / 2;
    std::vector<float> flip = c.pts;
    // Reflects the stroke about y = 50, which swaps its left and right edges, so a rule applied to
    // only one edge makes the two shapes differ.
    for (std::size_t i = 1; i < flip.size(); i += 2) flip[i] = 100 - flip[i];
    std::vector<double> radii(n, 5);
    std::vector<float> a = bc::outline_polygon(c.pts.data(), n, radii), b = bc::outline_polygon(flip.data(), n, radii);
    // Each grid point of the first shape is compared with its reflection 100 - y in the second;
    // the range from -8 to 108 is symmetric about 50, so both are fully covered.
    int differ = 0;
    for (double y = -8; y <= 108; y += 0.25)
      for (double x = -8; x <= 108; x += 0.25) differ += (winding(a, x, y) != 0) != (winding(b, x, 100 - y) != 0);
    // A grid point per 1/16 unit²: under a quarter of a square unit, the flattening's wobble.
    EXPECT_LT(differ, 4) << c.name;
  }
}

TEST(Corners, TurnsSharperThanFiftyDegreesAreCorners) {
  struct Case {
    double deg;
    bool corner;
  };
  // The angles 52 and 48 sit just either side of the limit, and 120 and 10 show that clear cases
  // keep to the same rule.
  for (Case c : {Case{52, true}, Case{48, false}, Case{120, true}, Case{10, false}}) {
    // Straight in along x, then on at `deg`, points 5 units apart.
    std::vector<float> pts;
    for (int i = 0; i <= 6; ++i) pts.insert(pts.end(), {static_cast<float>(5 * i), 0});
    double a = c.deg * kPi / 180;
    for (int i = 1; i <= 6; ++i) pts.insert(pts.end(), {static_cast<float>(30 + 5 * i * std::cos(a)), static_cast<float>(5 * i * std::sin(a))});
    std::vector<bool> k = bc::ink_corners(pts);
    // Point 6, at (30, 0), is the only place where the direction changes, so a corner anywhere
    // else is an error, even for the sharp angles.
    for (std::size_t i = 0; i < k.size(); ++i) EXPECT_EQ(k[i], c.corner && i == 6) << c.deg << "° at " << i;
  }
}

TEST(Shape, EmptyInkDrawsEveryFactorAsOneAndStaysOnTheLine) {
  // A quarter circle of radius 200, points 3 units apart.
  std::vector<float> pts;
  // 104 steps of 0.015 radians make 1.56, just short of a quarter turn, and 200 * 0.015 gives the
  // spacing of 3.
  for (int i = 0; i <= 104; ++i) {
    double a = i * 0.015;
    pts.push_back(static_cast<float>(300 + 200 * std::cos(a)));
    pts.push_back(static_cast<float>(300 + 200 * std::sin(a)));
  }
  bc::InkShape s = *bc::pen_shape(pts, {});
  std::size_t n = s.points.size() / 2;
  // The arc is about 312 units long and samples are at most 1.5 apart, so there should be some 208
  // of them, well above this bound.
  ASSERT_GT(n, 100u);
  EXPECT_EQ(s.body, std::vector<double>(n, 1.0));
  EXPECT_EQ(s.taper, std::vector<double>(n, 1.0));
  EXPECT_TRUE(s.alpha.empty());
  EXPECT_TRUE(s.stops.empty());
  // A tail index at the last sample means that there is no tail.
  EXPECT_EQ(s.tail, n - 1);
  ASSERT_EQ(s.src.size(), n);
  // src holds each sample's position in the input as a possibly fractional point index, so it runs
  // from 0 to 104 and must not go back.
  EXPECT_EQ(s.src.front(), 0);
  EXPECT_EQ(s.src.back(), 104);
  EXPECT_TRUE(std::is_sorted(s.src.begin(), s.src.end()));
  // Ends fixed, everything within the fit's unit of the stroke.
  EXPECT_FLOAT_EQ(s.points[0], pts[0]);
  EXPECT_FLOAT_EQ(s.points[2 * n - 1], pts.back());
  for (std::size_t i = 0; i < n; ++i) EXPECT_LT(dist_to_polyline(s.points[2 * i], s.points[2 * i + 1], pts), 1.0) << i;
  // Steps of at most 1.5 units.
  for (std::size_t i = 1; i < n; ++i)
    EXPECT_LE(std::hypot(s.points[2 * i] - s.points[2 * i - 2], s.points[2 * i + 1] - s.points[2 * i - 1]), 1.5 + 1e-3);
}

TEST(Shape, NoPointsAndOnePoint) {
  bc::InkShape none = *bc::pen_shape({}, {});
  EXPECT_TRUE(none.points.empty() && none.body.empty() && none.src.empty() && none.stops.empty());
  // A single point is kept as it is, and its byte 51 becomes body factor 0.4. Its only index, 0,
  // serves as both source position and tail.
  bc::InkShape one = *bc::pen_shape({7, 8}, {51});
  EXPECT_EQ(one.points, (std::vector<float>{7, 8}));
  EXPECT_EQ(one.body, (std::vector<double>{0.4}));
  EXPECT_EQ(one.taper, (std::vector<double>{1}));
  EXPECT_EQ(one.src, (std::vector<double>{0}));
  EXPECT_EQ(one.tail, 0u);
}

TEST(Shape, ACornerStaysSharp) {
  // A V: 60 units down-right, 60 units up-right.
  std::vector<float> pts;
  for (int i = 0; i <= 20; ++i) pts.insert(pts.end(), {static_cast<float>(3 * i), static_cast<float>(3 * i)});
  for (int i = 1; i <= 20; ++i) pts.insert(pts.end(), {static_cast<float>(60 + 3 * i), static_cast<float>(60 - 3 * i)});
  bc::InkShape s = *bc::pen_shape(pts, {});
  bool tip = false;
  // The comparison is exact on purpose: smoothing would move the tip, however slightly, while a
  // corner has to pass through the fit unchanged. The value 60 has an exact float form.
  for (std::size_t i = 0; i < s.points.size(); i += 2) tip = tip || (s.points[i] == 60 && s.points[i + 1] == 60);
  EXPECT_TRUE(tip);
  // The tip is input point 20, so a sample must also map to precisely that index, not to one close
  // by.
  auto at = std::find(s.src.begin(), s.src.end(), 20.0);
  EXPECT_NE(at, s.src.end());
}

TEST(Shape, AThinEndGetsATailWithFadingStops) {
  auto [pts, ts] = fast_stroke(300, 2.4);
  // Bend it so that the line is not trivially straight.
  for (std::size_t i = 1; i < pts.size(); i += 2) pts[i] = static_cast<float>(20 * std::sin(pts[i - 1] / 50));
  // At 2.4 units per ms and about 300 units, the 40-unit limit sets the tail, as a quarter of the
  // stroke would be longer.
  std::vector<std::uint8_t> ink = bc::pen_ink(pts, ts, true);
  bc::InkShape s = *bc::pen_shape(pts, ink);
  std::size_t n = s.points.size() / 2;
  ASSERT_EQ(s.alpha.size(), n);
  ASSERT_LT(s.tail, n - 1);
  // The tail is at most 40 units of arc and its taper falls to 0.15.
  double arc = 0;
  // Adds up the steps from the tail's first sample to the end, to measure the tail along the
  // curve.
  for (std::size_t i = s.tail + 1; i < n; ++i)
    arc += std::hypot(s.points[2 * i] - s.points[2 * i - 2], s.points[2 * i + 1] - s.points[2 * i - 1]);
  EXPECT_LE(arc, 40 + 1e-6);
  EXPECT_GE(arc, 2);
  EXPECT_NEAR(s.taper.back(), 0.15, 1e-12);
  EXPECT_NEAR(s.alpha.back(), 0.35, 1e-12);
  // The samples before the tail must be fully opaque; only the tail fades.
  for (std::size_t i = 0; i < s.tail; ++i) EXPECT_EQ(s.alpha[i], 1);
  // The stops are pairs of position and alpha. The first is at 0, positions rise strictly to 1,
  // and the last alpha is the 0.35 of the stroke's end.
  ASSERT_GE(s.stops.size(), 4u);
  ASSERT_EQ(s.stops.size() % 2, 0u);
  EXPECT_EQ(s.stops[0], 0);
  for (std::size_t k = 2; k < s.stops.size(); k += 2) EXPECT_GT(s.stops[k], s.stops[k - 2]);
  EXPECT_NEAR(s.stops[s.stops.size() - 2], 1, 1e-9);
  EXPECT_NEAR(s.stops.back(), 0.35, 1e-12);
}

TEST(Shape, WhatIsSettledDoesNotChangeAsTheStrokeGrows) {
  std::mt19937 rng(3);
  std::vector<float> whole = wiggle(rng, 400);
  std::vector<std::uint8_t> ink = bc::pen_ink(whole, {}, false);
  // The 400 floats are the first 200 of the stroke's 400 points.
  std::vector<float> part(whole.begin(), whole.begin() + 400);
  // The part reuses the whole stroke's bytes, so any difference between the shapes comes from the
  // added points and not from other ink.
  std::vector<std::uint8_t> part_ink(ink.begin(), ink.begin() + 200);
  bc::InkShape a = *bc::pen_shape(part, part_ink), b = *bc::pen_shape(whole, ink);
  ASSERT_GT(a.settled, 50);
  // The part's last point has index 199 and must not be settled yet, since points that follow may
  // still change the fit near the end.
  EXPECT_LT(a.settled, 199);
  std::size_t k = 0;
  for (; k < a.src.size() && a.src[k] <= a.settled; ++k) {
    ASSERT_LT(k, b.src.size());
    EXPECT_NEAR(a.points[2 * k], b.points[2 * k], 1e-4) << k << " of " << a.src.size() << " src " << a.src[k] << " settled " << a.settled;
    EXPECT_NEAR(a.points[2 * k + 1], b.points[2 * k + 1], 1e-4) << k;
    EXPECT_NEAR(a.body[k], b.body[k], 1e-9) << k;
    EXPECT_NEAR(a.src[k], b.src[k], 1e-9) << k;
  }
  // Makes sure that the loop compared a good number of samples and did not stop almost at once.
  EXPECT_GT(k, 100u);
  // A short stroke settles nothing.
  EXPECT_EQ(bc::pen_shape(line(20, 2), {})->settled, 0);
}

TEST(Shape, AStrokeFarLongerThanAPageGetsNoShape) {
  // Huge coordinates would otherwise ask for billions of samples.
  EXPECT_FALSE(bc::pen_shape({0, 0, 1e30f, 0, 0, 5}, {}));
  // Three points make two steps, so this stroke is 50,002 units long and is refused, while the
  // next, at 49,998, is accepted.
  EXPECT_FALSE(bc::pen_shape(line(3, 25'001), {}));
  EXPECT_TRUE(bc::pen_shape(line(3, 24'999), {}));
}

TEST(Shape, RandomStrokesGiveFiniteConsistentShapes) {
  std::mt19937 rng(5);
  for (int round = 0; round < 60; ++round) {
    // From 2 points in the first round to 415 in the last, before a repeated point is added.
    std::vector<float> pts = wiggle(rng, 2 + round * 7);
    if (round % 4 == 0) pts.insert(pts.end(), {pts[pts.size() - 2], pts[pts.size() - 1]});  // a repeated point
    std::vector<std::uint8_t> ink = bc::pen_ink(pts, {}, true);
    // Leaves fewer bytes than points, for example 6 for 10, so the ink has to be spread over the
    // stroke.
    if (round % 3 == 0) ink.resize(ink.size() / 2 + 1);
    bc::InkShape s = *bc::pen_shape(pts, ink);
    std::size_t n = s.points.size() / 2;
    ASSERT_GE(n, 1u);
    ASSERT_TRUE(all_finite(s.points));
    ASSERT_EQ(s.body.size(), n);
    ASSERT_EQ(s.taper.size(), n);
    ASSERT_EQ(s.src.size(), n);
    ASSERT_TRUE(s.alpha.empty() || s.alpha.size() == n);
    // The tail is an index into the samples, so it must stay below n even when there is no tail.
    ASSERT_LT(s.tail, n);
    EXPECT_TRUE(std::is_sorted(s.src.begin(), s.src.end())) << round;
    // A byte of 255 stands for factor 2, so no body factor may lie outside 0 to 2; written as a
    // plain condition, the check also fails on NaN.
    for (double v : s.body) ASSERT_TRUE(v >= 0 && v <= 2) << round;
  }
}

}  // namespace
