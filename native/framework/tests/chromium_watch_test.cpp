// The Chromium window's watch of its page (a renderer that stops answering)
// and of its keys (the menu's accelerators, grabbed on the window).
#include <gtest/gtest.h>

#include "hang_watch.hpp"
#include "key_grabs.hpp"

namespace weft::chromium {
namespace {

using namespace std::chrono_literals;
using Step = HangWatch::Step;

// One script per case: at each time (ms) a tick, an answer to the last probe,
// a stale answer, a restart or a pause/resume, and the step each tick gives.
struct Event {
  // Only a Tick uses at_ms and want. The other kinds keep the defaults and take effect between the
  // ticks around them.
  enum Kind { Tick, Answer, StaleAnswer, Restart, Pause, Resume } kind;
  int at_ms = 0;
  Step want = Step::Wait;
};

TEST(ChromiumHangWatch, APageIsHungOnlyWhenAProbeGoesUnansweredForTheLimit) {
  struct Case {
    const char* name;
    std::vector<Event> events;
  };
  // The limit of 5000 ms counts from the probe, not from the start. In the third case the new
  // probe leaves at 100, so the page is hung at 5100. In the fourth it leaves at 6000, so 10999 is
  // 4999 ms later and still waits. In the last the time under the dialog is dropped: the probe at
  // 10000 is hung at 15000.
  const std::vector<Case> cases = {
      {"a page that answers is never hung",
       {{Event::Tick, 0, Step::Probe}, {Event::Answer}, {Event::Tick, 1000, Step::Probe}, {Event::Answer},
        {Event::Tick, 9000, Step::Probe}}},
      {"silent for the limit: hung, said once",
       {{Event::Tick, 0, Step::Probe}, {Event::Tick, 4999, Step::Wait}, {Event::Tick, 5000, Step::Hung},
        {Event::Tick, 6000, Step::Wait}, {Event::Tick, 20000, Step::Wait}}},
      {"an answer of a replaced renderer does not count",
       {{Event::Tick, 0, Step::Probe}, {Event::Restart}, {Event::Tick, 100, Step::Probe}, {Event::StaleAnswer},
        {Event::Tick, 5100, Step::Hung}}},
      {"after a restart the new renderer gets the whole limit",
       {{Event::Tick, 0, Step::Probe}, {Event::Tick, 5000, Step::Hung}, {Event::Restart},
        {Event::Tick, 6000, Step::Probe}, {Event::Tick, 10999, Step::Wait}, {Event::Answer},
        {Event::Tick, 11000, Step::Probe}}},
      {"while a dialog of the page is open its silence is no hang",
       {{Event::Tick, 0, Step::Probe}, {Event::Pause}, {Event::Tick, 9000, Step::Wait}, {Event::Resume},
        {Event::Tick, 10000, Step::Probe}, {Event::Tick, 15000, Step::Hung}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HangWatch watch(5000ms);
    // The times are made up, so no case really waits. Starting an hour after zero keeps the first
    // tick apart from a default time_point.
    const auto start = HangWatch::Clock::time_point{} + 1h;
    std::uint64_t stale = 0;
    for (const Event& e : c.events) {
      switch (e.kind) {
        case Event::Tick:
          EXPECT_EQ(watch.tick(start + std::chrono::milliseconds(e.at_ms)), e.want) << "at " << e.at_ms << " ms";
          break;
        // probe() names the latest probe, so this answer counts.
        case Event::Answer: watch.answered(watch.probe()); break;
        case Event::StaleAnswer: watch.answered(stale); break;
        case Event::Restart:
          // Read before the restart: this is the old renderer's probe, whose late answer must not
          // count for the new one.
          stale = watch.probe();
          watch.restart();
          break;
        case Event::Pause: watch.pause(true); break;
        case Event::Resume: watch.pause(false); break;
      }
    }
  }
}

TEST(ChromiumKeyGrabs, TheMenusAcceleratorsAreTheWindowsKeys) {
  std::vector<MenuItem> menu = {submenu("App", {{"about", "About"}, {"weft:quit", "Quit", "CmdOrCtrl+Q"}}),
                                {"reload", "Reload", "Ctrl+Shift+R"},
                                {"help", "Help", "F1"},
                                {"", "No id", "Ctrl+N"},
                                {"bad", "Unreadable", "Hyper+X"}};
  auto grabs = key_grabs(menu);
  // Quit, Reload and Help remain. About has no accelerator, one item has no id and Hyper+X cannot
  // be read; each is skipped without spoiling the others. Quit sits in a submenu, so those are
  // searched too.
  ASSERT_EQ(grabs.size(), 3u);
  struct Case {
    const char* keysym;
    unsigned state;
    std::optional<std::string> item;
  };
  // Apart from the locks, the modifiers must match exactly: an extra Shift or Alt misses, and so
  // does reload without its Shift. The letter's case does not count, so q and Q are the same key.
  const std::vector<Case> cases = {
      {"q", kControl, "weft:quit"},
      {"q", kControl | kNumLock | kCapsLock, "weft:quit"},  // locks do not count
      {"Q", kControl, "weft:quit"},
      {"q", 0, std::nullopt},
      {"q", kControl | kShift, std::nullopt},  // another accelerator, not ours
      {"q", kControl | kAlt, std::nullopt},
      {"r", kControl | kShift, "reload"},
      {"r", kControl, std::nullopt},
      {"F1", 0, "help"},
      {"n", kControl, std::nullopt},  // an item without an id is never grabbed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keysym) + " state " + std::to_string(c.state));
    EXPECT_EQ(item_of_key(grabs, c.keysym, c.state), c.item);
  }
}

}  // namespace
}  // namespace weft::chromium
