// The ink conditioner on grid-stepped mouse paths: fixing delays, holds,
// smoothing of the staircase, kept extremes and corners, the settle.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "conditioner.hpp"

namespace {

using bc::InkCond;

struct Stroke {
  std::vector<float> pts;  // every emitted point, the press included
  std::vector<float> tail;
  InkCond::End end;
};

// A path sampled every 8 ms and snapped to a grid of quantum q (board units
// per step), pushed one sample per move.
Stroke drive(const std::function<std::pair<double, double>(double)>& path, double ms, double q, std::uint32_t lookahead = 3,
          double delta = 0.18) {
  InkCond c;
  auto snap = [&](double v) { return q > 0 ? std::floor(v / q + 0.5) * q : v; };
  auto [x0, y0] = path(0);
  c.begin(q, q, snap(x0), snap(y0), 0, lookahead);
  Stroke run;
  run.pts = {static_cast<float>(snap(x0)), static_cast<float>(snap(y0))};
  for (double t = 8; t <= ms; t += 8) {
    auto [x, y] = path(t);
    InkCond::Update u;
    c.push({snap(x), snap(y), t}, t, u);
    run.pts.insert(run.pts.end(), u.fixed.begin(), u.fixed.end());
    run.tail = u.tail;
  }
  c.end(ms + 8, delta, run.end);
  run.pts.insert(run.pts.end(), run.end.fixed.begin(), run.end.fixed.end());
  return run;
}

// Second differences of the path resampled every half quantum of arc, so
// that uneven sample spacing does not count, only the path's shape.
double second_diff_energy(const std::vector<float>& p, double step) {
  std::vector<double> r = {p[0], p[1]};
  double carry = 0;
  for (std::size_t i = 2; i + 1 < p.size(); i += 2) {
    double ax = p[i - 2], ay = p[i - 1], bx = p[i], by = p[i + 1];
    double len = std::hypot(bx - ax, by - ay);
    double at = step - carry;
    while (at <= len) {
      r.push_back(ax + (bx - ax) * at / len);
      r.push_back(ay + (by - ay) * at / len);
      at += step;
    }
    carry = len - (at - step);
  }
  double e = 0;
  for (std::size_t i = 4; i + 1 < r.size(); i += 2)
    for (int a = 0; a < 2; ++a) {
      double d = r[i + a] - 2 * r[i - 2 + a] + r[i - 4 + a];
      e += d * d;
    }
  return e;
}

// The kit's own thinning of raw points, for comparison.
std::vector<float> thinned(const std::function<std::pair<double, double>(double)>& path, double ms, double q) {
  auto snap = [&](double v) { return std::floor(v / q + 0.5) * q; };
  auto [x0, y0] = path(0);
  std::vector<float> out = {static_cast<float>(snap(x0)), static_cast<float>(snap(y0))};
  for (double t = 8; t <= ms; t += 8) {
    auto [x, y] = path(t);
    double dx = snap(x) - out[out.size() - 2], dy = snap(y) - out[out.size() - 1];
    if (std::hypot(dx, dy) >= 0.75) out.insert(out.end(), {static_cast<float>(snap(x)), static_cast<float>(snap(y))});
  }
  return out;
}

TEST(Conditioner, QuantumZeroPassesEverySampleAtOnce) {
  InkCond c;
  c.begin(0, 0, 0, 0, 0, 3);
  InkCond::Update u;
  c.push({1, 0, 8, 1, 0, 9, 2, 0, 16, 2.5, 0, 20}, 20, u);
  EXPECT_EQ(u.fixed, (std::vector<float>{1, 0, 2, 0}));  // the repeat is dropped, 2.5 is too close
  EXPECT_TRUE(u.tail.empty());
  EXPECT_LT(u.wake, 0);
  InkCond::End e;
  c.end(30, 0.18, e);
  EXPECT_EQ(e.fixed, (std::vector<float>{2.5f, 0}));  // the last sample always ends the stroke
  EXPECT_EQ(e.settled, (std::vector<float>{0, 0, 1, 0, 2, 0, 2.5f, 0}));
  EXPECT_EQ(e.samples, 5u);
  EXPECT_EQ(e.kept, 4u);
}

TEST(Conditioner, SamplesWaitTwentyTwoMsAndTheLookahead) {
  struct Case {
    std::uint32_t lookahead;
    double fixed_at;  // when the first pushed sample is fixed
  };
  for (Case k : {Case{0, 30}, Case{2, 30}, Case{5, 53}}) {
    InkCond c;
    c.begin(1, 1, 0, 0, 0, k.lookahead);
    InkCond::Update u;
    double fixed_when = -1;
    for (double t = 8; t <= 24; t += 8) {
      c.push({t, 0, t}, t, u);
      if (!u.fixed.empty() && fixed_when < 0) fixed_when = t;
    }
    EXPECT_TRUE(u.tail.size() >= 2) << k.lookahead;
    EXPECT_GE(u.wake, 0);
    for (double now = 25; fixed_when < 0 && now <= 60; now += 1) {
      c.tick(now, u);
      if (!u.fixed.empty()) fixed_when = now;
    }
    EXPECT_EQ(fixed_when, k.fixed_at) << k.lookahead;
  }
}

// Staircases of slow strokes at dpr 1 (q = 1) and dpr 2 (q = 0.5).
TEST(Conditioner, RemovesTheStaircaseOfSlowLines) {
  for (double q : {1.0, 0.5}) {
    auto path = [](double t) { return std::make_pair(10 + t * 0.05, 20 + t * 0.017); };
    Stroke run = drive(path, 1600, q);
    std::vector<float> raw = thinned(path, 1600, q);
    EXPECT_LT(second_diff_energy(run.pts, q / 2), second_diff_energy(raw, q / 2) / 4) << q;
    // Every point stays near the true line.
    for (std::size_t i = 0; i < run.pts.size(); i += 2) {
      double along = (run.pts[i] - 10) / 0.05;
      EXPECT_NEAR(run.pts[i + 1], 20 + along * 0.017, 0.75 * q) << q;
    }
    // The settled stroke keeps the count and moves each point at most δ·q.
    ASSERT_EQ(run.end.settled.size(), run.pts.size());
    for (std::size_t i = 0; i < run.pts.size(); ++i) EXPECT_LE(std::fabs(run.end.settled[i] - run.pts[i]), 0.18 * q + 1e-5);
  }
}

TEST(Conditioner, KeepsTheValueOfARealExtremum) {
  auto path = [](double t) {
    double x = t * 0.1;
    return std::make_pair(x, 0.3 * (x - 50) * (x - 50));
  };
  Stroke run = drive(path, 800, 1);
  double lo = 1e9;
  for (std::size_t i = 1; i < run.pts.size(); i += 2) lo = std::min(lo, static_cast<double>(run.pts[i]));
  EXPECT_NEAR(lo, 0, 1e-6);
}

TEST(Conditioner, HoldsAndKeepsACorner) {
  // Right for 30 units, then down, one unit per 10 ms.
  auto path = [](double t) {
    double s = t / 10;
    return s <= 30 ? std::make_pair(s, 0.0) : std::make_pair(30.0, s - 30);
  };
  Stroke run = drive(path, 600, 1, 1);
  double best = 1e9;
  for (std::size_t i = 0; i < run.pts.size(); i += 2) best = std::min(best, std::hypot(run.pts[i] - 30.0, run.pts[i + 1] - 0.0));
  EXPECT_LT(best, 0.6);
  EXPECT_GE(run.end.n[InkCond::kCorner], 1u);
  EXPECT_LE(run.end.max[InkCond::kCorner], 80.0f + 8);
}

TEST(Conditioner, ATickFixesTheTailOfAStillPen) {
  InkCond c;
  c.begin(1, 1, 0, 0, 0, 3);
  InkCond::Update u;
  c.push({1, 0, 8, 2, 0, 16, 3, 0, 24}, 24, u);
  EXPECT_TRUE(u.fixed.empty());
  ASSERT_GE(u.wake, 0);
  double now = 24 + u.wake;
  std::size_t got = 0;
  for (int i = 0; i < 4 && u.wake >= 0; ++i) {
    c.tick(now, u);
    got += u.fixed.size() / 2;
    now += std::max(1.0, u.wake);
  }
  EXPECT_EQ(got, 3u);
  EXPECT_LT(u.wake, 0);
}

}  // namespace
