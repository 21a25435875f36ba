/*
 * Feeds scripted events to one RestoreRetry per case and compares each tick's answer, and
 * running() after each event, with what the script expects. A minimise starts a round, ticks
 * report the window state and return the next step, and the round ends with Done, GaveUp or a
 * stop. The events of a script share one object, so their order matters.
 */
#include "weft/restore_retry.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace weft {
namespace {

using Step = RestoreRetry::Step;

// One script per case, with a window manager that drops requests: each
// event is a minimise seen, a stop, or a tick with the window as it is then
// (shown, active) and the step that tick gives.
struct Event {
  enum Kind { Minimised, Stop, Tick } kind;
  bool shown = false, active = false;
  // Compared for Tick events alone; the others leave it at Idle.
  Step want = Step::Idle;
};

TEST(RestoreRetry, AsksUntilTheWindowIsShownAndActiveOrTheAsksRunOut) {
  const Event minimised{Event::Minimised}, stop{Event::Stop};
  auto tick = [](bool shown, bool active, Step want) { return Event{Event::Tick, shown, active, want}; };
  struct Case {
    const char* name;
    std::vector<Event> events;
  };
  const std::vector<Case> cases = {
      {"nothing minimised: nothing to do", {tick(false, false, Step::Idle), tick(true, true, Step::Idle)}},
      {"back at the first tick: done once",
       {minimised, tick(true, true, Step::Done), tick(true, true, Step::Idle)}},
      {"a dropped map is asked again, then the activation it still lacks",
       {minimised, tick(false, false, Step::Restore), tick(true, false, Step::Activate),
        tick(true, true, Step::Done)}},
      {"active while still minimised is not back",
       {minimised, tick(false, true, Step::Restore), tick(true, true, Step::Done)}},
      {"a manager that never obliges: given up after the last ask, once",
       {minimised, tick(false, false, Step::Restore), tick(false, false, Step::Restore),
        tick(false, false, Step::GaveUp), tick(false, false, Step::Idle)}},
      {"minimised again while at it: the asks start over",
       {minimised, tick(false, false, Step::Restore), tick(false, false, Step::Restore), minimised,
        tick(false, false, Step::Restore), tick(true, false, Step::Activate), tick(false, false, Step::GaveUp)}},
      {"stopped (it may be minimised now, or is gone): no more asks",
       {minimised, tick(false, false, Step::Restore), stop, tick(false, false, Step::Idle)}},
      {"back, then minimised again: brought back again",
       {minimised, tick(true, true, Step::Done), minimised, tick(false, false, Step::Restore),
        tick(true, true, Step::Done)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With a limit of 3, a window that stays down gets Restore, Restore and then GaveUp on the
    // third tick. Activate counts towards the same limit, as in Restore, Activate, GaveUp.
    RestoreRetry retry(3);
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      const Event& e = c.events[i];
      if (e.kind == Event::Minimised) retry.minimised();
      else if (e.kind == Event::Stop) retry.stop();
      else EXPECT_EQ(retry.tick(e.shown, e.active), e.want) << "event " << i;
      // A tick leaves the retry running just when it answers Restore or Activate; after Done,
      // GaveUp or Idle it is not running. For the other events, a minimise starts it and a stop
      // ends it.
      EXPECT_EQ(retry.running(), e.kind == Event::Tick ? e.want == Step::Restore || e.want == Step::Activate
                                                         : e.kind == Event::Minimised)
          << "event " << i;
    }
  }
}

}  // namespace
}  // namespace weft
