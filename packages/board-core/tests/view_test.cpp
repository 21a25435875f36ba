// The class view machine: gestures, easing, the controller's sends and the
// rules for remote views.
#include "view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using bc::View;
using bc::ViewInput;
using bc::ViewMachine;
using bc::WireView;

ViewInput set(double x, double y, double zoom) {
  ViewInput in;
  in.kind = 3;
  in.a[0] = x;
  in.a[1] = y;
  in.a[2] = zoom;
  return in;
}

ViewInput step(double dir, double u = 0.5, double v = 0.5) {
  ViewInput in;
  in.kind = 2;
  in.a[0] = dir;
  in.a[1] = u;
  in.a[2] = v;
  return in;
}

ViewInput zoom_at(double u, double v, double f) {
  ViewInput in;
  in.kind = 0;
  in.a[0] = u;
  in.a[1] = v;
  in.a[2] = f;
  return in;
}

TEST(ViewClamp, KeepsTheVisibleAreaOnThePage) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    View in, out;
  };
  const Case cases[] = {
      {{1500, -20, 9}, {1200, 0, 4}},
      {{100, 100, nan}, {0, 0, 1}},
      {{nan, INFINITY, 2}, {0, 0, 2}},
      {{-5, 500, 0.5}, {0, 0, 1}},
      {{700, 400, 2}, {700, 400, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(bc::clamp_view(c.in), c.out) << c.in.x << " " << c.in.y << " " << c.in.zoom;
}

TEST(ViewInput, GesturesMoveTheTargetView) {
  struct Case {
    const char* what;
    View from;
    ViewInput in;
    View want;
  };
  ViewInput pan;
  pan.kind = 1;
  pan.a[0] = 0.1;
  pan.a[1] = -0.2;
  ViewInput pinch;
  pinch.kind = 4;
  // From zoom 1: fingers 0.1 apart around (0.5, 0.5), then 0.2 apart.
  const double fingers[] = {0, 0, 1, 0.45, 0.5, 0.55, 0.5, 0.4, 0.5, 0.6, 0.5};
  for (int i = 0; i < 11; ++i) pinch.a[i] = fingers[i];
  const Case cases[] = {
      {"step up from 1.3 goes to 1.5", {0, 0, 1.3}, step(1, 0, 0), {0, 0, 1.5}},
      {"step down from 1.25 goes to 1", {0, 0, 1.25}, step(-1, 0, 0), {0, 0, 1}},
      {"step up just below a level skips it", {0, 0, 1.2499999}, step(1, 0, 0), {0, 0, 1.5}},
      {"step up from 4 stays", {1200, 675, 4}, step(1), {1200, 675, 4}},
      {"step 0 changes nothing", {0, 0, 2}, step(0, 0, 0), {0, 0, 2}},
      {"zoom keeps the point under the pointer", {0, 0, 1}, zoom_at(0.25, 0.5, 2), {200, 225, 2}},
      {"a zoom factor of 0 only clamps", {0, 0, 1}, zoom_at(0.25, 0.5, 0), {0, 0, 1}},
      {"pan moves by the visible area", {400, 300, 2}, pan, {320, 390, 2}},
      {"pinch doubles about the midpoint", {0, 0, 1}, pinch, {400, 225, 2}},
  };
  for (const Case& c : cases) {
    ViewMachine m;
    m.input(set(c.from.x, c.from.y, c.from.zoom), 0);
    EXPECT_EQ(m.input(c.in, 1), bc::kApplied) << c.what;
    EXPECT_NEAR(m.display().x, c.want.x, 1e-9) << c.what;
    EXPECT_NEAR(m.display().y, c.want.y, 1e-9) << c.what;
    EXPECT_NEAR(m.display().zoom, c.want.zoom, 1e-12) << c.what;
  }
}

TEST(ViewInput, HeldAndLockedGesturesChangeNothing) {
  ViewMachine m;
  m.role(bc::kFollower);
  m.hold(true);
  EXPECT_EQ(m.input(set(100, 100, 2), 0), bc::kHeld);
  m.hold(false);
  m.lock(true);
  EXPECT_EQ(m.input(set(100, 100, 2), 0), bc::kLocked);
  EXPECT_EQ(m.display(), View{});
  m.lock(false);
  EXPECT_EQ(m.input(set(100, 100, 2), 0), bc::kApplied);
  EXPECT_TRUE(m.free());
}

WireView wire(int x, int y, unsigned zoom) { return {x, y, zoom}; }

TEST(ViewEase, ApproachesTheClassViewAndSnaps) {
  ViewMachine m;
  m.role(bc::kFollower);
  EXPECT_TRUE(m.remote(wire(8000, 4500, 2000), 1, 1000, true));
  // The first easing tick counts 16 ms; later ones the time between, at most 50.
  bc::ViewTickOut t = m.tick(5000);
  double a = 1 - std::exp(-16.0 / 60);
  EXPECT_NEAR(t.display.zoom, std::exp(std::log(2.0) * a), 1e-12);
  EXPECT_TRUE(t.animating);
  EXPECT_EQ(t.wake, 16);
  double last = t.display.zoom;
  double now = 5000;
  int ticks = 0;
  while (t.animating && ticks < 200) {
    now += 100;  // counted as 50
    t = m.tick(now);
    EXPECT_GE(t.display.zoom, last);
    last = t.display.zoom;
    ++ticks;
  }
  EXPECT_LT(ticks, 40);
  EXPECT_EQ(t.display, (View{800, 450, 2}));
  EXPECT_EQ(t.wake, -1);
}

TEST(ViewSend, ControllerSendsLiveEveryFiftyMsAndCommitsAtTheEnd) {
  ViewMachine m;
  m.role(bc::kController);
  double now = 0;
  int progress = 0, commits = 0;
  WireView last{};
  // 30 inputs 10 ms apart with a tick after each.
  for (int i = 0; i < 30; ++i) {
    m.input(set(10.0 * i, 0, 2), now);
    bc::ViewTickOut t = m.tick(now);
    if (t.send == bc::kSendProgress) ++progress;
    if (t.send == bc::kSendCommit) ++commits;
    if (t.send != bc::kSendNone) last = t.sent;
    now += 10;
  }
  EXPECT_EQ(progress, 6);  // at 0, 50, 100, 150, 200, 250
  EXPECT_EQ(commits, 0);
  // The last live view, then 250 ms after the last input the commit.
  EXPECT_EQ(last, (WireView{2500, 0, 2000}));
  bc::ViewTickOut t = m.tick(now + 100);
  EXPECT_EQ(t.send, bc::kSendProgress);
  EXPECT_EQ(t.sent, (WireView{2900, 0, 2000}));
  EXPECT_EQ(t.wake, 140);
  EXPECT_EQ(m.tick(500).send, bc::kSendNone);
  t = m.tick(290 + 250);
  EXPECT_EQ(t.send, bc::kSendCommit);
  EXPECT_EQ(t.sent, (WireView{2900, 0, 2000}));
  // Nothing changed since: no second commit, unless asked.
  EXPECT_EQ(m.tick(1000).send, bc::kSendNone);
  m.resend();
  EXPECT_EQ(m.tick(1001).send, bc::kSendCommit);
  // Gesture end commits at once; a gesture that changes nothing commits nothing.
  m.input(set(500, 0, 2), 2000);
  m.gesture_end();
  EXPECT_EQ(m.tick(2001).send, bc::kSendCommit);
  m.input(set(500, 0, 2), 3000);
  m.gesture_end();
  EXPECT_EQ(m.tick(3001).send, bc::kSendNone);
}

TEST(ViewRemote, StaleFramesPerSender) {
  struct Step {
    std::uint64_t sender;
    double sent;
    bool commit;
    bool accepted;
  };
  const Step steps[] = {
      {1, 10'000, false, true},
      {1, 9'500, false, false},   // 500 ms older
      {1, 10'000, false, false},  // the same time
      {1, 10'000, true, true},    // ... unless a commit
      {2, 5'000, false, true},    // another sender has its own clock
      {1, 8'000, false, false},   // 2,000 ms older: once ignored
      {1, 8'200, false, true},    // a second within 300 ms: accepted
      {1, 8'300, false, true},
      {1, 6'000, false, false},
      {1, 6'400, false, false},  // 400 ms later: not confirmed, a new first
      {1, 6'500, false, true},
  };
  ViewMachine m;
  m.role(bc::kFollower);
  int x = 0;
  for (const Step& s : steps) {
    x += 10;  // every frame a different view, so "changed" tells acceptance
    EXPECT_EQ(m.remote(wire(x, 0, 2000), s.sender, s.sent, s.commit), s.accepted) << s.sender << " @ " << s.sent;
  }
  EXPECT_FALSE(m.remote(wire(1, 0, 1000), 3, NAN, true));
  ViewMachine solo;
  EXPECT_FALSE(solo.remote(wire(1, 0, 1000), 3, 1, true));
}

TEST(ViewRemote, SixteenSendersAreKeptAndTheLeastRecentlySeenIsForgotten) {
  ViewMachine m;
  m.role(bc::kFollower);
  int x = 0;
  for (std::uint64_t s = 1; s <= 16; ++s) EXPECT_TRUE(m.remote(wire(x += 10, 0, 2000), s, 10'000, false));
  // Sender 1 seen again: sender 2 is now the least recently seen.
  EXPECT_FALSE(m.remote(wire(x += 10, 0, 2000), 1, 9'999, false));
  EXPECT_TRUE(m.remote(wire(x += 10, 0, 2000), 17, 10'000, false));
  // Sender 2 was evicted: its older frame counts as a first one.
  EXPECT_TRUE(m.remote(wire(x += 10, 0, 2000), 2, 9'000, false));
  EXPECT_FALSE(m.remote(wire(x += 10, 0, 2000), 1, 9'999, false));
}

TEST(ViewFollow, HoldFreeModeLockAndBack) {
  ViewMachine m;
  m.role(bc::kFollower);
  m.hold(true);
  m.remote(wire(4000, 0, 2000), 1, 1, true);
  m.tick(0);
  EXPECT_EQ(m.display(), View{});  // waits for the hold
  m.hold(false);
  for (double t = 0; t < 2000; t += 50) m.tick(t);
  EXPECT_EQ(m.display(), (View{400, 0, 2}));
  // Free mode: the class view moves on, the student is away.
  m.input(set(0, 0, 1), 2000);
  EXPECT_TRUE(m.free());
  m.remote(wire(6000, 0, 2000), 1, 2, true);
  EXPECT_TRUE(m.away());
  m.tick(2100);
  EXPECT_EQ(m.display(), View{});
  m.back();
  EXPECT_FALSE(m.free());
  EXPECT_FALSE(m.away());
  for (double t = 2100; t < 4000; t += 50) m.tick(t);
  EXPECT_EQ(m.display(), (View{600, 0, 2}));
  // The lock pulls a free follower back.
  m.input(set(0, 0, 1), 4000);
  m.lock(true);
  EXPECT_FALSE(m.free());
  for (double t = 4000; t < 6000; t += 50) m.tick(t);
  EXPECT_EQ(m.display(), (View{600, 0, 2}));
  // A new page jumps without easing.
  m.page(true, wire(1000, 500, 1500));
  EXPECT_EQ(m.display(), (View{100, 50, 1.5}));
  EXPECT_FALSE(m.tick(6000).animating);
}

}  // namespace
