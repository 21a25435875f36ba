// The own lane (filter, acceptance, frames) and others' ghosts (playout,
// catch-up, limits, commit, cancel, revoke, clears, unsaved).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "call.hpp"
#include "ghosts.hpp"
#include "limits.hpp"
#include "ops.hpp"
#include "records.hpp"
#include "state.hpp"

namespace {

using bct::call;
using bct::Handle;
using bc::Reader;
using bc::Writer;

// Base of the wall clock in ms. The tests keep it apart from `now`, the local clock that starts
// near 0, so mixing up the two clocks gives values that are wildly off.
constexpr double kWall = 1.7e12;

// Built on b's bytes by pointer, so callers keep the reply in a named variable for as long as they
// read from it.
Reader reader(const std::vector<std::uint8_t>& b) { return Reader(b.data(), b.size()); }

// Starts the stroke at local time `now` and wall time kWall + now, so both clocks advance together
// in the own-lane tests.
void own_begin(std::uint32_t h, double x, double y, double now) {
  ASSERT_TRUE(call(h, bc::OWN_BEGIN, [=](Writer& w) {
    w.str("own");
    w.str("p1");
    bc::write_style(w, {1, "ink", 4, 1});
    for (double v : {x, y, now, kWall + now}) w.f64(v);
    w.u8(0);
    w.f64(0);
  }));
}

// The filtered point, or nothing when skipped.
std::optional<std::pair<float, float>> own_point(std::uint32_t h, double x, double y, double now) {
  auto r = call(h, bc::OWN_POINT, [=](Writer& w) { for (double v : {x, y, now}) w.f64(v); w.u8(0); w.f64(0); });
  EXPECT_TRUE(r);
  Reader rd = reader(*r);
  if (!rd.boolean()) return std::nullopt;
  float fx = rd.f32(), fy = rd.f32();
  return std::make_pair(fx, fy);
}

// Nothing comes back both when the frame interval is not over and when there are no new points;
// the reply does not tell the two apart.
std::optional<bc::Frame> own_tick(std::uint32_t h, double now) {
  auto r = call(h, bc::OWN_TICK, [=](Writer& w) { w.f64(now); w.f64(kWall + now); });
  Reader rd = reader(*r);
  if (!rd.boolean()) return std::nullopt;
  return bc::read_frame(rd);
}

// The raw tremor has a variance of 0.36, and the filtered one must stay below a quarter of that.
// The first ten samples are left out to let the filter settle.
TEST(OwnLane, FilterCalmsTremorAndAcceptsOnRawDistance) {
  Handle h;
  own_begin(h, 100, 100, 0);
  // A slow line along x with ±0.6 units of tremor across it.
  double raw_var = 0, out_var = 0;
  int n = 0;
  for (int i = 1; i <= 60; ++i) {
    double y = 100 + (i % 2 ? 0.6 : -0.6);
    auto p = own_point(h, 100 + i, y, i * 8.0);
    ASSERT_TRUE(p);
    if (i > 10) {
      raw_var += (y - 100) * (y - 100);
      out_var += (p->second - 100) * (p->second - 100);
      ++n;
    }
  }
  EXPECT_LT(out_var, raw_var / 4);
  // Acceptance looks at the raw step: 0.7 is skipped, 0.75 accepted.
  EXPECT_FALSE(own_point(h, 160.7, 99.4, 500));
  // The last accepted raw point is still (160, 99.4), since the skipped sample did not become the
  // new reference. Measured from 160.7 the step would be just 0.05.
  EXPECT_TRUE(own_point(h, 160.75, 99.4, 510));
}

TEST(OwnLane, TwoSamplesAtOneTimeGiveAFinitePoint) {
  Handle h;
  own_begin(h, 100, 100, 0);
  ASSERT_TRUE(own_point(h, 110, 100, 8));
  // Same time as the sample before, so the interval is 0 and a speed taken as distance over time
  // would divide by zero. The bounds below also rule out an overshoot.
  auto p = own_point(h, 120, 104, 8);
  ASSERT_TRUE(p);
  EXPECT_TRUE(std::isfinite(p->first) && std::isfinite(p->second));
  EXPECT_GE(p->first, 100);
  EXPECT_LE(p->first, 120);
}

TEST(OwnLane, FastStrokeFollowsClosely) {
  Handle h;
  own_begin(h, 0, 0, 0);
  std::pair<float, float> last{};
  // Dereferencing is fine because each step is 8 units, far above the acceptance distance. The raw
  // stroke ends at x = 240, so the filter may lag by less than one sample step.
  for (int i = 1; i <= 30; ++i) last = *own_point(h, i * 8.0, 0, i * 8.0);  // 1 unit per ms
  EXPECT_GT(last.first, 240 - 8);
}

TEST(OwnLane, FramesEvery18msCarryStyleTimesAndThePreviousTail) {
  Handle h;
  own_begin(h, 10, 10, 0);
  auto f0 = own_tick(h, 0);
  ASSERT_TRUE(f0);
  EXPECT_EQ(f0->frame, 0u);
  EXPECT_TRUE(f0->prev_tail.empty());
  // Frames carry tenths of a unit: 10 becomes 100.
  EXPECT_EQ(f0->points, (std::vector<std::int32_t>{100, 100}));
  own_point(h, 20, 10, 5);
  // A refused tick must not use up the waiting point: its time, 5, turns up in the next frame
  // together with 15.
  EXPECT_FALSE(own_tick(h, 10));  // 18 ms not over
  own_point(h, 30, 10, 15);
  auto f1 = own_tick(h, 18);
  ASSERT_TRUE(f1);
  EXPECT_EQ(f1->frame, 1u);
  EXPECT_EQ(f1->style.color, "ink");
  EXPECT_EQ(f1->prev_tail, (std::vector<std::int32_t>{100, 100}));
  EXPECT_EQ(f1->t_ms, (std::vector<std::uint32_t>{5, 15}));
  ASSERT_EQ(f1->points.size(), 4u);
  // The raw x is 20 units, or 200 tenths. A delta from the previous tail would be about 100 at
  // most, so a larger value shows that the frame can be read without its predecessor.
  EXPECT_GT(f1->points[0], 100);  // absolute first point
  EXPECT_EQ(f1->sent_ms, kWall + 18);
  // 22 ms have passed since the last frame, so it is the lack of points that holds this one back.
  EXPECT_FALSE(own_tick(h, 40));  // nothing new
}

// --- ghosts -------------------------------------------------------------

struct Delta {
  std::string id, uid;
  bool fresh, unsaved, fading;
  float alpha;
  // Index of the delta's first point within its ghost, counted in points and not in floats.
  std::uint32_t from;
  std::vector<float> points;
};
struct Tick {
  // Milliseconds from this tick to the next one needed; 0 asks for a tick at the very next frame.
  double wake;
  std::vector<Delta> deltas;
  std::vector<std::string> removed, cancelled;
  // Returns a pointer into `deltas`, valid only while this Tick lives. Null means that the ghost
  // had nothing to report, not that it is gone.
  const Delta* of(const std::string& id) const {
    for (const Delta& d : deltas)
      if (d.id == id) return &d;
    return nullptr;
  }
};

// Decodes the reply strictly in wire order. The author and the style are there only when bit 1 of
// the flags is set, so reading them for a known ghost would shift everything after them. The final
// done() check catches such a mismatch.
Tick tick(std::uint32_t h, double now) {
  auto r = call(h, bc::TICK, [=](Writer& w) { w.f64(now); });
  EXPECT_TRUE(r);
  Reader rd = reader(*r);
  Tick t;
  t.wake = rd.f64();
  std::uint32_t n = rd.u32();
  for (std::uint32_t i = 0; i < n; ++i) {
    Delta d;
    d.id = std::string(rd.str());
    std::uint8_t flags = rd.u8();
    d.fresh = flags & 1;
    d.unsaved = flags & 2;
    d.fading = flags & 4;
    if (d.fresh) {
      d.uid = std::string(rd.str());
      // The style is not compared, but it must be read to bring the reader to alpha.
      bc::read_style(rd);
    }
    d.alpha = rd.f32();
    d.from = rd.u32();
    d.points = rd.f32s();
    t.deltas.push_back(d);
  }
  t.removed = rd.strs();
  t.cancelled = rd.strs();
  EXPECT_TRUE(rd.done());
  return t;
}

struct FrameSpec {
  std::string id = "g1", uid = "u1", page = "p1";
  std::uint32_t frame = 0;
  std::vector<double> xy;  // absolute units
  std::vector<std::uint32_t> t;
  double sent = 0;  // sender's wall clock; 0 = none
  bool end = false;
};

// Builds the wire form from absolute units. Each coordinate is rounded to tenths first and then
// subtracted from its rounded predecessor, so rounding errors do not add up: x = 10, 11 becomes
// 100, 10. As px and py start at 0, the first point stays absolute.
void recv(std::uint32_t h, const FrameSpec& s, double now, double wall) {
  bc::Frame f;
  f.stroke_id = s.id;
  f.page_id = s.page;
  f.uid = s.uid;
  f.style = {1, "red", 4, 1};
  f.frame = s.frame;
  std::int32_t px = 0, py = 0;
  for (std::size_t i = 0; i + 1 < s.xy.size(); i += 2) {
    auto x = static_cast<std::int32_t>(std::lround(s.xy[i] * 10)), y = static_cast<std::int32_t>(std::lround(s.xy[i + 1] * 10));
    f.points.push_back(x - px);
    f.points.push_back(y - py);
    px = x;
    py = y;
  }
  f.t_ms = s.t;
  f.sent_ms = s.sent;
  f.end = s.end;
  ASSERT_TRUE(call(h, bc::RECV, [&](Writer& w) {
    bc::write_frame(w, f);
    w.f64(now);
    w.f64(wall);
  }));
}

void view(std::uint32_t h, const std::string& page) {
  ASSERT_TRUE(call(h, bc::VIEW_PAGE, [&](Writer& w) { w.str(page); }));
}

// The id names a stroke for COMMIT and CANCEL, but an author for REVOKE.
void by_id(std::uint32_t h, std::uint32_t op, const std::string& id, double now) {
  ASSERT_TRUE(call(h, op, [&](Writer& w) {
    w.str(id);
    w.f64(now);
  }));
}

struct Stats {
  std::uint32_t frames, legacy, catchups, dropped;
  double p50, p99, depth, cap, base;
  std::uint32_t ghosts;
};
Stats stats(std::uint32_t h, double now) {
  auto r = call(h, bc::STATS, [=](Writer& w) { w.f64(now); });
  Reader rd = reader(*r);
  // A braced list evaluates its reads from left to right, so they follow the wire order and the
  // field order at once. The arguments of a function call would have no such guarantee.
  Stats s{rd.u32(), rd.u32(), rd.u32(), rd.u32(), rd.f64(), rd.f64(), rd.f64(), rd.f64(), rd.f64(), rd.u32()};
  EXPECT_TRUE(rd.done());
  return s;
}

TEST(Ghosts, PlayPointsOutOnTheirOwnTiming) {
  Handle h;
  view(h, "p1");
  // Sent and received at the same wall time, so there is no delay to buffer and t = 0 is due at
  // 1000, the local time of arrival.
  recv(h, {.xy = {10, 10, 11, 10, 12, 10}, .t = {0, 10, 20}, .sent = kWall}, 1000, kWall);
  Tick t0 = tick(h, 1000);
  ASSERT_EQ(t0.deltas.size(), 1u);
  EXPECT_TRUE(t0.deltas[0].fresh);
  EXPECT_EQ(t0.deltas[0].uid, "u1");
  EXPECT_EQ(t0.deltas[0].points, (std::vector<float>{10, 10}));
  // The second point, t = 10, is due at 1010.
  EXPECT_EQ(t0.wake, 10);
  Tick t1 = tick(h, 1015);
  ASSERT_EQ(t1.deltas.size(), 1u);
  EXPECT_FALSE(t1.deltas[0].fresh);
  EXPECT_EQ(t1.deltas[0].from, 1u);
  EXPECT_EQ(t1.deltas[0].points, (std::vector<float>{11, 10}));
  EXPECT_EQ(tick(h, 1020).deltas[0].from, 2u);
  EXPECT_TRUE(tick(h, 1030).deltas.empty());  // nothing changed
}

TEST(Ghosts, JitterBufferDelaysByTheAuthorsSpread) {
  Handle h;
  view(h, "p1");
  // An earlier stroke of the same author: delays 10..50 ms.
  for (int i = 0; i < 20; ++i) {
    double now = 100 + i * 20;
    // Each frame holds the point drawn at its own time, and the delay runs through 10, 20, 30, 40
    // and 50 ms. The author is the default "u1", the same as for the new stroke.
    recv(h, {.id = "old", .frame = static_cast<std::uint32_t>(i), .xy = {1, 1}, .t = {static_cast<std::uint32_t>(i * 20)}, .sent = kWall + now - 10 - (i % 5) * 10}, now, kWall + now);
  }
  // The new stroke's first frame comes with the least delay: it waits J = 40.
  recv(h, {.id = "new", .xy = {5, 5}, .t = {0}, .sent = kWall + 990}, 1000, kWall + 1000);
  EXPECT_EQ(tick(h, 1039).of("new"), nullptr);
  ASSERT_NE(tick(h, 1040).of("new"), nullptr);
  EXPECT_EQ(stats(h, 1040).depth, 40);
}

// Round trips alone set both values, before a single frame has been received. The base is the
// middle one of the three samples.
TEST(Ghosts, JitterIsCappedByTheRoundTrip) {
  Handle h;
  for (double rtt : {120.0, 130.0, 140.0}) ASSERT_TRUE(call(h, bc::RTT, [=](Writer& w) { w.f64(0); w.f64(rtt); }));
  Stats s = stats(h, 10);
  EXPECT_EQ(s.base, 130);
  EXPECT_EQ(s.cap, 20);
}

TEST(Ghosts, LateFrameCatchesUpOverAHundredMs) {
  Handle h;
  view(h, "p1");
  recv(h, {.xy = {0, 0}, .t = {0}, .sent = kWall}, 1000, kWall);
  tick(h, 1000);
  // Ten points for t = 10..100 arrive 300 ms late.
  FrameSpec late;
  late.frame = 1;
  late.sent = kWall + 100;
  for (int i = 1; i <= 10; ++i) {
    late.xy.insert(late.xy.end(), {static_cast<double>(i), 0});
    late.t.push_back(static_cast<std::uint32_t>(i * 10));
  }
  // With t = 0 played at 1000, these points were due from 1010 to 1100. They are all overdue at
  // 1400, yet must not appear in one jump.
  recv(h, late, 1400, kWall + 400);
  Tick a = tick(h, 1400);
  std::size_t shown = a.of("g1") ? a.of("g1")->points.size() / 2 : 0;
  EXPECT_LT(shown, 10u);
  // While catching up the lane asks for a tick at every frame.
  EXPECT_EQ(a.wake, 0);
  Tick b = tick(h, 1450);
  ASSERT_NE(b.of("g1"), nullptr);
  Tick c = tick(h, 1500);
  // Counts points over the three ticks, because each delta holds only what is new. The last tick
  // may have nothing left, so its pointer is checked before use.
  std::size_t total = shown + b.of("g1")->points.size() / 2 + (c.of("g1") ? c.of("g1")->points.size() / 2 : 0);
  EXPECT_EQ(total, 10u);
  EXPECT_EQ(stats(h, 1500).catchups, 1u);
}

// A wake that stayed at 0 after the backlog was played would keep the caller ticking at every
// frame with nothing to draw.
TEST(Ghosts, CatchUpEndsAndTheLaneSleepsAgain) {
  Handle h;
  view(h, "p1");
  recv(h, {.xy = {0, 0}, .t = {0}, .sent = kWall}, 1000, kWall);
  tick(h, 1000);
  recv(h, {.frame = 1, .xy = {1, 0, 2, 0, 3, 0}, .t = {10, 20, 30}, .sent = kWall + 30}, 1400, kWall + 400);
  EXPECT_EQ(tick(h, 1400).wake, 0);
  tick(h, 1500);
  // Caught up and still drawing: the next wake is the silence check, not the next frame.
  EXPECT_GT(tick(h, 1600).wake, 1000);
}

TEST(Ghosts, ARepeatedFrameIsPlayedOnce) {
  Handle h;
  view(h, "p1");
  recv(h, {.xy = {0, 0}, .t = {0}}, 0, kWall);
  recv(h, {.frame = 1, .xy = {1, 0, 2, 0}, .t = {0, 0}}, 0, kWall);
  recv(h, {.frame = 1, .xy = {1, 0, 2, 0}, .t = {0, 0}}, 0, kWall);
  Tick t = tick(h, 0);
  ASSERT_NE(t.of("g1"), nullptr);
  // Playing the repeat would leave five points here instead of three.
  EXPECT_EQ(t.of("g1")->points, (std::vector<float>{0, 0, 1, 0, 2, 0}));
  EXPECT_EQ(stats(h, 0).dropped, 1u);
}

TEST(Ghosts, PointTimesThatRunBackPlayAfterTheirPredecessors) {
  Handle h;
  view(h, "p1");
  // These points are due at 1000 and 1100.
  recv(h, {.xy = {0, 0, 1, 0}, .t = {0, 100}}, 1000, kWall);
  // The next frame's time lies before the last point's: it is due with it, not earlier, so not late.
  recv(h, {.frame = 1, .xy = {2, 0}, .t = {50}}, 1100, kWall);
  EXPECT_EQ(stats(h, 1100).p99, 0);
}

TEST(Ghosts, CommitRemovesAtOnceAndLateFramesAreIgnored) {
  Handle h;
  view(h, "p1");
  recv(h, {.xy = {1, 1}, .t = {0}}, 0, kWall);
  tick(h, 0);
  by_id(h, bc::COMMIT, "g1", 10);
  Tick t = tick(h, 10);
  EXPECT_EQ(t.removed, (std::vector<std::string>{"g1"}));
  // The commit is remembered by stroke id; otherwise this frame would bring back a ghost whose
  // stroke is already committed.
  recv(h, {.frame = 1, .xy = {2, 2}, .t = {20}}, 20, kWall);
  EXPECT_TRUE(tick(h, 30).deltas.empty());
  EXPECT_EQ(stats(h, 30).dropped, 1u);
  // The ignored frame is counted too.
  EXPECT_EQ(stats(h, 30).legacy, 2u);  // frames without a send time
}

TEST(Ghosts, CancelFadesForThreeHundredMsAndNamesTheAuthorOnce) {
  Handle h;
  view(h, "p1");
  recv(h, {.xy = {1, 1}, .t = {0}}, 0, kWall);
  tick(h, 0);
  by_id(h, bc::CANCEL, "g1", 100);
  Tick a = tick(h, 250);
  ASSERT_NE(a.of("g1"), nullptr);
  EXPECT_TRUE(a.of("g1")->fading);
  // 150 of the 300 ms are over, so alpha is 1 − 150 / 300 = 0.5.
  EXPECT_NEAR(a.of("g1")->alpha, 0.5, 1e-6);
  EXPECT_EQ(a.cancelled, (std::vector<std::string>{"u1"}));
  Tick b = tick(h, 400);
  EXPECT_EQ(b.removed, (std::vector<std::string>{"g1"}));
  EXPECT_TRUE(b.cancelled.empty());
}

// The limits are 3,000 ms after an end and 10,000 ms of silence without one. Each is tested on its
// last millisecond before and exactly on it, so both count as reached at equality.
TEST(Ghosts, UnsavedAfterAnEndWithoutCommitOrLongSilence) {
  struct Case {
    bool end;
    double at;
    bool unsaved;
  };
  for (Case c : {Case{true, 2999, false}, Case{true, 3000, true}, Case{false, 9999, false}, Case{false, 10000, true}}) {
    Handle h;
    view(h, "p1");
    recv(h, {.xy = {1, 1}, .t = {0}, .end = c.end}, 0, kWall);
    Tick t0 = tick(h, 0);
    // The lane has to ask for a later wake by itself: no further frame will come to trigger the
    // change.
    EXPECT_GT(t0.wake, 0) << c.at;
    Tick t = tick(h, c.at);
    // An unchanged ghost is not in the deltas at all, so the null check stands for "not unsaved".
    EXPECT_EQ(t.of("g1") != nullptr && t.of("g1")->unsaved, c.unsaved) << c.end << " " << c.at;
  }
}

TEST(Ghosts, OnlyTheViewedPageIsReportedAndAPageChangeReportsAgain) {
  Handle h;
  view(h, "p1");
  recv(h, {.id = "a", .page = "p1", .xy = {1, 1}, .t = {0}}, 0, kWall);
  // Frames for a page out of view are kept, which is what lets "b" appear after the switch below
  // without being sent again.
  recv(h, {.id = "b", .page = "p2", .xy = {2, 2}, .t = {0}}, 0, kWall);
  Tick t = tick(h, 0);
  ASSERT_EQ(t.deltas.size(), 1u);
  EXPECT_EQ(t.deltas[0].id, "a");
  view(h, "p2");
  Tick u = tick(h, 1);
  EXPECT_EQ(u.removed, (std::vector<std::string>{"a"}));
  ASSERT_EQ(u.deltas.size(), 1u);
  EXPECT_EQ(u.deltas[0].id, "b");
  // None and back: every ghost is reported fresh, and not also removed.
  view(h, "");
  // No tick runs between the two calls, so the lane sees leaving and returning as one change.
  view(h, "p2");
  Tick v = tick(h, 2);
  ASSERT_EQ(v.deltas.size(), 1u);
  EXPECT_TRUE(v.deltas[0].fresh);
  EXPECT_TRUE(v.removed.empty());
}

TEST(Ghosts, RevokeAndClearsDropTheirGhosts) {
  struct Case {
    const char* name;
    std::function<void(std::uint32_t)> act;
    std::vector<std::string> removed;
  };
  std::vector<Case> cases = {
      {"revoke", [](std::uint32_t h) { by_id(h, bc::REVOKE, "u1", 5); }, {"a", "b"}},
      {"clear page", [](std::uint32_t h) { ASSERT_TRUE(call(h, bc::CLEAR_PAGE, [](Writer& w) { w.str("p1"); })); }, {"a", "b", "c"}},
      {"clear all", [](std::uint32_t h) { ASSERT_TRUE(call(h, bc::CLEAR_ALL)); }, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    Handle h;
    view(h, "p1");
    recv(h, {.id = "a", .uid = "u1", .xy = {1, 1}, .t = {0}}, 0, kWall);
    recv(h, {.id = "b", .uid = "u1", .xy = {1, 1}, .t = {0}}, 0, kWall);
    recv(h, {.id = "c", .uid = "u2", .xy = {1, 1}, .t = {0}}, 0, kWall);
    // Reports all three ghosts first, so the removals below concern ghosts that the caller already
    // shows.
    tick(h, 0);
    c.act(h);
    Tick t = tick(h, 10);
    // Only the set of ids matters here; the order of removal is not part of the check.
    std::sort(t.removed.begin(), t.removed.end());
    EXPECT_EQ(t.removed, c.removed) << c.name;
  }
}

TEST(Ghosts, LimitsDropTheEndedOrLeastRecentlySeen) {
  Handle h;
  view(h, "p1");
  // Fills the lane to its limit of 512, with g0 received first and g7 the only ended stroke. The
  // times stay well below the silence limit, so nothing becomes unsaved meanwhile.
  for (int i = 0; i < 512; ++i) recv(h, {.id = "g" + std::to_string(i), .xy = {1, 1}, .t = {0}, .end = i == 7}, i, kWall);
  tick(h, 600);
  recv(h, {.id = "extra", .xy = {1, 1}, .t = {0}}, 700, kWall);
  Tick t = tick(h, 700);
  EXPECT_EQ(t.removed, (std::vector<std::string>{"g7"}));  // ended first
  recv(h, {.id = "extra2", .xy = {1, 1}, .t = {0}}, 701, kWall);
  EXPECT_EQ(tick(h, 701).removed, (std::vector<std::string>{"g0"}));  // silent longest
  EXPECT_EQ(stats(h, 701).ghosts, 512u);

  Handle a;
  // 300 strokes stay under the limit of 512 ghosts, so it is the separate limit on authors that
  // brings their number down to 256.
  for (int i = 0; i < 300; ++i) recv(a, {.id = "s" + std::to_string(i), .uid = "u" + std::to_string(i), .xy = {1, 1}, .t = {0}, .sent = kWall}, i, kWall + 5);
  EXPECT_EQ(bc::state_of(a)->ghosts.authors(), 256u);
}

// A peer's frames are sint32 deltas: their sums run far past any page, and
// a sender may stream without end. Points beyond the largest stored
// coordinate lie on it; a ghost keeps at most kMaxGhostPoints.
TEST(Ghosts, FarPointsLieOnTheLimitAndEndlessStreamsStopGrowing) {
  Handle h;
  view(h, "p1");
  constexpr std::int32_t kBig = 2147483647;
  // Writes the deltas as given, unlike recv, which derives them from absolute positions. All point
  // times are 0, so timing does not hold any point back.
  auto raw = [&](std::uint32_t frame, std::vector<std::int32_t> deltas, double now) {
    bc::Frame f;
    f.stroke_id = "far";
    f.page_id = "p1";
    f.uid = "u1";
    f.style = {1, "red", 4, 1};
    f.frame = frame;
    f.points = std::move(deltas);
    f.t_ms.assign(f.points.size() / 2, 0);
    ASSERT_TRUE(call(h, bc::RECV, [&](Writer& w) {
      bc::write_frame(w, f);
      w.f64(now);
      w.f64(kWall);
    }));
  };
  // Out past the limit and back: the sums stay exact, only what is drawn is clamped.
  raw(0, {kBig, -kBig, kBig, -kBig, -kBig, kBig, -kBig, kBig, 5, 5}, 0);
  Tick t = tick(h, 1);
  ASSERT_EQ(t.deltas.size(), 1u);
  const float lim = static_cast<float>(bc::kCoordLimit);
  EXPECT_EQ(t.deltas[0].points, (std::vector<float>{lim, -lim, lim, -lim, lim, -lim, 0, 0, 0.5f, 0.5f}));

  // 40 frames of 1,000 points: the ghost reports the first kMaxGhostPoints.
  std::vector<std::int32_t> steps(2000, 1);
  for (std::uint32_t k = 1; k <= 40; ++k) raw(k, steps, 1);
  // The five points already reported count towards the limit, as deltas carry only new ones.
  std::size_t shown = 5;
  for (const auto& d : tick(h, 2).deltas) shown += d.points.size() / 2;
  EXPECT_EQ(shown, bc::kMaxGhostPoints);
  // A full ghost takes no more points, and frames that add none must not cause a delta either.
  for (std::uint32_t k = 41; k <= 43; ++k) raw(k, steps, 3);
  EXPECT_TRUE(tick(h, 4).deltas.empty());
}

}  // namespace
